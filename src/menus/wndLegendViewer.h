#pragma once
// The two-column legend window, 780 x 580, centred over the main window. Its
// opener sets the title and the column headers, adds rows, sizes the columns
// once and shows it modally. It has no key handling of its own: Return and
// Escape leave it open.
#include <QDialog>

class QPushButton;
class QTreeWidget;

class wndLegendViewer : public QDialog {
    Q_OBJECT

public:
    explicit wndLegendViewer(QWidget* parent = nullptr);

    QTreeWidget* lbLegend = nullptr;
    QPushButton* btnClose = nullptr;

    // Appends a row as given: key in column 0, meaning in column 1.
    void AddLegendRow(const QString& column0, const QString& column1);
    // Column 0 as wide as its longest key in characters times 9 plus 40
    // points; column 1 takes the rest.
    void AutoSizeColumns();
    // The width AutoSizeColumns gives column 0 for these keys.
    static int KeyColumnWidth(const QStringList& keys);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Event_Opening();
    void btnClose_Pressed();
};
