#pragma once
// The contact list `lbContacts`: a table over ContactListModel that shows
// the loaded rows and hands its own events (selection changed, header
// pressed, key down, cell pressed, mouse down, up and wheel, cell text
// painting) to the Window1::lbContacts_* handlers of the window that holds
// it. It has no vertical scroll bar of its own: `sbContacts` scrolls the log.
// Its rows take their selected look from the one selection it holds
// (ContactSelection); the table's own selection model holds none, only the
// keyboard's current row.
#include "mainwindow/ContactSelection.h"

#include <QBitArray>
#include <QTableView>
#include <optional>

class ContactListModel;
class QLabel;
class QPainter;
class Window1;

class ContactListView : public QTableView {
    Q_OBJECT

public:
    explicit ContactListView(QWidget* parent = nullptr);

    ContactListModel* contactModel() const { return mModel; }

    // Rows and cells, as the rest of the program addresses them.
    int rowCount() const;
    int lastRowIndex() const { return rowCount() - 1; }
    QString cellText(int row, int column) const;
    void setCellText(int row, int column, const QString& text);
    QString cellTag(int row, int column) const;
    void setCellTag(int row, int column, const QString& tag);
    qint64 rowTag(int row) const;
    void removeAllRows();
    // Removes one row (the rows below move up); out of range does nothing.
    void removeRow(int row);

    // The one selection, and the rows held as it has them.
    ContactSelection& selection() { return mSelection; }
    const ContactSelection& selection() const { return mSelection; }
    // The keys of the rows held, in the list's order.
    QList<qint64> heldKeys() const;
    int selectedRowCount() const;
    // The first selected row, -1 when none is selected.
    int selectedRowIndex() const;
    // The row's contact alone is the selection, and the row the keyboard's
    // (-1: nothing is selected).
    void setSelectedRowIndex(int row);
    bool isRowSelected(int row) const;
    void setRowSelected(int row, bool selected);
    // One bit per held row: set when the row is selected.
    QBitArray selectedRowFlags() const;
    // Exactly the contacts of the rows whose bits are set.
    void setSelectedRows(const QBitArray& rows);
    // Every held row's contact.
    void selectAllRows();
    // The keyboard's row, -1 when there is none.
    int currentRow() const;
    void setCurrentRow(int row);
    // The move of the keyboard's row that a key asks for, if any.
    static std::optional<CursorAction> cursorActionOf(int key);

    // The index of the top visible row.
    int scrollPosition() const;
    void setScrollPosition(int row);
    int defaultRowHeight() const;

    // A line of text over the foot of the rows (a move that waits, say);
    // empty hides it.
    void setNote(const QString& text);
    QString note() const;

    // Paints a cell's text through the window's handler; false when the
    // handler left the text to the default drawing.
    bool paintCellText(QPainter& painter, int row, int column, const QRect& textRect) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeNote();

    // The main window holding this list, or nullptr (a list on its own).
    Window1* owner() const;

    ContactListModel* mModel = nullptr;
    ContactSelection mSelection;
    QLabel* mNote = nullptr;
    // While the left button pressed on a row is held, the row a drag from
    // it last reached (at first the row pressed); -1: no drag.
    int mDraggedTo = -1;
};
