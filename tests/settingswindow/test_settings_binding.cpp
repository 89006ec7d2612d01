// Which control shows which setting (one table, every control there and
// round-tripped) and how an entry is stored: prompts and default values,
// trimming, upper-casing, the two number readings, ports.
#include "RecordingSeam.h"
#include "TestFiles.h"
#include "TestMain.h"

#include "core/modPaths.h"
#include "core/modSettings.h"
#include "mainwindow/Window1.h"
#include "settingswindow/SettingsBinding.h"
#include "settingswindow/wndSettingsWindow.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <variant>
#include <vector>

namespace {

using Dialog = wndSettingsWindow;

// Every control of the dialog that holds a value, with the setting it shows.
using Control = std::variant<QLineEdit* Dialog::*, QCheckBox* Dialog::*, QComboBox* Dialog::*>;
using Setting = std::variant<QString*, qint64*, bool*>;
// The two variants are independent, so the compiler accepts every pairing. valueFor gives a row
// with a bool setting the text "1" or "0", which the helpers below turn into a tick only for a
// check box. A bool setting therefore has to stand beside a QCheckBox, and a QCheckBox beside a
// bool.
struct Binding {
    // The key that bindingOf searches for and the label in the compared lists. It has to be
    // unique, because the search returns the first match.
    const char* name;
    // A pointer to member rather than to a widget: the table outlives any one dialog, and the
    // round trip applies the same row to several dialogs in turn.
    Control control;
    // The address of the global setting, so settingText reads whatever the setting holds at that
    // moment and needs no dialog.
    Setting setting;
};

// The table is built on the first call and lives until the program ends, so the references that
// bindingOf hands out stay valid.
const std::vector<Binding>& bindings()
{
    namespace s = modSettings;
    // A value-holding control that has no row here makes everyControlRoundTrips fail. The position
    // of a row goes into its test value: txtSMTPPort is row 6, counted from 0, and so takes 1006
    // in pass 0.
    static const std::vector<Binding> table = {
        {"txtCallsign", &Dialog::txtCallsign, &s::UserCallsign},
        {"txtQRZUsername", &Dialog::txtQRZUsername, &s::QRZUser},
        {"txtQRZPassword", &Dialog::txtQRZPassword, &s::QRZPassword},
        {"txtEMailUsername", &Dialog::txtEMailUsername, &s::EmailUsername},
        {"txtEmailPassword", &Dialog::txtEmailPassword, &s::EmailPassword},
        {"txtEMailSMTPServer", &Dialog::txtEMailSMTPServer, &s::EmailSMTPServer},
        {"txtSMTPPort", &Dialog::txtSMTPPort, &s::EmailSMTPPort},
        {"cmbSMTPSecurity", &Dialog::cmbSMTPSecurity, &s::EmailSMTPSecurity},
        {"txtFromEmailAddress", &Dialog::txtFromEmailAddress, &s::FromEmail},
        {"txtDefaultEmailSubject", &Dialog::txtDefaultEmailSubject, &s::DefaultEmailSubject},
        {"txtDefaultEmailBody", &Dialog::txtDefaultEmailBody, &s::DefaultEmailBody},
        {"txtDefaultCardComment", &Dialog::txtDefaultCardComment, &s::DefaultCardComment},
        {"txtEmailTestMode", &Dialog::txtEmailTestMode, &s::TestModeEmail},
        {"txtOptOutHtml", &Dialog::txtOptOutHtml, &s::OptOutHtml},
        {"chkIncludeOptOut", &Dialog::chkIncludeOptOut, &s::IncludeOptOut},
        {"txtHomeGrid", &Dialog::txtHomeGrid, &s::UserGrid},
        {"chkUseFLRig", &Dialog::chkUseFLRig, &s::UseFLRig},
        {"txtCardImage", &Dialog::txtCardImage, &s::CardImageICF},
        {"txtDefaultInputFolder", &Dialog::txtDefaultInputFolder, &s::DefaultInputFolder},
        {"txtDefaultBackupLocation", &Dialog::txtDefaultBackupLocation, &s::DefaultBULoc},
        {"WSJT_ENABLE", &Dialog::WSJT_ENABLE, &s::WSJTEnable},
        {"txtUDPAddress", &Dialog::txtUDPAddress, &s::WSJTAddress},
        {"txtUDPPort", &Dialog::txtUDPPort, &s::WSJTPort},
        {"WSJT_ENABLEFwd", &Dialog::WSJT_ENABLEFwd, &s::WSJTForwardEnabled},
        {"txtUDPAddressFwd", &Dialog::txtUDPAddressFwd, &s::WSJTForwardAddress},
        {"txtUDPPortFwd", &Dialog::txtUDPPortFwd, &s::WSJTForwardPort},
        {"txtResendDays", &Dialog::txtResendDays, &s::ResendHoldoffDays},
        {"cbResendBand", &Dialog::cbResendBand, &s::ResendMatchBand},
        {"cbResendMode", &Dialog::cbResendMode, &s::ResendMatchMode},
        {"txtCardsBeforeDelay", &Dialog::txtCardsBeforeDelay, &s::CardsBeforeDelay},
        {"txtDelayInSeconds", &Dialog::txtDelayInSeconds, &s::DelaySeconds},
        {"chkContactData", &Dialog::chkContactData, &s::IncludeContactData},
        {"chkCredits", &Dialog::chkCredits, &s::SendCredits},
        {"chkKeepCards", &Dialog::chkKeepCards, &s::KeepCards},
        {"chkKeepHistory", &Dialog::chkKeepHistory, &s::KeepHistory},
        {"chkTestmode", &Dialog::chkTestmode, &s::TestMode},
        {"txtWeatherURL", &Dialog::txtWeatherURL, &s::WeatherURL},
        {"txtRadarURL", &Dialog::txtRadarURL, &s::RadarURL},
        {"txtBandPlanURL", &Dialog::txtBandPlanURL, &s::BandPlanURL},
    };
    return table;
}

QWidget* widgetOf(Dialog& d, const Binding& b)
{
    // std::visit wants one return type for all alternatives, so the lambda names QWidget* and the
    // three kinds of pointer convert to it.
    return std::visit([&d](auto member) -> QWidget* { return d.*member; }, b.control);
}

// Whether a widget holds a value the operator sets. The parts of a combo
// box (its line edit, its list) belong to the combo box.
bool holdsAValue(QWidget* w)
{
    // An editable combo box owns a QLineEdit, which findChildren also returns. Without this walk
    // up the parents that inner line edit would be reported as a control without a row.
    for (QWidget* up = w->parentWidget(); up; up = up->parentWidget())
        if (qobject_cast<QComboBox*>(up))
            return false;
    // Check boxes and other checkable buttons hold a state, plain push buttons only trigger
    // something. The answer is final here, so a button does not reach the list below.
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->isCheckable();
    // The list is wider than the kinds Control can hold. A spin box or slider added to the dialog
    // is then reported by the round trip, and Control and its helpers have to learn the new kind.
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w)
           || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QAbstractSlider*>(w);
}

// The value a row takes in one pass, as the control shows it and the setting
// holds it. Texts and numbers differ from row to row and from pass to pass;
// each check box gets one bit of its number (pass / 2), inverted in odd
// passes, so any two boxes differ in some pass and each is seen both ways.
QString valueFor(Dialog& d, const Binding& b, int row, int box, int pass)
{
    // Box 5 is 101 in binary. Passes 0 and 1 look at its lowest bit, 1, and give "1" then "0";
    // passes 2 and 3 look at the next bit, 0, and give "0" then "1".
    if (std::holds_alternative<bool*>(b.setting))
        return ((box >> (pass / 2)) & 1) != (pass % 2) ? QStringLiteral("1") : QStringLiteral("0");
    // With fewer than 100 rows no two passes share a number: row 6 takes 1006, then 1106. The
    // numbers also have to stay between 1 and 65535, because some of these rows are ports and a
    // port outside that range is refused or replaced.
    if (std::holds_alternative<qint64*>(b.setting))
        return QString::number(1000 + 100 * pass + row);
    // A combo box takes its own items in turn, starting with the second: with three items the
    // passes use items 1, 2, 0, 1 and so on. The list must not be empty, since the count is the
    // divisor, and the items must survive upper-casing unchanged.
    if (std::holds_alternative<QComboBox* Dialog::*>(b.control)) {
        const QComboBox* combo = d.*std::get<QComboBox* Dialog::*>(b.control);
        return combo->itemText((pass + 1) % combo->count());
    }
    return QStringLiteral("V%1-R%2").arg(pass).arg(row); // unchanged by trimming and capitals
}

// The counterpart of controlText. For a check box "1" ticks and any other text clears. A combo box
// takes a text outside its list only when it is editable, which the row that types "foo" relies
// on.
void setControl(Dialog& d, const Binding& b, const QString& value)
{
    std::visit(
        [&](auto member) {
            // The lambda is generic so that the branches for other kinds of control are discarded
            // before they are compiled; a QLineEdit, for instance, has no setChecked.
            auto* control = d.*member;
            using C = std::remove_pointer_t<decltype(control)>;
            if constexpr (std::is_same_v<C, QCheckBox>)
                control->setChecked(value == QLatin1String("1"));
            else if constexpr (std::is_same_v<C, QComboBox>)
                control->setCurrentText(value);
            else
                control->setText(value);
        },
        b.control);
}

// Uses the same notation as setControl and settingText, "1" and "0" for a check box, so that what
// was typed, what is stored and what is shown can be compared as plain text.
QString controlText(Dialog& d, const Binding& b)
{
    return std::visit(
        [&](auto member) -> QString {
            auto* control = d.*member;
            using C = std::remove_pointer_t<decltype(control)>;
            if constexpr (std::is_same_v<C, QCheckBox>)
                return control->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
            else if constexpr (std::is_same_v<C, QComboBox>)
                return control->currentText();
            else
                return control->text();
        },
        b.control);
}

// Numbers come out in plain decimal and flags as "1" or "0", without blanks or leading zeros.
// Expected values in the test rows have to be written the same way.
QString settingText(const Binding& b)
{
    return std::visit(
        [](auto* setting) -> QString {
            using T = std::remove_pointer_t<decltype(setting)>;
            if constexpr (std::is_same_v<T, bool>)
                return *setting ? QStringLiteral("1") : QStringLiteral("0");
            else if constexpr (std::is_same_v<T, qint64>)
                return QString::number(*setting);
            else
                return *setting;
        },
        b.setting);
}

// Searches from the top for an exact match, upper and lower case included.
const Binding& bindingOf(const QString& control)
{
    for (const Binding& b : bindings())
        if (control == QLatin1String(b.name))
            return b;
    // A misspelt name in a test row ends the whole test program here, not just that row. As qFatal
    // does not return, the function needs no value after it.
    qFatal("no control %s", qPrintable(control));
}

// Types a text into the named control.
void type(Dialog& d, const QString& control, const QString& text) { setControl(d, bindingOf(control), text); }

// The setting of the named control, as text.
QString stored(const QString& control) { return settingText(bindingOf(control)); }

} // namespace

// The settings are globals shared by all tests. A test that depends on them sets up fresh user
// folders first and builds the dialog afterwards, because opening a dialog loads the settings file
// from those folders.
class TestSettingsBinding : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init and cleanup around each data row, not once per test method, so every row
    // gets a new main window.
    void init() { Window1::instance(); }
    void cleanup() { Window1::destroyInstance(); }

    // A row names the control, the text typed into it and the text settingText should give after
    // PopulateGlobals. The rows come in contrasting pairs, since similar fields follow different
    // rules.
    void entriesAreStoredByTheirFieldsRule_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected"); // the control's setting
        auto row = [](const char* name, const char* control, const QString& typed, const QString& expected) {
            QTest::newRow(name) << QString(control) << typed << expected;
        };
        row("call sign trimmed, capitals", "txtCallsign", " k1abc ", "K1ABC");
        // User names and addresses are trimmed and compared with their prompt without regard to
        // case, so this entry counts as not filled in. The next row shows that the whole text has
        // to match, not just its beginning.
        row("prompt with blanks stored empty", "txtQRZUsername", " your qrz username ", "");
        row("prompt plus a word kept", "txtQRZUsername", "Your QRZ username x ", "Your QRZ username x");
        row("user name trimmed", "txtEMailUsername", "  op@example.org ", "op@example.org");
        // Blanks can be part of a password, so nothing is trimmed, and only the exact prompt
        // counts as empty. The same words in small letters, two rows down, are stored as a
        // password.
        row("password as typed", "txtQRZPassword", " s3cret ", " s3cret ");
        row("password prompt exactly", "txtEmailPassword", settingsbinding::kEmailPasswordPrompt, "");
        row("password like the prompt kept", "txtQRZPassword", "your qrz password", "your qrz password");
        row("SMTP server prompt", "txtEMailSMTPServer", settingsbinding::kSMTPServerPrompt.toUpper(), "");
        row("From prompt", "txtFromEmailAddress", " Your email address", "");
        row("test address prompt", "txtEmailTestMode", settingsbinding::kTestModeEmailPrompt, "");
        row("subject trimmed", "txtDefaultEmailSubject", "  Hi <MYCALL> ", "Hi <MYCALL>");
        // A cleared subject is stored empty. The default text belongs to showing an empty setting,
        // not to storing one.
        row("subject cleared", "txtDefaultEmailSubject", "", "");
        row("body as typed", "txtDefaultEmailBody", "  body  ", "  body  ");
        row("comment trimmed", "txtDefaultCardComment", " 73 ", "73");
        row("opt-out as typed", "txtOptOutHtml", " <p>x</p> ", " <p>x</p> ");
        row("grid trimmed, capitals", "txtHomeGrid", "fn31 ", "FN31");
        row("layout path trimmed", "txtCardImage", " /cards/a.icf ", "/cards/a.icf");
        // The SMTP port has no fallback: 0 and -5 are stored as they are. The listen port further
        // down turns both into 2237.
        row("SMTP port with blanks", "txtSMTPPort", " 465 ", "465");
        row("SMTP port zero kept", "txtSMTPPort", "0", "0");
        row("SMTP port negative kept", "txtSMTPPort", "-5", "-5");
        // Ports are read by their leading number, so reading stops at the point and "587.9x" gives
        // 587. The delay fields refuse such a text, as refusedEntriesChangeNoSetting shows.
        row("SMTP port leading number", "txtSMTPPort", "587.9x", "587");
        row("security trimmed, capitals", "cmbSMTPSecurity", " ssltls ", "SSLTLS");
        row("security of any text", "cmbSMTPSecurity", "foo", "FOO");
        row("listen address blank", "txtUDPAddress", "   ", "127.0.0.1");
        row("listen port zero", "txtUDPPort", "0", "2237");
        row("listen port negative", "txtUDPPort", "-5", "2237");
        row("listen port empty", "txtUDPPort", "", "2237");
        row("listen port with blanks", "txtUDPPort", " 2238 ", "2238");
        row("forward address blank stays empty", "txtUDPAddressFwd", "  ", "");
        row("forward port blank", "txtUDPPortFwd", "", "0");
        row("forward port leading number", "txtUDPPortFwd", "2240x", "2240");
        // Resend days are read by their leading number and then held at 0 or above: -3 gives 0,
        // and 2.9 gives 2. Cards before delay has no such floor and keeps -2.
        row("resend days negative", "txtResendDays", "-3", "0");
        row("resend days fraction", "txtResendDays", "2.9", "2");
        row("cards before delay unbounded", "txtCardsBeforeDelay", "-2", "-2");
        row("cards before delay empty", "txtCardsBeforeDelay", "", "0");
        row("delay with blanks", "txtDelayInSeconds", " 30 ", "30");
        row("web address trimmed", "txtWeatherURL", " https://w.example.org ", "https://w.example.org");
    }
    void entriesAreStoredByTheirFieldsRule()
    {
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        Dialog d;
        // PopulateGlobals refuses a blank call sign, so the rows for other controls need one. It
        // is set before the row's own text, which then replaces it in the call sign rows.
        d.txtCallsign->setText("K1ABC");
        type(d, control, typed);
        QVERIFY(d.PopulateGlobals());
        QCOMPARE(stored(control), expected);
        QVERIFY(seam.messages.isEmpty());
    }

    // Every control set to a value of its own goes into its own setting, and
    // every setting comes back into its own control.
    void everyControlRoundTrips()
    {
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        {
            // This dialog serves only the check that the table is complete and is gone before the
            // passes begin.
            Dialog d;
            QSet<QWidget*> listed;
            for (const Binding& b : bindings())
                listed << widgetOf(d, b);
            // The set drops repeated widgets, so a smaller count means that two rows point at the
            // same control.
            QCOMPARE(listed.size(), qsizetype(bindings().size()));
            for (QWidget* w : d.findChildren<QWidget*>()) {
                if (holdsAValue(w) && !listed.contains(w))
                    QFAIL(qPrintable(QStringLiteral("%1 at (%2, %3) on tab \"%4\" is not in the table")
                                         .arg(w->metaObject()->className())
                                         .arg(w->x())
                                         .arg(w->y())
                                         .arg(d.tpSettings->tabText(d.tpSettings->indexOf(w->parentWidget())))));
            }
        }
        int boxes = 0;
        for (const Binding& b : bindings())
            boxes += std::holds_alternative<bool*>(b.setting) ? 1 : 0;
        // Looks for the fewest bits that give each box a number of its own. With 11 boxes the loop
        // passes 2, 4 and 8 and stops at 16, so bits is 4 and the loop below makes 8 passes.
        int bits = 1;
        while ((1 << bits) < boxes)
            ++bits;

        for (int pass = 0; pass < 2 * bits; ++pass) {
            QStringList expected;
            Dialog typedInto;
            int box = 0;
            for (int row = 0; row < int(bindings().size()); ++row) {
                const Binding& b = bindings()[row];
                // valueFor has to see box before the next line raises it, so that the check boxes
                // are numbered 0, 1, 2 without gaps. Other rows leave the number alone.
                const QString value = valueFor(typedInto, b, row, box, pass);
                box += std::holds_alternative<bool*>(b.setting) ? 1 : 0;
                setControl(typedInto, b, value);
                // The name goes into the text so that a failed comparison tells which control is
                // wrong.
                expected << QString::fromLatin1(b.name) + QLatin1Char('=') + value;
            }
            QVERIFY(typedInto.PopulateGlobals());
            QStringList stored;
            for (const Binding& b : bindings())
                stored << QString::fromLatin1(b.name) + QLatin1Char('=') + settingText(b);
            // Compared only after all controls are set and stored: a value that landed in a
            // neighbour's setting shows up as two wrong lines.
            QCOMPARE(stored, expected);

            // Opening the next dialog reloads the settings from the file, which does not hold the
            // values of this pass. They are kept here and put back before PopulateFields shows
            // them.
            const modSettings::Snapshot taken = modSettings::TakeSnapshot();
            Dialog shown; // opens from the file; then the settings taken above
            modSettings::RestoreSnapshot(taken);
            shown.PopulateFields();
            QStringList showing;
            for (const Binding& b : bindings())
                showing << QString::fromLatin1(b.name) + QLatin1Char('=') + controlText(shown, b);
            QCOMPARE(showing, expected);
        }
        QVERIFY(seam.messages.isEmpty());
        // The settings outlive the dialogs, so test mode is switched off for the tests that
        // follow.
        modSettings::TestMode = false;
    }

    void refusedEntriesChangeNoSetting_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank call sign") << "txtCallsign" << "   " << "Callsign is required.";
        // The prompt counts as a missing call sign even with blanks around it and in other
        // capitals.
        QTest::newRow("call sign prompt") << "txtCallsign" << "  YOUR CALLSIGN " << "Callsign is required.";
        // The two delay fields take whole numbers only. A port typed as "5x" would be read as 5.
        QTest::newRow("count not whole") << "txtCardsBeforeDelay" << "5x"
                                         << "Cards before delay must be a whole number.";
        QTest::newRow("delay a fraction") << "txtDelayInSeconds" << "2.5" << "Delay in seconds must be a whole number.";
        QTest::newRow("listen port too high") << "txtUDPPort" << "70000"
                                              << "The WSJT UDP port must not be greater than 65535.";
        // 65536 is the first number above the limit.
        QTest::newRow("SMTP port too high") << "txtSMTPPort" << "65536"
                                            << "The e-mail SMTP port must not be greater than 65535.";
        // The leading number is read first and checked afterwards, so the letter does not hide
        // that 99999 is too high.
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
        // A second, acceptable entry. Were the fields stored one by one until the bad one is met,
        // this name could slip into the settings and the snapshots would differ.
        d.txtQRZUsername->setText("someone");
        type(d, control, typed);
        // Taken after typing and just before the attempt, so that a difference can only come from
        // PopulateGlobals.
        const auto before = modSettings::TakeSnapshot();
        QVERIFY(!d.PopulateGlobals());
        QCOMPARE(seam.messages, QStringList{message});
        QVERIFY(modSettings::TakeSnapshot().values == before.values);
        QCOMPARE(d.txtQRZUsername->text(), QString("someone")); // entries stay as typed
    }

    void emptySettingsShowPromptsAndDefaults()
    {
        testsupport::FreshUserFolders folders;
        // The dialog comes first, because opening it loads the settings and would undo the
        // clearing below. PopulateFields then shows the changed values without reading the file.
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
        // The two ports differ again when shown: a listen port of 0 appears as 2237, an SMTP port
        // of 0 as 0.
        s::WSJTPort = 0;
        s::EmailSMTPPort = 0;
        // A value outside the list, in small letters. It is shown unchanged, since upper-casing
        // happens only when the entry is stored.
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
        // With empty defaults the next two checks would look for a bare "WEATHER_URL=" and
        // "RADAR_URL=" and accept blank lines.
        QVERIFY(!modSettings::DefaultWeatherURL().isEmpty() && !modSettings::DefaultRadarURL().isEmpty());
        QVERIFY(lines.contains("WEATHER_URL=" + modSettings::DefaultWeatherURL()));
        QVERIFY(lines.contains("RADAR_URL=" + modSettings::DefaultRadarURL()));
        QVERIFY(lines.contains("BAND_PLAN_URL=US"));
        // Replaces the values in memory, so the comparisons below cannot pass on what Save left
        // there.
        modSettings::LoadSettings(); // what the file now holds
        namespace s = modSettings;
        QCOMPARE(s::UserCallsign, QString("K1NEW"));
        QCOMPARE(s::DefaultEmailSubject, QString("QSL Contact - <QRZCALL> DE <MYCALL>"));
        QCOMPARE(s::DefaultEmailBody, settingsbinding::kDefaultBody);
        QCOMPARE(s::DefaultCardComment, QString("73, Thanks for the QSO."));
        QCOMPARE(s::CardImageICF, QDir::toNativeSeparators(modPaths::GetSampleICFFile()));
        // These fields show a prompt while empty. Saving them untouched must store nothing, not
        // the words of the prompt.
        for (const QString* account : {&s::QRZUser, &s::QRZPassword, &s::EmailUsername, &s::EmailPassword,
                                       &s::EmailSMTPServer, &s::FromEmail, &s::TestModeEmail})
            QCOMPARE(*account, QString());
    }

    void numberReadings_data()
    {
        QTest::addColumn<QString>("text");
        // Whole and leading are the results of two readers for the same text: WholeNumber accepts
        // all of it or nothing, LeadingNumber takes what it can from the front.
        QTest::addColumn<QString>("whole"); // empty: no whole number
        QTest::addColumn<qint64>("leading");
        QTest::newRow("digits") << "42" << "42" << qint64(42);
        QTest::newRow("blanks around") << " 42 " << "42" << qint64(42);
        QTest::newRow("signs") << "-7" << "-7" << qint64(-7);
        QTest::newRow("plus") << "+7" << "7" << qint64(7);
        // An empty text is a whole number, 0, whereas a lone sign is none. That is why an empty
        // delay field is accepted.
        QTest::newRow("empty") << "" << "0" << qint64(0);
        QTest::newRow("fraction") << "2.9" << "" << qint64(2);
        // The fraction is cut off toward zero: -2.9 gives -2, not -3.
        QTest::newRow("negative fraction") << "-2.9" << "" << qint64(-2);
        QTest::newRow("trailing letters") << "25abc" << "" << qint64(25);
        QTest::newRow("letters only") << "abc" << "" << qint64(0);
        QTest::newRow("sign only") << "-" << "" << qint64(0);
        QTest::newRow("beyond 32 bits") << "99999999999" << "99999999999" << qint64(99999999999);
        // Too long for 64 bits: the strict reading gives no number, the lenient one stops at the
        // largest qint64.
        QTest::newRow("beyond 64 bits") << "99999999999999999999" << ""
                                        << std::numeric_limits<qint64>::max();
    }
    void numberReadings()
    {
        QFETCH(QString, text);
        QFETCH(QString, whole);
        QFETCH(qint64, leading);
        const std::optional<qint64> w = settingsbinding::WholeNumber(text);
        // No number becomes an empty text, which cannot be confused with a result because
        // QString::number always yields at least one digit.
        QCOMPARE(w ? QString::number(*w) : QString(), whole);
        QCOMPARE(settingsbinding::LeadingNumber(text), leading);
    }
};

ORV_TEST_MAIN(TestSettingsBinding)
#include "test_settings_binding.moc"
