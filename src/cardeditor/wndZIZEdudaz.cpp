// The editor window itself: building its controls from the form table,
// wiring their events, its keys, resizing and closing.
#include "cardeditor/wndZIZEdudaz.h"

#include "cardeditor/EditorControls.h"
#include "cardeditor/EditorLayout.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "mainwindow/Window1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <array>

namespace {

// The key codes the editor's handlers work with; 0 for any other key.
int keyCode(const QKeyEvent* e)
{
    // Both Enter keys give 13, and the arrows give 28 to 31 in the order left, right, up, down.
    // fieldKeyDown, HandleArrowKeys and Event_KeyDown receive these codes, not Qt's.
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Left:
        return 28;
    case Qt::Key_Right:
        return 29;
    case Qt::Key_Up:
        return 30;
    case Qt::Key_Down:
        return 31;
    default:
        return e->text() == QLatin1String("\n") ? 10 : 0;
    }
}

// Runs a handler so that nothing it throws reaches the event loop.
template <typename F> void guarded(QWidget* parent, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        ui::Message(errorText(e), parent);
    }
}

} // namespace

// Without a parent the editor attaches to the main window, if there is one.
wndZIZEdudaz::wndZIZEdudaz(QWidget* parent) : QDialog(parent ? parent : Window1::existing())
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
    setWindowTitle(QStringLiteral("ICF Editor"));
    setMinimumSize(editorlayout::kMinSize);
    setMaximumSize(editorlayout::kMaxSize);
    // Qt holds back the resize event of a hidden widget until it is shown, so Event_Resized does
    // not run before buildControls has made the controls it lays out.
    resize(editorlayout::kMinSize);
    buildControls();
    // Both opening handlers run before the constructor returns: the openers
    // set the editing mode and background afterwards.
    cCard_Opening();
    Event_Opening();
}

wndZIZEdudaz::~wndZIZEdudaz()
{
    // Covers an editor destroyed without having been closed, such as one whose start failed.
    // mClosed keeps the closing work from running a second time after closeEvent.
    if (!mClosed)
        Event_Closing();
}

void wndZIZEdudaz::buildControls()
{
    using namespace editorform;
    for (const Control& c : Controls()) {
        const QString name = QLatin1String(c.name);
        // A page number is an index into the tab panel, so the panel's row must come before the
        // rows of controls that sit on a page.
        QWidget* parent = c.page == OnWindow ? static_cast<QWidget*>(this) : tpMain->widget(c.page);
        QWidget* w = nullptr;
        switch (c.kind) {
        case Kind::Canvas: {
            cCard = new CardCanvas(parent);
            cCard->setHost(this);
            w = cCard;
            break;
        }
        case Kind::Button: {
            auto* b = new QPushButton(QString::fromUtf8(c.text), parent);
            // Enter in a field is meant to refresh through fieldKeyDown, so no button may become
            // the dialog's default.
            b->setAutoDefault(false);
            b->setDefault(false);
            b->setFlat(c.flat);
            w = b;
            break;
        }
        case Kind::TabPanel: {
            tpMain = new QTabWidget(parent);
            // The order here fixes the page numbers the form table uses: Main is 0, Extra 1 and
            // FST 2.
            for (const char* page : {"Main", "Extra", "FST"}) {
                auto* p = new QWidget;
                p->setObjectName(QLatin1String(page));
                tpMain->addTab(p, QLatin1String(page));
                p->installEventFilter(this); // a moved page moves its controls
            }
            w = tpMain;
            break;
        }
        case Kind::Field: {
            auto* t = new QLineEdit(parent);
            QPalette pal = t->palette();
            pal.setColor(QPalette::Base, Qt::white);
            pal.setColor(QPalette::Text, Qt::black);
            t->setPalette(pal);
            w = t;
            break;
        }
        case Kind::Label: {
            auto* l = new QLabel(QString::fromUtf8(c.text), parent);
            QPalette pal = l->palette();
            pal.setColor(QPalette::WindowText, Qt::black);
            l->setPalette(pal);
            l->setAlignment((c.rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            w = l;
            break;
        }
        }
        w->setObjectName(name);
        w->setGeometry(c.left, c.top, c.width, c.height);
        mControls.insert(name, w);
        // Has to follow the switch, because connectControl recognises the canvas and the tab panel
        // by comparing w with cCard and tpMain.
        connectControl(w, name);
    }
    // The lookups give null when the table has no push button of exactly that name, and some of
    // these pointers are used unchecked below.
    btnRefresh = button(QStringLiteral("btnRefresh"));
    btnLoadImage = button(QStringLiteral("btnLoadImage"));
    btnLoadICF = button(QStringLiteral("btnLoadICF"));
    btnSaveICF = button(QStringLiteral("btnSaveICF"));
    btnSaveSample = button(QStringLiteral("btnSaveSample"));
    btnClose = button(QStringLiteral("btnClose"));
    btnInfoFont = button(QStringLiteral("btnInfoFont"));
    btnFST1 = button(QStringLiteral("btnFST1"));
    btnFST2 = button(QStringLiteral("btnFST2"));
    btnFST3 = button(QStringLiteral("btnFST3"));
    txtImageFile = field(QStringLiteral("txtImageFile"));

    // Keyboard order: each page's fields by their shared numbering.
    std::vector<const editorform::Field*> order;
    for (const editorform::Field& f : Fields())
        order.push_back(&f);
    // A stable sort keeps fields with equal numbers in table order.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto* a, const auto* b) { return a->tabOrder < b->tabOrder; });
    // The numbers repeat across the pages, so each page keeps its own chain.
    QHash<QWidget*, QWidget*> previousOnPage;
    for (const editorform::Field* f : order) {
        QWidget* w = control(QLatin1String(f->name));
        // The reference points into the hash and starts as null for a page's first field, which
        // therefore gets no link.
        QWidget*& previous = previousOnPage[w->parentWidget()];
        if (previous)
            setTabOrder(previous, w);
        previous = w;
        // The Font button is slotted in behind its name field. As it becomes the previous widget,
        // the next field on the page follows the button.
        if (QLatin1String(f->name) == QLatin1String("txtInfoFontName")) {
            setTabOrder(w, btnInfoFont);
            previous = btnInfoFont;
        }
    }
    // New children are stacked on top of older ones, so raising these works only once all their
    // siblings exist.
    btnFST1->raise();
    btnFST2->raise();
    btnFST3->raise();
}

// Wires one control by its name and notes the handled events in mConnections. Buttons get a click
// handler, the tab panel its page change, and fields the event filter. Names that match none of
// these, such as labels, are left alone.
void wndZIZEdudaz::connectControl(QWidget* w, const QString& name)
{
    using Handler = void (wndZIZEdudaz::*)();
    // A new button needs an entry here; one that is not listed is treated as a Font button.
    static const QHash<QString, Handler> pressed = {
        {QStringLiteral("btnRefresh"), &wndZIZEdudaz::btnRefresh_Pressed},
        {QStringLiteral("btnLoadImage"), &wndZIZEdudaz::btnLoadImage_Pressed},
        {QStringLiteral("btnLoadICF"), &wndZIZEdudaz::btnLoadICF_Pressed},
        {QStringLiteral("btnSaveICF"), &wndZIZEdudaz::btnSaveICF_Pressed},
        {QStringLiteral("btnSaveSample"), &wndZIZEdudaz::btnSaveSample_Pressed},
        {QStringLiteral("btnClose"), &wndZIZEdudaz::btnClose_Pressed},
    };
    const auto fontFields = [this](const QString& prefix, bool info) {
        // The info font's fields do not follow the prefix pattern of the others, so their names
        // are spelled out.
        if (info)
            return std::array<QLineEdit*, 4>{field(QStringLiteral("txtInfoFontName")),
                                             field(QStringLiteral("txtINFOFONTSIZE")),
                                             field(QStringLiteral("txtINFOFONTSTYLE")),
                                             field(QStringLiteral("txtINFOFONTCOLOR"))};
        return std::array<QLineEdit*, 4>{field(prefix + QStringLiteral("Font")),
                                         field(prefix + QStringLiteral("FontSize")),
                                         field(prefix + QStringLiteral("FontStyle")),
                                         field(prefix + QStringLiteral("FontColor"))};
    };
    if (auto* b = qobject_cast<QPushButton*>(w)) {
        mConnections.push_back(name + QStringLiteral("_Pressed"));
        if (pressed.contains(name)) {
            const Handler h = pressed.value(name);
            connect(b, &QPushButton::clicked, this, [this, h] { guarded(this, [&] { (this->*h)(); }); });
        } else {
            // The four Font buttons; their fields all exist by the time one is pressed.
            const bool info = name == QLatin1String("btnInfoFont");
            // For btnFST2 the last character gives the prefix "txtFST2", and so the fields
            // txtFST2Font, txtFST2FontSize, txtFST2FontStyle and txtFST2FontColor. For btnInfoFont
            // the prefix is not used.
            const QString prefix = QStringLiteral("txtFST") + name.right(1);
            // fontFields is a local, so the slot must hold a copy; a reference would dangle once
            // this method returns.
            connect(b, &QPushButton::clicked, this, [this, info, prefix, fontFields] {
                guarded(this, [&] {
                    const auto f = fontFields(prefix, info);
                    PickFontForFields(f[0], f[1], f[2], f[3]);
                });
            });
            if (info) {
                mConnections.push_back(name + QStringLiteral("_FocusLost"));
                b->installEventFilter(this);
            }
        }
        return;
    }
    if (w == cCard) {
        // Only the names are noted here; the canvas was given the editor through setHost in
        // buildControls.
        for (const char* ev : {"_Opening", "_MouseUp", "_MouseDown", "_Paint"})
            mConnections.push_back(name + QLatin1String(ev));
        return;
    }
    if (w == tpMain) {
        mConnections.push_back(name + QStringLiteral("_PanelChanged"));
        // The pages were added before this connection, so the page change Qt reports for the first
        // tab does not reach tpMain_PanelChanged.
        connect(tpMain, &QTabWidget::currentChanged, this, [this] { tpMain_PanelChanged(); });
        return;
    }
    if (const editorform::Field* spec = editorform::FindField(name)) {
        mConnections.push_back(name + QStringLiteral("_KeyDown"));
        if (spec->refreshOnFocusLost)
            mConnections.push_back(name + QStringLiteral("_FocusLost"));
        // eventFilter finds a field's table entry through this map. Widgets without an entry, such
        // as btnInfoFont and the pages, get null there.
        mFieldOf.insert(w, spec);
        w->installEventFilter(this);
    }
}

// An unknown name gives null, and the typed lookups below also give null when the control is of
// another kind.
QWidget* wndZIZEdudaz::control(const QString& name) const { return mControls.value(name); }
QLineEdit* wndZIZEdudaz::field(const QString& name) const { return qobject_cast<QLineEdit*>(control(name)); }
QLabel* wndZIZEdudaz::label(const QString& name) const { return qobject_cast<QLabel*>(control(name)); }
QPushButton* wndZIZEdudaz::button(const QString& name) const
{
    return qobject_cast<QPushButton*>(control(name));
}

bool wndZIZEdudaz::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const editorform::Field* spec = mFieldOf.value(watched);
        if (!spec)
            break;
        auto* key = static_cast<QKeyEvent*>(event);
        const int code = keyCode(key);
        // Ordinary typing has code 0 and goes on to the line edit untouched.
        if (code == 0)
            break;
        // If the handler throws, this stays false and the key gets its normal treatment after the
        // message.
        bool taken = false;
        guarded(this, [&] {
            taken = fieldKeyDown(static_cast<QLineEdit*>(watched), *spec, code,
                                 key->modifiers().testFlag(Qt::ShiftModifier));
        });
        // Returning true keeps the key from the line edit, so an arrow that was used here does not
        // also move the text cursor.
        if (taken) {
            key->accept();
            return true;
        }
        break;
    }
    case QEvent::FocusOut: {
        // Focus moving to another window (a message box, a file dialog, the
        // font picker) is no focus loss inside the editor.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            break;
        const editorform::Field* spec = mFieldOf.value(watched);
        // The event is not consumed: it still goes to the base filter below, so the widget handles
        // its own loss of focus.
        if ((spec && spec->refreshOnFocusLost) || watched == btnInfoFont)
            guarded(this, [&] { focusLost(); });
        break;
    }
    case QEvent::Move:
    case QEvent::Resize:
        // QTabWidget keeps its pages in an inner stack, so a page has the panel as its
        // grandparent. Fields sit one level deeper and do not match.
        if (tpMain && watched->parent() && watched->parent()->parent() == tpMain)
            placeControls();
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

bool wndZIZEdudaz::fieldKeyDown(QLineEdit*, const editorform::Field& spec, int key, bool shift)
{
    // Arrow handling comes first and applies only to fields with a coordinate pair. A table entry
    // that names pairX must name pairY too, as both are looked up. Shift+Up, for example, arrives
    // as key 30 with shift true.
    if (spec.pairX
        && HandleArrowKeys(key, field(QLatin1String(spec.pairX)), field(QLatin1String(spec.pairY)), shift))
        return true;
    if (key == 13 || key == 10) {
        DoRefresh();
        return true;
    }
    return false;
}

void wndZIZEdudaz::focusLost()
{
    // A refresh's own message box must not start another one.
    if (mInFocusRefresh)
        return;
    mInFocusRefresh = true;
    // The flag must be cleared on failure as well, or one failed refresh would block all later
    // ones on focus loss. The exception goes on to guarded in eventFilter, which reports it.
    try {
        DoRefresh();
    } catch (...) {
        mInFocusRefresh = false;
        throw;
    }
    mInFocusRefresh = false;
}

void wndZIZEdudaz::keyPressEvent(QKeyEvent* event)
{
    const int code = keyCode(event);
    bool taken = false;
    if (code != 0)
        guarded(this, [&] { taken = Event_KeyDown(code, event->modifiers().testFlag(Qt::ShiftModifier)); });
    // QDialog would close the window on Escape, so the key is accepted here even when no handler
    // took it.
    if (taken || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void wndZIZEdudaz::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Event_Resized();
}

void wndZIZEdudaz::Event_Resized()
{
    // The shrink below raises a resize of its own; that nested pass only
    // lays out the final size.
    ++mResizeDepth;
    // A first resize runs at depth 1 and clamps. If that resizes the window, the nested call runs
    // at depth 2, skips the clamp and lays out; the outer call then lays out once more at the same
    // size.
    if (mResizeDepth == 1)
        ClampToMainWindow();
    LayoutEditorWindow();
    --mResizeDepth;
}

void wndZIZEdudaz::closeEvent(QCloseEvent* event)
{
    // The main window's record is cleared before done() ends the modal loop, after which the
    // caller may destroy the editor.
    Event_Closing();
    done(QDialog::Rejected);
    event->accept();
}

void wndZIZEdudaz::Event_Closing()
{
    mClosed = true;
    if (Window1* main = Window1::existing()) {
        // Only this editor's own record is cleared; if another one has been recorded since, it
        // stays.
        if (main->ZIZEdudazWindow == this)
            main->ZIZEdudazWindow = nullptr;
    }
}

// close() goes through closeEvent, so the button and the title bar's close box take the same
// route.
void wndZIZEdudaz::btnClose_Pressed() { close(); }
