#pragma once
// A start that finds no contacts database where the rebuild's files lie
// beside its place: a rebuild was cut off while it swapped the files. That
// is not a first start: the whole log is in those files, and an empty log
// must never be made over them.
#include <QString>

namespace swaprecovery {

struct Outcome {
    enum class Kind {
        Nothing,  // no rebuild files: a real first start
        Restored, // a complete database was put back under the live name
        Refused,  // no file could be trusted: the program must not start
    };
    Kind kind = Kind::Nothing;
    QString message; // for the operator (Restored and Refused)
};

// The rebuild's scratch name and the name it keeps the original under; the
// key compaction uses the second pair.
struct SwapNames {
    const char* rebuilt;
    const char* original;
};
inline constexpr SwapNames kSwapNames[] = {
    {"rebuild_tmp.sqlite", "backup_before_rebuild.sqlite"},
    {"Orvandel_rebuild_tmp.sqlite", "Orvandel_pre_rebuild_backup.sqlite"},
};

// Whether the live database file counts as missing: absent, or empty with
// no write-ahead log holding its content.
bool IsMissing(const QString& liveFile);

// A swap killed right after its first step leaves the original's backup
// name as a second name of the live file (the same file). That is no
// backup: the name goes, as if the swap had not begun.
void ForgetUnfinishedSecondName(const QString& databaseFolder, const QString& liveName);

// Puts back the newest complete database when the live one is missing and
// a swap's files are there: the rebuilt file when it passes SQLite's check
// and holds as many contacts as the original, else the original when it
// passes. Logs what it did.
Outcome RecoverInterruptedSwap(const QString& databaseFolder, const QString& liveName);

} // namespace swaprecovery
