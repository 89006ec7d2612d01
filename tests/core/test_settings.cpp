/*
 * Checks how modSettings turns text into values, and the settings file into its variables and
 * back. The parsers are tested alone; the other tests write a file, call LoadSettings() and look
 * at the variables, or set the variables, call SaveSettings() and look at the file, the keyring
 * store and the log. The variables last as long as the process, so values of one test are still
 * there in the next, and tests that turn TestMode on turn it off again. FreshUserFolders must
 * exist before a test's first load or save, and ScopedKeyring before passwords are involved.
 */
#include "RecordingSeam.h"
#include "TestFiles.h"
#include "TestMain.h"

#include "core/modPaths.h"
#include "core/modSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>
#include <limits>

using namespace modSettings;

namespace {

// The settings file's keys in the order the writer must produce them.
const QStringList kKeyOrder = {
    "UserCallsign", "UserGrid", "QRZUser", "QRZPassword", "QRZLogbookAPIKey", "QRZMarkRecords",
    "QRZDownloadSince", "QRZLastDownloadLogID", "ClubLogEmail", "ClubLogPassword", "ClubLogCallSign",
    "ClubLogMarkRecords", "eQSLUsername", "eQSLPassword", "eQSLNickname", "eQSLComment",
    "eQSLMarkRecords", "LoTWUserName", "LoTWPassword", "LoTWStationLocation", "TQSLSoftwarePath",
    "LoTWLastQSORX", "LoTWLastQSL", "EmailUsername", "EmailPassword", "EmailSMTPServer", "FromEmail",
    "DefaultEmailSubject", "DefaultEmailBodyB64", "DefaultCardComment", "TestModeEmail",
    "CardImageICF", "DefaultInputFolder", "DefaultBULoc", "CardsBeforeDelay", "DelaySeconds",
    "IncludeContactData", "SendCredits", "KeepCards", "KeepHistory", "TestMode", "ExcludeSent",
    "SortColumn", "SortAsc", "IncludeOptOut", "OptOutHtmlB64", "WSJT_ENABLE", "WSJT_ADDRESS",
    "WSJT_PORT", "WSJT_FORWARD_ENABLE", "WSJT_FORWARD_ADDRESS", "WSJT_FORWARD_PORT",
    "EMAILSMTPPORT", "EMAILSMTPSECURITY", "RESEND_DAYS", "RESEND_MATCH_BAND", "RESEND_MATCH_MODE",
    "ConfirmSentColor", "ConfirmReceivedColor", "SentAndRcvdColor", "WINDOW1_TOP", "WINDOW1_LEFT",
    "WINDOW1_WIDTH", "WINDOW1_HEIGHT", "POTA_MY_PARK", "POTA_MY_GRID", "POTA_FREQUENCY",
    "POTA_POWER", "POTA_BAND", "POTA_MODE", "POTA_MY_CALL", "WEATHER_URL", "RADAR_URL",
    "BAND_PLAN_URL", "USE_FLRIG"};

// Keys whose value goes to the keyring when one answers. Their lines are still written, with
// nothing after the equals sign, so the number and order of lines don't depend on the keyring.
const QStringList kSecretKeys = {"QRZPassword",  "QRZLogbookAPIKey", "ClubLogPassword",
                                 "eQSLPassword", "LoTWPassword",     "EmailPassword"};

QString colourText(const QColor& c) { return ColorToSetting(c); }

// Each setting a read-rule row looks at, as text.
const QMap<QString, std::function<QString()>>& readBack()
{
    // The keys are the names of the variables, not those in the file: WSJTEnable here, WSJT_ENABLE
    // there. Each entry reads its variable when it is called, so the map can be built once and
    // still show the result of the latest load. A setting used by a new row of readRules_data()
    // needs an entry here.
    static const QMap<QString, std::function<QString()>> m = {
        {"UserCallsign", [] { return UserCallsign; }},
        {"UserGrid", [] { return UserGrid; }},
        {"TestMode", [] { return BoolTo01(TestMode); }},
        {"KeepCards", [] { return BoolTo01(KeepCards); }},
        {"SortAsc", [] { return BoolTo01(SortAsc); }},
        {"WSJTEnable", [] { return BoolTo01(WSJTEnable); }},
        {"ResendMatchBand", [] { return BoolTo01(ResendMatchBand); }},
        {"EmailSMTPPort", [] { return QString::number(EmailSMTPPort); }},
        {"EmailSMTPSecurity", [] { return EmailSMTPSecurity; }},
        {"WSJTPort", [] { return QString::number(WSJTPort); }},
        {"WSJTForwardPort", [] { return QString::number(WSJTForwardPort); }},
        {"CardsBeforeDelay", [] { return QString::number(CardsBeforeDelay); }},
        {"ResendHoldoffDays", [] { return QString::number(ResendHoldoffDays); }},
        {"DefaultEmailBody", [] { return DefaultEmailBody; }},
        {"DefaultEmailSubject", [] { return DefaultEmailSubject; }},
        {"OptOutHtml", [] { return OptOutHtml; }},
        {"ConfirmSentColor", [] { return colourText(ConfirmSentColor); }},
        {"Window1Top", [] { return QString::number(Window1Top); }},
        {"WeatherURL", [] { return WeatherURL; }},
        {"BandPlanURL", [] { return BandPlanURL; }},
    };
    return m;
}

} // namespace

// The tests go from single values to whole files: the parsers and ValidateSettings() first, then
// the reading rules and reset values, then saving, the keyring and the failures. Tests that
// compare the recorded messages with an empty list also demand that the load or save showed the
// user nothing.
class TestSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The numbers are wrapped in qint64 because a value streamed into a row must have exactly the
    // type of its column; a plain 42 is an int and would stop the test.
    void safeInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("fallback");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("plain") << "42" << qint64(0) << qint64(42);
        QTest::newRow("negative, blanks") << " -7 " << qint64(0) << qint64(-7);
        QTest::newRow("empty") << "" << qint64(5) << qint64(5);
        // Text is taken whole or not at all: "12abc" gives the fallback 5, not 12.
        QTest::newRow("trailing text") << "12abc" << qint64(5) << qint64(5);
        QTest::newRow("decimal") << "3.5" << qint64(5) << qint64(5);
        QTest::newRow("lone minus") << "-" << qint64(5) << qint64(5);
        // 9000000000 is above 2147483647, the largest 32-bit value, so a parser that went through
        // int would not return it.
        QTest::newRow("beyond 32 bits") << "9000000000" << qint64(5) << qint64(9000000000);
        // The lowest value has no positive counterpart in 64 bits. Reading the digits first and
        // negating afterwards would overflow, so the sign has to be part of the conversion.
        QTest::newRow("lowest 64-bit") << "-9223372036854775808" << qint64(5)
                                       << std::numeric_limits<qint64>::min();
        // One more than the largest 64-bit value, 9223372036854775807. It must give the fallback,
        // neither wrapping round to a negative number nor stopping at the limit.
        QTest::newRow("beyond 64 bits") << "9223372036854775808" << qint64(5) << qint64(5);
    }
    void safeInt()
    {
        QFETCH(QString, text);
        QFETCH(qint64, fallback);
        QFETCH(qint64, expected);
        QCOMPARE(SafeInt(text, fallback), expected);
    }

    void safeBool_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<bool>("expected");
        // In the rows with a recognised word the fallback is the opposite of the expected value,
        // so returning the fallback by mistake can't pass.
        QTest::newRow("TRUE with blanks") << " TRUE " << false << true;
        QTest::newRow("y") << "y" << false << true;
        QTest::newRow("Yes") << "Yes" << false << true;
        QTest::newRow("No") << "No" << true << false;
        QTest::newRow("0") << "0" << true << false;
        // Empty text says nothing either way, so the fallback decides.
        QTest::newRow("empty takes default") << "" << true << true;
        QTest::newRow("2 is not a flag") << "2" << false << false;
    }
    void safeBool()
    {
        QFETCH(QString, text);
        QFETCH(bool, fallback);
        QFETCH(bool, expected);
        QCOMPARE(SafeBool(text, fallback), expected);
    }

    void settingToColor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Fallback is 1,2,3.
        QTest::newRow("black") << "0,0,0" << "0,0,0";
        // Two commas make three empty fields, and an empty field counts as 0. Text with no comma
        // at all, as in the next row, has the wrong number of fields and gives the fallback.
        QTest::newRow("two commas are black") << ",," << "0,0,0";
        QTest::newRow("empty") << "" << "1,2,3";
        QTest::newRow("four fields") << "1,1,1,1" << "1,2,3";
        QTest::newRow("two fields") << "10,20" << "1,2,3";
        // One channel outside 0 to 255 rejects the whole colour. The result is 1,2,3, not a
        // mixture such as 1,0,0 or a value clamped to 255,0,0.
        QTest::newRow("256") << "256,0,0" << "1,2,3";
        QTest::newRow("negative") << "-1,0,0" << "1,2,3";
        QTest::newRow("decimal truncated") << "12.9,0,0" << "12,0,0";
        // Colour fields are read more loosely than SafeInt() reads its text: the leading number
        // counts and the rest is dropped, so "90x" is 90 here while SafeInt() would give its
        // fallback.
        QTest::newRow("number prefix") << "90x,230,120" << "90,230,120";
    }
    void settingToColor()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // Compared as text, so a failure shows both colours in the form the settings file uses.
        QCOMPARE(ColorToSetting(SettingToColor(text, QColor(1, 2, 3))), expected);
    }

    void realOrBlank()
    {
        // Blanks and letter case are ignored when the text is compared with the placeholder, but a
        // real value comes back untouched: the next check keeps the blanks around K1ABC.
        QCOMPARE(RealOrBlank("  your call  ", "YOUR CALL"), QString());
        QCOMPARE(RealOrBlank(" K1ABC ", "YOUR CALL"), QString(" K1ABC "));
        QCOMPARE(ColorToSetting(QColor(90, 230, 120)), QString("90,230,120"));
    }

    void validateSettings_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("testMode");
        QTest::addColumn<QString>("testEmail");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("emailAfter");
        const QString badMail = "Test Mode Email is required and must be a valid email address.";
        // Both values are bad, and just the call sign is reported: it is checked first, and the
        // address is left as it was.
        QTest::newRow("blank call wins") << "   " << true << "bad" << false << "Callsign is required." << "bad";
        QTest::newRow("test mode off ignores address") << "K1ABC" << false << "bad" << true << "" << "bad";
        // A valid address is cleaned of blanks and angle brackets, and the cleaned form is stored
        // back into TestModeEmail. Validation therefore changes a setting, which the last column
        // keeps track of.
        QTest::newRow("brackets normalised") << "K1ABC" << true << "  < me@example.org >  " << true << ""
                                             << "me@example.org";
        // The dot has to follow the @ sign; the one in "me.x" doesn't count.
        QTest::newRow("no dot after @") << "K1ABC" << true << "me.x@example" << false << badMail
                                        << "me.x@example";
        // The placeholder text is treated as no address: the setting ends up empty and the error
        // is the one for a missing address.
        QTest::newRow("placeholder") << "K1ABC" << true << "Your Email" << false << badMail << "";
    }
    void validateSettings()
    {
        QFETCH(QString, call);
        QFETCH(bool, testMode);
        QFETCH(QString, testEmail);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        QFETCH(QString, emailAfter);
        UserCallsign = call;
        TestMode = testMode;
        TestModeEmail = testEmail;
        // Filled beforehand so that a successful check has to clear the message; the row with test
        // mode off expects it empty.
        QString message = "stale text";
        QCOMPARE(ValidateSettings(message), ok);
        QCOMPARE(message, error);
        QCOMPARE(TestModeEmail, emailAfter);
        TestMode = false;
    }

    // Each row is the content of a settings file, the variable to look at and its value after the
    // load. Rows that expect an empty text or a default rely on the load resetting the variable
    // first, which onlySetupVersionGivesEveryResetValue() checks key by key.
    void readRules_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("expected");
        // Blanks around the key and the value are dropped, and the key matches in any letter case.
        QTest::newRow("lower-case key, blanks") << QByteArray("  usercallsign =  K1ABC  ") << "UserCallsign" << "K1ABC";
        QTest::newRow("upper-cased grid") << QByteArray("UserGrid=fn42ab") << "UserGrid" << "FN42AB";
        QTest::newRow("comment line") << QByteArray("#UserCallsign=K1ABC") << "UserCallsign" << "";
        QTest::newRow("line starting with =") << QByteArray("=K1ABC") << "UserCallsign" << "";
        QTest::newRow("no =") << QByteArray("UserCallsign K1ABC") << "UserCallsign" << "";
        QTest::newRow("last duplicate wins") << QByteArray("UserCallsign=A1A\nUserCallsign=B2B") << "UserCallsign" << "B2B";
        // Only the first equals sign separates key and value, which passwords and web addresses
        // containing one depend on.
        QTest::newRow("value keeps later =") << QByteArray("UserCallsign=a=b") << "UserCallsign" << "a=b";
        // "Hi" is SGk= in Base64, so the value itself ends in an equals sign. Cutting at the last
        // one instead of the first would lose the text.
        QTest::newRow("Base64 with == padding") << QByteArray("DefaultEmailBodyB64=" + QByteArray("Hi").toBase64())
                                                << "DefaultEmailBody" << "Hi";
        // The typographic apostrophe is replaced after decoding; in the file it is hidden inside
        // the Base64 text.
        QTest::newRow("Base64 cleaned") << QByteArray("DefaultEmailBodyB64=" + QString::fromUtf8("It\u2019s").toUtf8().toBase64())
                                        << "DefaultEmailBody" << "It's";
        // Text that can't be decoded gives an empty paragraph, not the default one: the key was
        // there, so its reset value no longer applies.
        QTest::newRow("bad Base64 empties") << QByteArray("OptOutHtmlB64=***") << "OptOutHtml" << "";
        QTest::newRow("subject cleaned") << QString::fromUtf8("DefaultEmailSubject=\u201CQSL\u201D \u2013 73").toUtf8()
                                         << "DefaultEmailSubject" << "\"QSL\" - 73";
        // Flags are not all read alike. TestMode takes words such as true and YES but not 2;
        // KeepCards and SortAsc turn on for 2 and for "maybe"; WSJT_ENABLE is read as a number, so
        // "true" is 0 and 2 is on. Giving them one common parser would change what existing files
        // mean.
        QTest::newRow("TestMode true") << QByteArray("TestMode=true") << "TestMode" << "1";
        QTest::newRow("TestMode YES") << QByteArray("TestMode=YES") << "TestMode" << "1";
        QTest::newRow("TestMode 2") << QByteArray("TestMode=2") << "TestMode" << "0";
        QTest::newRow("KeepCards 2") << QByteArray("KeepCards=2") << "KeepCards" << "1";
        QTest::newRow("SortAsc other") << QByteArray("SortAsc=maybe") << "SortAsc" << "1";
        QTest::newRow("WSJT_ENABLE true is 0") << QByteArray("WSJT_ENABLE=true") << "WSJTEnable" << "0";
        QTest::newRow("WSJT_ENABLE 2") << QByteArray("WSJT_ENABLE=2") << "WSJTEnable" << "1";
        QTest::newRow("RESEND_MATCH_BAND 0") << QByteArray("RESEND_MATCH_BAND=0") << "ResendMatchBand" << "0";
        // Zero is a number but no usable port, so the default 587 applies. The limit is 1, which a
        // later row keeps.
        QTest::newRow("port 0") << QByteArray("EMAILSMTPPORT=0") << "EmailSMTPPort" << "587";
        QTest::newRow("port text") << QByteArray("EMAILSMTPPORT=abc") << "EmailSMTPPort" << "587";
        // The fraction is cut off, not rounded: 465.9 becomes 465.
        QTest::newRow("port 465.9") << QByteArray("EMAILSMTPPORT=465.9") << "EmailSMTPPort" << "465";
        QTest::newRow("port 1 is kept") << QByteArray("EMAILSMTPPORT=1") << "EmailSMTPPort" << "1";
        // Stays below the limit of 1 and therefore gives the default; rounding it up to 1 would
        // let it through.
        QTest::newRow("port 0.5 is below 1") << QByteArray("EMAILSMTPPORT=0.5") << "EmailSMTPPort" << "587";
        QTest::newRow("64-bit SafeInt key") << QByteArray("CardsBeforeDelay=9000000000") << "CardsBeforeDelay"
                                            << "9000000000";
        // Goes beyond 32 bits and has a fraction as well: the .7 is dropped and 9000000000 must
        // survive without passing through an int.
        QTest::newRow("64-bit number key") << QByteArray("RESEND_DAYS=9000000000.7") << "ResendHoldoffDays"
                                           << "9000000000";
        QTest::newRow("security ssltls") << QByteArray("EMAILSMTPSECURITY=ssltls") << "EmailSMTPSecurity" << "SSLTLS";
        QTest::newRow("security empty") << QByteArray("EMAILSMTPSECURITY=") << "EmailSMTPSecurity" << "STARTTLS";
        // WSJT_PORT accepts whole numbers only, so 2240.5 gives the default 2237. The forward port
        // in the next row is read as a number and cut to 2240.
        QTest::newRow("WSJT_PORT not whole") << QByteArray("WSJT_PORT=2240.5") << "WSJTPort" << "2237";
        QTest::newRow("WSJT_FORWARD_PORT number") << QByteArray("WSJT_FORWARD_PORT=2240.5") << "WSJTForwardPort" << "2240";
        // This key goes through SafeInt(), which refuses a decimal as a whole: the result is the
        // fallback 0, not 3.
        QTest::newRow("SafeInt key, decimal") << QByteArray("CardsBeforeDelay=3.5") << "CardsBeforeDelay" << "0";
        // A malformed colour gives this setting's own default, 90,230,120; the components that
        // could be read are not used.
        QTest::newRow("colour two fields") << QByteArray("ConfirmSentColor=1,2") << "ConfirmSentColor" << "90,230,120";
        QTest::newRow("colour 300") << QByteArray("ConfirmSentColor=300,2,3") << "ConfirmSentColor" << "90,230,120";
        QTest::newRow("colour ok") << QByteArray("ConfirmSentColor=1,2,3") << "ConfirmSentColor" << "1,2,3";
        QTest::newRow("only SetupVersion: weather") << QByteArray("SetupVersion=1") << "WeatherURL" << "https://forecast.weather.gov/";
        QTest::newRow("only SetupVersion: WSJT port") << QByteArray("SetupVersion=1") << "WSJTPort" << "2237";
        // A value made of blanks counts as missing once trimmed, so the default US applies.
        QTest::newRow("blank band plan") << QByteArray("BAND_PLAN_URL=   ") << "BandPlanURL" << "US";
        // The byte order mark stands directly before the first key, and the call sign must come
        // back without the carriage return that ends its line.
        QTest::newRow("BOM and CRLF") << QByteArray("\xEF\xBB\xBFSetupVersion=1\r\nUserCallsign=K1ABC\r\n")
                                      << "UserCallsign" << "K1ABC";
    }
    // Runs the whole path for one row: file written, LoadSettings() called, one variable read
    // back. The load has to be silent even for malformed values, which the check on the messages
    // makes sure of.
    void readRules()
    {
        QFETCH(QByteArray, lines);
        QFETCH(QString, setting);
        QFETCH(QString, expected);
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        testsupport::writeFile(GetSettingsFile(), lines + "\n");
        LoadSettings();
        // Looking up an unknown name in a const QMap gives an empty function, and calling that
        // throws. This check turns a misspelt setting into a readable failure.
        QVERIFY(readBack().contains(setting));
        QCOMPARE(readBack()[setting](), expected);
        QCOMPARE(seam.messages, QStringList());
        // Rows that set TestMode leave it on, and it decides whether later loads and saves are
        // logged.
        TestMode = false;
    }

    // A file that isn't there is no error: the load still has to bring every value checked here to
    // its default. The variables are first given values no default has, so one that the load
    // skipped would show.
    void noFileGivesTheDefaults()
    {
        testsupport::FreshUserFolders folders;
        WeatherURL = "x";
        RadarURL = "y";
        BandPlanURL.clear();
        SortColumn = -1;
        LoadSettings();
        QCOMPARE(WeatherURL, DefaultWeatherURL());
        QCOMPARE(RadarURL, DefaultRadarURL());
        QVERIFY(!WeatherURL.isEmpty() && !RadarURL.isEmpty());
        QCOMPARE(BandPlanURL, QString("US"));
        QCOMPARE(SortColumn, qint64(0));
        QCOMPARE(WSJTPort, qint64(2237));
        QVERIFY(OptOutHtml.contains("<b>VIDIDUR</b> or <b>NOEQSL</b>"));
    }

    // Every key of a file holding only "SetupVersion=1", or of no file at
    // all, takes its reset value (the post-read rules applied); the window
    // bounds and the POTA profile keep what an earlier load gave them. Each
    // row: the file key, the setting as text, the value after the reset, and
    // a value that an earlier load sets first so that a reset left out shows.
    void onlySetupVersionGivesEveryResetValue_data()
    {
        // Decides what the second load finds: a file with nothing but its version line, or no
        // file.
        QTest::addColumn<bool>("fileLeft");
        QTest::newRow("only SetupVersion") << true;
        QTest::newRow("no file") << false;
    }
    void onlySetupVersionGivesEveryResetValue()
    {
        QFETCH(bool, fileLeft);
        // One line of the table. The earlier value is raw bytes as they stand in the file, while
        // the reset value is the text form of the variable, after decoding or upper-casing.
        struct Row {
            const char* key;
            std::function<QString()> value;
            QString reset;
            QByteArray earlier;
        };
        // These helpers keep a reference, so value() reads the variable when called and not when
        // the table is built, which is before both loads. The argument must be the setting itself
        // and of exactly the parameter's type: a conversion would create a temporary that is gone
        // by the time value() runs.
        const auto flag = [](const bool& b) { return [&b] { return BoolTo01(b); }; };
        const auto text = [](const QString& t) { return [&t] { return t; }; };
        const auto number = [](const qint64& n) { return [&n] { return QString::number(n); }; };
        const auto colour = [](const QColor& c) { return [&c] { return ColorToSetting(c); }; };
        // The two Base64 keys need an earlier value that decodes to something. This one is "eA==",
        // which reads as x, so the body differs from its empty reset value before the second load.
        const QByteArray x64 = QByteArray("x").toBase64();
        // In most rows the earlier value differs from the reset value. The window bounds and the
        // POTA profile are the exception: 99 stays 99, and x stays, shown as X where the load
        // turns park, grid and call into upper case. Texts in angle brackets are markers that the
        // comparison below swaps in.
        const std::vector<Row> rows = {
            {"UserCallsign", text(UserCallsign), "", "x"},
            {"UserGrid", text(UserGrid), "", "x"},
            {"QRZUser", text(QRZUser), "", "x"},
            {"QRZPassword", text(QRZPassword), "", "x"},
            {"QRZLogbookAPIKey", text(QRZLogbookAPIKey), "", "x"},
            {"QRZMarkRecords", flag(QRZMarkRecords), "0", "1"},
            {"QRZDownloadSince", text(QRZDownloadSince), "", "x"},
            {"QRZLastDownloadLogID", text(QRZLastDownloadLogID), "", "x"},
            {"ClubLogEmail", text(ClubLogEmail), "", "x"},
            {"ClubLogPassword", text(ClubLogPassword), "", "x"},
            {"ClubLogCallSign", text(ClubLogCallSign), "", "x"},
            {"ClubLogMarkRecords", flag(ClubLogMarkRecords), "0", "1"},
            {"eQSLUsername", text(eQSLUsername), "", "x"},
            {"eQSLPassword", text(eQSLPassword), "", "x"},
            {"eQSLNickname", text(eQSLNickname), "", "x"},
            {"eQSLComment", text(eQSLComment), "", "x"},
            {"eQSLMarkRecords", flag(eQSLMarkRecords), "0", "1"},
            {"LoTWUserName", text(LoTWUserName), "", "x"},
            {"LoTWPassword", text(LoTWPassword), "", "x"},
            {"LoTWStationLocation", text(LoTWStationLocation), "", "x"},
            {"TQSLSoftwarePath", text(TQSLSoftwarePath), "", "x"},
            {"LoTWLastQSORX", text(LoTWLastQSORX), "", "x"},
            {"LoTWLastQSL", text(LoTWLastQSL), "", "x"},
            {"EmailUsername", text(EmailUsername), "", "x"},
            {"EmailPassword", text(EmailPassword), "", "x"},
            {"EmailSMTPServer", text(EmailSMTPServer), "", "x"},
            {"FromEmail", text(FromEmail), "", "x"},
            {"DefaultEmailSubject", text(DefaultEmailSubject), "", "x"},
            {"DefaultEmailBodyB64", text(DefaultEmailBody), "", x64},
            {"DefaultCardComment", text(DefaultCardComment), "", "x"},
            {"TestModeEmail", text(TestModeEmail), "", "x"},
            {"CardImageICF", text(CardImageICF), "", "x"},
            {"DefaultInputFolder", text(DefaultInputFolder), "", "x"},
            {"DefaultBULoc", text(DefaultBULoc), "", "x"},
            {"CardsBeforeDelay", number(CardsBeforeDelay), "0", "99"},
            {"DelaySeconds", number(DelaySeconds), "0", "99"},
            {"IncludeContactData", flag(IncludeContactData), "1", "0"},
            {"SendCredits", flag(SendCredits), "1", "0"},
            {"KeepCards", flag(KeepCards), "0", "1"},
            {"KeepHistory", flag(KeepHistory), "1", "0"},
            {"TestMode", flag(TestMode), "0", "1"},
            {"ExcludeSent", flag(Exclude), "0", "1"},
            {"SortColumn", number(SortColumn), "0", "5"},
            {"SortAsc", flag(SortAsc), "0", "1"},
            {"IncludeOptOut", flag(IncludeOptOut), "1", "0"},
            {"OptOutHtmlB64", text(OptOutHtml), "<the opt-out paragraph>", x64},
            {"WSJT_ENABLE", flag(WSJTEnable), "0", "1"},
            {"WSJT_ADDRESS", text(WSJTAddress), "127.0.0.1", "x"},
            {"WSJT_PORT", number(WSJTPort), "2237", "99"},
            {"WSJT_FORWARD_ENABLE", flag(WSJTForwardEnabled), "0", "1"},
            {"WSJT_FORWARD_ADDRESS", text(WSJTForwardAddress), "127.0.0.1", "x"},
            {"WSJT_FORWARD_PORT", number(WSJTForwardPort), "2239", "99"},
            {"EMAILSMTPPORT", number(EmailSMTPPort), "587", "99"},
            {"EMAILSMTPSECURITY", text(EmailSMTPSecurity), "STARTTLS", "x"},
            {"RESEND_DAYS", number(ResendHoldoffDays), "0", "99"},
            {"RESEND_MATCH_BAND", flag(ResendMatchBand), "1", "0"},
            {"RESEND_MATCH_MODE", flag(ResendMatchMode), "1", "0"},
            {"ConfirmSentColor", colour(ConfirmSentColor), "90,230,120", "1,2,3"},
            {"ConfirmReceivedColor", colour(ConfirmReceivedColor), "255,100,80", "1,2,3"},
            {"SentAndRcvdColor", colour(SentAndRcvdColor), "60,220,240", "1,2,3"},
            {"WINDOW1_TOP", number(Window1Top), "99", "99"},
            {"WINDOW1_LEFT", number(Window1Left), "99", "99"},
            {"WINDOW1_WIDTH", number(Window1Width), "99", "99"},
            {"WINDOW1_HEIGHT", number(Window1Height), "99", "99"},
            {"POTA_MY_PARK", text(POTAMyPark), "X", "x"},
            {"POTA_MY_GRID", text(POTAMyGrid), "X", "x"},
            {"POTA_FREQUENCY", text(POTAFrequency), "x", "x"},
            {"POTA_POWER", text(POTAPower), "x", "x"},
            {"POTA_BAND", text(POTABand), "x", "x"},
            {"POTA_MODE", text(POTAMode), "x", "x"},
            {"POTA_MY_CALL", text(POTAMyCall), "X", "x"},
            {"WEATHER_URL", text(WeatherURL), "<a public weather page>", "x"},
            {"RADAR_URL", text(RadarURL), "<a public radar page>", "x"},
            {"BAND_PLAN_URL", text(BandPlanURL), "US", "x"},
            {"USE_FLRIG", flag(UseFLRig), "1", "0"},
        };
        // The table must have one row per key of the file, so a new key in kKeyOrder fails here
        // until it has a reset value.
        QCOMPARE(rows.size(), size_t(kKeyOrder.size()));

        testsupport::FreshUserFolders folders;
        // The store starts empty, so after the second load the password keys have no source left
        // and must come out empty.
        testsupport::ScopedKeyring keyring;
        testsupport::RecordingSeam seam;
        QByteArray earlier = "SetupVersion=1\n";
        for (const Row& row : rows)
            earlier += QByteArray(row.key) + '=' + row.earlier + '\n';
        testsupport::writeFile(GetSettingsFile(), earlier);
        // The first load puts the earlier values into the variables. Only then is the file
        // replaced or removed, and the second load has to undo them.
        LoadSettings();
        if (fileLeft)
            testsupport::writeFile(GetSettingsFile(), "SetupVersion=1\n");
        else
            QVERIFY(QFile::remove(GetSettingsFile()));
        LoadSettings();

        // The values the implementer chooses: a real paragraph with one link,
        // and real web pages.
        const QString optOutLink = QRegularExpression(QStringLiteral("href=\"([^\"]*)\"")).match(OptOutHtml).captured(1);
        // A build without an opt-out page keeps the paragraph without a link.
        const QString optOut = optOutLink.isEmpty()
            ? QStringLiteral("If you prefer not to receive future e-mails confirming uploaded QSO data, please "
                             "let the sender know. If needed, use <b>VIDIDUR</b> or <b>NOEQSL</b> to indicate "
                             "your preference.")
            : QStringLiteral("If you prefer not to receive future e-mails confirming uploaded QSO data, please "
                             "visit <a href=\"%1\">%1</a> and follow the opt-out instructions. If needed, use "
                             "<b>VIDIDUR</b> or <b>NOEQSL</b> to indicate your preference.")
                  .arg(optOutLink);
        // Accepts any https address with a host, so another default page for weather or radar
        // needs no change here.
        const auto isWebPage = [](const QString& page) {
            const QUrl url(page);
            return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
        };
        QStringList expected, actual;
        // Collects every key before comparing, so a failure shows KEY=value instead of a bare
        // value. A marker replaces the actual text only if that text passes its own check;
        // otherwise the real text stays in the list and the comparison fails with it in view.
        for (const Row& row : rows) {
            QString value = row.value();
            if (row.reset == QLatin1String("<the opt-out paragraph>") && value == optOut)
                value = row.reset;
            if (row.reset.startsWith(QLatin1String("<a public")) && isWebPage(value))
                value = row.reset;
            expected << QString::fromLatin1(row.key) + '=' + row.reset;
            actual << QString::fromLatin1(row.key) + '=' + value;
        }
        QCOMPARE(actual, expected);
        QCOMPARE(seam.messages, QStringList());
    }

    // The file gives just one of the bounds. Left goes from 1 to 33, while top and the park keep
    // the values held in memory, 123 and US-0001; the call sign, also absent from the file, is
    // emptied.
    void boundsAndProfileAreNotReset()
    {
        testsupport::FreshUserFolders folders;
        testsupport::writeFile(GetSettingsFile(), "SetupVersion=1\nWINDOW1_LEFT=33\n");
        Window1Top = 123;
        Window1Left = 1;
        POTAMyPark = "US-0001";
        UserCallsign = "OLD";
        LoadSettings();
        QCOMPARE(Window1Top, qint64(123));
        QCOMPARE(Window1Left, qint64(33));
        QCOMPARE(POTAMyPark, QString("US-0001"));
        QCOMPARE(UserCallsign, QString());
    }

    // Saves a full set of values, checks the file's form, overwrites a selection of the variables
    // and loads again. The load before the assignments gives the save a completed load to build
    // on.
    void saveAndLoadRoundTrip()
    {
        testsupport::FreshUserFolders folders;
        testsupport::ScopedKeyring keyring;
        testsupport::RecordingSeam seam;
        LoadSettings();
        // Distinct, non-default values for every setting.
        UserCallsign = "K1ABC"; UserGrid = "FN42"; QRZUser = "k1abc"; QRZPassword = "qrz=pw";
        QRZLogbookAPIKey = "KEY-1"; QRZMarkRecords = true; QRZDownloadSince = "2024-01-02";
        QRZLastDownloadLogID = "77"; ClubLogEmail = "c@l.org"; ClubLogPassword = "clpw";
        ClubLogCallSign = "K1ABC/P"; ClubLogMarkRecords = true; eQSLUsername = "eu"; eQSLPassword = "ep";
        eQSLNickname = "en"; eQSLComment = "ec"; eQSLMarkRecords = true; LoTWUserName = "lu";
        LoTWPassword = "lp"; LoTWStationLocation = "Home"; TQSLSoftwarePath = "/usr/bin/tqsl";
        LoTWLastQSORX = "2024-02-03"; LoTWLastQSL = "2024-02-04"; EmailUsername = "mu";
        EmailPassword = "mp"; EmailSMTPServer = "smtp.example.org"; FromEmail = "me@example.org";
        // The letter outside ASCII and the line break test the Base64 form: written plainly, the
        // break would split the body over two lines of the file.
        DefaultEmailSubject = "QSL {CALL}"; DefaultEmailBody = "<p>Hällo\n73</p>";
        DefaultCardComment = "tnx"; TestModeEmail = "t@example.org"; CardImageICF = "/c/a.icf";
        DefaultInputFolder = "/in"; DefaultBULoc = "/bu"; CardsBeforeDelay = 10; DelaySeconds = 30;
        IncludeContactData = false; SendCredits = false; KeepCards = true; KeepHistory = false;
        TestMode = false; Exclude = true; SortColumn = -1; SortAsc = true; IncludeOptOut = false;
        // The paragraph ends in two equals signs, and the Base64 text around it may hold some of
        // its own; both must survive the split into key and value.
        OptOutHtml = "<i>no</i>=="; WSJTEnable = true; WSJTAddress = "10.0.0.1"; WSJTPort = 2333;
        WSJTForwardEnabled = true; WSJTForwardAddress = "10.0.0.2"; WSJTForwardPort = 2334;
        EmailSMTPPort = 465; EmailSMTPSecurity = "SSLTLS"; ResendHoldoffDays = 14;
        ResendMatchBand = false; ResendMatchMode = false; ConfirmSentColor = QColor(1, 2, 3);
        ConfirmReceivedColor = QColor(4, 5, 6); SentAndRcvdColor = QColor(7, 8, 9); Window1Top = 11;
        Window1Left = 12; Window1Width = 1300; Window1Height = 900; POTAMyPark = "US-0001";
        POTAMyGrid = "FN42AA"; POTAFrequency = "14.074"; POTAPower = "5"; POTABand = "20M";
        POTAMode = "FT8"; POTAMyCall = "K1ABC"; WeatherURL = "https://w.example";
        RadarURL = "https://r.example"; BandPlanURL = "https://b.example"; UseFLRig = false;

        QVERIFY(SaveSettings());
        const QStringList lines = testsupport::readLines(GetSettingsFile());
        // The version line and the 75 keys of kKeyOrder.
        QCOMPARE(lines.size(), 76);
        QCOMPARE(lines.first(), QString("SetupVersion=1"));
        QStringList keysWritten;
        // The version line is skipped, and each other line is cut at its first equals sign. The
        // whole list is compared, so a missing, doubled or moved key fails.
        for (const QString& line : lines.mid(1))
            keysWritten << line.section('=', 0, 0);
        QCOMPARE(keysWritten, kKeyOrder);
        QCOMPARE(lines.last(), QString("USE_FLRIG=0"));
        // Minus one is a value of its own for the sort column and must be written as such, not
        // replaced by the reset value 0.
        QVERIFY(lines.contains("SortColumn=-1"));
        QVERIFY(lines.contains("ConfirmSentColor=1,2,3"));
        // The passwords live in the keyring; their lines stay, empty.
        for (const QString& key : kSecretKeys)
            QVERIFY2(lines.contains(key + "="), qPrintable(key));
        // The store uses the file's key as the name of the entry, and the equals sign inside the
        // password arrives unchanged.
        QCOMPARE(keyring.store.values.value("QRZPassword"), QString("qrz=pw"));
        // Readable and writable by this user only.
        QCOMPARE(QFileInfo(GetSettingsFile()).permissions() & 0x0777,
                 QFileDevice::ReadUser | QFileDevice::WriteUser);

        // Scramble, then load: every value comes back.
        UserCallsign.clear(); QRZPassword.clear(); DefaultEmailBody.clear(); CardsBeforeDelay = 0;
        SortColumn = 0; SortAsc = false; ConfirmSentColor = Qt::white; Window1Top = 0; POTAMode.clear();
        EmailPassword.clear(); OptOutHtml.clear(); WSJTForwardPort = 0; KeepCards = false;
        LoadSettings();
        QCOMPARE(UserCallsign, QString("K1ABC"));
        // The line in the file is empty, so this value can only have come from the keyring.
        QCOMPARE(QRZPassword, QString("qrz=pw"));
        QCOMPARE(EmailPassword, QString("mp"));
        QCOMPARE(DefaultEmailBody, QString("<p>Hällo\n73</p>"));
        QCOMPARE(OptOutHtml, QString("<i>no</i>=="));
        QCOMPARE(CardsBeforeDelay, qint64(10));
        QCOMPARE(SortColumn, qint64(-1));
        QCOMPARE(SortAsc, true);
        QCOMPARE(KeepCards, true);
        QCOMPARE(ConfirmSentColor, QColor(1, 2, 3));
        QCOMPARE(Window1Top, qint64(11));
        QCOMPARE(POTAMode, QString("FT8"));
        QCOMPARE(WSJTForwardPort, qint64(2334));
        QCOMPARE(seam.messages, QStringList());
    }

    // A line break inside a value would start a new line in the file, and what follows it would be
    // read as a setting: here the call sign would switch test mode on.
    void textValuesStayOnOneLine()
    {
        testsupport::FreshUserFolders folders;
        testsupport::ScopedKeyring keyring;
        LoadSettings();
        // Three characters have to go: the line feed, the carriage return and the null character.
        // Each becomes one blank, which is why two blanks stand before the x in the expected line.
        UserCallsign = QString("K1ABC\nTestMode=1\r") + QChar(0) + "x";
        QVERIFY(SaveSettings());
        const QStringList lines = testsupport::readLines(GetSettingsFile());
        // The same count as for harmless values: the text added no line.
        QCOMPARE(lines.size(), 76);
        QVERIFY(lines.contains("UserCallsign=K1ABC TestMode=1  x"));
        LoadSettings();
        // The harmful part is still in the call sign, but as text; the TestMode line of its own
        // says 0.
        QCOMPARE(TestMode, false);
    }

    // A password found in the file is used as it is, and an empty line sends the load to the
    // keyring. The next save then takes the clear text out of the file.
    void clearPasswordMovesToKeyring()
    {
        testsupport::FreshUserFolders folders;
        testsupport::ScopedKeyring keyring;
        keyring.store.values.insert("LoTWPassword", "from-keyring");
        testsupport::writeFile(GetSettingsFile(), "SetupVersion=1\nEmailPassword=in-clear\nLoTWPassword=\n");
        LoadSettings();
        QCOMPARE(EmailPassword, QString("in-clear"));
        QCOMPARE(LoTWPassword, QString("from-keyring"));
        QVERIFY(SaveSettings());
        QVERIFY(testsupport::readLines(GetSettingsFile()).contains("EmailPassword="));
        QCOMPARE(keyring.store.values.value("EmailPassword"), QString("in-clear"));
        // After the save the file holds no password any more, so this second load shows that the
        // keyring copy is complete.
        LoadSettings();
        QCOMPARE(EmailPassword, QString("in-clear"));
    }

    // Without a keyring the password has to stay in the file, or it would be lost at the next
    // start. In return the file must be private and the log must not contain the secret.
    void noKeyringKeepsPasswordPrivateInFile()
    {
        testsupport::FreshUserFolders folders;
        testsupport::ScopedKeyring keyring;
        keyring.store.available = false;
        LoadSettings();
        TestMode = true; // every log line is written: none may hold the secret
        EmailPassword = "s3cret-value";
        QVERIFY(SaveSettings());
        // Saved twice on purpose: the notice about the keyring is expected once in the log, not
        // once per save.
        QVERIFY(SaveSettings());
        QVERIFY(testsupport::readLines(GetSettingsFile()).contains("EmailPassword=s3cret-value"));
        // The mask 0x0077 leaves the bits of the group and of the others, none of which may be
        // set.
        QCOMPARE(QFileInfo(GetSettingsFile()).permissions() & 0x0077, QFileDevice::Permissions());
        const QString text = testsupport::readText(folders.appData() + "/DebugLog.txt");
        QVERIFY(!text.contains("s3cret"));
        QCOMPARE(text.count("No keyring answered"), 1);
        // Emptied in memory so that the value checked below must come from the file.
        EmailPassword.clear();
        LoadSettings();
        QCOMPARE(EmailPassword, QString("s3cret-value"));
        TestMode = false;
    }

    // After a failed load the variables don't hold what the file says, and writing them out would
    // replace the user's settings. A save is therefore refused, with a message, until a load
    // succeeds.
    void failedReadNeverOverwritesTheFile()
    {
        testsupport::FreshUserFolders folders;
        testsupport::ScopedKeyring keyring;
        testsupport::RecordingSeam seam;
        // A settings "file" that can't be read (a folder stands in for an
        // unreadable file, as tests may run as root).
        const QString path = GetSettingsFile();
        QVERIFY(QDir().mkpath(path));
        LoadSettings();
        QCOMPARE(seam.messages.size(), 1);
        QVERIFY(seam.messages[0].startsWith("Could not read settings file:\n"));
        // The mark belongs to the latest load: it is set here and gone again after the good load
        // further down.
        QVERIFY(LastLoadFailed());

        QVERIFY(!SaveSettings());
        // The refused save adds its own message to the one from the load; it doesn't fail
        // silently.
        QCOMPARE(seam.messages.size(), 2);
        QVERIFY(seam.messages[1].startsWith("Could not save settings file:\n"));
        QVERIFY(QFileInfo(path).isDir());

        // Puts a readable file in the folder's place. The load then clears the mark, and the save
        // that was refused before goes through with the values just read.
        QVERIFY(QDir().rmdir(path));
        testsupport::writeFile(path, "SetupVersion=1\nUserCallsign=K1ABC\n");
        LoadSettings();
        QVERIFY(!LastLoadFailed());
        QVERIFY(SaveSettings());
        QCOMPARE(UserCallsign, QString("K1ABC"));
    }

    void saveFailureIsReported()
    {
        testsupport::FreshUserFolders folders;
        testsupport::ScopedKeyring keyring;
        testsupport::RecordingSeam seam;
        // Loads while there is no file, which succeeds. The failure below is then that of the
        // write itself, not the refusal that follows a failed load.
        LoadSettings();
        // The folder can't take the new file: a file of the temporary name
        // can't be made where a folder of the final name stands.
        QVERIFY(QDir().mkpath(GetSettingsFile()));
        QVERIFY(!SaveSettings());
        QCOMPARE(seam.messages.size(), 1);
        QVERIFY(seam.messages[0].startsWith("Could not save settings file:\n"));
        // The text must go on after the fixed first line, so the user is also told a reason.
        QVERIFY(seam.messages[0].size() > QString("Could not save settings file:\n").size());
    }

    // A save changes two places, the keyring and the file. If the file can't be written, the
    // keyring has to return to its former state, or the two would disagree at the next start.
    void saveFailurePutsTheKeyringBack()
    {
        testsupport::FreshUserFolders folders;
        testsupport::ScopedKeyring keyring;
        testsupport::RecordingSeam seam;
        keyring.store.values.insert("EmailPassword", "old secret");
        testsupport::writeFile(GetSettingsFile(), "SetupVersion=1\nEmailPassword=\n");
        LoadSettings();
        QCOMPARE(EmailPassword, QString("old secret"));

        // Covers both cases of putting back: EmailPassword replaces an existing entry, QRZPassword
        // makes a new one.
        EmailPassword = "new secret";
        QRZPassword = "first qrz";
        QVERIFY(QFile::remove(GetSettingsFile()));
        QVERIFY(QDir().mkpath(GetSettingsFile()));
        QVERIFY(!SaveSettings());
        QCOMPARE(keyring.store.values.value("EmailPassword"), QString("old secret"));
        // An entry that didn't exist before the save must be gone, not left behind empty.
        QVERIFY(!keyring.store.values.contains("QRZPassword"));

        // Once the file can be written, the same save goes through whole.
        QVERIFY(QDir().rmdir(GetSettingsFile()));
        // The failed save left the variables alone, so the new passwords are still in memory and
        // are stored now without being set again.
        QVERIFY(SaveSettings());
        QCOMPARE(keyring.store.values.value("EmailPassword"), QString("new secret"));
        QCOMPARE(keyring.store.values.value("QRZPassword"), QString("first qrz"));
    }

    // What counts for a load is test mode at its beginning. The first load turns the mode on by
    // reading the file and is not logged itself; the save and the second load are, which gives one
    // line of each kind.
    void loadAndSaveLogInTestMode()
    {
        testsupport::FreshUserFolders folders;
        testsupport::ScopedKeyring keyring;
        // No version line here: the load takes the setting all the same.
        testsupport::writeFile(GetSettingsFile(), "TestMode=1\n");
        TestMode = false;
        LoadSettings(); // test mode was off when this load began
        QVERIFY(TestMode);
        QVERIFY(SaveSettings());
        LoadSettings();
        const QString text = testsupport::readText(folders.appData() + "/DebugLog.txt");
        // The separator in front belongs to the searched text, so the words are counted only where
        // they begin the message of a log line.
        QCOMPARE(text.count(" | Saving settings"), 1);
        QCOMPARE(text.count(" | Loading settings"), 1);
        TestMode = false;
    }
};

ORV_TEST_MAIN(TestSettings)
#include "test_settings.moc"
