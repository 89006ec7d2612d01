// The POTA logger's form, its opening and closing, and the Return key.
#include "pota/wndPOTALogger.h"

#include "core/modSettings.h"
#include "logger/DroppedEntry.h"
#include "logger/LoggerEntry.h"
#include "logger/RigAndLookup.h"
#include "lookup/QRZClient.h"
#include "mainwindow/DialogPlacement.h"
#include "pota/modPOTA.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

void setColours(QWidget* w, const QColor& text, bool whiteBase)
{
    QPalette p = w->palette();
    if (whiteBase)
        p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Text, text);
    w->setPalette(p);
}

} // namespace

wndPOTALogger::wndPOTALogger() : QWidget(nullptr)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("POTA"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint);
    BuildForm();
}

wndPOTALogger::~wndPOTALogger()
{
    DropLookupClient();
    if (modPOTA::CurrentLogger == this) {
        modPOTA::CurrentLogger = nullptr;
        modPOTA::POTAActive = false;
    }
}

// A lookup still on its way ends with the window: its answer never arrives.
void wndPOTALogger::DropLookupClient() { logger::DropLookupClient(mQRZ, this); }

// The window is built at its run-time size, so the read-out at the bottom
// stands where its anchors put it at 760 x 400.
void wndPOTALogger::BuildForm()
{
    resize(760, 400);
    const auto label = [this](const char* text, int left, int top, int width) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setGeometry(left, top, width, 20);
        l->setTextFormat(Qt::PlainText);
        setColours(l, Qt::black, false);
        return l;
    };
    const auto field = [this](int left, int top, int width) {
        auto* e = new QLineEdit(this);
        e->setGeometry(left, top, width, 22);
        setColours(e, Qt::black, true);
        return e;
    };
    const auto combo = [this](int left, int top, int width) {
        auto* c = new QComboBox(this);
        c->setGeometry(left, top, width, 20);
        c->setEditable(true);
        c->setCompleter(nullptr);
        c->setInsertPolicy(QComboBox::NoInsert);
        return c;
    };
    const auto button = [this](const char* text, int left, int top, int width) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setGeometry(left, top, width, 20);
        b->setAutoDefault(false);
        return b;
    };
    const auto separator = [this](int left, int top) {
        auto* f = new QFrame(this);
        f->setFrameShape(QFrame::HLine);
        f->setFrameShadow(QFrame::Sunken);
        f->setGeometry(left, top, 726, 20);
        return f;
    };

    lblMyPark = label("My Park:", 20, 22, 69);
    txtMyPark = field(90, 22, 106);
    lblFreq = label("Freq:", 20, 65, 69);
    txtFrequency = field(90, 65, 106);
    lblMyCall = label("My Call:", 563, 22, 59);
    txtMyCall = field(634, 22, 106);
    lblPwr = label("Pwr:", 226, 65, 50);
    txtPower = field(273, 65, 90);
    Separator1 = separator(14, 138);
    lblMyGrid = label("My Grid:", 398, 22, 69);
    txtMyGrid = field(468, 22, 85);
    lblBand = label("Band:", 398, 65, 51);
    cbBand = combo(468, 65, 83);
    lblMode = label("Mode:", 222, 22, 35);
    cbMode = combo(269, 22, 90);
    lblUTC = label("UTC:", 563, 65, 53);
    txtUTCTime = field(634, 65, 106);
    txtUTCTime->setEnabled(false);
    lblCallsign = label("Callsign:", 20, 165, 69);
    txtCallsign = field(90, 163, 106);
    lblRSTS = label("RST/S:", 208, 165, 69);
    txtRSTS = field(252, 163, 106);
    lblRSTR = label("RST/R:", 380, 165, 69);
    txtRSTR = field(429, 163, 106);
    lblTTheirPark = label("Their Park:", 547, 165, 69);
    txtTheirPark = field(610, 163, 130);
    lblComment = label("Comment:", 20, 202, 69);
    txtComment = field(90, 200, 650);
    lblPOTACount = label("ibPOTA", 20, 273, 266);
    btnSave = button("Save", 570, 273, 80);
    btnClose = button("Close", 662, 273, 80);
    btnSaveProfile = button("Save Activation Profile", 580, 115, 160);
    tmrUTC = new QTimer(this);
    tmrUTC->setInterval(1000);
    Separator2 = separator(36, 305);
    lblRef = label("Ref:", 14, 355, 38);
    txtRef = field(57, 353, 90);
    lblName = label("Name:", 170, 355, 40);
    txtParkName = field(222, 353, 346);
    lblLoc = label("Loc", 580, 355, 40);
    txtLoc = field(608, 353, 132);
    for (QLineEdit* readOnly : {txtRef, txtParkName, txtLoc})
        readOnly->setReadOnly(true);
    lblWSJTWarning = label("⚠ Set WSJT-X Grid to FN31PR", 20, 114, 366);
    QFont warningFont = lblWSJTWarning->font();
    warningFont.setPointSize(18);
    lblWSJTWarning->setFont(warningFont);
    setColours(lblWSJTWarning, QColor(0xAB, 0x15, 0x00), false);
    ChkUseFLRig = new QCheckBox(QStringLiteral("Use FLRig"), this);
    ChkUseFLRig->setGeometry(444, 114, 100, 20);
    ChkUseFLRig->setChecked(true);
    tmrFLRig = new QTimer(this);
    tmrFLRig->setInterval(2000);
    lblContactNameState = label("Name and state", 14, 234, 728);
    lblContactNameState->setAlignment(Qt::AlignCenter);

    dialogs::ChainTabOrder({txtMyPark, cbMode, txtMyGrid, txtMyCall, txtFrequency, txtPower, cbBand,
                            ChkUseFLRig, btnSaveProfile, txtCallsign, txtRSTS, txtRSTR, txtTheirPark,
                            txtComment, btnSave, btnClose, txtRef, txtParkName, txtLoc});

    // Handlers come last: building the form raises none of them.
    connect(txtMyPark, &QLineEdit::textChanged, this, [this] { txtMyPark_TextChanged(); });
    connect(txtFrequency, &QLineEdit::textChanged, this, [this] { txtFrequency_TextChanged(); });
    connect(txtMyCall, &QLineEdit::textChanged, this, [this] { txtMyCall_TextChanged(); });
    connect(txtMyGrid, &QLineEdit::textChanged, this, [this] { txtMyGrid_TextChanged(); });
    connect(cbBand, &QComboBox::currentIndexChanged, this, [this] { cbBand_SelectionChanged(); });
    connect(cbMode, &QComboBox::currentIndexChanged, this, [this] { cbMode_SelectionChanged(); });
    // A row the operator chose is as much his as a typed text (the box's
    // line then took it through setText, which clears the mark).
    for (QComboBox* box : {cbBand, cbMode})
        connect(box, &QComboBox::activated, this, [box] { box->lineEdit()->setModified(true); });
    connect(txtCallsign, &QLineEdit::textChanged, this, [this] { txtCallsign_TextChanged(); });
    txtCallsign->installEventFilter(this);
    connect(txtTheirPark, &QLineEdit::textChanged, this, [this] { txtTheirPark_TextChanged(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSave_Pressed(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnClose_Pressed(); });
    connect(btnSaveProfile, &QPushButton::clicked, this, [this] { btnSaveProfile_Pressed(); });
    connect(ChkUseFLRig, &QCheckBox::toggled, this, [this] { ChkUseFLRig_ValueChanged(); });
    connect(tmrUTC, &QTimer::timeout, this, [this] { tmrUTC_Action(); });
    connect(tmrFLRig, &QTimer::timeout, this, [this] { tmrFLRig_Action(); });
}

void wndPOTALogger::Event_Opening()
{
    mOpening = true;
    mFLRigAutoSavePending = true;
    dialogs::FixSizeAndCentre(*this);
    cbMode->clear();
    cbMode->addItems(logger::ModeRows());
    cbMode->setCurrentIndex(0);
    cbBand->clear();
    cbBand->addItems(logger::BandRows());
    cbBand->setCurrentIndex(2);
    tmrUTC->start();
    LoadActivationProfile();
    ApplyDefaultRSTForMode();
    ShowMyParkInfo();
    ChkUseFLRig->setChecked(modSettings::UseFLRig);
    if (ChkUseFLRig->isChecked())
        tmrFLRig->start();
    else
        tmrFLRig->stop();
    UpdatePOTACount();
    txtCallsign->setFocus();
    modPOTA::POTAActive = true;
    modPOTA::CurrentLogger = this;
    try {
        if (sOpeningFaultForTests)
            sOpeningFaultForTests();
        const QString grid = txtMyGrid->text().trimmed();
        if (grid.isEmpty())
            lblWSJTWarning->hide();
        else
            ShowGridReminder(grid);
        mQRZ = logger::NewLookupClient(this);
        connect(mQRZ, &QRZClient::LookupFinished, this,
                [this](QRZClient* sender, bool ok, const modQRZ::QRZRecord& record, const QString& message) {
                    QRZLookupFinished(sender, ok, record, message);
                });
    } catch (...) {
        // A window that did not open is no logger: the main window may close.
        modPOTA::POTAActive = false;
        modPOTA::CurrentLogger = nullptr;
        throw;
    }
    mOpening = false;
}

void wndPOTALogger::Event_Closing()
{
    modPOTA::POTAActive = false;
    if (modPOTA::CurrentLogger == this)
        modPOTA::CurrentLogger = nullptr;
    DropLookupClient();
    tmrUTC->stop();
    tmrFLRig->stop();
}

// What the operator typed into the contact besides the call sign. The
// other station's park and the comment hold nothing but what was typed; the
// reports count once edited (the program puts the mode's report there, and
// "59" after each save). The activation profile (own park, call and grid,
// frequency, power, band, mode: kept in the settings, its unsaved changes
// logged apart), the clock and the rig read-out belong to no one contact and
// never count.
QList<logger::TypedField> wndPOTALogger::TypedEntryFields() const
{
    QList<logger::TypedField> typed;
    logger::AddIfEdited(typed, QStringLiteral("RST/S"), *txtRSTS);
    logger::AddIfEdited(typed, QStringLiteral("RST/R"), *txtRSTR);
    logger::AddTyped(typed, QStringLiteral("Their Park"), txtTheirPark->text());
    logger::AddTyped(typed, QStringLiteral("Comment"), txtComment->text());
    return typed;
}

void wndPOTALogger::closeEvent(QCloseEvent* event)
{
    logger::LogEntryDroppedByQuit(QStringLiteral("POTA Logger"), txtCallsign->text(), TypedEntryFields());
    logger::LogProfileDroppedByQuit(QStringLiteral("POTA Logger"), UnsavedProfileFields());
    Event_Closing();
    event->accept();
}

void wndPOTALogger::btnClose_Pressed() { close(); }

// Return and Enter save, whichever field has the focus; this is the only
// path to a save by key, so one press stores one contact.
void wndPOTALogger::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        SaveCurrentPOTAEntry();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool wndPOTALogger::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtCallsign && event->type() == QEvent::FocusOut)
        txtCallsign_FocusLost();
    return QWidget::eventFilter(watched, event);
}
