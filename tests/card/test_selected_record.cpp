// The card values of the selected contact, read from its database row, and
// the sample contact when there is none.
#include "CardTestSupport.h"
#include "TestMain.h"

#include "card/CardSupport.h"
#include "core/App.h"
#include "database/ContactsSchema.h"

#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

using namespace cardtest;

// Reads contacts from a real SQLite file into the global card values and checks the trimming, the
// splitting of the date and the fallbacks. The database is opened once for the whole class and
// rows pile up in it, so a test finds its own row by the key that its insert returned. The globals
// are reset before each test and Callsign gets a marker, which shows whether a read has touched
// it. With no row selected in the main window, a sample contact is expected instead.
class TestSelectedRecord : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    static qint64 insert(const char* date, const char* comment)
    {
        // The callsign, time and power carry blanks so that trimming can be seen, and Sig_Info is
        // NULL so that a missing value is covered. Date and comment are the two bound parameters.
        SQLite::Statement q(*App().db(),
                            "INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, RST_Sent, "
                            "fldFrequency, fldPower, RST_Rcvd, Comment, My_Sig_Info, Sig_Info, YOUR_GRID, "
                            "THEIR_GRID, My_Call) VALUES (' k1ab ', ?, ' 12:34 ', '20m', 'FT8', '-10', "
                            "'14.074', ' 100 ', '+03', ?, 'US-2880', NULL, 'DM79lq', 'EM85at', 'N0CALL')");
        q.bind(1, date);
        if (comment)
            q.bind(2, comment);
        else
            q.bind(2);
        // The key must be taken right after this insert and on the same connection, since SQLite
        // reports the last rowid per connection.
        q.exec();
        return App().db()->getLastInsertRowid();
    }

private Q_SLOTS:
    void initTestCase()
    {
        App().openDb(dir.filePath(QStringLiteral("contacts.sqlite")));
        App().db()->exec(ContactsSchema::kCreateTable);
    }

    void init()
    {
        freshWindow();
        // A marker that no inserted row holds: if it is still there after a read, nothing was
        // assigned.
        GlobalVariables::Callsign = QStringLiteral("BEFORE");
    }

    void readsTheRowTrimmed_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("ymd");
        QTest::newRow("stored form") << "2024-03-15" << "2024/03/15";
        // "2024-3-5" has 8 characters instead of 10. Year, month and day all come out empty, so
        // just the two slashes remain.
        QTest::newRow("short date: all empty") << "2024-3-5" << "//";
        // Year and month come from the front, but the day is the last two characters of the text,
        // here the minutes "00" of "12:00".
        QTest::newRow("date and time: last two characters") << "2024-03-15 12:00" << "2024/03/00";
        QTest::newRow("blanks around") << "  2024-03-15  " << "2024/03/15";
    }

    void readsTheRowTrimmed()
    {
        QFETCH(QString, date);
        QFETCH(QString, ymd);
        const qint64 key = insert(date.toUtf8().constData(), "  tnx fer QSO ");
        QVERIFY(cardvalues::ReadContactIntoGlobals(key));
        using namespace GlobalVariables;
        QCOMPARE(ContactYear + QLatin1Char('/') + ContactMonth + QLatin1Char('/') + ContactDay, ymd);
        QCOMPARE(Callsign, QStringLiteral("k1ab"));
        QCOMPARE(ContactTime, QStringLiteral("12:34"));
        QCOMPARE(ContactPower, QStringLiteral("100"));
        QCOMPARE(ContactTHEIR_PARK, QString());
        QCOMPARE(Comment, QStringLiteral("tnx fer QSO"));
        // The same comment goes to two globals, and both must hold the trimmed text.
        QCOMPARE(RecComment, Comment);
        QCOMPARE(ContactBand + ContactMode + ContactRST + ContactRSTR + ContactFrequency,
                 QStringLiteral("20mFT8-10+0314.074"));
        QCOMPARE(ContactYOUR_PARK + ContactYOUR_GRID + ContactTHEIR_GRID, QStringLiteral("US-2880DM79lqEM85at"));
    }

    void nullCommentReadsEmpty()
    {
        QVERIFY(cardvalues::ReadContactIntoGlobals(insert("2024-01-02", nullptr)));
        QCOMPARE(GlobalVariables::Comment, QString());
    }

    void unknownKeyOrNoDatabaseGivesNothing()
    {
        QVERIFY(!cardvalues::ReadContactIntoGlobals(999999));
        QCOMPARE(GlobalVariables::Callsign, QStringLiteral("BEFORE"));
        // Takes the open database out of the application to get the state without one. It is put
        // back at the end, because the other tests use the same database.
        auto db = App().takeDb();
        QVERIFY(!cardvalues::ReadContactIntoGlobals(1));
        App().setDb(std::move(db));
    }

    void noSelectedRowGivesTheSampleContact()
    {
        // The fresh window has no selected row, so the marker in Callsign must give way to the
        // sample values.
        Window1::instance().SetGlobalsFromSelectedRecord();
        QCOMPARE(GlobalVariables::Callsign, QStringLiteral("MYCALL"));
        QCOMPARE(GlobalVariables::RecComment, QStringLiteral("Comment from the logger record"));
    }
};

ORV_TEST_MAIN(TestSelectedRecord)
#include "test_selected_record.moc"
