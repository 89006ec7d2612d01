// The editor's form: the controls from one table, their colours, the focus
// chain, and the input rules of the fields (select all on focus, upper-case
// typing, re-evaluation of unsaved changes, the look-up on leaving the call
// sign).
#include "recordeditor/wndADIFDBEditor.h"

#include "mainwindow/DialogPlacement.h"
#include "mainwindow/Window1.h"
#include "pota/modPOTA.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// One control of the form: object name, position and size in pixels, and the UTF-8 caption.
// Place() reads only the name and geometry; the caption is used for labels and buttons, so fields
// and combos pass an empty string.
struct Spec {
    const char* name;
    int left, top, width, height;
    const char* text;
};

// The geometry is absolute, so a new or larger control has to be fitted between its neighbours by
// hand.
void Place(QWidget* w, const Spec& s)
{
    w->setObjectName(QLatin1String(s.name));
    w->setGeometry(s.left, s.top, s.width, s.height);
}

// Pins the text to black, and for a field the background to white, so an entry stays readable
// whatever palette the widget starts with. A label keeps its inherited background.
void FixColours(QWidget* w, bool field)
{
    QPalette p = w->palette();
    // Qt picks colours by the widget's state, so a group left out would show the inherited colour
    // whenever the window is inactive or the control disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, field ? QPalette::Text : QPalette::WindowText, Qt::black);
        if (field)
            p.setColor(group, QPalette::Base, Qt::white);
    }
    w->setPalette(p);
}

} // namespace

// Creates every control as a child of the editor, which therefore owns and deletes them. It has to
// run before ConnectHandlers() and anything else that reads a field, because the pointers declared
// in the class have no initial value.
void wndADIFDBEditor::CreateControls()
{
    const auto label = [this](const Spec& s) {
        auto* l = new QLabel(QString::fromUtf8(s.text), this);
        Place(l, s);
        FixColours(l, false);
        return l;
    };
    const auto field = [this](const Spec& s) {
        auto* e = new QLineEdit(this);
        Place(e, s);
        FixColours(e, true);
        return e;
    };
    const auto button = [this](const Spec& s) {
        auto* b = new QPushButton(QString::fromUtf8(s.text), this);
        Place(b, s);
        b->setAutoDefault(false);
        b->setDefault(false);
        return b;
    };
    // Builds a combo that also accepts text outside its list. NoInsert keeps such text from
    // becoming a new row when Enter is pressed.
    const auto combo = [this](const Spec& s, const QStringList& rows) {
        auto* c = new QComboBox(this);
        Place(c, s);
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        // Without this, Qt's built-in completer would finish the typing from the list, so "4" in
        // the band box could turn into "40m". It must follow setEditable(), because the completer
        // belongs to the line edit created there.
        c->setCompleter(nullptr);
        c->addItems(rows);
        // Adding rows to an empty combo selects the first one, so the band would open as "160m".
        // Clearing the index and the text makes it start blank.
        c->setCurrentIndex(-1);
        c->setEditText(QString());
        return c;
    };

    lblTitle = label({"lblTitle", 8, 9, 100, 20, "Contact Data"});
    lblKey = label({"lblKey", 20, 60, 100, 20, "Pri Key:"});
    lblContactDate = label({"lblContactDate", 20, 122, 100, 20, "Contact Date:"});
    lblContactTime = label({"lblContactTime", 20, 151, 100, 20, "Contact Time:"});
    lblBand = label({"lblBand", 20, 310, 100, 20, "Band:"});
    lblMode = label({"lblMode", 20, 342, 100, 20, "Mode:"});
    lblQSOFlags = label({"lblQSOFlags", 393, 60, 100, 20, "Status"});
    lblTheirGrid = label({"lblTheirGrid", 391, 185, 100, 20, "Their Grid:"});
    lblCallSign = label({"lblCallSign", 20, 89, 100, 20, "Callsign:"});
    lblRSTSend = label({"lblRSTSend", 20, 185, 100, 20, "RST Send:"});
    blbPower = label({"blbPower", 20, 277, 100, 20, "Power:"});
    lblRSTRcvd = label({"lblRSTRcvd", 20, 216, 100, 20, "RST Rcvd:"});
    LabYourPark = label({"LabYourPark", 393, 89, 100, 20, "Your Park:"});
    lblTheirPark = label({"lblTheirPark", 393, 122, 100, 20, "Their Park:"});
    lblYourGrid = label({"lblYourGrid", 393, 151, 100, 20, "Your Grid:"});
    lblComments = label({"lblComments", 393, 310, 100, 20, "Comments:"});
    lblFreq = label({"lblFreq", 20, 248, 100, 20, "Frequency:"});
    txtPriKey = field({"txtPriKey", 132, 60, 80, 22, ""});
    // The key is for display only: it takes no typing and no focus, and it is left out of the
    // focus chain and of the change tracking below.
    txtPriKey->setReadOnly(true);
    txtPriKey->setFocusPolicy(Qt::NoFocus);
    txtContactDate = field({"txtContactDate", 132, 124, 152, 22, ""});
    txtContactTime = field({"txtContactTime", 132, 156, 152, 22, ""});
    txtTheirGrid = field({"txtTheirGrid", 503, 186, 235, 22, ""});
    txtCallsign = field({"txtCallsign", 132, 92, 235, 22, ""});
    txtRSTSent = field({"txtRSTSent", 132, 187, 235, 22, ""});
    txtPower = field({"txtPower", 132, 280, 235, 22, ""});
    txtRSTRcvd = field({"txtRSTRcvd", 132, 218, 235, 22, ""});
    txtYourPark = field({"txtYourPark", 503, 90, 235, 22, ""});
    txtTheirPark = field({"txtTheirPark", 503, 122, 235, 22, ""});
    txtYourGrid = field({"txtYourGrid", 503, 154, 235, 22, ""});
    txtFrequency = field({"txtFrequency", 132, 249, 235, 22, ""});
    txtComments = new QPlainTextEdit(this);
    Place(txtComments, {"txtComments", 507, 310, 235, 58, ""});
    FixColours(txtComments, true);
    // Tab would otherwise insert a tab character here, and the keyboard could not move on along
    // the focus chain.
    txtComments->setTabChangesFocus(true);
    txtComments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtComments->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    btnFirst = button({"btnFirst", 165, 423, 80, 20, "First"});
    btnPrev = button({"btnPrev", 287, 423, 80, 20, "Prev"});
    btnNext = button({"btnNext", 394, 423, 80, 20, "Next"});
    btnLast = button({"btnLast", 515, 423, 80, 20, "Last"});
    btnDelete = button({"btnDelete", 165, 468, 80, 20, "Delete"});
    btnAddNew = button({"btnAddNew", 287, 468, 80, 20, "New"});
    btnSave = button({"btnSave", 394, 468, 80, 20, "Save"});
    btnRefesh = button({"btnRefesh", 515, 468, 80, 20, "Refresh"});
    btnSearch = button({"btnSearch", 165, 511, 80, 20, "Search"});
    txtSearch = field({"txtSearch", 257, 511, 246, 22, ""});
    btnClose = button({"btnClose", 515, 511, 80, 20, "Close"});
    // Created without rows here, so the status list has to be filled before a row can be selected.
    cmbQSOFlags = combo({"cmbQSOFlags", 503, 60, 235, 20, ""}, {});
    lblCardFile = label({"lblCardFile", 393, 216, 113, 20, "Last card sent:"});
    lblSentTimeStamp = label({"lblSentTimeStamp", 393, 248, 100, 20, "Sent Timestamp:"});
    txtLastCardSentFile = field({"txtLastCardSentFile", 503, 217, 235, 22, ""});
    txtLastCardSentTimestamp = field({"txtLastCardSentTimestamp", 503, 248, 235, 22, ""});
    lblMyCall = label({"lblMyCall", 414, 374, 100, 20, "My Call:"});
    txtMyCall = field({"txtMyCall", 507, 376, 233, 22, ""});
    btnToday = button({"btnToday", 296, 122, 71, 20, "Today"});
    btnNow = button({"btnNow", 296, 151, 71, 20, "Now"});
    cbBand = combo({"cbBand", 133, 309, 234, 20, ""},
                   {"160m", "80m", "60m", "40m", "30m", "20m", "17m", "15m", "12m", "10m", "6m", "2m",
                    "70cm"});
    cbMode = combo({"cbMode", 134, 339, 234, 20, ""},
                   {"SSB", "CW", "FM", "AM", "FT8", "FT4", "FT2", "RTTY", "PSK31", "JS8"});
    txtSATName = field({"txtSATName", 503, 277, 235, 22, ""});
    lblSatName = label({"lblSatName", 393, 277, 100, 20, "Sat Name:"});

    // One explicit focus chain; Today follows the date and Now the time.
    dialogs::ChainTabOrder({txtCallsign, txtContactDate, btnToday, txtContactTime, btnNow,
                                   txtRSTSent, txtRSTRcvd, txtFrequency, txtPower, cbBand, cbMode,
                                   cmbQSOFlags, txtYourPark, txtTheirPark, txtYourGrid, txtTheirGrid,
                                   txtLastCardSentFile, txtLastCardSentTimestamp, txtComments, txtMyCall,
                                   btnFirst, btnPrev, btnNext, btnLast, btnDelete, btnAddNew, btnSave,
                                   btnRefesh, btnSearch, txtSearch, btnClose, txtSATName});
}

// Wires the controls made by CreateControls(). It should run once per editor: these connections
// are not unique, so a second call would run each handler twice per click.
void wndADIFDBEditor::ConnectHandlers()
{
    connect(btnFirst, &QPushButton::clicked, this, &wndADIFDBEditor::btnFirst_Pressed);
    connect(btnPrev, &QPushButton::clicked, this, &wndADIFDBEditor::btnPrev_Pressed);
    connect(btnNext, &QPushButton::clicked, this, &wndADIFDBEditor::btnNext_Pressed);
    connect(btnLast, &QPushButton::clicked, this, &wndADIFDBEditor::btnLast_Pressed);
    connect(btnDelete, &QPushButton::clicked, this, &wndADIFDBEditor::btnDelete_Pressed);
    connect(btnAddNew, &QPushButton::clicked, this, &wndADIFDBEditor::btnAddNew_Pressed);
    connect(btnSave, &QPushButton::clicked, this, &wndADIFDBEditor::btnSave_Pressed);
    connect(btnRefesh, &QPushButton::clicked, this, &wndADIFDBEditor::btnRefesh_Pressed);
    connect(btnSearch, &QPushButton::clicked, this, &wndADIFDBEditor::btnSearch_Pressed);
    connect(btnClose, &QPushButton::clicked, this, &wndADIFDBEditor::btnClose_Pressed);
    connect(btnToday, &QPushButton::clicked, this, &wndADIFDBEditor::btnToday_Pressed);
    connect(btnNow, &QPushButton::clicked, this, &wndADIFDBEditor::btnNow_Pressed);

    // Every stored value re-evaluates the unsaved state when it changes.
    for (QLineEdit* e : {txtCallsign, txtContactDate, txtContactTime, txtRSTSent, txtFrequency, txtPower,
                         txtRSTRcvd, txtYourPark, txtTheirPark, txtYourGrid, txtTheirGrid,
                         txtLastCardSentFile, txtLastCardSentTimestamp, txtMyCall, txtSATName})
        connect(e, &QLineEdit::textChanged, this, &wndADIFDBEditor::UpdateDirtyState);
    connect(txtComments, &QPlainTextEdit::textChanged, this, &wndADIFDBEditor::UpdateDirtyState);
    // editTextChanged covers both typing and picking a row, so a band outside the list counts as a
    // change too.
    connect(cbBand, &QComboBox::editTextChanged, this, &wndADIFDBEditor::UpdateDirtyState);
    // The mode goes through its own handler instead of straight to UpdateDirtyState(), so any
    // change tracking for it has to happen there.
    connect(cbMode, &QComboBox::editTextChanged, this, &wndADIFDBEditor::cbMode_TextChanged);
    // The status is followed by its selected row, not by its text.
    connect(cmbQSOFlags, &QComboBox::currentIndexChanged, this, &wndADIFDBEditor::UpdateDirtyState);

    // These fields get the focus and key rules of eventFilter(). The search box is left out, so
    // text typed there keeps its letter case and no look-up follows on leaving it.
    for (QLineEdit* e : {txtContactDate, txtContactTime, txtTheirGrid, txtCallsign, txtRSTSent, txtPower,
                         txtRSTRcvd, txtYourPark, txtTheirPark, txtYourGrid, txtFrequency,
                         txtLastCardSentFile, txtLastCardSentTimestamp, txtMyCall, txtSATName})
        e->installEventFilter(this);
    // An editable combo receives the focus on behalf of its inner line edit, so the filter sits on
    // the combo itself.
    cmbQSOFlags->installEventFilter(this);
}

// Sees the events of the filtered controls before they do. Focus events are acted on and then
// passed along, so the control still handles its own caret and selection; only a letter that
// HandleUppercaseKey() has inserted is swallowed.
bool wndADIFDBEditor::eventFilter(QObject* watched, QEvent* event)
{
    // The zero-delay timers are tied to the control, so nothing runs if it is destroyed before the
    // event loop gets to them.
    if (event->type() == QEvent::FocusIn) {
        // Deferred: a mouse press places the caret after the focus arrives.
        if (auto* e = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, e, [e] { e->selectAll(); });
        else if (watched == cmbQSOFlags && cmbQSOFlags->lineEdit())
            QTimer::singleShot(0, cmbQSOFlags, [c = cmbQSOFlags] { c->lineEdit()->selectAll(); });
    } else if (event->type() == QEvent::FocusOut) {
        // The reason for losing the focus is not checked, so switching to another window or
        // opening the context menu also triggers these steps, not just moving to the next field.
        if (watched == txtCallsign)
            txtCallsign_FocusLost();
        else if (watched == txtYourPark)
            FillGridFromPark(txtYourPark, txtYourGrid);
        else if (watched == txtTheirPark)
            FillGridFromPark(txtTheirPark, txtTheirGrid);
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // For the status combo the cast gives null, which matches none of the fields below, so its
        // keys pass through unchanged.
        auto* field = qobject_cast<QLineEdit*>(watched);
        // Call signs, parks and grids are typed in capitals. Shift is not among the modifiers
        // tested below, so a shifted letter takes the same route.
        const bool upperField = field == txtCallsign || field == txtYourPark || field == txtTheirPark
                                || field == txtTheirGrid || field == txtYourGrid || field == txtMyCall;
        // Shortcuts (Ctrl+V, Ctrl+A) pass to the field.
        if (upperField && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return HandleUppercaseKey(field, key->text());
    }
    return QWidget::eventFilter(watched, event);
}

// Types one Latin letter as a capital and returns true when the key is used up. For "a" it inserts
// "A"; for "7", "/" or an arrow key it returns false and the field handles the key itself. Pasted
// text does not come through here and keeps its case.
bool wndADIFDBEditor::HandleUppercaseKey(QLineEdit* field, const QString& keyText)
{
    if (keyText.size() != 1)
        return false;
    // Lowering first lets one range test cover both cases: "Q" and "q" both become "q". Accented
    // letters fall outside a to z and are left to the field.
    const QChar c = keyText.front().toLower();
    if (c < u'a' || c > u'z')
        return false;
    // Since the focus selects the whole text, the first letter typed after entering a field
    // overwrites its old value.
    field->insert(keyText.toUpper()); // replaces the selection
    // Called directly so that the result does not depend on the given field being connected to
    // textChanged.
    UpdateDirtyState();
    return true;
}

// Starts the look-up from a cleaned copy of the call; the text in the field is not changed. An
// empty call sign starts nothing.
void wndADIFDBEditor::txtCallsign_FocusLost()
{
    const QString call = recordeditor::UppercaseAndTrim(txtCallsign->text());
    Window1& main = Window1::instance();
    // A running batch owns the main window's lookups and panel.
    if (!call.isEmpty() && !main.mBatchRunning)
        main.StartQRZLookup(call);
}

// Fills a grid from the park beside it when the park field is left. A list such as
// "US-0001,US-0002" has no single grid, so a comma ends the method just as an empty field does.
void wndADIFDBEditor::FillGridFromPark(QLineEdit* parkField, QLineEdit* gridField)
{
    const QString park = recordeditor::UppercaseAndTrim(parkField->text());
    if (park.isEmpty() || park.contains(QLatin1Char(',')))
        return;
    // No grid found leaves the field as it is. An equal grid does too, so merely tabbing through
    // the park does not mark the record as changed. A different grid is overwritten, even one
    // typed by hand.
    const QString grid = modPOTA::LookupParkGrid(park);
    if (grid.isEmpty() || recordeditor::UppercaseAndTrim(gridField->text()) == grid)
        return;
    gridField->setText(grid);
    // Must come after setText(), whose textChanged signal runs UpdateDirtyState() first. The flag
    // thus ends up true whatever that pass decided, and the header is then refreshed with it.
    mIsDirty = true;
    UpdateHeader();
}
