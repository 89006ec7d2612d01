// Which control shows which setting, and how an entry is stored.
#include "settingswindow/wndSettingsWindow.h"

#include "core/Ui.h"
#include "core/modPaths.h"
#include "core/modSettings.h"
#include "settingswindow/SettingsBinding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>

using namespace settingsbinding;

namespace {

QString number(qint64 value) { return QString::number(value); }

// The sample layout's path for an empty layout setting; empty when there is
// no application-data folder to hold it.
QString sampleLayoutPath()
{
    // Only std::exception is caught here. With no sample path the function returns an empty
    // string, so PopulateFields can still fill the remaining controls instead of being broken off
    // halfway.
    try {
        return QDir::toNativeSeparators(modPaths::GetSampleICFFile());
    } catch (const std::exception&) {
        return {};
    }
}

// A whole number typed into a field, with the refusal when it is none.
std::optional<qint64> wholeNumberOf(const QLineEdit* field, const QString& name, QString& refusal)
{
    // The first refusal is kept: a later bad field finds the text already set and leaves it alone.
    // If both delay fields hold letters, the message names only "Cards before delay". The empty
    // optional is still returned for each bad field, so a caller must look at the refusal before
    // it uses the value.
    const std::optional<qint64> value = WholeNumber(field->text());
    if (!value && refusal.isEmpty())
        refusal = name + QStringLiteral(" must be a whole number.");
    return value;
}

// Tests the upper end only and, like wholeNumberOf, never replaces an earlier refusal. A listening
// port of 0 therefore passes here; PopulateGlobals later turns it into the default port.
void refuseAbovePortRange(qint64 port, const QString& name, QString& refusal)
{
    if (port > kHighestPort && refusal.isEmpty())
        refusal = name + QStringLiteral(" must not be greater than %1.").arg(kHighestPort);
}

} // namespace

// Overwrites whatever has been typed, and the three colour members too, without asking. Each
// prompt shown for an empty setting must be the same constant that PopulateGlobals hands to
// WithoutPrompt or PasswordWithoutPrompt; if the two differ, Save would store the prompt as if it
// were the user's entry.
void wndSettingsWindow::PopulateFields()
{
    namespace s = modSettings;
    txtCardImage->setText(s::CardImageICF);
    txtDefaultInputFolder->setText(s::DefaultInputFolder);
    txtCardsBeforeDelay->setText(number(s::CardsBeforeDelay));
    txtDelayInSeconds->setText(number(s::DelaySeconds));
    chkContactData->setChecked(s::IncludeContactData);
    chkCredits->setChecked(s::SendCredits);
    chkKeepCards->setChecked(s::KeepCards);
    chkKeepHistory->setChecked(s::KeepHistory);
    chkTestmode->setChecked(s::TestMode);
    txtDefaultBackupLocation->setText(s::DefaultBULoc);
    chkIncludeOptOut->setChecked(s::IncludeOptOut);
    txtHomeGrid->setText(s::UserGrid);
    chkUseFLRig->setChecked(s::UseFLRig);

    txtCallsign->setText(ShownOrInstead(s::UserCallsign, kCallsignPrompt));
    txtQRZUsername->setText(ShownOrInstead(s::QRZUser, kQRZUserPrompt));
    txtQRZPassword->setText(ShownOrInstead(s::QRZPassword, kQRZPasswordPrompt));
    txtEMailUsername->setText(ShownOrInstead(s::EmailUsername, kEmailUserPrompt));
    txtEmailPassword->setText(ShownOrInstead(s::EmailPassword, kEmailPasswordPrompt));
    txtEMailSMTPServer->setText(ShownOrInstead(s::EmailSMTPServer, kSMTPServerPrompt));
    txtFromEmailAddress->setText(ShownOrInstead(s::FromEmail, kFromEmailPrompt));
    // Subject, body and card comment get usable defaults rather than prompts. PopulateGlobals does
    // not strip these, so saving an untouched dialog stores the default text in a setting that was
    // empty. The opt-out HTML below works the same way.
    txtDefaultEmailSubject->setText(ShownOrInstead(s::DefaultEmailSubject, kDefaultSubject));
    txtDefaultEmailBody->setText(ShownOrInstead(s::DefaultEmailBody, kDefaultBody));
    txtDefaultCardComment->setText(ShownOrInstead(s::DefaultCardComment, kDefaultCardComment));
    txtEmailTestMode->setText(ShownOrInstead(s::TestModeEmail, kTestModeEmailPrompt));
    // Replaces the empty text written at the top of the method. The path shown becomes the setting
    // on the next Save.
    if (s::CardImageICF.isEmpty())
        txtCardImage->setText(sampleLayoutPath()); // the file need not exist

    txtOptOutHtml->setText(ShownOrInstead(s::OptOutHtml, s::DefaultOptOutHtml()));
    txtUDPAddress->setText(ShownOrInstead(s::WSJTAddress, kDefaultListenAddress));
    // A stored port of 0 or less is shown as the default listening port, the same replacement
    // PopulateGlobals makes when it stores one. The cast gives both branches the same type.
    txtUDPPort->setText(number(s::WSJTPort >= 1 ? s::WSJTPort : qint64(kDefaultListenPort)));
    WSJT_ENABLE->setChecked(s::WSJTEnable);
    txtSMTPPort->setText(number(s::EmailSMTPPort));
    // The box is editable, so a stored value that is not one of the three list entries is still
    // shown as it stands.
    cmbSMTPSecurity->setCurrentText(s::EmailSMTPSecurity);
    WSJT_ENABLEFwd->setChecked(s::WSJTForwardEnabled);
    txtUDPAddressFwd->setText(s::WSJTForwardAddress);
    txtUDPPortFwd->setText(number(s::WSJTForwardPort));
    txtResendDays->setText(number(s::ResendHoldoffDays));
    cbResendBand->setChecked(s::ResendMatchBand);
    cbResendMode->setChecked(s::ResendMatchMode);
    txtWeatherURL->setText(s::WeatherURL);
    txtRadarURL->setText(s::RadarURL);
    txtBandPlanURL->setText(s::BandPlanURL);

    mConfirmSentColor = s::ConfirmSentColor;
    mConfirmReceivedColor = s::ConfirmReceivedColor;
    mSentAndRcvdColor = s::SentAndRcvdColor;
    showColours();

    // The search goes through all levels, so it reaches fields inside tab pages and group boxes,
    // and the line edit within the editable security box. It has to come after the setText calls,
    // because each of those leaves the cursor at the end.
    for (QLineEdit* field : findChildren<QLineEdit*>())
        field->setCursorPosition(0); // a long text shows its start
}

// Works in two phases: read and check into locals, then assign. Any new entry that can be refused
// belongs in the first phase, before the refusal test. The three colours are not taken over here;
// they stay in the dialog's members.
bool wndSettingsWindow::PopulateGlobals()
{
    const QString callsign = txtCallsign->text().trimmed();
    // Blanks alone count as no call sign, and so does the prompt in any letter case. This test
    // returns at once, so its message comes before any complaint about a number.
    if (callsign.isEmpty() || callsign.compare(kCallsignPrompt, Qt::CaseInsensitive) == 0) {
        ui::Message(QStringLiteral("Callsign is required."), this);
        return false;
    }

    // Every entry that can be refused is read first: a refused Save changes
    // no setting at all.
    QString refusal;
    // The order of these calls decides which message appears, since only the first refusal is
    // kept.
    const auto cardsBeforeDelay = wholeNumberOf(txtCardsBeforeDelay, QStringLiteral("Cards before delay"), refusal);
    const auto delaySeconds = wholeNumberOf(txtDelayInSeconds, QStringLiteral("Delay in seconds"), refusal);
    const auto listenPort = wholeNumberOf(txtUDPPort, QStringLiteral("The WSJT UDP port"), refusal);
    // LeadingNumber gives a plain number rather than an optional, so the forwarding and SMTP ports
    // cannot be refused for not being whole numbers, only for being too high.
    const qint64 forwardPort = LeadingNumber(txtUDPPortFwd->text());
    const qint64 smtpPort = LeadingNumber(txtSMTPPort->text().trimmed());
    refuseAbovePortRange(smtpPort, QStringLiteral("The e-mail SMTP port"), refusal);
    // An unreadable listening port counts as 0 here and passes the range test; its refusal has
    // already been recorded above.
    refuseAbovePortRange(listenPort.value_or(0), QStringLiteral("The WSJT UDP port"), refusal);
    refuseAbovePortRange(forwardPort, QStringLiteral("The forwarding port"), refusal);
    if (!refusal.isEmpty()) {
        ui::Message(refusal, this);
        return false;
    }

    namespace s = modSettings;
    s::UserCallsign = callsign.toUpper();
    s::QRZUser = WithoutPrompt(txtQRZUsername->text(), kQRZUserPrompt);
    s::QRZPassword = PasswordWithoutPrompt(txtQRZPassword->text(), kQRZPasswordPrompt);
    s::EmailUsername = WithoutPrompt(txtEMailUsername->text(), kEmailUserPrompt);
    s::EmailPassword = PasswordWithoutPrompt(txtEmailPassword->text(), kEmailPasswordPrompt);
    s::EmailSMTPServer = WithoutPrompt(txtEMailSMTPServer->text(), kSMTPServerPrompt);
    s::FromEmail = WithoutPrompt(txtFromEmailAddress->text(), kFromEmailPrompt);
    s::DefaultEmailSubject = txtDefaultEmailSubject->text().trimmed();
    // Stored untrimmed, unlike the subject, so leading and trailing blanks of the body survive.
    // The opt-out HTML is treated the same way.
    s::DefaultEmailBody = txtDefaultEmailBody->text();
    s::DefaultCardComment = txtDefaultCardComment->text().trimmed();
    s::TestModeEmail = WithoutPrompt(txtEmailTestMode->text(), kTestModeEmailPrompt);
    s::CardImageICF = txtCardImage->text().trimmed();
    s::DefaultInputFolder = txtDefaultInputFolder->text().trimmed();
    s::DefaultBULoc = txtDefaultBackupLocation->text().trimmed();
    // These optionals can be dereferenced without a test: an empty one would have left a refusal,
    // and the method would have returned above.
    s::CardsBeforeDelay = *cardsBeforeDelay;
    s::DelaySeconds = *delaySeconds;
    s::IncludeContactData = chkContactData->isChecked();
    s::SendCredits = chkCredits->isChecked();
    s::KeepCards = chkKeepCards->isChecked();
    s::KeepHistory = chkKeepHistory->isChecked();
    s::TestMode = chkTestmode->isChecked();
    s::IncludeOptOut = chkIncludeOptOut->isChecked();
    s::UseFLRig = chkUseFLRig->isChecked();
    s::OptOutHtml = txtOptOutHtml->text();
    s::UserGrid = txtHomeGrid->text().trimmed().toUpper();
    s::WSJTEnable = WSJT_ENABLE->isChecked();
    s::WSJTAddress = txtUDPAddress->text().trimmed();
    s::WSJTPort = *listenPort;
    s::WSJTForwardEnabled = WSJT_ENABLEFwd->isChecked();
    s::WSJTForwardAddress = txtUDPAddressFwd->text().trimmed();
    s::WSJTForwardPort = forwardPort;
    s::EmailSMTPPort = smtpPort;
    s::EmailSMTPSecurity = cmbSMTPSecurity->currentText().trimmed().toUpper();
    // A negative number of days is raised to 0, so a result of -5 is stored as 0.
    s::ResendHoldoffDays = std::max<qint64>(0, LeadingNumber(txtResendDays->text().trimmed()));
    s::ResendMatchBand = cbResendBand->isChecked();
    s::ResendMatchMode = cbResendMode->isChecked();
    // Runs after the trimming above, so a field holding only blanks also ends up with the default
    // address.
    if (s::WSJTAddress.isEmpty())
        s::WSJTAddress = kDefaultListenAddress;
    if (s::WSJTPort < 1)
        s::WSJTPort = kDefaultListenPort;
    s::WeatherURL = txtWeatherURL->text().trimmed();
    s::RadarURL = txtRadarURL->text().trimmed();
    s::BandPlanURL = txtBandPlanURL->text().trimmed();
    return true;
}
