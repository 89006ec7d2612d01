/*
 * Qt Test cases that put Contacts databases of different ages through the start-up upgrades and
 * compare the columns, status letters, list indexes, search index and counts that result. A
 * typical case builds a file on a connection of its own, closes it, connects the app to it, calls
 * runUpgrades and then reads back through the app's connection. The messages shown to the user and
 * the debugger lines are recorded alongside, because several upgrades report a failure there
 * instead of throwing. The search index is judged against a plain LIKE scan of the same rows, and
 * its merging is driven both step by step and from the event loop.
 */
#include "ContactsFixture.h"
#include "RecordingSeam.h"
#include "Deadlines.h"
#include "TestMain.h"

#include "core/Errors.h"
#include "core/modPaths.h"
#include "database/ContactsSchema.h"
#include "database/ListIndexes.h"
#include "database/modDBTools.h"
#include "mainwindow/ContactListQuery.h"
#include "mainwindow/Window1.h"

#include <QTemporaryDir>
#include <algorithm>
#include <sqlite3.h>

namespace {

// Lines written for an attached debugger (qDebug), recorded while alive.
class DebuggerLines {
public:
    DebuggerLines()
    {
        // Set before the handler is installed, so the handler has a list to write to from its
        // first message on.
        sLines = &lines;
        // The handler is a plain function pointer, so the lambda can capture nothing and reaches
        // the list through the static pointer. Messages of other types are dropped while the
        // object lives; they are not passed on to the previous handler.
        mPrevious = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
            if (type == QtDebugMsg && sLines)
                *sLines << m;
        });
    }
    ~DebuggerLines()
    {
        // The previous handler goes back first; after that no new message comes here and the
        // pointer can be cleared.
        qInstallMessageHandler(mPrevious);
        sLines = nullptr;
    }
    QStringList lines;

private:
    // One pointer for the whole class: a second object alive at the same time would take over the
    // lines, and its end would stop the recording for both.
    static inline QStringList* sLines = nullptr;
    QtMessageHandler mPrevious;
};

// The upgrades in start-up order.
void runUpgrades()
{
    // Goes first and, unlike the later ones, lets its error out: without a Contacts table the
    // remaining upgrades are not reached from here.
    modDBTools::EnsureContactsSchema();
    modDBTools::EnsurePOTAFields();
    modDBTools::EnsureQSLFields();
    modDBTools::NormalizeLegacyQSOFlags();
    modDBTools::EnsureSatelliteFields();
}

// name:type of every column, in table order.
QStringList columns(SQLite::Database& db)
{
    QStringList out;
    SQLite::Statement q(db, "PRAGMA table_info(Contacts)");
    while (q.executeStep())
        out << QString::fromUtf8(q.getColumn("name").getText()) + QLatin1Char(':')
                   + QString::fromUtf8(q.getColumn("type").getText());
    return out;
}

// The table of an older program: none of the six upgradable columns.
const char* const kLegacyTable =
    "CREATE TABLE Contacts (PriKey INTEGER PRIMARY KEY AUTOINCREMENT, Callsign TEXT, "
    "ContactDate TEXT, ContactTime TEXT, Band TEXT, Mode TEXT, QSOFlags TEXT, RST_Sent TEXT, "
    "RST_Rcvd TEXT, fldFrequency TEXT, fldPower TEXT, Comment TEXT, My_Sig_Info TEXT, "
    "Sig_Info TEXT, YOUR_GRID TEXT, THEIR_GRID TEXT, My_Call VARCHAR(20) Not NULL)";

// The names of the contact list's indexes, triggers and search table found.
QStringList listSchema(SQLite::Database& db)
{
    // The second pattern also takes in the tables FTS5 keeps beside the index, such as
    // ContactsSearch_data. Since the type is part of each text and the order is fixed, two results
    // can be compared directly.
    return fixture::Texts(db, "SELECT type || ' ' || name FROM sqlite_schema WHERE name LIKE 'ix_list_%' "
                              "OR name LIKE 'ContactsSearch%' ORDER BY type, name");
}

// Contacts whose nine searched columns contain the text, by LIKE and by the
// search index.
QPair<QStringList, QStringList> found(SQLite::Database& db, const QString& text)
{
    // The text goes into the pattern unescaped, so a % or _ in it would act as a wildcard for LIKE
    // alone and the two results would part. LIKE ignores case for ASCII letters only: 'grü' and
    // 'GRÜ' are different texts to it, and the index has to agree.
    const QString like = "%" + text + "%";
    SQLite::Statement byLike(db, "SELECT PriKey FROM Contacts WHERE Callsign LIKE ?1 OR Band LIKE ?1 OR "
                                 "Mode LIKE ?1 OR QSOFlags LIKE ?1 OR My_Sig_Info LIKE ?1 OR Sig_Info LIKE ?1 "
                                 "OR YOUR_GRID LIKE ?1 OR THEIR_GRID LIKE ?1 OR Comment LIKE ?1 ORDER BY 1");
    byLike.bind(1, like.toStdString());
    SQLite::Statement byIndex(db, "SELECT rowid FROM ContactsSearch WHERE ContactsSearch MATCH ? ORDER BY 1");
    // The match expression comes from the contact list's own query builder, so the comparison
    // covers how the list words its search as well as what the index holds.
    byIndex.bind(1, ContactListQuery::SearchIndexQuery(text).match.toStdString());
    QPair<QStringList, QStringList> keys;
    while (byLike.executeStep())
        keys.first << QString::number(byLike.getColumn(0).getInt64());
    while (byIndex.executeStep())
        keys.second << QString::number(byIndex.getColumn(0).getInt64());
    return keys;
}

// Whether a merge step would merge anything, without keeping its work.
bool MergeLeft(SQLite::Database& db)
{
    // The step really merges, then ROLLBACK TO undoes it. That leaves the savepoint itself open,
    // so RELEASE has to follow; otherwise the transaction would stay open and later writes would
    // not be committed.
    db.exec("SAVEPOINT probe");
    const bool left = listindexes::MergeSearchIndexStep(db, 1);
    db.exec("ROLLBACK TO probe");
    db.exec("RELEASE probe");
    return left;
}

} // namespace

// One object, and so one temporary directory, serves the whole run. Each test therefore uses a
// file name of its own; only the data rows of the merge step test share a file.
class TestSchemaUpgrades : public QObject {
    Q_OBJECT

    QTemporaryDir mDir;
    QString path(const char* name) const { return mDir.filePath(QString::fromLatin1(name)); }

private Q_SLOTS:
    // Qt Test calls this after every test function and every data row, failed ones included, so no
    // test inherits the connection of the one before.
    void cleanup() { App().setDb(nullptr); }

    void legacyDatabaseIsBroughtUpToDate()
    {
        const QString file = path("legacy.sqlite");
        {
            // The block closes this connection before the app opens the file.
            auto db = fixture::Open(file);
            db->exec(kLegacyTable);
            // Quotes are stripped and nothing else: the space before the 3 stays, a pair of quotes
            // alone becomes an empty text, and a null stays null.
            const char* flags[] = {"\"M\"", " \"3\"", nullptr, "M", "\"\""};
            for (const char* f : flags) {
                SQLite::Statement add(*db, "INSERT INTO Contacts (Callsign, My_Call, QSOFlags) VALUES ('K1A', 'N0CALL', ?)");
                // A parameter left unbound is stored as NULL, which gives the third contact its
                // missing status.
                if (f)
                    add.bind(1, f);
                add.exec();
            }
        }
        fixture::ConnectApp(file);
        testsupport::RecordingSeam seam;
        DebuggerLines debugger;
        runUpgrades();

        const QStringList cols = columns(*App().db());
        // The 17 columns of the old table plus the six added ones.
        QCOMPARE(cols.size(), 23);
        // SQLite appends added columns at the end, so the new ones start at position 17, counted
        // from 0, in the order they were added. The QSL columns stand before POTA_Logged, so they
        // are in place before EnsureQSLFields has its turn.
        QCOMPARE(cols.mid(17), (QStringList{"LastCardSentFile:TEXT", "LastCardSentTimestamp:TEXT",
                                             "QSL_Sent:TEXT", "QSL_Rcvd:TEXT", "POTA_Logged:VARCHAR(1)",
                                             "SAT_NAME:VARCHAR(300)"}));
        QCOMPARE(fixture::Texts(*App().db(), "SELECT COALESCE(QSOFlags, '<null>') FROM Contacts ORDER BY PriKey"),
                 (QStringList{"M", " 3", "<null>", "M", ""}));
        // Contacts from before the upgrade hold NULL in the new columns, not an empty text.
        QCOMPARE(fixture::Texts(*App().db(), "SELECT COUNT(*) FROM Contacts WHERE LastCardSentFile IS NULL "
                                             "AND QSL_Sent IS NULL AND POTA_Logged IS NULL AND SAT_NAME IS NULL"),
                 QStringList{"5"});
        QVERIFY(seam.messages.isEmpty());
        QVERIFY(debugger.lines.isEmpty());
    }

    // An older database gets the contact list's indexes once; the search
    // index holds the rows that were there and follows every later write.
    void listIndexesAreBuiltOnceAndKeptInStep()
    {
        const QString file = path("unindexed.sqlite");
        {
            auto db = fixture::Open(file);
            db->exec(ContactsSchema::kCreateTable);
            db->exec("INSERT INTO Contacts (Callsign, Comment, My_Call) VALUES ('K1ABC', 'Grüße', 'N0CALL'), "
                     "('w1aw', NULL, 'N0CALL'), ('DL1XYZ', 'k1abc again', 'N0CALL')");
            // What a build stopped half-way by an older attempt may have left.
            db->exec("CREATE VIRTUAL TABLE ContactsSearch USING fts5(Callsign)");
        }
        fixture::ConnectApp(file);
        testsupport::RecordingSeam seam;
        runUpgrades();
        SQLite::Database& db = *App().db();
        const QStringList schema = listSchema(db);
        QCOMPARE(schema.filter(QStringLiteral("index ix_list_")).size(), int(std::size(ContactsSchema::kListIndexes)));
        QVERIFY(schema.contains(QStringLiteral("trigger ContactsSearch_insert")));
        QVERIFY(schema.contains(QStringLiteral("trigger ContactsSearch_update")));
        QVERIFY(schema.contains(QStringLiteral("trigger ContactsSearch_delete")));
        QVERIFY(listindexes::HasSearchIndex(db));
        // Contact 3 is found through its comment 'k1abc again', so the search covers more than the
        // callsign and ignores ASCII case. The next check finds the lower-case 'w1aw' the same
        // way.
        QCOMPARE(found(db, "K1ABC").second, (QStringList{"1", "3"}));
        QCOMPARE(found(db, "W1A").second, QStringList{"2"});

        // One write of each kind, for the insert, update and delete triggers in turn.
        db.exec("INSERT INTO Contacts (Callsign, Band, My_Call) VALUES ('N0NEW', '20M', 'N0CALL')");
        db.exec("UPDATE Contacts SET Callsign = 'K9ZZZ', Comment = 'moved' WHERE PriKey = 1");
        db.exec("DELETE FROM Contacts WHERE PriKey = 2");
        // Old values must be gone as well as new ones found: K1ABC now matches only contact 3,
        // W1AW nothing, and both spellings of 'grü' nothing, since the comment that held it was
        // overwritten.
        for (const char* text : {"K1ABC", "K9Z", "N0NEW", "W1AW", "moved", "GRÜ", "grü"}) {
            const auto keys = found(db, text);
            QCOMPARE(keys.second, keys.first);
        }
        // An FTS5 command, not a row: the statement fails, and exec throws, if the index is found
        // inconsistent.
        db.exec("INSERT INTO ContactsSearch(ContactsSearch) VALUES ('integrity-check')");

        // A second start finds everything in place and changes nothing.
        runUpgrades();
        QCOMPARE(listSchema(db), schema);
        QVERIFY(seam.messages.isEmpty());
    }

    // A search index of the older form (values without separators, no terms
    // table) is replaced whole; the per-status counts are built from the
    // rows there and follow every later write.
    void olderSearchIndexIsReplacedAndCountsKept()
    {
        const QString file = path("older.sqlite");
        {
            auto db = fixture::Open(file);
            db->exec(ContactsSchema::kCreateTable);
            db->exec("INSERT INTO Contacts (Callsign, Mode, QSOFlags, My_Call) VALUES ('K1ABC', 'CW', 'M', 'N0CALL'), "
                     "('w1aw', 'FT8', NULL, 'N0CALL'), ('DL1XYZ', 'CW', '', 'N0CALL'), ('N0Q', 'SSB', '1B', 'N0CALL')");
            const char* columns = "Callsign, Band, Mode, QSOFlags, My_Sig_Info, Sig_Info, YOUR_GRID, THEIR_GRID, Comment";
            db->exec(std::string("CREATE VIEW ContactsSearchText AS SELECT PriKey, lower(Callsign) AS Callsign, "
                                 "lower(Band) AS Band, lower(Mode) AS Mode, lower(QSOFlags) AS QSOFlags, "
                                 "lower(My_Sig_Info) AS My_Sig_Info, lower(Sig_Info) AS Sig_Info, lower(YOUR_GRID) "
                                 "AS YOUR_GRID, lower(THEIR_GRID) AS THEIR_GRID, lower(Comment) AS Comment FROM Contacts"));
            db->exec(std::string("CREATE VIRTUAL TABLE ContactsSearch USING fts5(") + columns
                     + ", content='ContactsSearchText', content_rowid='PriKey', tokenize='trigram case_sensitive 1', "
                       "columnsize=0)");
            db->exec("INSERT INTO ContactsSearch(ContactsSearch) VALUES ('rebuild')");
            // This trigger has the right name but writes nothing. If the upgrade went by the name
            // and kept it, later updates would not reach the index through it.
            db->exec("CREATE TRIGGER ContactsSearch_update AFTER UPDATE ON Contacts BEGIN SELECT 1; END");
        }
        fixture::ConnectApp(file);
        SQLite::Database& older = *App().db();
        // The table ContactsSearch is there and filled, yet it does not count as a search index:
        // the check asks for more than the name.
        QVERIFY(!listindexes::HasSearchIndex(older));
        QVERIFY(!listindexes::HasFlagCounts(older));
        testsupport::RecordingSeam seam;
        runUpgrades();
        SQLite::Database& db = *App().db();
        QVERIFY(listindexes::HasSearchIndex(db));
        QVERIFY(listindexes::HasFlagCounts(db));
        QVERIFY(seam.messages.isEmpty());
        // A status whose count has dropped to zero may keep its row; leaving such rows out makes
        // the result comparable with a GROUP BY, which has no empty groups.
        const auto counts = [&] {
            return fixture::Texts(db, "SELECT QSOFlags || '=' || Contacts FROM ContactsFlagCounts "
                                      "WHERE Contacts > 0 ORDER BY QSOFlags");
        };
        // The expected counts, worked out afresh from the contacts. A null and an empty status
        // count as one, as they do in the kept counts.
        const auto grouped = [&] {
            return fixture::Texts(db, "SELECT COALESCE(QSOFlags, '') || '=' || COUNT(*) FROM Contacts "
                                      "GROUP BY COALESCE(QSOFlags, '') ORDER BY COALESCE(QSOFlags, '')");
        };
        // The two under the empty status are w1aw with NULL and DL1XYZ with an empty text.
        QCOMPARE(counts(), (QStringList{"=2", "1B=1", "M=1"}));
        // Short texts: every value's end is a term's start.
        QCOMPARE(listindexes::TermsWithPrefix(db, "cw", 1000).terms, QStringList{QStringLiteral("cw\x01")});
        // The index cuts values into terms of three characters, and the separators fill up the
        // end: 'n0q' gives 'n0q', '0q' with one separator and 'q' with two. A single letter can
        // thus be looked up as the start of a term.
        QCOMPARE(listindexes::TermsWithPrefix(db, "q", 1000).terms, QStringList{QStringLiteral("q\x01\x01")});
        QVERIFY(listindexes::TermsWithPrefix(db, "zz", 1000).terms.isEmpty());

        // The statuses move as follows: M rises to 2 and falls back to 1 as contact 1 goes to '2';
        // contact 3 changes from empty to NULL and stays in the same group; deleting contact 2
        // takes that group from 2 to 1. The comment change must alter no count.
        db.exec("INSERT INTO Contacts (Callsign, QSOFlags, My_Call) VALUES ('N0NEW', 'M', 'N0CALL')");
        db.exec("UPDATE Contacts SET QSOFlags = '2' WHERE PriKey = 1");
        db.exec("UPDATE Contacts SET QSOFlags = NULL WHERE PriKey = 3");
        db.exec("UPDATE Contacts SET Comment = 'no status change' WHERE PriKey = 4");
        db.exec("DELETE FROM Contacts WHERE PriKey = 2");
        QCOMPARE(counts(), grouped());
        QCOMPARE(found(db, "N0NEW").second, QStringList{"5"});
        db.exec("INSERT INTO ContactsSearch(ContactsSearch) VALUES ('integrity-check')");
    }

    // Inserts leave the search index's merging to the bounded steps: an index
    // made before is switched over by the upgrade, the steps end once merged,
    // the window's idle merging gets there too, and every search still
    // finds what LIKE finds.
    void searchIndexMergesInBoundedSteps()
    {
        const QString file = path("merging.sqlite");
        {
            auto db = fixture::Open(file);
            db->exec(ContactsSchema::kCreateTable);
            for (const std::string& statement : ContactsSchema::CreateSearchIndex())
                db->exec(statement);
            // With a value other than zero FTS5 merges by itself during inserts; this puts the
            // index in the state the upgrade has to switch over.
            db->exec("INSERT INTO ContactsSearch(ContactsSearch, rank) VALUES ('automerge', 4)");
        }
        fixture::ConnectApp(file);
        SQLite::Database& db = *App().db();
        QVERIFY(!listindexes::SearchMergesInSteps(db));
        runUpgrades();
        QVERIFY(listindexes::SearchMergesInSteps(db));

        // Each insert runs outside a transaction and so commits alone, which leaves many small
        // segments in the index to merge.
        const auto addContacts = [&](int from) {
            for (int i = from; i < from + 60; ++i) {
                SQLite::Statement add(db, "INSERT INTO Contacts (Callsign, Comment, My_Call) VALUES (?, ?, 'N0CALL')");
                add.bind(1, QStringLiteral("K%1ABC").arg(i).toStdString());
                add.bind(2, QStringLiteral("grüße %1").arg(i * 7).toStdString());
                add.exec();
            }
        };
        addContacts(0);
        QVERIFY(MergeLeft(db));
        int steps = 0;
        // The limit only keeps a merge that never ends from hanging the test; on reaching it, the
        // check for remaining work below fails.
        while (listindexes::MergeSearchIndexStep(db, 1) && steps < 10000)
            ++steps;
        QVERIFY(steps >= 1);
        QVERIFY(!MergeLeft(db));

        addContacts(60);
        QVERIFY(MergeLeft(db));
        {
            // The idle merging needs a running event loop, which the waiting macro provides
            // between its checks. The probe rolls its own merge back, so only the idle merging can
            // make the condition come true.
            QObject owner;
            listindexes::StartIdleMerging(&owner);
            QTRY_VERIFY_WITH_TIMEOUT(!MergeLeft(db), testsupport::kPeerWaitMs);
        }
        // 'grüße 42' has three hits, for the numbers 42, 420 and 427. 'ÜSSE' has none, because
        // neither Ü nor ß is folded.
        for (const char* text : {"K1ABC", "K59", "grüße 42", "ÜSSE", "zzz"}) {
            const auto keys = found(db, text);
            QCOMPARE(keys.second, keys.first);
        }
        db.exec("INSERT INTO ContactsSearch(ContactsSearch) VALUES ('integrity-check')");
        QVERIFY(!listindexes::MergeSearchIndexStep(db, 1));
    }

    // A merge step between writes commits without waiting for the disk in
    // write-ahead mode only, and the setting comes back, also after a
    // failure inside.
    void mergeStepsCommitWithoutWaitingForTheDisk_data()
    {
        // Columns "before" and "inside" are SQLite's synchronous levels: 0 off, 1 normal, 2 full,
        // 3 extra. In write-ahead mode, normal skips the sync at commit and a power cut can cost
        // the last commits but not the file's consistency; with a rollback journal that assurance
        // is weaker, so there the level must stay.
        QTest::addColumn<QString>("journal");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("inside");
        QTest::addColumn<bool>("copiedAside");
        QTest::addColumn<int>("autoCopyInside");
        QTest::newRow("write-ahead, full") << "WAL" << 2 << 1 << false << 1000;
        QTest::newRow("write-ahead, extra") << "WAL" << 3 << 1 << false << 1000;
        // A level already below normal must not be raised.
        QTest::newRow("write-ahead, off") << "WAL" << 0 << 0 << false << 1000;
        QTest::newRow("rollback journal, full") << "DELETE" << 2 << 2 << false << 1000;
        // An automatic checkpoint of 0 turns it off: where the log is copied aside, the commit
        // must not do the copying itself. With a rollback journal there is no such log, and the
        // value stays at 1000.
        QTest::newRow("write-ahead, full, copied aside") << "WAL" << 2 << 1 << true << 0;
        QTest::newRow("write-ahead, off, copied aside") << "WAL" << 0 << 0 << true << 0;
        QTest::newRow("rollback journal, copied aside") << "DELETE" << 2 << 2 << true << 1000;
    }

    void mergeStepsCommitWithoutWaitingForTheDisk()
    {
        QFETCH(QString, journal);
        QFETCH(int, before);
        QFETCH(int, inside);
        QFETCH(bool, copiedAside);
        QFETCH(int, autoCopyInside);
        auto db = fixture::Open(path("sync.sqlite"));
        // All rows use the same file and write-ahead mode is stored in it, so each row sets its
        // journal mode anew.
        db->exec("PRAGMA journal_mode=" + journal.toStdString());
        db->exec("PRAGMA synchronous=" + std::to_string(before));
        db->exec("PRAGMA wal_autocheckpoint=1000");
        const auto setting = [&](const char* pragma) {
            SQLite::Statement q(*db, std::string("PRAGMA ") + pragma);
            return q.executeStep() ? q.getColumn(0).getInt() : -1;
        };
        {
            // The settings change for the lifetime of this object; the block's end must bring them
            // back.
            const listindexes::CommitsUnsynced unsynced(*db, copiedAside);
            QCOMPARE(setting("synchronous"), inside);
            QCOMPARE(setting("wal_autocheckpoint"), autoCopyInside);
        }
        QCOMPARE(setting("synchronous"), before);
        QCOMPARE(setting("wal_autocheckpoint"), 1000);
        try {
            // Unwinding destroys the object before the catch is entered, so the checks below see
            // what its destructor restored.
            const listindexes::CommitsUnsynced unsynced(*db, copiedAside);
            throw std::runtime_error("failed inside");
        } catch (const std::runtime_error&) {
        }
        QCOMPARE(setting("synchronous"), before);
        QCOMPARE(setting("wal_autocheckpoint"), 1000);
    }

    // A search index built over a log is merged before it is used: nothing
    // is left for the idle merging to change in the file. The progress
    // ends at its total.
    void newSearchIndexIsBuiltMerged()
    {
        const QString file = path("spread.sqlite");
        {
            auto db = fixture::Open(file);
            db->exec(ContactsSchema::kCreateTable);
            // Keys spread over ten slices of the filling: a segment each.
            for (int slice = 0; slice < 10; ++slice) {
                for (int i = 1; i <= 5; ++i) {
                    SQLite::Statement add(*db, "INSERT INTO Contacts (PriKey, Callsign, Comment, My_Call) "
                                               "VALUES (?, ?, 'spread out', 'N0CALL')");
                    // Slice 3 holds the keys 150001 to 150005, and its second contact is K3AB2.
                    // The wide gaps between the groups are what spread the few rows over the
                    // filling.
                    add.bind(1, int64_t(slice) * 50000 + i);
                    add.bind(2, QStringLiteral("K%1AB%2").arg(slice).arg(i).toStdString());
                    add.exec();
                }
            }
        }
        fixture::ConnectApp(file);
        SQLite::Database& db = *App().db();
        QList<std::pair<int, int>> progress;
        // Called directly rather than through the upgrades, so that the progress can be recorded.
        listindexes::Ensure(db, [&](int done, int total) { progress << std::pair{done, total}; });
        QVERIFY(listindexes::HasSearchIndex(db));
        // Checked before anything else could merge: no idle merging has been started here.
        QVERIFY(!MergeLeft(db));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.constLast().first, progress.constLast().second);
        for (const char* text : {"K3AB2", "AB5", "spread", "K9AB"}) {
            const auto keys = found(db, text);
            QCOMPARE(keys.second, keys.first);
        }
    }

    // The database a first start copies has them from the start.
    void templateDatabaseHasTheListIndexes()
    {
        const QString file = modPaths::GetResourceFile(QStringLiteral("Orvandel.sqlite"));
        QVERIFY(QFileInfo::exists(file));
        // Opened read-only, so the checks cannot alter the template.
        SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY);
        QVERIFY(listindexes::HasSearchIndex(db));
        QVERIFY(listindexes::HasFlagCounts(db));
        QVERIFY(listindexes::SearchMergesInSteps(db));
        QCOMPARE(listSchema(db).filter(QStringLiteral("index ix_list_")).size(),
                 int(std::size(ContactsSchema::kListIndexes)));
    }

    void currentDatabaseIsLeftAlone()
    {
        const QString file = path("current.sqlite");
        fixture::CreateContactsDb(file);
        fixture::ConnectApp(file);
        const QStringList before = columns(*App().db());
        testsupport::RecordingSeam seam;
        DebuggerLines debugger;
        runUpgrades();
        QCOMPARE(columns(*App().db()), before);
        QVERIFY(seam.messages.isEmpty());
        QVERIFY(debugger.lines.isEmpty());
    }

    void columnsMatchWithoutRegardToCase()
    {
        const QString file = path("lowercase.sqlite");
        // SQLite compares column names without regard to case. An upgrade that missed 'qsl_sent'
        // would try to add QSL_Sent and fail with a duplicate column.
        fixture::Open(file)->exec("CREATE TABLE Contacts (PriKey INTEGER PRIMARY KEY, qsl_sent TEXT, "
                                  "QSL_RCVD TEXT, LastCardSentFile TEXT, LastCardSentTimestamp TEXT)");
        fixture::ConnectApp(file);
        // Spaces around the name are ignored too, and a table that does not exist gives false
        // instead of an error.
        QVERIFY(modDBTools::ColumnExists(QStringLiteral("Contacts"), QStringLiteral(" QSL_Sent ")));
        QVERIFY(!modDBTools::ColumnExists(QStringLiteral("Contacts"), QStringLiteral("SAT_NAME")));
        QVERIFY(!modDBTools::ColumnExists(QStringLiteral("NoSuchTable"), QStringLiteral("PriKey")));
        testsupport::RecordingSeam seam;
        modDBTools::EnsureContactsSchema();
        modDBTools::EnsureQSLFields();
        QCOMPARE(columns(*App().db()).size(), 5);
        QVERIFY(seam.messages.isEmpty());
    }

    // Without a Contacts table each upgrade fails its own way: the first
    // lets the error out (start-up ends), the others report and go on.
    // Every start strips quotes from the status letters: on a log that has
    // the list's index of the letters it reads only the contacts whose
    // letters hold a quote, not every contact's.
    void quoteCleanUpReadsOnlyQuotedLetters()
    {
        const QString file = path("quoted.sqlite");
        {
            auto db = fixture::Open(file);
            db->exec(ContactsSchema::kCreateTable);
        }
        fixture::ConnectApp(file);
        runUpgrades(); // the first start: every index in place
        SQLite::Database& db = *App().db();
        // 3000 contacts with nothing to clean, enough to make a scan of the whole table stand out
        // in the step count.
        db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                "INSERT INTO Contacts (Callsign, My_Call, QSOFlags) SELECT 'K' || i, 'N0CALL', 'M' FROM n");
        db.exec("INSERT INTO Contacts (Callsign, My_Call, QSOFlags) VALUES ('W1Q', 'N0CALL', '\"M\"'), "
                "('W2Q', 'N0CALL', 'E\"')");

        // The steps of each statement the clean-up runs, as it ends.
        static QList<std::pair<QString, int>> steps;
        // The list is static because the callback below is a plain C function pointer and can
        // capture nothing; being static it also outlives the test, hence the clearing.
        steps.clear();
        // For a profile event the third argument is the finished statement. The last argument of
        // sqlite3_stmt_status, 0, reads the step counter without resetting it.
        const auto profile = [](unsigned, void*, void* statement, void*) -> int {
            auto* s = static_cast<sqlite3_stmt*>(statement);
            steps.append({QString::fromUtf8(sqlite3_sql(s)), sqlite3_stmt_status(s, SQLITE_STMTSTATUS_VM_STEP, 0)});
            return 0;
        };
        sqlite3_trace_v2(db.getHandle(), SQLITE_TRACE_PROFILE, profile, nullptr);
        modDBTools::NormalizeLegacyQSOFlags();
        // An empty mask and no callback end the tracing, so the queries below are not recorded.
        sqlite3_trace_v2(db.getHandle(), 0, nullptr, nullptr);

        QCOMPARE(fixture::Texts(db, "SELECT QSOFlags FROM Contacts WHERE Callsign LIKE 'W_Q' ORDER BY Callsign"),
                 (QStringList{"M", "E"}));
        // The 3000 clean contacts and W1Q, whose quotes are gone.
        QCOMPARE(fixture::Texts(db, "SELECT COUNT(*) FROM Contacts WHERE QSOFlags = 'M'"), QStringList{"3001"});
        const auto update = std::find_if(steps.cbegin(), steps.cend(),
                                         [](const auto& s) { return s.first.startsWith("UPDATE Contacts"); });
        // Must come before the step count is read: without a recorded UPDATE the iterator points
        // at the end.
        QVERIFY(update != steps.cend());
        // Two contacts changed, each through the log's triggers: some
        // hundreds of steps; reading every contact's letters takes over 12,000.
        QVERIFY2(update->second < 3000, qPrintable(QString::number(update->second)));
    }

    void missingTableIsReportedByEachUpgrade()
    {
        fixture::ConnectApp(path("empty.sqlite"));
        testsupport::RecordingSeam seam;
        DebuggerLines debugger;
        // The error has to be caught here, or the other upgrades would not be tried.
        QVERIFY_THROWS_EXCEPTION(DbError, modDBTools::EnsureContactsSchema());
        modDBTools::EnsurePOTAFields();
        modDBTools::EnsureQSLFields();
        modDBTools::NormalizeLegacyQSOFlags();
        modDBTools::EnsureSatelliteFields();
        // Three upgrades report to the debugger only; the QSL one shows its error to the user
        // instead, so it is missing from this list and appears in the next.
        QCOMPARE(debugger.lines,
                 (QStringList{"EnsurePOTAFields error: no such table: Contacts",
                              "NormalizeLegacyQSOFlags error: no such table: Contacts",
                              "EnsureSatelliteFields error: no such table: Contacts"}));
        QCOMPARE(seam.messages, QStringList{"EnsureQSLFields ERROR:\nno such table: Contacts"});
    }

    void withoutConnectionOnlyTheQslCheckSpeaks()
    {
        testsupport::RecordingSeam seam;
        DebuggerLines debugger;
        // With no connection even EnsureContactsSchema must return without throwing, unlike with a
        // connection whose table is missing; otherwise this call would end the test.
        runUpgrades();
        QCOMPARE(seam.messages, QStringList{"EnsureQSLFields: App.db is Nil"});
        QVERIFY(debugger.lines.isEmpty());
    }

    void createTableRefusesAnExistingTable()
    {
        auto db = fixture::Open(path("twice.sqlite"));
        Window1::instance().CreateContactsTableInDB(db.get());
        // A new table has as many columns as an old one has after its upgrades.
        QCOMPARE(columns(*db).size(), 23);
        // The second call must fail rather than pass over the existing table, and a null database
        // is refused with an error type of its own.
        QVERIFY_THROWS_EXCEPTION(DbError, Window1::instance().CreateContactsTableInDB(db.get()));
        QVERIFY_THROWS_EXCEPTION(MissingObjectError, Window1::instance().CreateContactsTableInDB(nullptr));
    }
};

ORV_TEST_MAIN(TestSchemaUpgrades)
#include "test_schema_upgrades.moc"
