/*
 * Turns key, mouse and wheel input on the contact table into calls to the owning window, and draws
 * rows as selected by their keys in mSelection rather than by Qt's selection model. Presses, keys
 * and wheel turns are offered to the window first; a true answer usually ends the event there,
 * otherwise QTableView handles it and the window hears which row was reached. A change to
 * mSelection comes back through its changed signal, which repaints the viewport and tells the
 * window. Row numbers become contact keys through the model's row tags. Without a Window1 among
 * its parents the view falls back to plain table behaviour.
 */
#include "mainwindow/ContactListView.h"

#include "mainwindow/ContactListModel.h"
#include "mainwindow/Window1.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWheelEvent>
#include <optional>

namespace {

// Draws each cell's background and selection as the style does, the row
// selected as the selection has it, then lets the list's paint handler draw
// the text (coloured rows) or draws it plainly.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(ContactListView* view) : QStyledItemDelegate(view), mView(view) {}

    // Paints in two passes on a copy of the option: the style draws the cell with its text
    // removed, then the text goes on top, clipped to its rectangle. Leaving the text in for the
    // first pass would draw it twice.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        // Set or cleared for each cell, because the table runs with NoSelection and its own state
        // never marks a row. The style's background and the pen colour below both read this flag.
        opt.state.setFlag(QStyle::State_Selected, mView->isRowSelected(index.row()));
        const QString text = opt.text;
        opt.text.clear();
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        // The style's own text inset, so that text drawn here lines up with where the style would
        // have put it.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget)
                                   .adjusted(margin, 0, -margin, 0);
        // The window's handler may change pen, font or clip; the save and restore pair keeps that
        // from reaching the next cell.
        painter->save();
        painter->setClipRect(textRect);
        painter->setFont(opt.font);
        if (!mView->paintCellText(*painter, index.row(), index.column(), textRect)) {
            const QPalette::ColorGroup group =
                opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
            painter->setPen(opt.palette.color(group, opt.state & QStyle::State_Selected
                                                         ? QPalette::HighlightedText
                                                         : QPalette::Text));
            painter->drawText(textRect, int(opt.displayAlignment) | Qt::TextSingleLine,
                              opt.fontMetrics.elidedText(text, opt.textElideMode, textRect.width()));
        }
        painter->restore();
    }

private:
    ContactListView* mView;
};

} // namespace

ContactListView::ContactListView(QWidget* parent) : QTableView(parent)
{
    mModel = new ContactListModel(this);
    setModel(mModel);
    setItemDelegate(new CellDelegate(this));

    // The selection is mSelection's: the table keeps only its current row.
    setSelectionMode(QAbstractItemView::NoSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setSortingEnabled(false);
    setWordWrap(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSortIndicatorShown(false);

    // The table does not know of mSelection, so nothing else would repaint rows whose look has
    // changed. The whole viewport is updated because the signal handler is not told which rows are
    // affected.
    connect(&mSelection, &ContactSelection::changed, this, [this] {
        viewport()->update();
        if (Window1* w = owner())
            w->lbContacts_SelectionChanged();
    });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (Window1* w = owner())
            w->lbContacts_HeaderPressed(column);
    });
}

void ContactListView::setNote(const QString& text)
{
    if (text.isEmpty()) {
        if (mNote)
            mNote->hide();
        return;
    }
    // The label is created at the first non-empty note and reused afterwards. It is a child of the
    // viewport, so its geometry is in viewport coordinates and it lies over the rows.
    if (!mNote) {
        mNote = new QLabel(viewport());
        mNote->setAutoFillBackground(true);
        mNote->setBackgroundRole(QPalette::ToolTipBase);
        mNote->setForegroundRole(QPalette::ToolTipText);
        mNote->setMargin(4);
    }
    mNote->setText(text);
    placeNote();
    mNote->show();
}

// Tests isHidden rather than visibility: a note set while the window itself is not yet shown still
// counts as present.
QString ContactListView::note() const { return mNote && !mNote->isHidden() ? mNote->text() : QString(); }

void ContactListView::placeNote()
{
    if (!mNote)
        return;
    // Sits flush with the bottom edge: a viewport 300 high and a label 24 high give a top of 276.
    // A viewport shorter than the label gives 0, so the text's top stays in view.
    const int height = mNote->sizeHint().height();
    mNote->setGeometry(0, qMax(0, viewport()->height() - height), viewport()->width(), height);
}

void ContactListView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    placeNote();
}

// Looked up through the parent chain on each call instead of being stored, so callers must handle
// nullptr.
Window1* ContactListView::owner() const
{
    for (QObject* p = parent(); p; p = p->parent()) {
        if (auto* w = qobject_cast<Window1*>(p))
            return w;
    }
    return nullptr;
}

int ContactListView::rowCount() const { return mModel->rowCount(); }

QString ContactListView::cellText(int row, int column) const { return mModel->cellText(row, column); }

void ContactListView::setCellText(int row, int column, const QString& text)
{
    mModel->setCellText(row, column, text);
}

QString ContactListView::cellTag(int row, int column) const { return mModel->cellTag(row, column); }

void ContactListView::setCellTag(int row, int column, const QString& tag)
{
    mModel->setCellTag(row, column, tag);
}

qint64 ContactListView::rowTag(int row) const { return mModel->rowTag(row); }

void ContactListView::removeAllRows()
{
    mModel->clear();
    // The view's range follows a reset only later; an empty list is at its top.
    verticalScrollBar()->setValue(0);
}

void ContactListView::removeRow(int row) { mModel->removeRows(row, 1); }

QList<qint64> ContactListView::heldKeys() const
{
    QList<qint64> keys;
    keys.reserve(rowCount());
    for (int r = 0; r < rowCount(); ++r)
        keys << mModel->rowTag(r);
    return keys;
}

QBitArray ContactListView::selectedRowFlags() const
{
    QBitArray flags(rowCount());
    for (int r = 0; r < flags.size(); ++r)
        flags.setBit(r, isRowSelected(r));
    return flags;
}

// Counts held rows only; a selected contact whose row is not loaded is not included.
int ContactListView::selectedRowCount() const { return int(selectedRowFlags().count(true)); }

int ContactListView::selectedRowIndex() const
{
    for (int r = 0; r < rowCount(); ++r) {
        if (isRowSelected(r))
            return r;
    }
    return -1;
}

// The current row is moved before the selection changes, so a handler of the changed signal
// already finds the new row. A row out of range clears the selection but leaves the current row
// where it was.
void ContactListView::setSelectedRowIndex(int row)
{
    if (row < 0 || row >= rowCount()) {
        mSelection.clear();
        return;
    }
    setCurrentRow(row);
    mSelection.selectOnly(mModel->rowTag(row));
}

bool ContactListView::isRowSelected(int row) const
{
    return row >= 0 && row < rowCount() && mSelection.contains(mModel->rowTag(row));
}

// When the selection stands for every contact it is first narrowed to explicit keys of held rows.
// With rows 11, 12 and 13 all selected, deselecting 12 leaves exactly 11 and 13, and contacts
// outside the held rows drop out. Otherwise the one key is added or removed and the rest of the
// selection stays.
void ContactListView::setRowSelected(int row, bool selected)
{
    if (row < 0 || row >= rowCount())
        return;
    const qint64 key = mModel->rowTag(row);
    if (mSelection.every()) {
        // The rows shown selected: this one joins them or leaves them.
        QList<qint64> keys = heldKeys();
        keys.removeIf([&](qint64 k) { return !mSelection.contains(k) || (!selected && k == key); });
        if (selected)
            keys << key;
        mSelection.selectExactly(keys);
    } else if (selected)
        mSelection.add({key});
    else
        mSelection.remove({key});
}

void ContactListView::setSelectedRows(const QBitArray& rows)
{
    QList<qint64> keys;
    // Bits beyond the held rows are ignored, and rows beyond the bits end up unselected.
    for (int r = 0; r < qMin(int(rows.size()), rowCount()); ++r) {
        if (rows.testBit(r))
            keys << mModel->rowTag(r);
    }
    mSelection.selectExactly(keys);
}

// Selects the held rows by key, which is narrower than a selection for which every() is true.
void ContactListView::selectAllRows() { mSelection.selectExactly(heldKeys()); }

int ContactListView::currentRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void ContactListView::setCurrentRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // Keeps the current column, or takes column 0 when there is no current cell. NoUpdate moves
    // the current index without asking for any selection.
    const QModelIndex current = currentIndex();
    selectionModel()->setCurrentIndex(mModel->index(row, current.isValid() ? current.column() : 0),
                                      QItemSelectionModel::NoUpdate);
}

int ContactListView::scrollPosition() const { return verticalScrollBar()->value(); }

void ContactListView::setScrollPosition(int row)
{
    // The range follows the rows only after the pending layout has run.
    updateGeometries();
    verticalScrollBar()->setValue(row);
}

int ContactListView::defaultRowHeight() const { return verticalHeader()->defaultSectionSize(); }

bool ContactListView::paintCellText(QPainter& painter, int row, int column, const QRect& textRect) const
{
    Window1* w = owner();
    return w && w->lbContacts_PaintCellText(painter, row, column, textRect);
}

namespace {
// Marks the selection changes made while the user's input is handled.
struct UserInput {
    // Raises the window's flag for the life of the object and then puts back its earlier value, so
    // nested handlers do not clear it too soon. Without a window the flag is `spare`, which must
    // be declared before `rollback`: it is then initialised first and destroyed last.
    explicit UserInput(Window1* w) : rollback(w ? w->mSelectionByUser : spare, true) {}
    bool spare = false;
    QScopedValueRollback<bool> rollback;
};
} // namespace

std::optional<QAbstractItemView::CursorAction> ContactListView::cursorActionOf(int key)
{
    switch (key) {
    case Qt::Key_Up:
        return QAbstractItemView::MoveUp;
    case Qt::Key_Down:
        return QAbstractItemView::MoveDown;
    case Qt::Key_Left:
        return QAbstractItemView::MoveLeft;
    case Qt::Key_Right:
        return QAbstractItemView::MoveRight;
    case Qt::Key_PageUp:
        return QAbstractItemView::MovePageUp;
    case Qt::Key_PageDown:
        return QAbstractItemView::MovePageDown;
    case Qt::Key_Home:
        return QAbstractItemView::MoveHome;
    case Qt::Key_End:
        return QAbstractItemView::MoveEnd;
    default:
        return std::nullopt;
    }
}

void ContactListView::keyPressEvent(QKeyEvent* event)
{
    const UserInput user(owner());
    Window1* w = owner();
    if (w && w->lbContacts_KeyDown(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    // Taken after the window has declined the key, so only a move made from here on is reported as
    // a change of row.
    const int before = currentRow();
    const std::optional<CursorAction> action = cursorActionOf(event->key());
    if (action) {
        // The keyboard's row moves here; the selection follows it below.
        const QModelIndex next = moveCursor(*action, event->modifiers());
        if (next.isValid())
            selectionModel()->setCurrentIndex(next, QItemSelectionModel::NoUpdate);
        event->accept();
    } else if (event->key() == Qt::Key_Space) {
        // Returns before the moved-row check below: Space acts on the current row and does not
        // move it.
        if (w && currentRow() >= 0)
            w->lbContacts_SpacePressed(currentRow(), event->modifiers());
        event->accept();
        return;
    } else {
        QTableView::keyPressEvent(event);
    }
    // A key that moved the keyboard's row (a letter typed finds a row too).
    if (w && currentRow() >= 0 && currentRow() != before)
        w->lbContacts_CurrentMoved(currentRow(), event->modifiers());
}

void ContactListView::mousePressEvent(QMouseEvent* event)
{
    const UserInput user(owner());
    Window1* w = owner();
    // Reset before any early return, so a press that the window consumes cannot continue an
    // earlier drag.
    mDraggedTo = -1;
    if (!w) {
        QTableView::mousePressEvent(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    if (w->lbContacts_MouseDown(p.x(), p.y(), event->modifiers())) {
        event->accept();
        return;
    }
    const QModelIndex index = indexAt(p);
    // A press below the last row still reaches the window's handlers, with row -1.
    const int row = index.isValid() ? index.row() : -1;
    if (w->lbContacts_CellPressed(row, index.isValid() ? index.column() : -1, p.x(), p.y())) {
        event->accept();
        return;
    }
    // The table moves its current row (it selects nothing itself).
    QTableView::mousePressEvent(event);
    // The window is told of the press whatever the button, since its call stands first in the
    // condition; only an accepted left press starts a drag. For row -1 the value stays at "no
    // drag".
    if (w->lbContacts_RowPressed(row, event->modifiers()) && event->button() == Qt::LeftButton)
        mDraggedTo = row;
}

void ContactListView::mouseMoveEvent(QMouseEvent* event)
{
    const UserInput user(owner());
    QTableView::mouseMoveEvent(event);
    Window1* w = owner();
    if (!w || mDraggedTo < 0 || !(event->buttons() & Qt::LeftButton))
        return;
    // A drag selects the rows from where it began to where it is.
    const int row = rowAt(int(event->position().y()));
    // Each row is reported once on entry. After a press on row 4, movement within it is silent, a
    // jump to row 7 reports 7 alone, and going back to 4 reports 4.
    if (row < 0 || row == mDraggedTo)
        return;
    mDraggedTo = row;
    w->lbContacts_RowDragged(row, event->modifiers());
}

void ContactListView::mouseReleaseEvent(QMouseEvent* event)
{
    const UserInput user(owner());
    mDraggedTo = -1;
    QTableView::mouseReleaseEvent(event);
    if (Window1* w = owner()) {
        const QPoint p = event->position().toPoint();
        w->lbContacts_MouseUp(p.x(), p.y());
    }
}

void ContactListView::wheelEvent(QWheelEvent* event)
{
    if (Window1* w = owner()) {
        // One notch away from the operator is an angle delta of 120 and arrives as -120.
        const QPoint p = event->position().toPoint();
        // The handler counts a negative delta as a move up (away from the
        // operator), the opposite of Qt's sign.
        if (w->lbContacts_MouseWheel(p.x(), p.y(), -event->angleDelta().x(),
                                     -event->angleDelta().y())) {
            event->accept();
            return;
        }
    }
    QTableView::wheelEvent(event);
}

QModelIndex ContactListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Home and End go to the first and last row, as in a list, not to the
    // first and last column of the row.
    if (action == MoveHome || action == MoveEnd)
        modifiers |= Qt::ControlModifier;
    // The added Ctrl affects this local copy only; keyPressEvent still passes the event's real
    // modifiers to the window, so Home is not taken for Ctrl+Home there.
    return QTableView::moveCursor(action, modifiers);
}
