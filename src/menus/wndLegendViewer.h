#pragma once
// The two-column legend window, shown modally. The caller sets the title and
// the column headers, adds rows and sizes the columns before the show.
#include <QDialog>

class QTreeWidget;

class wndLegendViewer : public QDialog {
    Q_OBJECT

public:
    explicit wndLegendViewer(QWidget* parent = nullptr);

    QTreeWidget* lbLegend = nullptr;

    void AddLegendRow(const QString& column0, const QString& column1);
    // Column 0 as wide as its longest text in characters times 9 plus 40
    // pixels; column 1 takes the rest.
    void AutoSizeColumns();

private:
    void Event_Opening();
};
