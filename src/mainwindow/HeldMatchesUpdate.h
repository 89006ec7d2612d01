#pragma once
// A search's held matches brought up to date aside after one large write:
// the log as they were held and as it was when the change log named the
// contacts written, those contacts, the sample's source before, and the
// reader that tests them against the filter. It is made, finished or
// dropped as one value: until it is finished the held matches are those of
// `heldAt`, and every read of them waits for it or finishes it first.
#include "database/ChangeLog.h"
#include "database/WriteStamp.h"
#include "mainwindow/ContactPositionSample.h"
#include "mainwindow/WrittenMatchReader.h"

#include <memory>

struct HeldMatchesUpdate {
    dbstamp::WriteStamp heldAt;
    dbstamp::WriteStamp now;
    changelog::Written written;
    ContactPositionSample::Source before;
    std::unique_ptr<WrittenMatchReader> reader;
};
