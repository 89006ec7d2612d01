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

namespace {

// Draws each cell's background and selection as the style does, then lets
// the list's paint handler draw the text (coloured rows) or draws it plainly.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(ContactListView* view) : QStyledItemDelegate(view), mView(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget)
                                   .adjusted(margin, 0, -margin, 0);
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

    setSelectionMode(QAbstractItemView::ExtendedSelection);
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

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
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

QString ContactListView::note() const { return mNote && !mNote->isHidden() ? mNote->text() : QString(); }

void ContactListView::placeNote()
{
    if (!mNote)
        return;
    const int height = mNote->sizeHint().height();
    mNote->setGeometry(0, qMax(0, viewport()->height() - height), viewport()->width(), height);
}

void ContactListView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    placeNote();
}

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

QBitArray ContactListView::selectedRowFlags() const
{
    QBitArray flags(rowCount());
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        for (int r = range.top(); r <= range.bottom() && r < flags.size(); ++r)
            flags.setBit(r);
    }
    return flags;
}

int ContactListView::selectedRowCount() const { return int(selectedRowFlags().count(true)); }

int ContactListView::selectedRowIndex() const
{
    int first = -1;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        if (first < 0 || range.top() < first)
            first = range.top();
    }
    return first < rowCount() ? first : -1;
}

void ContactListView::setSelectedRowIndex(int row)
{
    if (row < 0 || row >= rowCount()) {
        selectionModel()->clearSelection();
        return;
    }
    selectionModel()->setCurrentIndex(mModel->index(row, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool ContactListView::isRowSelected(int row) const
{
    return row >= 0 && row < rowCount() && selectionModel()->isRowSelected(row, {});
}

void ContactListView::setRowSelected(int row, bool selected)
{
    if (row < 0 || row >= rowCount())
        return;
    selectionModel()->select(mModel->index(row, 0),
                             (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                 | QItemSelectionModel::Rows);
}

void ContactListView::setSelectedRows(const QBitArray& rows, int from)
{
    from = qMax(from, 0);
    QItemSelection selection;
    const int n = qMin(int(rows.size()), rowCount());
    for (int r = from; r < n;) {
        if (!rows.testBit(r)) {
            ++r;
            continue;
        }
        int end = r;
        while (end + 1 < n && rows.testBit(end + 1))
            ++end;
        selection.select(mModel->index(r, 0), mModel->index(end, ContactListModel::kColumns - 1));
        r = end + 1;
    }
    if (from == 0) {
        selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        return;
    }
    if (from >= rowCount())
        return;
    selectionModel()->select(QItemSelection(mModel->index(from, 0),
                                            mModel->index(rowCount() - 1, ContactListModel::kColumns - 1)),
                             QItemSelectionModel::Deselect);
    selectionModel()->select(selection, QItemSelectionModel::Select);
}

void ContactListView::selectAllRows()
{
    if (rowCount() == 0)
        return;
    selectionModel()->select(QItemSelection(mModel->index(0, 0),
                                            mModel->index(rowCount() - 1, ContactListModel::kColumns - 1)),
                             QItemSelectionModel::ClearAndSelect);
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
    explicit UserInput(Window1* w) : rollback(w ? w->mSelectionByUser : spare, true) {}
    bool spare = false;
    QScopedValueRollback<bool> rollback;
};
} // namespace

void ContactListView::keyPressEvent(QKeyEvent* event)
{
    const UserInput user(owner());
    Window1* w = owner();
    if (w && w->lbContacts_KeyDown(event->key(), event->modifiers()))
        event->accept();
    else
        QTableView::keyPressEvent(event);
    if (w)
        w->lbContacts_InputHandled();
}

void ContactListView::mousePressEvent(QMouseEvent* event)
{
    const UserInput user(owner());
    Window1* w = owner();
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
    if (w->lbContacts_CellPressed(index.isValid() ? index.row() : -1, index.isValid() ? index.column() : -1, p.x(),
                                  p.y()))
        event->accept();
    else
        QTableView::mousePressEvent(event);
    w->lbContacts_InputHandled();
}

void ContactListView::mouseReleaseEvent(QMouseEvent* event)
{
    const UserInput user(owner());
    QTableView::mouseReleaseEvent(event);
    if (Window1* w = owner()) {
        const QPoint p = event->position().toPoint();
        w->lbContacts_InputHandled();
        w->lbContacts_MouseUp(p.x(), p.y());
    }
}

void ContactListView::wheelEvent(QWheelEvent* event)
{
    if (Window1* w = owner()) {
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
    return QTableView::moveCursor(action, modifiers);
}
