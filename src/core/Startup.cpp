// The start-up: 21 named stages in a fixed order. A failing stage ends the
// program with a message naming the stage, except the few failures a stage
// handles itself (WAL, the duplicate index, the startup backup).
#include "core/App.h"

#include "core/Errors.h"
#include "core/FileOps.h"
#include "core/LockFile.h"
#include "core/Platform.h"
#include "core/PrivateFiles.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "core/modPaths.h"
#include "core/modSettings.h"
#include "database/DbFiles.h"
#include "database/DuplicateRule.h"
#include "database/ProgressWatch.h"
#include "database/SearchMergeAside.h"
#include "database/SwapRecovery.h"
#include "database/modDBTools.h"
#include "mainwindow/Window1.h"
#include "pota/modPOTA.h"
#include "pota/modPOTASpots.h"

#include <QDir>
#include <QFileInfo>
#include <SQLiteCpp/Database.h>
#include <optional>
#include <vector>

namespace {

// Ends the start-up with this message (no message when empty).
struct StageQuit {
    QString message;
};

const QString kDatabaseName = QStringLiteral("Orvandel.sqlite");

QString fileErrorDetails(const FileError& e)
{
    return QStringLiteral("Error number: ") + QString::number(e.number()) + QLatin1Char('\n')
           + e.message();
}

SQLite::Database& requireDb()
{
    if (SQLite::Database* db = App().db())
        return *db;
    throw MissingObjectError(QStringLiteral("The database is not connected."));
}

// The first-start copy's temporary file: a fixed name beside the database
// that only this program writes (one copy runs at a time: the lock file).
QString firstCopyScratch(const QString& databaseFile)
{
    return databaseFile + QStringLiteral(".unfinished-copy");
}

// What a first-start copy cut short left behind: an empty file under the
// final name, and its unfinished temporary copy, known by its exact name.
// Neither holds anything the source does not. No other file beside them is
// touched, whatever its name.
void clearFailedFirstCopy(const QString& databaseFile)
{
    const QFileInfo live(databaseFile);
    if (live.exists() && live.size() == 0)
        fileops::RemoveFile(databaseFile);
    fileops::RemoveIfPresent(firstCopyScratch(databaseFile));
}

// An empty or missing log file after an earlier run means the operator's
// log is lost: the start goes on with a new one, and says so once, with
// where to find the newest good backup. That backup is kept from every
// later pruning, or the backups of the new log would push it out.
void reportLogStartedAnew(Application& app, const QString& databaseFile, bool wasEmpty, const QString& source,
                          const QString& templateFile)
{
    const QString what = source == templateFile
                             ? QStringLiteral("a new, empty log was started.")
                             : QStringLiteral("the log was started again from ") + QDir::toNativeSeparators(source)
                                   + u'.';
    QString newestGood;
    QString text = QStringLiteral("The log file ") + QDir::toNativeSeparators(databaseFile)
                   + (wasEmpty ? QStringLiteral(" was empty; ") : QStringLiteral(" was missing; ")) + what
                   + QStringLiteral("\n\n") + app.BackupAdvice(&newestGood);
    if (!newestGood.isEmpty() && app.KeepStartupBackup(newestGood))
        text += QStringLiteral("\n\nThat backup stays in that folder, however many startup backups follow, "
                               "until you restore the log from it or delete it yourself.");
    modLog::Write(text.split(u'\n', Qt::SkipEmptyParts).join(u' '), true);
    ui::Message(text);
}

// Whether the log's write-ahead log is longer than SQLite's own copy at a
// commit takes (its size looked at, the file not opened).
bool longLogLeft(SQLite::Database& db)
{
    const QString file = dbfiles::DatabaseFileOf(&db);
    const qint64 autoCopy = qint64(dbfiles::PragmaInt(db, "wal_autocheckpoint")) * dbfiles::PragmaInt(db, "page_size");
    return !file.isEmpty() && QFileInfo(file + QStringLiteral("-wal")).size() > autoCopy;
}

struct Stage {
    const char* text;
    std::function<void()> run;
    std::function<bool()> skip = {};
};

// A quit signal interrupts the statement App.db runs when it comes (an
// upgrade of a large log can hold one statement for seconds): the statement
// fails, what it began is undone, and the start ends at the next check.
// SQLite asks every so many of its steps (a few microseconds' work).
constexpr int kStepsBetweenQuitChecks = 10000;

// Only during the start-up: later a quit signal is heard by the event loop.
class QuitWatch {
public:
    void watch(SQLite::Database& db)
    {
        mWatch.emplace(db.getHandle(), kStepsBetweenQuitChecks, [] { return platform::quitRequested(); });
        mGeneration = App().dbGeneration();
    }
    ~QuitWatch()
    {
        // A connection replaced meanwhile is closed: nothing is left to undo on it.
        if (mWatch && App().dbGeneration() != mGeneration)
            mWatch->connectionClosed();
    }

private:
    std::optional<dbprogress::ProgressWatch> mWatch;
    quint64 mGeneration = 0;
};

} // namespace

void Application::writeStartupBanner()
{
    const QString rule(50, QLatin1Char('-'));
    for (const QString& line : {rule, QStringLiteral("Application started"),
                                QStringLiteral("Version: 3.0.0.3"),
                                QStringLiteral("Platform: ") + platform::systemName(), rule})
        modLog::Write(line, true);
}

bool Application::Event_Opening()
{
    CloseMacColorPanel();
    mStageText = QStringLiteral("beginning application startup");

    QString appFolder, databaseFolder, databaseFile, templateFile, previousDatabase;
    bool activeDatabaseFound = false;
    bool emptyDatabaseFile = false, missingDatabaseFile = false;

    QuitWatch quitWatch; // before the stages, which set it
    const std::vector<Stage> stages = {
        {"locating the application data folder",
         [&] {
             appFolder = modPaths::GetAppDataFolder();
             if (appFolder.isEmpty())
                 throw StageQuit{QStringLiteral("Could not locate the application data folder.\n\n")
                                 + modPaths::AppDataFolderUnavailable()};
         }},
        {"creating the application data folder",
         [&] {
             if (!QFileInfo::exists(appFolder))
                 fileops::MakeFolder(appFolder);
             privatefiles::TightenTree(appFolder);
         }},
        {"loading the POTA park data",
         [&] {
             const QString desktop = modPaths::GetDesktopFolder();
             if (desktop.isEmpty())
                 throw MissingObjectError(QStringLiteral("The desktop folder is not available."));
             const QString parks = QDir(desktop).filePath(QStringLiteral("all_parks_ext.csv"));
             try {
                 modPOTA::LoadParkCSVAside(parks);
             } catch (const FileError& e) {
                 // The working copy is loaded later on; a desktop copy that
                 // can't be read is no reason not to start.
                 modLog::Write(QStringLiteral("Could not read the park list ") + parks + QStringLiteral(": ")
                                   + e.message(),
                               true);
             }
         }},
        {"checking the application lock file",
         [&] {
             mLockFile = QDir(appFolder).filePath(QStringLiteral("Orvandel.lock"));
             mLock = std::make_unique<LockFile>(mLockFile);
             switch (mLock->takeExisting()) {
             case LockFile::State::HeldByOther:
                 throw StageQuit{QStringLiteral("Orvandel is already running.\n\n"
                                                "Close the other copy before starting another.")};
             case LockFile::State::TakenOver:
                 modLog::Write(QStringLiteral("Lock file left by a copy that no longer runs was "
                                              "taken over: ")
                                   + mLockFile,
                               true);
                 break;
             case LockFile::State::NoFile:
                 break;
             }
         }},
        {"creating the application lock file",
         [&] {
             bool created = false;
             try {
                 created = mLock->create(platform::mediumDateTime());
             } catch (const FileError& e) {
                 throw StageQuit{QStringLiteral("Could not create the application lock file.\n\n")
                                 + fileErrorDetails(e)};
             }
             if (!created)
                 throw StageQuit{QStringLiteral("Orvandel is already running.\n\n"
                                                "Close the other copy before starting another.")};
         }},
        {"writing the startup log",
         [&] {
             // Test mode is not known before the settings are read: the
             // banner follows the settings in the next stage.
             if (modSettings::TestMode)
                 writeStartupBanner();
             if (platform::webEngineSandboxOff())
                 modLog::Write(QStringLiteral("Running as root: the web views (message body preview, maps, "
                                              "Web Tools) run without their sandbox."),
                               true);
         }},
        {"loading application settings",
         [&] {
             privatefiles::RemoveSettingsLeftovers(appFolder);
             modSettings::LoadSettings();
             modPOTASpots::StartAutoRefresh();
             setQuitOnLastWindowClosed(true);
             if (modSettings::TestMode)
                 writeStartupBanner();
         }},
        {"clearing managed QSO card files",
         [&] {
             if (!modSettings::KeepCards)
                 Window1::instance().ClearManagedQSOCardsFolder();
         }},
        {"locating the bundled database",
         [&] {
             templateFile = modPaths::GetResourceFile(kDatabaseName);
             if (templateFile.isEmpty() || !QFileInfo::exists(templateFile))
                 throw StageQuit{QStringLiteral("Missing bundled database: Orvandel.sqlite")};
         }},
        {"locating the database folder",
         [&] {
             databaseFolder = modPaths::GetDatabaseFolder();
             if (databaseFolder.isEmpty())
                 throw StageQuit{QStringLiteral("Could not locate the database folder.")};
             if (!QFileInfo::exists(databaseFolder))
                 fileops::MakeFolder(databaseFolder);
         }},
        {"locating the active database",
         [&] {
             databaseFile = QDir(databaseFolder).filePath(kDatabaseName);
             const QFileInfo live(databaseFile);
             emptyDatabaseFile = live.isFile() && live.size() == 0;
             missingDatabaseFile = !live.exists();
             activeDatabaseFound = !swaprecovery::IsMissing(databaseFile);
             if (activeDatabaseFound) {
                 swaprecovery::ForgetUnfinishedSecondName(databaseFolder, kDatabaseName);
                 return;
             }
             const auto recovery = swaprecovery::RecoverInterruptedSwap(databaseFolder, kDatabaseName);
             switch (recovery.kind) {
             case swaprecovery::Outcome::Kind::Refused:
                 throw StageQuit{recovery.message};
             case swaprecovery::Outcome::Kind::Restored:
                 ui::Message(recovery.message);
                 activeDatabaseFound = true;
                 break;
             case swaprecovery::Outcome::Kind::Nothing:
                 break;
             }
         }},
        {"locating the previous database",
         [&] {
             const QString app = modPaths::RequireAppDataFolder();
             previousDatabase = QDir(app).filePath(QStringLiteral("ZIZEdudaz/") + kDatabaseName);
         },
         [&] { return activeDatabaseFound; }},
        {"copying the database into the database folder",
         [&] {
             const QString source = QFileInfo(previousDatabase).isFile() ? previousDatabase : templateFile;
             try {
                 clearFailedFirstCopy(databaseFile);
                 fileops::CopyFile(source, databaseFile, {}, firstCopyScratch(databaseFile));
             } catch (const FileError& e) {
                 throw StageQuit{QStringLiteral("Could not create or copy the database.\n\n")
                                 + fileErrorDetails(e)};
             }
             if (!QFileInfo::exists(databaseFile))
                 throw StageQuit{QStringLiteral("Database file was not created: Orvandel.sqlite")};
             // A first start cut short leaves an empty file or none too, but
             // no settings.
             if ((emptyDatabaseFile || missingDatabaseFile) && modSettings::EarlierRunRecorded())
                 reportLogStartedAnew(*this, databaseFile, emptyDatabaseFile, source, templateFile);
         },
         [&] { return activeDatabaseFound; }},
        {"connecting to the database",
         [&] {
             try {
                 openDb(databaseFile, false);
             } catch (const DbError& e) {
                 throw StageQuit{QStringLiteral("Database connection failed: ") + errorText(e)
                                 + QStringLiteral("\n\n") + BackupAdvice()};
             }
             quitWatch.watch(requireDb());
         }},
        {"checking the Contacts schema", [] { modDBTools::EnsureContactsSchema(); }},
        {"checking the POTA fields",
         [] {
             modDBTools::EnsurePOTAFields();
             modDBTools::EnsureQSLFields();
             modDBTools::NormalizeLegacyQSOFlags();
         }},
        {"checking the satellite fields", [] { modDBTools::EnsureSatelliteFields(); }},
        {"enabling database WAL mode",
         [] {
             try {
                 requireDb().exec("PRAGMA journal_mode=WAL;");
             } catch (const DbError& e) {
                 modLog::Write(QStringLiteral("Could not enable WAL mode: ") + errorText(e), true);
             }
         }},
        {"creating the duplicate index", [] { duplicaterule::Ensure(requireDb()); }},
        {"creating the startup database backup", [this] { CreateStartupDatabaseBackup(); }},
        {"starting the initial contact load", [] { Window1::instance().StartInitialLoad(); }},
    };

    const auto logQuit = [this] {
        modLog::Write(QStringLiteral("Quit signal received: the start-up ended while ") + mStageText + u'.', true);
        return false;
    };
    try {
        for (size_t i = 0; i < stages.size(); ++i) {
            const Stage& stage = stages[i];
            if (stage.skip && stage.skip())
                continue;
            platform::endIfQuitRequested();
            mStageText = QString::fromLatin1(stage.text);
            if (stageHook)
                stageHook(int(i) + 1, mStageText);
            stage.run();
        }
        platform::endIfQuitRequested();
    } catch (const StageQuit& quit) {
        if (!quit.message.isEmpty())
            ui::Message(quit.message);
        return false;
    } catch (const QuitSignal&) {
        logQuit();
        return false;
    } catch (const FileError& e) {
        if (platform::quitRequested())
            return logQuit();
        ui::Message(QStringLiteral("A startup file error occurred while ") + mStageText
                    + QStringLiteral(".\n\n") + fileErrorDetails(e));
        return false;
    } catch (const DbError& e) {
        // A statement the quit signal interrupted is no failure to report.
        if (platform::quitRequested())
            return logQuit();
        ui::Message(QStringLiteral("A startup database error occurred while ") + mStageText
                    + QStringLiteral(".\n\n") + errorText(e) + QStringLiteral("\n\n") + BackupAdvice());
        return false;
    } catch (const std::exception& e) {
        if (platform::quitRequested())
            return logQuit();
        ui::Message(QStringLiteral("A startup error occurred while ") + mStageText
                    + QStringLiteral(".\n\n") + errorText(e));
        return false;
    }
    // What an earlier run left in the write-ahead log (a quit signal leaves
    // it, so does a kill), when longer than SQLite copies at a commit, is
    // copied into the file aside: the first write on the window's
    // connection would copy it on the window's thread, seconds for a large
    // import's log.
    if (SQLite::Database* live = db(); live && longLogLeft(*live))
        mergeaside::CopyLogAside(*live);
    return true;
}
