/*
 * Repairs what a database rebuild leaves behind when it is cut off during its file swap. For each
 * known pair of file names, the recovery examines the rebuilt file and the original, chooses one
 * by its check and its contact count, and renames it to the live name. The first pair that
 * succeeds ends the search; the reasons for the others are gathered and, if no pair could be used,
 * become the text of the refusal. ForgetUnfinishedSecondName deals with the earlier stage, where
 * the live file is still in place under two names.
 */
#include "database/SwapRecovery.h"

#include "core/modLog.h"
#include "database/DbFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace swaprecovery {
namespace {

// What examine found out about one file. It is a snapshot: `path` still names the old place after
// the file has been renamed.
struct Candidate {
    QString name;
    QString path;
    bool exists = false;
    dbfiles::Health health;

    bool usable() const { return exists && health.ok(); }
    QString status() const
    {
        if (!exists)
            return QStringLiteral("missing");
        if (!health.ok())
            return QStringLiteral("fails its check: ") + health.problem;
        return QStringLiteral("%1 contacts, passes its check").arg(health.contacts);
    }
};

Candidate examine(const QDir& folder, const char* name)
{
    Candidate c;
    c.name = QString::fromLatin1(name);
    c.path = folder.filePath(c.name);
    c.exists = QFileInfo(c.path).isFile();
    if (!c.exists)
        return c;
    // Changes still in a side file belong to the database: moving it
    // without them could lose contacts.
    for (const QString& suffix : dbfiles::SideFileSuffixes()) {
        const QFileInfo side(c.path + suffix);
        // An empty side file holds nothing to lose and does not stand in the way.
        if (side.exists() && side.size() > 0) {
            c.health.problem = QStringLiteral("%1 holds changes not yet in the file").arg(side.fileName());
            return c;
        }
    }
    c.health = dbfiles::CheckDatabase(c.path, true);
    return c;
}

// Which of the two to put back; nullptr when neither can be trusted.
const Candidate* choose(const Candidate& rebuilt, const Candidate& original)
{
    // With both files sound the counts decide. Rebuilt 500 and original 500 gives the rebuilt
    // file, 480 against 500 the original. 510 against 500 gives neither, since a copy cannot hold
    // more than its source and the two then do not belong together.
    if (rebuilt.usable() && original.usable()) {
        if (rebuilt.health.contacts == original.health.contacts)
            return &rebuilt; // the finished rebuild
        if (rebuilt.health.contacts < original.health.contacts)
            return &original; // the rebuild did not get every contact
        return nullptr;
    }
    if (original.usable())
        return &original;
    // The rebuild copied every contact of the original, which is damaged now.
    if (rebuilt.usable() && original.exists)
        return &rebuilt;
    // This includes a sound rebuilt file with no original beside it: there is no count to show
    // that its copy was finished.
    return nullptr;
}

} // namespace

bool IsMissing(const QString& liveFile)
{
    const QFileInfo live(liveFile);
    if (!live.exists())
        return true;
    // A directory or other special file under the live name does not count as missing, and neither
    // does a file with content.
    if (!live.isFile() || live.size() > 0)
        return false;
    // In write-ahead mode the first changes can lie in the log while the main file is still empty,
    // so a log with content means that the database is there.
    const QFileInfo wal(liveFile + QStringLiteral("-wal"));
    return !(wal.exists() && wal.size() > 0);
}

void ForgetUnfinishedSecondName(const QString& databaseFolder, const QString& liveName)
{
    const QDir folder(databaseFolder);
    const QByteArray live = QFile::encodeName(folder.filePath(liveName));
    struct stat liveStat {};
    // Without a live file there is nothing to compare with, and the backup name may then be the
    // last one the data has.
    if (::stat(live.constData(), &liveStat) != 0)
        return;
    for (const SwapNames& names : kSwapNames) {
        const QString original = folder.filePath(QString::fromLatin1(names.original));
        struct stat st {};
        // Equal device and inode numbers mean one file under two names. lstat looks at the entry
        // itself, so a symbolic link to the live file has an inode of its own and is left alone.
        if (::lstat(QFile::encodeName(original).constData(), &st) != 0 || st.st_dev != liveStat.st_dev
            || st.st_ino != liveStat.st_ino)
            continue;
        // This removes the name alone; the content stays reachable under the live name.
        if (::unlink(QFile::encodeName(original).constData()) == 0)
            modLog::TryWrite(QStringLiteral("Removed %1: it was a second name of %2 left by an interrupted "
                                            "rebuild, not a backup.")
                                 .arg(QString::fromLatin1(names.original), liveName),
                             true);
    }
}

// Does not look whether the live name is taken; that is IsMissing's question, to be asked before
// this call.
Outcome RecoverInterruptedSwap(const QString& databaseFolder, const QString& liveName)
{
    const QDir folder(databaseFolder);
    const QString nativeFolder = QDir::toNativeSeparators(databaseFolder);
    QStringList found;
    for (const SwapNames& names : kSwapNames) {
        const Candidate rebuilt = examine(folder, names.rebuilt);
        const Candidate original = examine(folder, names.original);
        if (!rebuilt.exists && !original.exists)
            continue;
        const Candidate* chosen = choose(rebuilt, original);
        // A pair that cannot be decided does not end the search, as the other pair may still give
        // a database to put back.
        if (!chosen) {
            found << rebuilt.name + QStringLiteral(": ") + rebuilt.status()
                  << original.name + QStringLiteral(": ") + original.status();
            continue;
        }
        try {
            // A failed rename is noted like an undecided pair, and the next pair gets its turn.
            dbfiles::RenameOver(chosen->path, folder.filePath(liveName));
        } catch (const std::exception& e) {
            found << chosen->name + QStringLiteral(": could not be put back: ") + QString::fromUtf8(e.what());
            continue;
        }
        // choose returns a pointer to one of the two candidates above, so comparing addresses
        // tells which it was.
        const Candidate& other = chosen == &rebuilt ? original : rebuilt;
        const QString what = chosen == &rebuilt ? QStringLiteral("The rebuilt database")
                                                : QStringLiteral("The original database");
        Outcome outcome;
        outcome.kind = Outcome::Kind::Restored;
        outcome.message =
            QStringLiteral("%1 was missing: a database rebuild was interrupted while it swapped the files.\n"
                           "%2 (%3 contacts) was put back as %1.\n")
                .arg(liveName, what)
                .arg(chosen->health.contacts);
        if (other.exists)
            outcome.message += QStringLiteral("%1 was kept as it is (%2).\n").arg(other.name, other.status());
        outcome.message += QStringLiteral("\nFolder: ") + nativeFolder;
        modLog::TryWrite(QStringLiteral("Database put back after an interrupted rebuild: %1 renamed to %2 "
                                        "(%3 contacts) in %4")
                             .arg(chosen->name, liveName)
                             .arg(chosen->health.contacts)
                             .arg(nativeFolder),
                         true);
        return outcome;
    }
    // No file of either pair exists: the default outcome is Nothing, an ordinary first start.
    if (found.isEmpty())
        return {};

    Outcome outcome;
    outcome.kind = Outcome::Kind::Refused;
    outcome.message = QStringLiteral("%1 is missing, and an interrupted database rebuild left these files in\n"
                                     "%2:\n\n")
                          .arg(liveName, nativeFolder)
                      + found.join(QLatin1Char('\n'))
                      + QStringLiteral("\n\nOrvandel cannot tell which of them holds the whole log, so it does "
                                       "not start: it will not make an empty log over them.\n"
                                       "Keep these files. Rename the one to keep to %1, then start "
                                       "Orvandel again.")
                            .arg(liveName);
    modLog::TryWrite(QStringLiteral("Start refused: %1 is missing and the rebuild's files could not be "
                                    "trusted (%2)")
                         .arg(liveName, found.join(QStringLiteral("; "))),
                     true);
    return outcome;
}

} // namespace swaprecovery
