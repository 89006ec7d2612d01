/*
 * Stores contacts through InsertContact, which writes to the app's connection, and
 * InsertContactIntoDB, which writes to a connection passed in, and reads the results back with
 * plain SQL. A contact is an array of 22 strings passed by position, and two order tables name the
 * column for each position. Tests of the live insert put a file behind the app with ConnectApp
 * first, and cleanup drops that connection again. A duplicate also answers true, so the
 * connection's change count is what shows whether a row went in.
 */
#include "ContactsFixture.h"
#include "RecordingSeam.h"
#include "TestMain.h"

#include "core/modLog.h"
#include "database/modDBTools.h"
#include "mainwindow/Window1.h"

#include <QTemporaryDir>
#include <array>

namespace {

// The 22 values in the order both inserts name them in their signatures.
const std::array<const char*, 22> kLiveOrder = {
    "Callsign", "ContactDate", "ContactTime", "Band", "Mode", "My_Call", "QSOFlags", "QSL_Sent",
    "QSL_Rcvd", "RST_Sent", "RST_Rcvd", "fldFrequency", "fldPower", "My_Sig_Info", "Sig_Info",
    "YOUR_GRID", "THEIR_GRID", "Comment", "LastCardSentFile", "LastCardSentTimestamp",
    "POTA_Logged", "SAT_NAME"};
// The orders agree up to index 6. The live one then has QSL_Sent and QSL_Rcvd at 7 and 8, while
// here they come last at 20 and 21, so RST_Sent is 9 there and 7 here.
const std::array<const char*, 22> kRebuildOrder = {
    "Callsign", "ContactDate", "ContactTime", "Band", "Mode", "My_Call", "QSOFlags", "RST_Sent",
    "RST_Rcvd", "fldFrequency", "fldPower", "My_Sig_Info", "Sig_Info", "YOUR_GRID", "THEIR_GRID",
    "Comment", "LastCardSentFile", "LastCardSentTimestamp", "POTA_Logged", "SAT_NAME", "QSL_Sent",
    "QSL_Rcvd"};

using Values = std::array<QString, 22>;

bool insertLive(const Values& v)
{
    return modDBTools::InsertContact(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10],
                                     v[11], v[12], v[13], v[14], v[15], v[16], v[17], v[18], v[19],
                                     v[20], v[21]);
}

bool insertInto(SQLite::Database& db, const Values& v)
{
    return modDBTools::InsertContactIntoDB(db, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8],
                                           v[9], v[10], v[11], v[12], v[13], v[14], v[15], v[16],
                                           v[17], v[18], v[19], v[20], v[21]);
}

// A contact in the live insert's order.
Values contact(const QString& call = QStringLiteral("W1AW"))
{
    Values v;
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = QStringLiteral("x");
    v[0] = call;
    v[1] = QStringLiteral("2024-05-01");
    v[2] = QStringLiteral("12:34");
    // The parks are stored as empty text. This matters for the unique index: SQLite takes NULLs
    // for distinct, so two equal contacts with NULL parks would both go in.
    v[13] = QString(); // own park
    v[14] = QString(); // other park
    return v;
}

// SQLite counts changed rows per connection from its opening, so an ignored insert adds nothing
// and a new connection starts at 0. The app must have a connection, as null is not checked here.
int totalChanges() { return App().db()->getTotalChanges(); }

} // namespace

class TestContactInsert : public QObject {
    Q_OBJECT

    QTemporaryDir mDir;
    int mFiles = 0;

    QString freshDb(bool dupeKey = true)
    {
        const QString file = mDir.filePath(QStringLiteral("c%1.sqlite").arg(++mFiles));
        fixture::CreateContactsDb(file, dupeKey);
        return file;
    }

private Q_SLOTS:
    void cleanup() { App().setDb(nullptr); }

    // The two statements bind QSL_Sent and QSL_Rcvd at different places;
    // 22 distinct values read back by column name catch any slip.
    void eachValueLandsInItsColumn_data()
    {
        QTest::addColumn<bool>("rebuildInsert");
        QTest::newRow("InsertContact") << false;
        QTest::newRow("InsertContactIntoDB") << true;
    }
    void eachValueLandsInItsColumn()
    {
        QFETCH(bool, rebuildInsert);
        const auto& order = rebuildInsert ? kRebuildOrder : kLiveOrder;
        Values v;
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = QStringLiteral("%1=%2").arg(order[i]).arg(i);
        // Indexes 17 and 18 are Comment and LastCardSentFile in the live order, but
        // LastCardSentTimestamp and POTA_Logged in the rebuild order.
        v[17] = QStringLiteral("  padded  "); // stored with its blanks
        v[18] = QString();                    // stored as empty text, not NULL

        const QString file = freshDb();
        if (rebuildInsert) {
            auto db = fixture::Open(file);
            QVERIFY(insertInto(*db, v));
        } else {
            fixture::ConnectApp(file);
            QVERIFY(insertLive(v));
        }
        auto db = fixture::Open(file);
        SQLite::Statement row(*db, "SELECT * FROM Contacts");
        QVERIFY(row.executeStep());
        for (size_t i = 0; i < order.size(); ++i) {
            // NULL is ruled out first because getText gives empty text for it, which would pass
            // the comparison for index 18.
            QVERIFY2(!row.getColumn(order[i]).isNull(), order[i]);
            QCOMPARE(QString::fromUtf8(row.getColumn(order[i]).getText()), v[i]);
        }
        QCOMPARE(row.getColumn("PriKey").getInt64(), 1);
    }

    // The second contact differs from the first only where a row says.
    void duplicatesFollowTheUniqueIndex_data()
    {
        QTest::addColumn<int>("column"); // index into the live order, -1: identical
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("index"); // live, rebuilt (8 columns) or none
        QTest::addColumn<int>("rows");
        QTest::newRow("identical") << -1 << "" << "live" << 1;
        QTest::newRow("other My_Call") << 5 << "K9ZZ" << "live" << 1;
        QTest::newRow("other QSOFlags") << 6 << "M" << "live" << 1;
        QTest::newRow("other Comment") << 17 << "second" << "live" << 1;
        // The index compares letters exactly, so w1aw beside W1AW is a second contact and both
        // rows stay.
        QTest::newRow("call sign in lower case") << 0 << "w1aw" << "live" << 2;
        QTest::newRow("other park") << 14 << "K-0001" << "live" << 2;
        // My_Call is part of the eight-column index, so the change that made a duplicate above
        // makes a new contact here.
        QTest::newRow("rebuilt file, other My_Call") << 5 << "K9ZZ" << "rebuilt" << 2;
        QTest::newRow("rebuilt file, identical") << -1 << "" << "rebuilt" << 1;
        QTest::newRow("no unique index") << -1 << "" << "none" << 2;
    }
    void duplicatesFollowTheUniqueIndex()
    {
        QFETCH(int, column);
        QFETCH(QString, value);
        QFETCH(QString, index);
        QFETCH(int, rows);
        const QString file = freshDb(index == QLatin1String("live"));
        if (index == QLatin1String("rebuilt"))
            fixture::Open(file)->exec(ContactsSchema::kCreateDupKeyIndex8);
        fixture::ConnectApp(file);

        Values second = contact();
        if (column >= 0)
            second[size_t(column)] = value;
        const int before = totalChanges();
        QVERIFY(insertLive(contact()));
        QCOMPARE(totalChanges(), before + 1);
        // With rows at 1 the count stays at before + 1 after this insert; with rows at 2 it rises
        // once more.
        QVERIFY(insertLive(second));
        QCOMPARE(totalChanges(), before + rows);
        QCOMPARE(fixture::Count(file), rows);
    }

    // The kept statement must follow App.db to a new connection and must
    // not keep the old one open (an open connection leaves its log behind).
    void keptStatementFollowsTheConnection()
    {
        const QString first = freshDb();
        const QString second = freshDb();
        fixture::ConnectApp(first);
        QVERIFY(insertLive(contact(QStringLiteral("K1A"))));
        // The log is there while the connection is open, which gives the later checks for its
        // absence their meaning.
        QVERIFY(QFileInfo::exists(first + QStringLiteral("-wal")));
        fixture::ConnectApp(second);
        QVERIFY(!QFileInfo::exists(first + QStringLiteral("-wal")));
        QVERIFY(insertLive(contact(QStringLiteral("K2B"))));
        QCOMPARE(fixture::Count(first), 1);
        QCOMPARE(fixture::Count(second), 1);
        App().setDb(nullptr);
        QVERIFY(!QFileInfo::exists(second + QStringLiteral("-wal")));
    }

    void failuresAnswerFalse()
    {
        // An earlier log is removed so that its absence below proves that nothing was written.
        QFile::remove(modLog::GetLogFile());
        QVERIFY(!insertLive(contact())); // no connection: nothing logged
        QVERIFY(!QFileInfo::exists(modLog::GetLogFile()));

        fixture::ConnectApp(mDir.filePath(QStringLiteral("no-table.sqlite")));
        QVERIFY(!insertLive(contact()));
        auto other = fixture::Open(mDir.filePath(QStringLiteral("no-table-either.sqlite")));
        // contact() is in the live order, not this insert's, which does not matter here as the
        // missing table fails the statement whatever the values are.
        QVERIFY(!insertInto(*other, contact()));
        const QString log = QString::fromUtf8(fixture::ReadFile(modLog::GetLogFile()));
        QVERIFY2(log.contains(QLatin1String("InsertContact failed: no such table: Contacts")), qPrintable(log));
        QVERIFY2(log.contains(QLatin1String("InsertContactIntoDB failed: no such table: Contacts")),
                 qPrintable(log));

        // A later connection with the table works again.
        fixture::ConnectApp(freshDb());
        QVERIFY(insertLive(contact()));
        QCOMPARE(totalChanges(), 1);
    }

    void clearEmptiesTheTableButKeepsKeysRising()
    {
        const QString file = freshDb();
        fixture::ConnectApp(file);
        QVERIFY(insertLive(contact(QStringLiteral("K1A"))));
        QVERIFY(insertLive(contact(QStringLiteral("K2B"))));
        Window1& w = Window1::instance();
        testsupport::RecordingSeam seam;

        // With the flag set the clear is refused: both contacts stay and one message is recorded.
        // The flag is lowered before the checks, so a failed one cannot leave it set for later
        // tests.
        w.mRebuildInProgress = true;
        w.ClearContactsAndRefresh();
        w.mRebuildInProgress = false;
        QCOMPARE(fixture::Count(file), 2);
        QCOMPARE(seam.messages.size(), 1);

        w.ClearContactsAndRefresh();
        QCOMPARE(fixture::Count(file), 0);
        QVERIFY(insertLive(contact(QStringLiteral("K3C"))));
        // Keys 1 and 2 were used before the clear, so the next is 3; a table that reused keys
        // would start at 1 again.
        QCOMPARE(fixture::Texts(*App().db(), "SELECT PriKey FROM Contacts"), QStringList{"3"});
    }
};

ORV_TEST_MAIN(TestContactInsert)
#include "test_contact_insert.moc"
