// The Settings dialog's form: its controls, where they lie, the focus order
// of each tab and the handler of each control.
#include "settingswindow/wndSettingsWindow.h"
#include "mainwindow/DialogPlacement.h"

#include "card/CardSupport.h"
#include "menus/Guarded.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Changes one role in a copy of the widget's palette and leaves the other roles as they were, so
// calls for different roles add up. The colour is set for the active, inactive and disabled states
// alike.
void paint(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    QPalette pal = widget->palette();
    pal.setColor(role, colour);
    widget->setPalette(pal);
}

} // namespace

// Sets the size at once but only records the position, which PlaceControls applies later. The
// order of calls is the order of placement, so a group box must pass through here before the
// controls inside it. A control made without this call would never be moved into place.
template <class W>
W* wndSettingsWindow::placed(W* widget, const QRect& bounds)
{
    widget->resize(bounds.size());
    mPlacements.append({widget, bounds});
    return widget;
}

// Builds the widgets and fills mPlacements; it must run before connectControls and setTabOrders,
// which read the pointers set here. Texts and check states given here are starting values that
// PopulateFields replaces. All rectangles are in the dialog's coordinates, even for a control two
// levels down.
void wndSettingsWindow::createControls()
{
    tpSettings = new QTabWidget(this);
    // The panel gets its geometry directly and is not in mPlacements, because the positions of its
    // pages' controls are worked out from where it lies.
    tpSettings->setGeometry(11, 0, 769, 521);
    // The pages are created without a parent; addTab hands them to the tab panel, which owns them
    // from then on.
    QWidget* mail = new QWidget;
    QWidget* system = new QWidget;
    QWidget* urls = new QWidget;
    QWidget* grid = new QWidget;
    tpSettings->addTab(mail, QStringLiteral("Mail"));
    tpSettings->addTab(system, QStringLiteral("System"));
    tpSettings->addTab(urls, QStringLiteral("URLs"));
    tpSettings->addTab(grid, QStringLiteral("Grid"));

    // The text format is set before the text, so that no caption is ever taken for rich text.
    auto label = [this](QWidget* parent, const QString& text, QRect bounds) {
        auto* l = placed(new QLabel(parent), bounds);
        l->setTextFormat(Qt::PlainText);
        l->setText(text);
        paint(l, QPalette::WindowText, Qt::black);
        return l;
    };
    auto field = [this](QWidget* parent, const QString& text, QRect bounds) {
        auto* f = placed(new QLineEdit(text, parent), bounds);
        paint(f, QPalette::Text, Qt::black);
        paint(f, QPalette::Base, Qt::white);
        return f;
    };
    // A push button in a QDialog is an auto-default button unless told otherwise, and Return could
    // then press it. Both flags are cleared for each button made here.
    auto button = [this](QWidget* parent, const QString& text, QRect bounds) {
        auto* b = placed(new QPushButton(text, parent), bounds);
        b->setAutoDefault(false);
        b->setDefault(false);
        return b;
    };
    auto check = [this](QWidget* parent, const QString& text, bool checked, QRect bounds) {
        auto* c = placed(new QCheckBox(text, parent), bounds);
        c->setChecked(checked);
        return c;
    };
    auto group = [this](QWidget* parent, const QString& caption, QRect bounds) {
        return placed(new QGroupBox(caption, parent), bounds);
    };

    // These three belong to the dialog itself, not to a page, so they stay visible on every tab.
    // They start at y 540, below the panel, which covers y 0 to 520.
    cmdReload = button(this, QStringLiteral("Reload"), {20, 540, 80, 20});
    cmdCancel = button(this, QStringLiteral("Cancel"), {302, 540, 80, 20});
    cmdSave = button(this, QStringLiteral("Save"), {401, 540, 80, 20});

    // Mail.
    QWidget* m = mail;
    lblCallsign = label(m, QStringLiteral("Callsign"), {38, 73, 100, 20});
    txtCallsign = field(m, {}, {225, 73, 98, 22});
    lblQRZUserName = label(m, QStringLiteral("QRZ Username"), {38, 107, 158, 20});
    txtQRZUsername = field(m, {}, {225, 107, 487, 22});
    lblQRZPassword = label(m, QStringLiteral("QRZ Password"), {38, 141, 158, 20});
    txtQRZPassword = field(m, {}, {225, 139, 417, 22});
    // The field starts masked, which agrees with the caption "Show" on the button beside it.
    // Caption and echo mode have to change together; the e-mail password field below is set up
    // alike.
    txtQRZPassword->setEchoMode(QLineEdit::Password);
    btnShowQRZPassword = button(m, QStringLiteral("Show"), {662, 143, 50, 20});
    lblEMailUsername = label(m, QStringLiteral("E-Mail username"), {38, 175, 158, 20});
    txtEMailUsername = field(m, {}, {225, 175, 487, 22});
    lblEMailPassword = label(m, QStringLiteral("E-Mail Password"), {38, 209, 158, 20});
    txtEmailPassword = field(m, {}, {223, 207, 413, 22});
    txtEmailPassword->setEchoMode(QLineEdit::Password);
    btnShowEmailPassword = button(m, QStringLiteral("Show"), {662, 211, 50, 20});
    lblSMTPServer = label(m, QStringLiteral("E-Mail SMTP Server"), {38, 243, 175, 20});
    txtEMailSMTPServer = field(m, {}, {225, 243, 184, 22});
    lblPort = label(m, QStringLiteral("Port:"), {421, 247, 35, 20});
    txtSMTPPort = field(m, QStringLiteral("587"), {468, 245, 50, 22});
    lblSecurity = label(m, QStringLiteral("Security:"), {546, 245, 60, 20});
    cmbSMTPSecurity = placed(new QComboBox(m), {607, 245, 98, 20});
    // Making the box editable comes first, because a completer can only be changed once there is a
    // line edit. Without the completer, typed text is not filled out to a list entry, and NoInsert
    // keeps Return from adding typed text to the list.
    cmbSMTPSecurity->setEditable(true);
    cmbSMTPSecurity->setCompleter(nullptr);
    cmbSMTPSecurity->setInsertPolicy(QComboBox::NoInsert);
    cmbSMTPSecurity->addItems({QStringLiteral("STARTTLS"), QStringLiteral("SSLTLS"), QStringLiteral("NONE")});
    cmbSMTPSecurity->setCurrentIndex(0);
    cmbSMTPSecurity->setToolTip(QStringLiteral("Gmail = 587 + STARTTLS, Legacy SSL = 465"));
    lblFromEMail = label(m, QStringLiteral("From E-Mail Address"), {38, 277, 158, 20});
    txtFromEmailAddress = field(m, {}, {225, 277, 487, 22});
    lblDefEmailSubject = label(m, QStringLiteral("Default E-Mail Subject"), {38, 311, 158, 20});
    txtDefaultEmailSubject = field(m, {}, {225, 311, 487, 22});
    lblDefEmailBodyTect = label(m, QStringLiteral("Default E-Mail Body Text"), {38, 345, 175, 20});
    txtDefaultEmailBody = field(m, {}, {225, 345, 487, 22});
    lblDefCardComment = label(m, QStringLiteral("Default Card Comment"), {38, 379, 158, 20});
    txtDefaultCardComment = field(m, {}, {225, 379, 487, 22});
    lblEmailTestMode = label(m, QStringLiteral("E-Mail for test mode"), {38, 411, 158, 20});
    txtEmailTestMode = field(m, {}, {225, 411, 487, 22});
    lblOptoutEMail = label(m, QStringLiteral("Opt out HTML"), {38, 447, 158, 20});
    txtOptOutHtml = field(m, {}, {225, 445, 340, 22});
    chkIncludeOptOut = check(m, QStringLiteral("Opt-out instructions "), true, {585, 447, 164, 20});
    lblHomeGrid = label(m, QStringLiteral("Home Grid Square"), {41, 481, 133, 20});
    txtHomeGrid = field(m, {}, {227, 481, 158, 22});
    chkUseFLRig = check(m, QStringLiteral("Use FLRig by default"), true, {585, 479, 164, 20});

    // System: three path rows, then the groups.
    QWidget* s = system;
    lblCardImage = label(s, QStringLiteral("Card Image Config File"), {58, 59, 158, 20});
    txtCardImage = field(s, {}, {245, 59, 425, 22});
    cmdBodyTect1 = button(s, QStringLiteral("<<"), {682, 57, 41, 20});
    lblDefADIFImportFolder = label(s, QStringLiteral("Default ADIF Import  folder"), {58, 93, 175, 20});
    txtDefaultInputFolder = field(s, {}, {245, 93, 425, 22});
    cmdBodyTect2 = button(s, QStringLiteral("<<"), {682, 93, 41, 20});
    lblDefaultBULoc = label(s, QStringLiteral("Default Backup Location"), {58, 125, 175, 20});
    txtDefaultBackupLocation = field(s, {}, {245, 125, 425, 22});
    cmdBodyTect3 = button(s, QStringLiteral("<<"), {682, 125, 41, 20});

    // The groups are made before their contents so that they stand earlier in mPlacements. The two
    // WSJT boxes start at different heights but end level: 184 + 120 and 192 + 112 both give 304.
    gbWSJT = group(s, QStringLiteral("WSJT UDP"), {33, 184, 160, 120});
    gbWSJT1 = group(s, QString(), {228, 192, 165, 112});
    gbDropOff = group(s, QStringLiteral("Resend Rules"), {458, 184, 235, 128});
    gbDelay = group(s, QStringLiteral("Batch Delay"), {33, 324, 360, 130});
    gbInclusions = group(s, QStringLiteral("E-mail Inclusions"), {458, 324, 235, 155});

    // The position is still the dialog's, not the group's: x 41 and y 211 lie 8 and 27 inside a
    // group box that starts at 33, 184.
    WSJT_ENABLE = check(gbWSJT, QStringLiteral("Enable Listerner"), true, {41, 211, 145, 20});
    lblUDPAddress = label(gbWSJT, QStringLiteral("Address :"), {41, 237, 56, 20});
    txtUDPAddress = field(gbWSJT, QStringLiteral("127.0.0.1"), {99, 235, 83, 22});
    lblUDPAddress1 = label(gbWSJT, QStringLiteral("Port :"), {41, 264, 46, 20});
    txtUDPPort = field(gbWSJT, QStringLiteral("2237"), {99, 262, 83, 22});

    WSJT_ENABLEFwd = check(gbWSJT1, QStringLiteral("Enable Forward"), true, {236, 207, 145, 20});
    lblUDPAddress2 = label(gbWSJT1, QStringLiteral("Address :"), {236, 232, 61, 20});
    txtUDPAddressFwd = field(gbWSJT1, QStringLiteral("127.0.0.1"), {294, 230, 83, 22});
    lblUDPAddress3 = label(gbWSJT1, QStringLiteral("Port :"), {236, 260, 46, 20});
    txtUDPPortFwd = field(gbWSJT1, QStringLiteral("2239"), {294, 258, 83, 22});

    lblDaysToSkip = label(gbDropOff, QStringLiteral("Skip if sent within "), {467, 212, 173, 20});
    txtResendDays = field(gbDropOff, QStringLiteral("0"), {579, 212, 35, 22});
    lblDays = label(gbDropOff, QStringLiteral(" days"), {617, 212, 54, 20});
    lblSkipBand = label(gbDropOff, QStringLiteral("Match Band"), {467, 242, 100, 20});
    cbResendBand = check(gbDropOff, QString(), false, {579, 241, 100, 20});
    lblSkipMode = label(gbDropOff, QStringLiteral("Match Mode"), {467, 273, 100, 20});
    cbResendMode = check(gbDropOff, QString(), false, {579, 273, 100, 20});

    lblBatchSendDelay1lblCardbeforeDelay = label(gbDelay, QStringLiteral("Cards before delay "), {40, 354, 140, 20});
    txtCardsBeforeDelay = field(gbDelay, QStringLiteral("0"), {174, 352, 53, 22});
    lblDelayInSecords = label(gbDelay, QStringLiteral("Delay in seconds"), {40, 386, 121, 20});
    txtDelayInSeconds = field(gbDelay, QStringLiteral("0"), {174, 384, 53, 22});
    lblDelayInSecords1 = label(gbDelay, QStringLiteral("NOTE: 0 & 0 = No Delay"), {64, 416, 153, 20});
    // Replaces the black that the label helper has just set, so it must follow the creation of the
    // label.
    paint(lblDelayInSecords1, QPalette::WindowText, QColor(121, 121, 121));

    chkContactData = check(gbInclusions, QStringLiteral("Contact data"), true, {465, 349, 158, 20});
    chkCredits = check(gbInclusions, QStringLiteral("Credits"), true, {465, 373, 88, 20});
    chkKeepCards = check(gbInclusions, QStringLiteral("Keep cards"), false, {465, 395, 158, 20});
    chkKeepHistory = check(gbInclusions, QStringLiteral("Keep history"), true, {465, 417, 110, 20});
    chkTestmode = check(gbInclusions, QStringLiteral("Test mode"), false, {465, 439, 110, 20});

    // URLs.
    QWidget* u = urls;
    lblWeatherURL = label(u, QStringLiteral("Weather:"), {31, 61, 64, 20});
    txtWeatherURL = field(u, {}, {107, 61, 547, 22});
    btnTestWeather = button(u, QStringLiteral("Test"), {666, 61, 80, 20});
    lblRadarURL = label(u, QStringLiteral("Radar:"), {31, 105, 64, 20});
    txtRadarURL = field(u, {}, {107, 105, 547, 22});
    btnTestRadar = button(u, QStringLiteral("Test"), {666, 105, 80, 20});
    lblBandPlanURL = label(u, QStringLiteral("Band Plan:"), {31, 152, 64, 20});
    txtBandPlanURL = field(u, {}, {107, 152, 547, 22});
    btnTestBandPlan = button(u, QStringLiteral("Test"), {666, 152, 80, 20});
    Label1 = label(u, QStringLiteral("Enter \"US\" for the built-in band plan, or enter a URL."), {107, 196, 381, 20});
    btnTestBandPlan1 = button(u, QStringLiteral("US Defaults"), {613, 196, 133, 20});

    // Grid.
    QWidget* g = grid;
    lblConfirmSentColor = label(g, QStringLiteral("Change Confirm Sent Color"), {40, 78, 466, 20});
    btnChangeConfirmSentColor = button(g, QStringLiteral("Select"), {574, 76, 80, 22});
    lblConfirmReceivedColor = label(g, QStringLiteral("Change Confirm Received Color"), {40, 112, 466, 20});
    btnConfirmReceivedColor = button(g, QStringLiteral("Select"), {574, 110, 80, 22});
    lblSentAndRcvdColor = label(g, QStringLiteral("Change Sent and Received Color"), {40, 146, 225, 20});
    btnChangeSentAndRcvdColor = button(g, QStringLiteral("Select"), {574, 144, 80, 22});
}

// Needs the controls to exist already, since the table copies their pointers as they are now. A
// new button needs a line here, or pressing it does nothing.
void wndSettingsWindow::connectControls()
{
    // The table pairs each button with a member function that takes no arguments and returns
    // nothing; a handler of another shape needs its own connect call.
    const struct {
        QPushButton* button;
        void (wndSettingsWindow::*handler)();
    } buttons[] = {
        {cmdSave, &wndSettingsWindow::cmdSave_Pressed},
        {cmdCancel, &wndSettingsWindow::cmdCancel_Pressed},
        {cmdReload, &wndSettingsWindow::cmdReload_Pressed},
        {btnShowEmailPassword, &wndSettingsWindow::btnShowEmailPassword_Pressed},
        {btnShowQRZPassword, &wndSettingsWindow::btnShowQRZPassword_Pressed},
        {cmdBodyTect3, &wndSettingsWindow::cmdBodyTect3_Pressed},
        {cmdBodyTect2, &wndSettingsWindow::cmdBodyTect2_Pressed},
        {cmdBodyTect1, &wndSettingsWindow::cmdBodyTect1_Pressed},
        {btnTestWeather, &wndSettingsWindow::btnTestWeather_Pressed},
        {btnTestRadar, &wndSettingsWindow::btnTestRadar_Pressed},
        {btnTestBandPlan, &wndSettingsWindow::btnTestBandPlan_Pressed},
        {btnTestBandPlan1, &wndSettingsWindow::btnTestBandPlan1_Pressed},
        {btnChangeConfirmSentColor, &wndSettingsWindow::btnChangeConfirmSentColor_Pressed},
        {btnConfirmReceivedColor, &wndSettingsWindow::btnConfirmReceivedColor_Pressed},
        {btnChangeSentAndRcvdColor, &wndSettingsWindow::btnChangeSentAndRcvdColor_Pressed},
    };
    for (const auto& b : buttons) {
        // The member pointer is copied into a local so that the lambda holds its own value; the
        // table is gone once this function returns, long before a click.
        const auto handler = b.handler;
        // The signal is clicked, so a handler runs when the button is released over itself,
        // despite the "Pressed" in the handler names. Each call goes through menus::Guarded, and a
        // button connected elsewhere would miss that. With the dialog as context object, the
        // connection ends when the dialog is destroyed.
        connect(b.button, &QPushButton::clicked, this, [this, handler] { menus::Guarded([&] { (this->*handler)(); }); });
    }
}

// Position in the list is position in the focus order; labels and group boxes are left out. Qt
// chains only widgets of the same window, so the pages must already be in the tab panel. On the
// System tab the order follows neither the rows nor the order of creation: after the listener come
// the inclusions, the batch delay, the resend rules and then the forwarding fields, with their
// check box last. A new input control has to be added by hand.
void wndSettingsWindow::setTabOrders()
{
    // The odd orders are the form's own: the call sign field comes after the
    // opt-out check box, the backup browse button first on its tab.
    dialogs::ChainTabOrder({
        tpSettings,
        txtQRZUsername, txtQRZPassword, btnShowQRZPassword, txtEMailUsername, txtEmailPassword,
        btnShowEmailPassword, txtEMailSMTPServer, txtSMTPPort, cmbSMTPSecurity, txtFromEmailAddress,
        txtDefaultEmailSubject, txtDefaultEmailBody, txtDefaultCardComment, txtEmailTestMode, txtOptOutHtml,
        chkIncludeOptOut, txtCallsign, txtHomeGrid, chkUseFLRig,
        cmdBodyTect3, txtCardImage, cmdBodyTect1, txtDefaultInputFolder, cmdBodyTect2, txtDefaultBackupLocation,
        WSJT_ENABLE, txtUDPAddress, txtUDPPort,
        chkContactData, chkCredits, chkKeepCards, chkKeepHistory, chkTestmode,
        txtCardsBeforeDelay, txtDelayInSeconds,
        txtResendDays, cbResendBand, cbResendMode,
        txtUDPAddressFwd, txtUDPPortFwd, WSJT_ENABLEFwd,
        txtWeatherURL, txtRadarURL, txtBandPlanURL, btnTestWeather, btnTestRadar, btnTestBandPlan,
        btnTestBandPlan1,
        btnChangeConfirmSentColor, btnConfirmReceivedColor, btnChangeSentAndRcvdColor,
        cmdSave, cmdCancel, cmdReload,
    });
}

// Always starts from the recorded rectangles and not from the current geometry, so running it
// again gives the same result instead of shifting the controls further.
void wndSettingsWindow::PlaceControls()
{
    // Containers come before what they hold, so each parent lies in place
    // when its children are measured against the content area.
    for (const auto& [widget, bounds] : std::as_const(mPlacements)) {
        // mapFrom turns a point of the dialog into one of the parent, through every level between
        // them. If a page began at 13, 30 in the dialog, the call sign label designed at 38, 73
        // would be put at 25, 43 on that page. The parent must lie inside the dialog for this, and
        // must have been placed already. Direct children of the dialog need no conversion.
        QWidget* parent = widget->parentWidget();
        const QPoint topLeft = parent == this ? bounds.topLeft() : parent->mapFrom(this, bounds.topLeft());
        widget->setGeometry(QRect(topLeft, bounds.size()));
    }
}

// The base class goes first, and the controls are placed afterwards. A dialog can be shown more
// than once, which is harmless because PlaceControls can be repeated.
void wndSettingsWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    PlaceControls();
}

// QDialog's own handler is what turns Escape into reject() and Return into a click on the default
// button, so SwallowDialogKey has to be asked first. A key it does not take goes on to the base
// class as usual.
void wndSettingsWindow::keyPressEvent(QKeyEvent* event)
{
    // No button answers Return, and Escape does not close the dialog.
    if (!dialogs::SwallowDialogKey(event))
        QDialog::keyPressEvent(event);
}
