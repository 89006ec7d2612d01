// Which field shows which setting and how an entry is stored: prompts and
// default values, trimming, upper-casing, the two number readings, ports.
#include "RecordingSeam.h"
#include "TestFiles.h"
#include "TestMain.h"

#include "core/modPaths.h"
#include "core/modSettings.h"
#include "mainwindow/Window1.h"
#include "settingswindow/SettingsBinding.h"
#include "settingswindow/wndSettingsWindow.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <functional>
#include <map>

namespace {

using Dialog = wndSettingsWindow;

// Types a text into the named control.
void type(Dialog& d, const QString& control, const QString& text)
{
    static const std::map<QString, QLineEdit* Dialog::*> fields = {
        {"txtCallsign", &Dialog::txtCallsign},
        {"txtQRZUsername", &Dialog::txtQRZUsername},
        {"txtQRZPassword", &Dialog::txtQRZPassword},
        {"txtEMailUsername", &Dialog::txtEMailUsername},
        {"txtEmailPassword", &Dialog::txtEmailPassword},
        {"txtEMailSMTPServer", &Dialog::txtEMailSMTPServer},
        {"txtSMTPPort", &Dialog::txtSMTPPort},
        {"txtFromEmailAddress", &Dialog::txtFromEmailAddress},
        {"txtDefaultEmailSubject", &Dialog::txtDefaultEmailSubject},
        {"txtDefaultEmailBody", &Dialog::txtDefaultEmailBody},
        {"txtDefaultCardComment", &Dialog::txtDefaultCardComment},
        {"txtEmailTestMode", &Dialog::txtEmailTestMode},
        {"txtOptOutHtml", &Dialog::txtOptOutHtml},
        {"txtHomeGrid", &Dialog::txtHomeGrid},
        {"txtCardImage", &Dialog::txtCardImage},
        {"txtUDPAddress", &Dialog::txtUDPAddress},
        {"txtUDPPort", &Dialog::txtUDPPort},
        {"txtUDPAddressFwd", &Dialog::txtUDPAddressFwd},
        {"txtUDPPortFwd", &Dialog::txtUDPPortFwd},
        {"txtResendDays", &Dialog::txtResendDays},
        {"txtCardsBeforeDelay", &Dialog::txtCardsBeforeDelay},
        {"txtDelayInSeconds", &Dialog::txtDelayInSeconds},
        {"txtWeatherURL", &Dialog::txtWeatherURL},
    };
    if (control == "cmbSMTPSecurity")
        d.cmbSMTPSecurity->setCurrentText(text);
    else
        (d.*fields.at(control))->setText(text);
}

// The setting's value as text.
QString stored(const QString& setting)
{
    namespace s = modSettings;
    static const std::map<QString, std::function<QString()>> settings = {
        {"UserCallsign", [] { return s::UserCallsign; }},
        {"QRZUser", [] { return s::QRZUser; }},
        {"QRZPassword", [] { return s::QRZPassword; }},
        {"EmailUsername", [] { return s::EmailUsername; }},
        {"EmailPassword", [] { return s::EmailPassword; }},
        {"EmailSMTPServer", [] { return s::EmailSMTPServer; }},
        {"EmailSMTPPort", [] { return QString::number(s::EmailSMTPPort); }},
        {"EmailSMTPSecurity", [] { return s::EmailSMTPSecurity; }},
        {"FromEmail", [] { return s::FromEmail; }},
        {"DefaultEmailSubject", [] { return s::DefaultEmailSubject; }},
        {"DefaultEmailBody", [] { return s::DefaultEmailBody; }},
        {"DefaultCardComment", [] { return s::DefaultCardComment; }},
        {"TestModeEmail", [] { return s::TestModeEmail; }},
        {"OptOutHtml", [] { return s::OptOutHtml; }},
        {"UserGrid", [] { return s::UserGrid; }},
        {"CardImageICF", [] { return s::CardImageICF; }},
        {"WSJTAddress", [] { return s::WSJTAddress; }},
        {"WSJTPort", [] { return QString::number(s::WSJTPort); }},
        {"WSJTForwardAddress", [] { return s::WSJTForwardAddress; }},
        {"WSJTForwardPort", [] { return QString::number(s::WSJTForwardPort); }},
        {"ResendHoldoffDays", [] { return QString::number(s::ResendHoldoffDays); }},
        {"CardsBeforeDelay", [] { return QString::number(s::CardsBeforeDelay); }},
        {"DelaySeconds", [] { return QString::number(s::DelaySeconds); }},
        {"WeatherURL", [] { return s::WeatherURL; }},
    };
    return settings.at(setting)();
}

} // namespace

class TestSettingsBinding : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { Window1::instance(); }
    void cleanup() { Window1::destroyInstance(); }

    void entriesAreStoredByTheirFieldsRule_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("expected");
        auto row = [](const char* name, const char* control, const QString& typed, const char* setting,
                      const QString& expected) {
            QTest::newRow(name) << QString(control) << typed << QString(setting) << expected;
        };
        row("call sign trimmed, capitals", "txtCallsign", " k1abc ", "UserCallsign", "K1ABC");
        row("prompt with blanks stored empty", "txtQRZUsername", " your qrz username ", "QRZUser", "");
        row("prompt plus a word kept", "txtQRZUsername", "Your QRZ username x ", "QRZUser", "Your QRZ username x");
        row("user name trimmed", "txtEMailUsername", "  op@example.org ", "EmailUsername", "op@example.org");
        row("password as typed", "txtQRZPassword", " s3cret ", "QRZPassword", " s3cret ");
        row("password prompt exactly", "txtEmailPassword", settingsbinding::kEmailPasswordPrompt,
            "EmailPassword", "");
        row("password like the prompt kept", "txtQRZPassword", "your qrz password", "QRZPassword",
            "your qrz password");
        row("SMTP server prompt", "txtEMailSMTPServer", settingsbinding::kSMTPServerPrompt.toUpper(),
            "EmailSMTPServer", "");
        row("From prompt", "txtFromEmailAddress", " Your email address", "FromEmail", "");
        row("test address prompt", "txtEmailTestMode", settingsbinding::kTestModeEmailPrompt, "TestModeEmail", "");
        row("subject trimmed", "txtDefaultEmailSubject", "  Hi <MYCALL> ", "DefaultEmailSubject", "Hi <MYCALL>");
        row("subject cleared", "txtDefaultEmailSubject", "", "DefaultEmailSubject", "");
        row("body as typed", "txtDefaultEmailBody", "  body  ", "DefaultEmailBody", "  body  ");
        row("comment trimmed", "txtDefaultCardComment", " 73 ", "DefaultCardComment", "73");
        row("opt-out as typed", "txtOptOutHtml", " <p>x</p> ", "OptOutHtml", " <p>x</p> ");
        row("grid trimmed, capitals", "txtHomeGrid", "fn31 ", "UserGrid", "FN31");
        row("layout path trimmed", "txtCardImage", " /cards/a.icf ", "CardImageICF", "/cards/a.icf");
        row("SMTP port with blanks", "txtSMTPPort", " 465 ", "EmailSMTPPort", "465");
        row("SMTP port zero kept", "txtSMTPPort", "0", "EmailSMTPPort", "0");
        row("SMTP port negative kept", "txtSMTPPort", "-5", "EmailSMTPPort", "-5");
        row("SMTP port leading number", "txtSMTPPort", "587.9x", "EmailSMTPPort", "587");
        row("security trimmed, capitals", "cmbSMTPSecurity", " ssltls ", "EmailSMTPSecurity", "SSLTLS");
        row("security of any text", "cmbSMTPSecurity", "foo", "EmailSMTPSecurity", "FOO");
        row("listen address blank", "txtUDPAddress", "   ", "WSJTAddress", "127.0.0.1");
        row("listen port zero", "txtUDPPort", "0", "WSJTPort", "2237");
        row("listen port negative", "txtUDPPort", "-5", "WSJTPort", "2237");
        row("listen port empty", "txtUDPPort", "", "WSJTPort", "2237");
        row("listen port with blanks", "txtUDPPort", " 2238 ", "WSJTPort", "2238");
        row("forward address blank stays empty", "txtUDPAddressFwd", "  ", "WSJTForwardAddress", "");
        row("forward port blank", "txtUDPPortFwd", "", "WSJTForwardPort", "0");
        row("forward port leading number", "txtUDPPortFwd", "2240x", "WSJTForwardPort", "2240");
        row("resend days negative", "txtResendDays", "-3", "ResendHoldoffDays", "0");
        row("resend days fraction", "txtResendDays", "2.9", "ResendHoldoffDays", "2");
        row("cards before delay unbounded", "txtCardsBeforeDelay", "-2", "CardsBeforeDelay", "-2");
        row("cards before delay empty", "txtCardsBeforeDelay", "", "CardsBeforeDelay", "0");
        row("delay with blanks", "txtDelayInSeconds", " 30 ", "DelaySeconds", "30");
        row("web address trimmed", "txtWeatherURL", " https://w.example.org ", "WeatherURL",
            "https://w.example.org");
    }
    void entriesAreStoredByTheirFieldsRule()
    {
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(QString, setting);
        QFETCH(QString, expected);
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        Dialog d;
        d.txtCallsign->setText("K1ABC");
        type(d, control, typed);
        QVERIFY(d.PopulateGlobals());
        QCOMPARE(stored(setting), expected);
        QVERIFY(seam.messages.isEmpty());
    }

    void refusedEntriesChangeNoSetting_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank call sign") << "txtCallsign" << "   " << "Callsign is required.";
        QTest::newRow("call sign prompt") << "txtCallsign" << "  YOUR CALLSIGN " << "Callsign is required.";
        QTest::newRow("count not whole") << "txtCardsBeforeDelay" << "5x"
                                         << "Cards before delay must be a whole number.";
        QTest::newRow("delay a fraction") << "txtDelayInSeconds" << "2.5" << "Delay in seconds must be a whole number.";
        QTest::newRow("listen port too high") << "txtUDPPort" << "70000"
                                              << "The WSJT UDP port must not be greater than 65535.";
        QTest::newRow("SMTP port too high") << "txtSMTPPort" << "65536"
                                            << "The e-mail SMTP port must not be greater than 65535.";
        QTest::newRow("forward port too high") << "txtUDPPortFwd" << "99999x"
                                               << "The forwarding port must not be greater than 65535.";
    }
    void refusedEntriesChangeNoSetting()
    {
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        Dialog d;
        d.txtCallsign->setText("K1ABC");
        d.txtQRZUsername->setText("someone");
        type(d, control, typed);
        const auto before = modSettings::TakeSnapshot();
        QVERIFY(!d.PopulateGlobals());
        QCOMPARE(seam.messages, QStringList{message});
        QVERIFY(modSettings::TakeSnapshot().values == before.values);
        QCOMPARE(d.txtQRZUsername->text(), QString("someone")); // entries stay as typed
    }

    void emptySettingsShowPromptsAndDefaults()
    {
        testsupport::FreshUserFolders folders;
        Dialog d;
        namespace s = modSettings;
        s::UserCallsign.clear();
        s::QRZPassword.clear();
        s::DefaultEmailSubject.clear();
        s::DefaultEmailBody.clear();
        s::DefaultCardComment.clear();
        s::CardImageICF.clear();
        s::UserGrid.clear();
        s::WSJTForwardAddress.clear();
        s::WSJTPort = 0;
        s::EmailSMTPPort = 0;
        s::EmailSMTPSecurity = "foo";
        d.PopulateFields();
        QCOMPARE(d.txtCallsign->text(), QString("Your Callsign"));
        QCOMPARE(d.txtQRZPassword->text(), QString("Your QRZ password"));
        QCOMPARE(d.txtQRZPassword->echoMode(), QLineEdit::Password); // the prompt shows masked
        QCOMPARE(d.txtDefaultEmailSubject->text(), QString("QSL Contact - <QRZCALL> DE <MYCALL>"));
        QCOMPARE(d.txtDefaultEmailBody->text(), settingsbinding::kDefaultBody);
        QCOMPARE(d.txtDefaultCardComment->text(), QString("73, Thanks for the QSO."));
        QCOMPARE(d.txtCardImage->text(), QDir::toNativeSeparators(modPaths::GetSampleICFFile()));
        QCOMPARE(d.txtHomeGrid->text(), QString());
        QCOMPARE(d.txtUDPAddressFwd->text(), QString());
        QCOMPARE(d.txtUDPPort->text(), QString("2237"));
        QCOMPARE(d.txtSMTPPort->text(), QString("0"));
        QCOMPARE(d.cmbSMTPSecurity->currentText(), QString("foo"));
    }

    void firstUseStoresTheDefaultsShown()
    {
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        Dialog d; // no settings file yet
        QCOMPARE(d.txtWeatherURL->text(), modSettings::DefaultWeatherURL());
        QCOMPARE(d.txtRadarURL->text(), modSettings::DefaultRadarURL());
        QCOMPARE(d.txtBandPlanURL->text(), QString("US"));
        d.txtCallsign->setText("k1new");
        d.cmdSave_Pressed();
        QVERIFY(d.WasSaved);
        // The file itself, not a load that would fill blanks in again.
        const QStringList lines = testsupport::readLines(modSettings::GetSettingsFile());
        QVERIFY(!modSettings::DefaultWeatherURL().isEmpty() && !modSettings::DefaultRadarURL().isEmpty());
        QVERIFY(lines.contains("WEATHER_URL=" + modSettings::DefaultWeatherURL()));
        QVERIFY(lines.contains("RADAR_URL=" + modSettings::DefaultRadarURL()));
        QVERIFY(lines.contains("BAND_PLAN_URL=US"));
        modSettings::LoadSettings(); // what the file now holds
        namespace s = modSettings;
        QCOMPARE(s::UserCallsign, QString("K1NEW"));
        QCOMPARE(s::DefaultEmailSubject, QString("QSL Contact - <QRZCALL> DE <MYCALL>"));
        QCOMPARE(s::DefaultEmailBody, settingsbinding::kDefaultBody);
        QCOMPARE(s::DefaultCardComment, QString("73, Thanks for the QSO."));
        QCOMPARE(s::CardImageICF, QDir::toNativeSeparators(modPaths::GetSampleICFFile()));
        for (const QString* account : {&s::QRZUser, &s::QRZPassword, &s::EmailUsername, &s::EmailPassword,
                                       &s::EmailSMTPServer, &s::FromEmail, &s::TestModeEmail})
            QCOMPARE(*account, QString());
    }

    void numberReadings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("whole"); // empty: no whole number
        QTest::addColumn<qint64>("leading");
        QTest::newRow("digits") << "42" << "42" << qint64(42);
        QTest::newRow("blanks around") << " 42 " << "42" << qint64(42);
        QTest::newRow("signs") << "-7" << "-7" << qint64(-7);
        QTest::newRow("plus") << "+7" << "7" << qint64(7);
        QTest::newRow("empty") << "" << "0" << qint64(0);
        QTest::newRow("fraction") << "2.9" << "" << qint64(2);
        QTest::newRow("negative fraction") << "-2.9" << "" << qint64(-2);
        QTest::newRow("trailing letters") << "25abc" << "" << qint64(25);
        QTest::newRow("letters only") << "abc" << "" << qint64(0);
        QTest::newRow("sign only") << "-" << "" << qint64(0);
        QTest::newRow("beyond 32 bits") << "99999999999" << "99999999999" << qint64(99999999999);
        QTest::newRow("beyond 64 bits") << "99999999999999999999" << ""
                                        << std::numeric_limits<qint64>::max();
    }
    void numberReadings()
    {
        QFETCH(QString, text);
        QFETCH(QString, whole);
        QFETCH(qint64, leading);
        const std::optional<qint64> w = settingsbinding::WholeNumber(text);
        QCOMPARE(w ? QString::number(*w) : QString(), whole);
        QCOMPARE(settingsbinding::LeadingNumber(text), leading);
    }
};

ORV_TEST_MAIN(TestSettingsBinding)
#include "test_settings_binding.moc"
