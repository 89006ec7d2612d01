// After a write, every read of the list equals a plain LIKE / ORDER BY scan
// of the log as it is then: the count, the reloaded page, pages far down,
// the keys of a select-all, the place of a located contact on a page's
// first or last row. Each way the list reads a search is tried, on a small
// log and on one over the large-log mark, with writes from this connection
// and from another, read at once and after the record editor's reload.
#include "ListWritesFixture.h"
#include "TestMain.h"

using namespace listwrites;

class TestContactListWrites : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writesOnASmallLog_data() { AddRows(kSmallLogPaths); }

    void writesOnASmallLog()
    {
        const QString file = testsupport::OpenContactsDb(MixedLog(700), QStringLiteral("small.sqlite"));
        listindexes::Ensure(*App().db());
        RunPath(kSmallLogPaths, file, true);
    }

    void writesOnALargeLog_data() { AddRows(kLargeLogPaths); }

    void writesOnALargeLog()
    {
        // Each row writes to a copy of its own.
        const QString file = testsupport::OpenGeneratedLogCopy(40000);
        QVERIFY(!file.isEmpty());
        RunPath(kLargeLogPaths, file, false);
    }
};

ORV_TEST_MAIN(TestContactListWrites)
#include "test_contactlist_writes.moc"
