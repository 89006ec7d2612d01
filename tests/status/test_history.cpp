// The card-sent history file: when lines are written, their fields, the
// header and the failure line.
#include "StatusFixture.h"
#include "TestFiles.h"
#include "TestMain.h"

#include "core/modSettings.h"
#include "mainwindow/CurrentContact.h"
#include "status/modHistory.h"

#include <QDir>
#include <QRegularExpression>

namespace {

// Runs the card-sent history writer in fresh user folders and reads CARDSENT.CSV or the log back.
// SetCurrentContact fills the GlobalVariables fields, Window1 joins them with its
// CurrentCardFileName into one line of ten fields split by "|", and Lines and WithoutStamp take
// the file apart for comparison. The modSettings switches, the globals and the Window1 instance
// are shared by all the tests, so init() puts the switches and the card name back before each test
// function and each data row.
const QString kHeader = QString::fromLatin1(modHistory::kHeader);

// Starts from ClearContact() so that nothing from an earlier test stays in the contact. It also
// sets Callsign, so a test that wants another callsign must assign it after this call.
void SetCurrentContact(const QString& year, const QString& month, const QString& day)
{
    using namespace GlobalVariables;
    ClearContact();
    Callsign = "Q1ABC";
    ContactYear = year;
    ContactMonth = month;
    ContactDay = day;
    ContactTime = "12:34";
    ContactBand = "20M";
    ContactMode = "FT8";
}

// A file that ends in a line break splits into one empty piece too many, which is dropped:
// "a\nb\n" gives two lines, and an empty file gives none.
QStringList Lines(const QString& appData)
{
    QStringList lines = testsupport::readText(appData + "/CARDSENT.CSV").split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The line without its time stamp (checked apart).
QString WithoutStamp(const QString& line) { return line.section('|', 0, 8); }

} // namespace

class TestHistory : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        modSettings::TestMode = false;
        modSettings::KeepHistory = true;
        // Needed for each test, because dateDigitsAndUnknownCard() clears this name on the shared
        // window.
        Window1::instance().CurrentCardFileName = "Starter.png";
    }

    void writtenOnlyOutsideTestModeWithKeepHistory_data()
    {
        QTest::addColumn<bool>("testMode");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<bool>("written");
        QTest::newRow("test mode, keep") << true << true << false;
        QTest::newRow("test mode, no keep") << true << false << false;
        QTest::newRow("keep") << false << true << true;
        QTest::newRow("no keep") << false << false << false;
    }
    void writtenOnlyOutsideTestModeWithKeepHistory()
    {
        QFETCH(bool, testMode);
        QFETCH(bool, keep);
        QFETCH(bool, written);
        testsupport::FreshUserFolders folders;
        modSettings::TestMode = testMode;
        modSettings::KeepHistory = keep;
        SetCurrentContact("2024", "5", "7");
        Window1& w = Window1::instance();
        w.WriteHistory("Mailed", "op@example.org", "tnx");
        // The second form takes a ready snapshot instead of the current contact. Both must obey
        // the two switches, since either one alone would create the file.
        w.WriteHistory(w.CurrentHistoryContact("tnx"), "Mailed", "op@example.org");
        QCOMPARE(QFile::exists(folders.appData() + "/CARDSENT.CSV"), written);
        modSettings::TestMode = false;
    }

    void headerOnlyWhenTheFileIsCreated()
    {
        testsupport::FreshUserFolders folders;
        SetCurrentContact("2024", "5", "7");
        Window1& w = Window1::instance();
        w.WriteHistory("Mailed", "op@example.org", "tnx");
        w.WriteHistory("Hold-Off", "", "tnx");
        const QStringList lines = Lines(folders.appData());
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], kHeader);
        QCOMPARE(WithoutStamp(lines[1]), QStringLiteral("Q1ABC|20240507|12:34|20M|FT8|Starter.png|op@example.org|Mailed|tnx"));
        QCOMPARE(WithoutStamp(lines[2]), QStringLiteral("Q1ABC|20240507|12:34|20M|FT8|Starter.png||Hold-Off|tnx"));
        // Section 9 without an end takes the rest of the line, so a surplus field after the time
        // stamp would fail the match too.
        QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(lines[1].section('|', 9)).hasMatch());

        // A file whose header was removed by hand is not repaired.
        testsupport::writeFile(folders.appData() + "/CARDSENT.CSV", "");
        w.WriteHistory("Mailed", "", "");
        // The emptied file still exists, so the writer adds no header and the new entry is the
        // only line.
        QCOMPARE(Lines(folders.appData()).size(), 1);
    }

    void dateDigitsAndUnknownCard_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("date");
        QTest::newRow("padded") << "2024" << "5" << "7" << "20240507";
        QTest::newRow("two digits stay") << "2024" << "12" << "31" << "20241231";
        QTest::newRow("empty month dropped") << "2024" << "" << "7" << "202407";
        // Month and day are trimmed, padded to two digits and cut to their last two, while the
        // year is taken unchanged: " 2024", " 5 " and "123" give " 2024" + "05" + "23".
        QTest::newRow("year as held") << " 2024" << " 5 " << "123" << " 20240523";
    }
    void dateDigitsAndUnknownCard()
    {
        QFETCH(QString, year);
        QFETCH(QString, month);
        QFETCH(QString, day);
        QFETCH(QString, date);
        testsupport::FreshUserFolders folders;
        SetCurrentContact(year, month, day);
        Window1& w = Window1::instance();
        w.CurrentCardFileName.clear();
        w.WriteHistory("Blacklisted", "", "");
        const QString line = Lines(folders.appData()).value(1);
        QCOMPARE(line.section('|', 1, 1), date);
        QCOMPARE(line.section('|', 5, 5), QStringLiteral("Unknown"));
    }

    void separatorsInFieldsBecomeBlanks()
    {
        testsupport::FreshUserFolders folders;
        SetCurrentContact("2024", "5", "7");
        GlobalVariables::Callsign = "Q1|ABC";
        Window1& w = Window1::instance();
        // The comment's "|" is a line break after the placeholders, then a blank.
        w.WriteHistory("Mailed", "a@b.c\r\nBcc: x@y.z", "73|de <MYCALL>\rgl");
        const QStringList lines = Lines(folders.appData());
        // Header and one entry: the line breaks inside the recipient and the comment have not
        // started further lines.
        QCOMPARE(lines.size(), 2);
        const QStringList fields = lines[1].split('|');
        QCOMPARE(fields.size(), 10);
        QCOMPARE(fields[0], QStringLiteral("Q1 ABC"));
        // The pair "\r\n" becomes one blank, not two.
        QCOMPARE(fields[6], QStringLiteral("a@b.c Bcc: x@y.z"));
        QVERIFY(fields[8].startsWith("73 de "));
        QVERIFY(fields[8].endsWith(" gl"));
    }

    void snapshotIsWrittenNotTheCurrentContact()
    {
        testsupport::FreshUserFolders folders;
        SetCurrentContact("2024", "5", "7");
        Window1& w = Window1::instance();
        // Takes the contact's values now. The globals are then changed, and the entry must still
        // show Q1ABC and 20240507.
        const modHistory::HistoryContact sent = w.CurrentHistoryContact("tnx");
        SetCurrentContact("2023", "1", "2");
        GlobalVariables::Callsign = "W9ZZ";
        w.WriteHistory(sent, "Mailed", "op@example.org");
        QCOMPARE(WithoutStamp(Lines(folders.appData()).value(1)),
                 QStringLiteral("Q1ABC|20240507|12:34|20M|FT8|Starter.png|op@example.org|Mailed|tnx"));
    }

    void failedWriteIsLogged()
    {
        testsupport::FreshUserFolders folders;
        // A folder of that name cannot be opened as a file for writing, which forces the failure
        // on any platform.
        QDir().mkpath(folders.appData() + "/CARDSENT.CSV"); // a folder in the file's place
        SetCurrentContact("2024", "5", "7");
        Window1::instance().WriteHistory("Mailed", "", "");
        const QStringList log = testsupport::logEntries(folders.appData());
        QCOMPARE(log.filter("Could not write card-sent history: ").size(), 1);
    }
};

ORV_TEST_MAIN(TestHistory)
#include "test_history.moc"
