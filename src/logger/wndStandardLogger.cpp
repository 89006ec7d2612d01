// The standard logger's form, opening and closing, and the report defaults.
#include "logger/wndStandardLogger.h"

#include "core/modSettings.h"
#include "logger/DroppedEntry.h"
#include "lookup/QRZClient.h"
#include "logger/LoggerEntry.h"
#include "logger/RigAndLookup.h"
#include "mainwindow/DialogPlacement.h"
#include "mainwindow/Window1.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// Fixed colours, not the theme's: black text, and white fields.
void paintBlackText(QWidget* w, bool whiteBackground)
{
    // The copied palette keeps the widget's other colours.
    QPalette p = w->palette();
    if (whiteBackground)
        p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::Text, Qt::black);
    w->setPalette(p);
}

} // namespace

// BuildForm has to run first, because Event_Opening fills and reads the widgets it creates. The
// window deletes itself on closing, so it must live on the heap and no pointer to it may be used
// afterwards.
wndStandardLogger::wndStandardLogger(QWidget* parent) : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Logger"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint);
    setModal(false);
    BuildForm();
    Event_Opening();
}

// Covers a window destroyed without a close event, for example by its parent. After a normal close
// the client is already null and this does nothing.
wndStandardLogger::~wndStandardLogger() { DropLookupClient(); }

// A lookup still on its way ends with the window: its answer never arrives.
void wndStandardLogger::DropLookupClient() { logger::DropLookupClient(mQRZ, this); }

// Creates the widgets at fixed positions and connects their signals last, so that the starting
// values set here run no handler. The box rows and the stored settings come later, in
// Event_Opening.
void wndStandardLogger::BuildForm()
{
    resize(760, 394);
    const auto label = [this](const char* text, int left, int top, int width, int height) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setGeometry(left, top, width, height);
        paintBlackText(l, false);
        return l;
    };
    // Each line edit made here reports its events to eventFilter, which selects the text on focus
    // and starts the lookup when the call sign field is left. The combo boxes and the comments do
    // not pass through it.
    const auto field = [this](int left, int top, int width) {
        auto* e = new QLineEdit(this);
        e->setGeometry(left, top, width, 22);
        paintBlackText(e, true);
        e->installEventFilter(this);
        return e;
    };
    const auto combo = [this](int left, int top, int width) {
        auto* c = new QComboBox(this);
        c->setGeometry(left, top, width, 20);
        c->setEditable(true);
        // Without a completer, typed text stays as typed instead of being extended to a matching
        // row.
        c->setCompleter(nullptr);
        // Return in the box does not add the typed text as a new row.
        c->setInsertPolicy(QComboBox::NoInsert);
        return c;
    };
    const auto button = [this](const char* text, int left) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setGeometry(left, 307, 80, 20);
        // A dialog's buttons are auto-default unless told otherwise, and a focused Close would
        // then take Return away from Save.
        b->setAutoDefault(false);
        return b;
    };

    lblTitle = label("Contact Data", 8, 9, 100, 20);
    lblBand = label("Band:", 311, 161, 57, 20);
    lblMode = label("Mode:", 311, 52, 71, 20);
    lblCallSign = label("Callsign:", 21, 52, 77, 20);
    lblRSTSend = label("RST Send:", 520, 52, 71, 20);
    blbPower = label("Power:", 20, 161, 67, 20);
    lblRSTRcvd = label("RST Rcvd:", 20, 106, 64, 20);
    lblTheirPark = label("Their Park:", 311, 106, 83, 20);
    lblComments = label("Comments:", 22, 215, 100, 20);
    lblFreq = label("Frequency:", 520, 106, 81, 20);
    txtCallsign = field(133, 52, 153);
    txtRSTSent = field(603, 52, 109);
    txtPower = field(138, 161, 148);
    txtRSTRcvd = field(134, 106, 152);
    txtTheirPark = field(394, 106, 101);
    txtFrequency = field(602, 106, 110);
    txtComments = new QPlainTextEdit(this);
    txtComments->setGeometry(133, 215, 235, 58);
    // Tab moves on to Save instead of putting a tab character into the comments.
    txtComments->setTabChangesFocus(true);
    txtComments->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    paintBlackText(txtComments, true);
    btnSave = button("Save", 524);
    btnSave->setDefault(true);
    btnClose = button("Close", 635);
    cbBand = combo(394, 161, 109);
    cbMode = combo(394, 52, 101);
    lblContactNameState = label("Contact Name and State:", 414, 215, 301, 51);
    QFont bold = lblContactNameState->font();
    bold.setBold(true);
    lblContactNameState->setFont(bold);
    lblContactNameState->setWordWrap(true);
    lblContactNameState->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ChkUseFLRig = new QCheckBox(QStringLiteral("Use FLRig"), this);
    ChkUseFLRig->setGeometry(523, 161, 159, 20);
    ChkUseFLRig->setChecked(true);
    tmrFLRig = new QTimer(this);
    tmrFLRig->setInterval(2000);
    // No tick can arrive before control returns to the event loop, and by then Event_Opening has
    // decided whether the timer keeps running.
    tmrFLRig->start();

    // Qt would otherwise follow the order of creation, in which the line edits come before both
    // combo boxes.
    dialogs::ChainTabOrder({txtCallsign, cbMode, txtRSTSent, txtRSTRcvd, txtTheirPark, txtFrequency, txtPower,
                            cbBand, ChkUseFLRig, txtComments, btnSave, btnClose});

    // The window is the context of these connections, so they end with it.
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSave_Pressed(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnClose_Pressed(); });
    connect(cbMode, &QComboBox::currentIndexChanged, this, [this] { cbMode_SelectionChanged(); });
    connect(ChkUseFLRig, &QCheckBox::toggled, this, [this] { ChkUseFLRig_ValueChanged(); });
    connect(tmrFLRig, &QTimer::timeout, this, [this] { tmrFLRig_Action(); });
}

// Brings the finished form to its starting state. It runs once, from the constructor, and makes a
// new lookup client, so a second call would leave the first client connected.
void wndStandardLogger::Event_Opening()
{
    // While this is set, ChkUseFLRig_ValueChanged returns at once. Otherwise unticking or ticking
    // the box below could read the rig or switch the timer in the middle of the setup.
    mOpening = true;
    setFixedSize(760, 400);
    dialogs::CentreOverMainWindow(*this);
    cbMode->clear();
    cbMode->addItems(logger::ModeRows());
    cbMode->setCurrentIndex(0);
    cbBand->clear();
    cbBand->addItems(logger::BandRows());
    // Row 5 of BandRows is 20m.
    cbBand->setCurrentIndex(5);
    // BuildForm left the box ticked, so a stored "off" fires the toggled signal here.
    ChkUseFLRig->setChecked(modSettings::UseFLRig);
    mQRZ = logger::NewLookupClient(this);
    // The window is the receiver, which is what lets DropLookupClient cut this link by
    // disconnecting the client from its owner.
    connect(mQRZ, &QRZClient::LookupFinished, this,
            [this](QRZClient* sender, bool ok, const modQRZ::QRZRecord& record, const QString& message) {
                QRZLookupFinished(sender, ok, record, message);
            });
    // The first read comes with the timer's first action, never here.
    if (ChkUseFLRig->isChecked())
        tmrFLRig->start();
    else
        tmrFLRig->stop();
    // The opening mode is SSB, so both report fields start at 59.
    ApplyDefaultRSTForMode();
    txtCallsign->setFocus();
    mOpening = false;
}

// Ends the window's ties to the rest of the program. It does not close the window itself;
// closeEvent calls it on the way out.
void wndStandardLogger::Event_Closing()
{
    DropLookupClient();
    if (Window1* main = Window1::existing()) {
        // The window is about to delete itself, so the main window must not keep the pointer.
        main->mStandardLogger = nullptr;
        main->ReloadContacts();
    }
}

// What the operator typed into the entry besides the call sign. The park
// and the comments hold nothing but what was typed; the reports count once
// edited (the program puts the mode's report there). Frequency, power, band
// and mode never count: the rig read-out and the defaults fill them, and
// they stay from one saved contact to the next.
QList<logger::TypedField> wndStandardLogger::TypedEntryFields() const
{
    QList<logger::TypedField> typed;
    logger::AddIfEdited(typed, QStringLiteral("RST Send"), *txtRSTSent);
    logger::AddIfEdited(typed, QStringLiteral("RST Rcvd"), *txtRSTRcvd);
    logger::AddTyped(typed, QStringLiteral("Their Park"), txtTheirPark->text());
    logger::AddTyped(typed, QStringLiteral("Comments"), txtComments->toPlainText());
    return typed;
}

void wndStandardLogger::closeEvent(QCloseEvent* event)
{
    // Comes first, while the fields still hold the unsaved entry.
    logger::LogEntryDroppedByQuit(QStringLiteral("Standard Logger"), txtCallsign->text(), TypedEntryFields());
    Event_Closing();
    event->accept();
}

// Goes through closeEvent, just as the title bar's close button does.
void wndStandardLogger::btnClose_Pressed() { close(); }

// Runs when the selected row changes. Typing a mode into the editable box does not by itself
// replace the reports.
void wndStandardLogger::cbMode_SelectionChanged() { ApplyDefaultRSTForMode(); }

QString wndStandardLogger::UppercaseAndTrim(const QString& text) { return logger::UppercaseAndTrim(text); }

// Overwrites both reports, edited or not: going from SSB to CW turns a typed 57 into 599. A mode
// without a default leaves them alone, so going from CW to FT8 keeps 599. setText also resets each
// field's modified mark, so a default does not look like an edit.
void wndStandardLogger::ApplyDefaultRSTForMode()
{
    if (const auto report = logger::DefaultReportForMode(cbMode->currentText())) {
        txtRSTSent->setText(*report);
        txtRSTRcvd->setText(*report);
    }
}

// Escape leaves the window open; Return and Enter press Save (the default
// button) through QDialog.
void wndStandardLogger::keyPressEvent(QKeyEvent* event)
{
    // QDialog would answer Escape with reject().
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool wndStandardLogger::eventFilter(QObject* watched, QEvent* event)
{
    // Null for anything but a line edit. The second branch needs no null test because txtCallsign
    // is never null once the filter is installed.
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && event->type() == QEvent::FocusIn) {
        // A click places the cursor after the focus arrives: select afterwards.
        QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
    } else if (edit == txtCallsign && event->type() == QEvent::FocusOut) {
        // Focus also leaves when the operator switches to another window. StartLookup then skips a
        // call that was already sent.
        txtCallsign_FocusLost();
    }
    // The event still goes on to the field, which needs it for its cursor and its own focus
    // handling.
    return QDialog::eventFilter(watched, event);
}
