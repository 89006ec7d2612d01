// While the upgrades build an index on a large log, the window's thread
// turns its event loop: a timer fires and the progress window paints while
// the build's statement runs, and a ready socket waits until it is done. The statement is held at its start by a hook
// on whichever connection runs it, until the test has seen both, so what is
// checked does not depend on the machine's pace. A log that is no file, or
// whose connection has a transaction open, is built on the window's own
// connection as before.
#include "Deadlines.h"
#include "GeneratedLog.h"
#include "RecordingSeam.h"
#include "TestMain.h"

#include "core/App.h"
#include "core/modPaths.h"
#include "database/ContactsSchema.h"
#include "database/PotaIndexes.h"
#include "database/SchemaObjects.h"
#include "database/modDBTools.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The progress window shows from 20,000 contacts on.
constexpr qint64 kContacts = 30000;

// Holds the first statement of one text as it begins to run, on any
// connection the process opens from now on and on the window's own, until
// the test releases it (or the deadline passes): nothing of it has run yet.
class StatementHold {
public:
    StatementHold(std::string sql, SQLite::Database& windowDb) : mSql(std::move(sql)), mWindowDb(windowDb)
    {
        sCurrent = this;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&StatementHold::watch));
        sqlite3_trace_v2(mWindowDb.getHandle(), SQLITE_TRACE_STMT, &StatementHold::onStatement, nullptr);
    }
    ~StatementHold()
    {
        release();
        sqlite3_trace_v2(mWindowDb.getHandle(), 0, nullptr, nullptr);
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&StatementHold::watch));
        sCurrent = nullptr;
    }
    StatementHold(const StatementHold&) = delete;
    StatementHold& operator=(const StatementHold&) = delete;

    bool began() const { return mBegan.load(); }
    bool onWindowThread() const { return mOnWindowThread.load(); }
    bool held() const { return mHeld.load(); }
    // Whether the test released it (not the deadline).
    bool releasedInTime() const { return mReleasedInTime.load(); }
    void release()
    {
        const std::lock_guard lock(mMutex);
        mReleased = true;
        mCondition.notify_all();
    }

private:
    static int watch(sqlite3* db, char**, const sqlite3_api_routines*)
    {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &StatementHold::onStatement, nullptr);
        return SQLITE_OK;
    }
    // On the thread that runs the statement.
    static int onStatement(unsigned, void*, void*, void* text)
    {
        StatementHold* hold = sCurrent;
        if (!hold || hold->mSql != static_cast<const char*>(text) || hold->mBegan.exchange(true))
            return 0;
        // On the window's thread nothing could turn its loop while held.
        hold->mOnWindowThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        if (hold->mOnWindowThread)
            return 0;
        std::unique_lock lock(hold->mMutex);
        hold->mHeld = true;
        hold->mReleasedInTime = hold->mCondition.wait_for(lock, std::chrono::milliseconds(testsupport::kPeerWaitMs),
                                                          [hold] { return hold->mReleased; });
        hold->mHeld = false;
        return 0;
    }

    static inline std::atomic<StatementHold*> sCurrent{nullptr};
    const std::string mSql;
    SQLite::Database& mWindowDb;
    std::atomic_bool mBegan{false};
    std::atomic_bool mOnWindowThread{false};
    std::atomic_bool mHeld{false};
    std::atomic_bool mReleasedInTime{false};
    std::mutex mMutex;
    std::condition_variable mCondition;
    bool mReleased = false;
};

QProgressDialog* shownProgressWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<QProgressDialog*>(w); window && window->isVisible())
            return window;
    }
    return nullptr;
}

// Counts the paints of a widget while a condition holds.
class PaintsWhile : public QObject {
public:
    explicit PaintsWhile(std::function<bool()> when) : mWhen(std::move(when)) {}
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && mWhen())
            ++paints;
        return false;
    }

private:
    std::function<bool()> mWhen;
};

enum class LogKind { File, InMemory, TransactionOpen };

// Fills a new log's table with kContacts contacts and no index at all, as
// a log kept by another program may be.
void fill(SQLite::Database& db)
{
    db.exec(ContactsSchema::kCreateTable);
    SQLite::Statement insert(db, testsupport::kGenerate);
    insert.bind(1, int64_t(kContacts));
    insert.bind(2, int64_t(kContacts));
    insert.exec();
}

// Opens such a log as the program's connection: a copy of a file made once
// per run, or one in memory.
void openLog(LogKind kind)
{
    App().setDb(nullptr);
    if (kind == LogKind::InMemory) {
        auto db = std::make_unique<SQLite::Database>(":memory:", SQLite::OPEN_READWRITE);
        fill(*db);
        App().setDb(std::move(db));
        return;
    }
    const QDir folder(modPaths::GetAppDataFolder());
    const QString pristine = folder.filePath(QStringLiteral("no-indexes.sqlite"));
    if (!QFile::exists(pristine)) {
        SQLite::Database db(pristine.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        fill(db);
    }
    const QString copy = folder.filePath(QStringLiteral("log.sqlite"));
    for (const QString& name : {copy, copy + "-wal", copy + "-shm"})
        QFile::remove(name);
    QVERIFY(QFile::copy(pristine, copy));
    App().openDb(copy);
}

} // namespace

class TestIndexBuildAside : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { App().setDb(nullptr); }

    // Every long statement the upgrades of a live connection run (the
    // duplicate rule's indexes, the lookup and POTA indexes, the contact
    // list's sort indexes, status counts and search index).
    void theWindowAnswersWhileAnIndexIsBuilt_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("made"); // what the window's connection then sees
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("aside");
        const auto row = [](const char* name, const std::string& sql, const char* made, LogKind kind) {
            QTest::newRow(name) << QString::fromStdString(sql) << QString::fromLatin1(made) << int(kind)
                                << (kind == LogKind::File);
        };
        const std::string listIndex = ContactsSchema::CreateListIndex(ContactsSchema::kListIndexes[2]);
        row("exact duplicate key index", ContactsSchema::kCreateDupeKeyIndex, "ux_contacts_dupekey", LogKind::File);
        row("folded duplicate key index", ContactsSchema::CreateFoldedKeyIndex(), ContactsSchema::kFoldedKeyIndex,
            LogKind::File);
        row("lookup index", ContactsSchema::kCreateDateTimeIndex, "ix_contacts_datetime", LogKind::File);
        row("POTA index", ContactsSchema::kCreatePotaActivationsIndex, "ix_contacts_pota_activations",
            LogKind::File);
        row("list sort index", listIndex, ContactsSchema::kListIndexes[2].name, LogKind::File);
        row("status counts", ContactsSchema::CreateFlagCounts()[1], ContactsSchema::kFlagCountsTable, LogKind::File);
        row("search index filled", ContactsSchema::FillSearchIndexRange(), ContactsSchema::kSearchTable,
            LogKind::File);
        row("search index merged", ContactsSchema::kMergeSearchIndexStep, ContactsSchema::kSearchTable,
            LogKind::File);
        // Built on the window's connection: no file to open again, or a
        // transaction of its own that another connection's write would wait
        // for.
        row("in memory: folded index", ContactsSchema::CreateFoldedKeyIndex(), ContactsSchema::kFoldedKeyIndex,
            LogKind::InMemory);
        row("in memory: search index", ContactsSchema::FillSearchIndexRange(), ContactsSchema::kSearchTable,
            LogKind::InMemory);
        row("transaction open: list sort index", listIndex, ContactsSchema::kListIndexes[2].name,
            LogKind::TransactionOpen);
    }

    void theWindowAnswersWhileAnIndexIsBuilt()
    {
        QFETCH(QString, statement);
        QFETCH(QString, made);
        QFETCH(int, kind);
        QFETCH(bool, aside);
        openLog(LogKind(kind));
        if (QTest::currentTestFailed())
            return;
        SQLite::Database& db = *App().db();
        if (LogKind(kind) == LogKind::TransactionOpen)
            db.exec("SAVEPOINT held_open");
        testsupport::RecordingSeam seam;

        // A peer's socket, ready while the statement runs: heard only after.
        int sockets[2];
        QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) == 0);
        const auto closeSockets = qScopeGuard([&sockets] {
            ::close(sockets[0]);
            ::close(sockets[1]);
        });
        QSocketNotifier peer(sockets[1], QSocketNotifier::Read);
        int heard = 0;
        int heardWhileHeld = 0;

        StatementHold hold(statement.toStdString(), db);
        connect(&peer, &QSocketNotifier::activated, this, [&] {
            char byte;
            if (::read(sockets[1], &byte, 1) == 1)
                ++heard;
            if (hold.held())
                ++heardWhileHeld;
        });
        int ticks = 0;
        int ticksSinceSent = -1;
        PaintsWhile painted([&hold] { return hold.held(); });
        QPointer<QProgressDialog> watched;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&] {
            if (!hold.held())
                return;
            ++ticks;
            if (ticksSinceSent < 0 && ::write(sockets[0], "x", 1) == 1)
                ticksSinceSent = 0;
            else if (ticksSinceSent >= 0)
                ++ticksSinceSent;
            if (QProgressDialog* window = shownProgressWindow(); window && window != watched) {
                watched = window;
                window->installEventFilter(&painted);
            }
            if (watched)
                watched->update();
            // The loop has turned with the socket ready.
            if (painted.paints > 0 && ticksSinceSent >= 2)
                hold.release();
        });
        tick.start(5);
        modDBTools::ApplyLiveConnectionSettings();
        tick.stop();
        if (LogKind(kind) == LogKind::TransactionOpen)
            db.exec("RELEASE held_open");

        QVERIFY2(hold.began(), "the statement never ran");
        QVERIFY2(hold.onWindowThread() != aside,
                 aside ? "the statement ran on the window's thread" : "the statement ran aside");
        if (aside) {
            QVERIFY2(ticks > 0, "no timer fired while the statement ran");
            QVERIFY2(painted.paints > 0, "the progress window did not paint while the statement ran");
            QVERIFY(hold.releasedInTime());
            QVERIFY2(heardWhileHeld == 0, "a socket was handled while the statement ran");
            QTRY_COMPARE_WITH_TIMEOUT(heard, 1, testsupport::kPeerWaitMs);
        }
        QVERIFY2(seam.messages.isEmpty(), qPrintable(seam.messages.join(u'\n')));
        QVERIFY2(dbschema::Has(db, made.startsWith(QLatin1String("Contacts")) ? "table" : "index", made.toStdString()),
                 qPrintable(made + QStringLiteral(" not seen")));
    }

    // A build that fails (the unique key over contacts that repeat it
    // exactly, as a log kept by another program may hold them) fails for
    // its caller, aside as on the window's connection: the start says so in
    // the database's words and goes on with the other upgrades.
    void aFailedBuildReachesItsCaller_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("aside");
        QTest::newRow("aside") << int(LogKind::File) << true;
        QTest::newRow("on the window's connection") << int(LogKind::InMemory) << false;
    }
    void aFailedBuildReachesItsCaller()
    {
        QFETCH(int, kind);
        QFETCH(bool, aside);
        openLog(LogKind(kind));
        if (QTest::currentTestFailed())
            return;
        SQLite::Database& db = *App().db();
        const std::string columns = "Callsign, ContactDate, ContactTime, Band, Mode, My_Sig_Info, Sig_Info, My_Call";
        db.exec("INSERT INTO Contacts (" + columns + ") SELECT " + columns + " FROM Contacts WHERE PriKey = 1");
        testsupport::RecordingSeam seam;
        StatementHold hold(ContactsSchema::kCreateDupeKeyIndex, db);
        hold.release(); // only where it runs is looked at

        modDBTools::ApplyLiveConnectionSettings();

        QVERIFY2(hold.began(), "the build never ran");
        QCOMPARE(!hold.onWindowThread(), aside);
        QCOMPARE(seam.messages,
                 QStringList{QStringLiteral("Could not create the unique index:\nUNIQUE constraint failed: "
                                            "Contacts.Callsign, Contacts.ContactDate, Contacts.ContactTime, "
                                            "Contacts.Band, Contacts.Mode, Contacts.My_Sig_Info, Contacts.Sig_Info")});
        QVERIFY(!dbschema::Has(db, "index", "ux_contacts_dupekey"));
        QVERIFY(dbschema::Has(db, "index", ContactsSchema::kFoldedKeyIndex));
        QVERIFY(dbschema::Has(db, "index", ContactsSchema::kListIndexes[0].name));
    }
};

ORV_TEST_MAIN(TestIndexBuildAside)
#include "test_index_build_aside.moc"
