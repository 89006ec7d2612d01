// The main window's construction, opening, closing, title and keys.
#include "mainwindow/Window1.h"

#include "card/CardCanvas.h"
#include "core/App.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "core/modSettings.h"
#include "database/DbFiles.h"
#include "database/RebuildSupport.h"
#include "maps/modWindowGuards.h"
#include "mainwindow/ConRightPanel.h"
#include "mainwindow/DialogPlacement.h"
#include "mainwindow/ContactListQuery.h"
#include "mainwindow/ContactListView.h"
#include "mainwindow/UpdateCheck.h"
#include "mainwindow/modTheme.h"
#include "menus/mnuOrvandel.h"
#include "pota/modPOTA.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

Window1* Window1::sInstance = nullptr;

namespace {

// The credit after the title; it carries the current year.
QString creditText()
{
    return QStringLiteral("  \u00B7  \u00A9 ") + QString::number(QDate::currentDate().year())
           + QStringLiteral(" the Orvandel developers");
}

// Work started by a timer or an event runs through here: nothing may escape
// into the event loop, and a failure lands in the debug log.
template <class Work>
void runGuarded(const char* what, Work&& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        modLog::Write(QString::fromLatin1(what) + QStringLiteral(" failed: ") + QString::fromUtf8(e.what()), true);
    }
}

} // namespace

Window1& Window1::instance()
{
    if (!sInstance) {
        try {
            // A constructor that throws never gets its destructor run, so ~Window1 cannot clear
            // the pointer it had already set. Without this the next call would hand out a window
            // that no longer exists.
            new Window1(); // the constructor registers the instance first
        } catch (...) {
            sInstance = nullptr;
            throw;
        }
        // The opening runs with the instance already registered and outside the catch above, so
        // code it calls can use instance() without starting a second window.
        sInstance->cCard_Opening();
        sInstance->Event_Opening();
    }
    return *sInstance;
}

Window1* Window1::existing() { return sInstance; }

void Window1::destroyInstance()
{
    delete sInstance;
    sInstance = nullptr;
}

Window1::Window1()
{
    sInstance = this; // a use during construction gets this instance
    modTheme::ApplyApplicationPalette();
    setWindowTitle(QStringLiteral("Orvandel") + creditText());

    mContent = new QWidget(this);
    // The limits sit on the content and not on the window, so that a menu bar above it adds to the
    // window's height instead of taking from the 600 points the controls need.
    mContent->setMinimumSize(800, 600);
    mContent->setMaximumSize(1800, 1200);
    setCentralWidget(mContent);
    resize(800, 600);
    KeepContentLimits();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        // With 1920 points free and a window 800 wide, the left edge goes (1920 - 800) / 2 = 560
        // points into the free area. Adding the area's own origin keeps this right when a panel at
        // the screen's edge or another screen shifts it.
        move(avail.x() + (avail.width() - width()) / 2, avail.y() + (avail.height() - height()) / 2);
    }
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    createControls();
    connectControls();
}

Window1::~Window1()
{
    if (sInstance == this)
        sInstance = nullptr;
}

void Window1::createControls()
{
    QWidget* const c = mContent;
    // A timer that is running from creation repeats; one that is off gets
    // the mode its starter uses (the rebuild repeats, the others fire once).
    enum TimerMode { Running, OffSingle, OffRepeating };
    // The window is the parent and deletes the timers with itself. A started timer fires from the
    // event loop and not inside start(), so one may be started here before connectControls wires
    // its timeout.
    auto timer = [this](int ms, TimerMode mode) {
        auto* t = new QTimer(this);
        t->setInterval(ms);
        t->setSingleShot(mode == OffSingle);
        if (mode == Running)
            t->start();
        return t;
    };
    auto button = [c](const QString& text, QRect bounds) {
        auto* b = new QPushButton(text, c);
        b->setGeometry(bounds);
        return b;
    };
    auto blackLabel = [c](const QString& text, QRect bounds) {
        auto* l = new QLabel(text, c);
        l->setGeometry(bounds);
        modTheme::SetLabelTextColour(l, Qt::black);
        return l;
    };

    cCard = new CardCanvas(c);
    cCard->setGeometry(5, 322, 511, 261);
    cCard->setFocusPolicy(Qt::NoFocus);

    lbContacts = new ContactListView(c);
    lbContacts->setGeometry(5, 20, 506, 232);
    lbContacts->horizontalHeader()->setVisible(true);
    lbContacts->horizontalHeader()->setSortIndicatorShown(false);
    lbContacts->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    lbContacts->horizontalHeader()->setSectionsMovable(false);
    lbContacts->verticalHeader()->setVisible(false);
    // The rows held are only a part of the log, so the order comes from the query (mSortExpr).
    // Sorting in the view would order just those rows among themselves.
    lbContacts->setSortingEnabled(false);
    // sbContacts beside the list stands in for this bar: it can speak for the whole filtered log,
    // while the view's own bar would know only the rows held.
    lbContacts->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbContacts->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lbContacts->setDragEnabled(false);
    lbContacts->setDragDropMode(QAbstractItemView::NoDragDrop);
    lbContacts->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));

    tmrScrollload = timer(150, Running);
    tmrUpdateSelection = timer(1, OffSingle);
    tmrImport = timer(50, Running);
    tmrLookupTimer = timer(400, OffSingle);

    cbCommentType = new QComboBox(c);
    cbCommentType->setGeometry(85, 293, 95, 20);
    cbCommentType->addItems({QStringLiteral("Default"), QStringLiteral("One Time"), QStringLiteral("Temporary")});
    cbCommentType->setCurrentIndex(0);
    // currentIndexChanged comes only when the index really changes. Choosing Custom while it is
    // already current therefore raises nothing, which is why the tip sends the user to another
    // type first.
    cbCommentType->setToolTip(QStringLiteral(
        "Custom comments stay active until changed. To choose a different custom comment, "
        "select another comment type first, then select Custom again."));

    // Starting a QTimer that is already running begins its interval again, so a burst of starts
    // ends in one timeout, 250 ms after the last of them.
    tmrSearchDebounce = timer(250, OffSingle);
    tmrContinuePaging = timer(50, OffSingle);
    tmrShowQSOFlag = timer(1, OffSingle);

    sbContacts = new QScrollBar(Qt::Vertical, c);
    sbContacts->setGeometry(506, 20, 26, 65);
    sbContacts->setRange(0, 100);
    sbContacts->setValue(0);
    sbContacts->setSingleStep(1);
    sbContacts->setPageStep(20);
    sbContacts->setTracking(false); // the value arrives when the thumb is released
    sbContacts->setFocusPolicy(Qt::StrongFocus);

    connUpdateCheck = new QNetworkAccessManager(this);
    // A redirect answer comes back as it is instead of being followed, so the client does not go
    // on to another address by itself.
    connUpdateCheck->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);

    lblComment = blackLabel(QStringLiteral("Comment"), {20, 293, 79, 20});
    btnSelectCard = button(QStringLiteral("Select"), {393, 293, 60, 22});
    btnEditRecord = button(QStringLiteral("Log"), {324, 293, 60, 22});
    lblFlashStatus = blackLabel(QString(), {1224, 0, 306, 20});
    lblFlashStatus->setAlignment(Qt::AlignCenter);
    tmrFlashStatus = timer(1000, Running);
    tmrRebuild = timer(1, OffRepeating);

    ConRightPanel1 = new ConRightPanel(c);
    ConRightPanel1->setGeometry(541, 11, 300, 760);

    sfSearch = new QLineEdit(c);
    sfSearch->setGeometry(119, 259, 228, 26);

    tmrLayout = timer(50, OffSingle);

    chkExclude = new QCheckBox(QStringLiteral("Exclude Sent"), c);
    chkExclude->setGeometry(200, 293, 109, 20);
    chkExclude->setChecked(true);

    canWSJTStatus = new QWidget(c);
    canWSJTStatus->setGeometry(5, 586, 30, 14);
    canWSJTStatus->setFocusPolicy(Qt::NoFocus);

    tmrWSJTStatus = timer(250, Running);
    btnSendEmail = button(QStringLiteral("Send"), {20, 264, 87, 22});
    btnPOTA = button(QStringLiteral("POTA"), {456, 293, 60, 22});

    mnuOrvandel::instance().InstallOn(*this);

    // Keyboard focus order; labels, canvases and the panel itself take none.
    dialogs::ChainTabOrder({lbContacts, sfSearch, cbCommentType, chkExclude, btnEditRecord, btnSelectCard,
                            sbContacts, ConRightPanel1->btnQRZData, btnSendEmail, btnPOTA});
}

// Creation values are in place before anything is connected, so they raise
// no change events.
void Window1::connectControls()
{
    // The handlers get no value from the signal and must read the control's state themselves. With
    // the window as context object, these connections end when it is destroyed.
    connect(sfSearch, &QLineEdit::textChanged, this, [this] { sfSearch_TextChanged(); });
    connect(sfSearch, &QLineEdit::returnPressed, this, [this] { sfSearch_Pressed(); });
    connect(chkExclude, &QCheckBox::toggled, this, [this] { chkExclude_ValueChanged(); });
    connect(sbContacts, &QScrollBar::valueChanged, this, [this] { sbContacts_ValueChanged(); });
    connect(cbCommentType, &QComboBox::currentIndexChanged, this, [this] { cbCommentType_SelectionChanged(); });
    connect(btnSelectCard, &QPushButton::clicked, this, [this] { btnSelectCard_Pressed(); });
    connect(btnEditRecord, &QPushButton::clicked, this, [this] { btnEditRecord_Pressed(); });
    connect(btnSendEmail, &QPushButton::clicked, this, [this] { btnSendEmail_Pressed(); });
    connect(btnPOTA, &QPushButton::clicked, this, [this] { btnPOTA_Pressed(); });

    connect(tmrUpdateSelection, &QTimer::timeout, this, [this] { tmrUpdateSelection_Action(); });
    connect(tmrImport, &QTimer::timeout, this, [this] { tmrImport_Action(); });
    connect(tmrLookupTimer, &QTimer::timeout, this, [this] { tmrLookupTimer_Action(); });
    connect(tmrSearchDebounce, &QTimer::timeout, this, [this] { tmrSearchDebounce_Action(); });
    connect(tmrShowQSOFlag, &QTimer::timeout, this, [this] { tmrShowQSOFlag_Action(); });
    connect(tmrFlashStatus, &QTimer::timeout, this, [this] { tmrFlashStatus_Action(); });
    connect(tmrRebuild, &QTimer::timeout, this, [this] { tmrRebuild_Action(); });
    connect(tmrLayout, &QTimer::timeout, this, [this] { runGuarded("Layout", [this] { tmrLayout_Action(); }); });
    connect(tmrWSJTStatus, &QTimer::timeout, this, [this] { tmrWSJTStatus_Action(); });

    canWSJTStatus->installEventFilter(this);
    ConnectContactList();
}

// canWSJTStatus is a plain QWidget with no painting of its own, so its lamps are drawn from here.
// The painter must be opened while the paint event is being delivered; returning true then keeps
// the event from the widget. Everything else goes on to the base class.
bool Window1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == canWSJTStatus && event->type() == QEvent::Paint) {
        QPainter g(canWSJTStatus);
        canWSJTStatus_Paint(g);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// The order matters. Settings are loaded before the exclude box, the sort and the title that are
// made from them, and the first page is read only once filter box and sort are in place.
// mInStartup marks the stretch in which the controls are filled. Saved bounds and the panel's
// second layout wait for the event loop.
void Window1::Event_Opening()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, modTheme::WindowBG());
    setPalette(pal);

    KeepContentLimits(); // a menu bar may sit above the content by now
    modSettings::LoadSettings();

    modTheme::StyleLabel(lblComment, false);
    modTheme::StyleLabel(lblFlashStatus, false);

    CheckForUpdate(false);

    mInStartup = true;
    mAllowScrollLoad = false;
    tmrScrollload->stop();
    tmrScrollload->setInterval(200);

    {
        // One selection change for the rebuilt rows, not one per step.
        const QSignalBlocker quiet(cbCommentType);
        cbCommentType->clear();
        cbCommentType->addItems({QStringLiteral("Default"), QStringLiteral("One Time"),
                                 QStringLiteral("Temporary"), QStringLiteral("Custom")});
        cbCommentType->setCurrentIndex(0);
    }
    // The blocker held back the signals of the rebuilt entries, so the handler is called by hand,
    // once, after the blocker's scope has ended.
    cbCommentType_SelectionChanged();

    // setChecked emits toggled at once when the state changes, and the connected handler runs
    // inside that call. The flag must therefore be up before it and down only afterwards, marking
    // the change as the program's own.
    mIgnoreExcludeChange = true;
    chkExclude->setChecked(modSettings::Exclude);
    mIgnoreExcludeChange = false;

    // The map holds each column's sort expression, so it is filled before the saved sort is
    // applied, and both before the first page is read in that order.
    mColumnMap = ContactListQuery::ColumnMap();
    ApplySavedSort();
    ResetAndLoadFirstPage();
    NewQRZUserRecord();

    // Anything the first load may have set going on these two timers is called off before the
    // lookup client is made. From here on the lookup delay is 250 ms instead of the 400 it was
    // created with.
    tmrContinuePaging->stop();
    tmrLookupTimer->stop();
    tmrLookupTimer->setInterval(250);
    InitQRZClient();

    // The constructor's title had no version and could not know about test mode, as the settings
    // were not loaded yet.
    BaseTitle = AppTitle();
    setWindowTitle(BaseTitle);

    LoadICFFileFromSettings();
    SetSampleGlobals();
    DoRefresh();
    SetupColumns();

    // Both flags change before DoLayout, so this layout runs under the same conditions as a later
    // one after a resize.
    mInStartup = false;
    mAllowScrollLoad = true;
    DoLayout();
    modPOTA::EnsureInitialParkList();
    QTimer::singleShot(100, this, [this] {
        // The guard covers the panel's layout alone: when that fails with a logged exception,
        // mOpeningSettled is still set afterwards.
        runGuarded("Panel layout", [this] { ConRightPanel1->ApplyPanelLayout(); });
        mOpeningSettled = true; // the later of the two delayed steps
    });
    StartWSJTListener();
    // Started after the panel's timer but due at 1 ms against 100 ms, so the saved bounds are
    // normally applied before the panel is laid out again.
    QTimer::singleShot(1, this, [this] { runGuarded("Window bounds", [this] { ApplySavedWindowBounds(); }); });
    canWSJTStatus->setToolTip(QStringLiteral("Red = WSJT packet received, Green = WSJT packet forwarded"));
}

bool Window1::Event_CancelClosing(bool appQuitting)
{
    if (appQuitting)
        return false; // the quit signal closes the other windows itself
    // Each `open` is a copy of the state at this call. The table must not become static, or the
    // first call's answers would stand for good.
    const struct {
        bool open;
        const char* message;
    } guards[] = {
        {mSettingsOpen, "Close the Setup window first."},
        {ZIZEdudazWindow != nullptr, "Please close the ICF Editor first."},
        {modPOTA::POTAActive, "Close the POTA Logger before exiting Orvandel."},
        {mADIFEditorOpen > 0, "Please close the Log Editor before exiting."},
        {modWindowGuards::BandPlanOpen > 0, "Please close the Band Plan window first."},
        {modWindowGuards::WebToolsOpen > 0, "Please close Web Tools first."},
        {mAnalyzingOpen, "Close the POTA Analysis window first."},
        {mStandardLogger != nullptr, "Close the Standard Logger before exiting Orvandel."},
        {mQRZLogbookOpen, "Close the QRZ Logbook Upload/Download window before exiting Orvandel."},
        {mClubLogOpen, "Close the Club Log Upload window before exiting Orvandel."},
        {mLoTWOpen, "Close the LoTW Uploads/Downloads window before exiting Orvandel."},
    };
    // Only the first open guard in the table's order speaks. With Setup and the Band Plan both
    // open, the Setup message appears; the next try, with Setup closed, names the Band Plan.
    for (const auto& guard : guards) {
        if (guard.open) {
            ui::Message(QString::fromLatin1(guard.message), this);
            return true;
        }
    }
    return false;
}

void Window1::Event_Closing()
{
    // The count's reader ends with the window.
    StopCountAside();
    StopWSJTListener();
    // The position is that of the window without its title bar and borders (geometry, not
    // frameGeometry), while the size is that of the content alone. Whatever restores them has to
    // read them the same way.
    const QRect frame = geometry();
    const QSize content = ContentSize();
    modSettings::Window1Top = frame.top();
    modSettings::Window1Left = frame.left();
    modSettings::Window1Width = content.width();
    modSettings::Window1Height = content.height();
    modSettings::SaveSettings();
}

void Window1::EndWorkForQuit()
{
    StopCountAside();
    if (mImpInProgress)
        StopADIFImportForQuit();
    if (mBatchRunning)
        AbortBatchSend(QStringLiteral("Processing stopped: the program is closing."));
    if (mRebuildInProgress) {
        // The copy is dropped before its file is removed, because Windows does not delete a
        // database file that is still held open.
        rebuild::DropCopy(*this);
        try {
            dbfiles::RemoveScratchDatabase(mRebuildNewFile);
        } catch (const std::exception& e) {
            // A copy that cannot be removed is only logged, so that the rebuild's display is still
            // ended below and the quit goes on.
            modLog::Write(QStringLiteral("Rebuild copy left behind: ") + QString::fromUtf8(e.what()), true);
        }
        StopRebuildUI();
        modLog::Write(QStringLiteral("Rebuild stopped by the quit signal; the database was not replaced."), true);
    }
}

// A refused close ignores the event and the window stays. When a guard or a closing step throws,
// the failure is logged, the remaining steps of Event_Closing are skipped and the close is
// accepted all the same, so that a settings file that cannot be written does not keep the program
// open.
void Window1::closeEvent(QCloseEvent* event)
{
    try {
        if (Event_CancelClosing(App().mQuitting)) {
            event->ignore();
            return;
        }
        Event_Closing();
    } catch (const std::exception& e) {
        modLog::Write(QStringLiteral("Closing the main window failed: ") + QString::fromUtf8(e.what()), true);
    }
    event->accept();
}

void Window1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    Event_Resized();
}

void Window1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const Qt::WindowStates before = static_cast<QWindowStateChangeEvent*>(event)->oldState();
    const Qt::WindowStates now = windowState();
    const auto enlarged = Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen;
    // Only a real change of state counts. A maximized window that was minimized and comes back has
    // Maximized set before and after, so neither branch runs. A normal window coming back from
    // minimized had an enlarged state before and has none now, so it is laid out as restored.
    if ((now & Qt::WindowMaximized) && !(before & Qt::WindowMaximized))
        Event_Maximized();
    else if ((before & enlarged) && !(now & enlarged))
        runGuarded("Layout", [this] { Event_Restored(); });
}

void Window1::keyPressEvent(QKeyEvent* event)
{
    QString key;
    const int code = event->key();
    if (code == Qt::Key_Return || code == Qt::Key_Enter)
        key = QStringLiteral("\r");
    else if (code >= Qt::Key_A && code <= Qt::Key_Z && (event->modifiers() & Qt::ControlModifier))
        key = QChar(QLatin1Char(char('a' + (code - Qt::Key_A))));
    else
        key = event->text();
    // Stays false when Event_KeyDown throws: the failure is logged and the key goes on to the base
    // class as unused.
    bool used = false;
    runGuarded("Key", [&] { used = Event_KeyDown(key, event->modifiers()); });
    if (used)
        event->accept();
    else
        QMainWindow::keyPressEvent(event);
}

bool Window1::Event_KeyDown(const QString& key, Qt::KeyboardModifiers modifiers)
{
    if (key == QLatin1String("\r") || key == QLatin1String("\n")) {
        DoRefresh();
        return true;
    }
    // The modifier is tested again here because a plain typed "a" arrives as the same text and
    // must not select the log.
    if ((key == QLatin1String("a") || key == QLatin1String("A")) && (modifiers & Qt::ControlModifier)) {
        lbContacts->selectAllRows();
        return true;
    }
    return false;
}

QString Window1::AppTitle() const
{
    return QStringLiteral("Orvandel v") + UpdateCheck::ProgramVersion()
           + (modSettings::TestMode ? QStringLiteral(" [TEST MODE]") : QString()) + creditText();
}

// Unlike the opening, this does not raise mIgnoreExcludeChange itself, so a value that differs
// from the box reaches chkExclude_ValueChanged just as a click would. An equal value emits
// nothing.
void Window1::ApplySettingsToUI() { chkExclude->setChecked(modSettings::Exclude); }

void Window1::NotImplemented(const QString& feature)
{
    ui::Message(feature + QStringLiteral(" is not implemented yet."), this);
}

QDateTime Window1::GetUTCNow() const { return QDateTime::currentDateTimeUtc(); }
