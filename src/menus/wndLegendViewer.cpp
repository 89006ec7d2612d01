#include "menus/wndLegendViewer.h"

#include "card/CardSupport.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

wndLegendViewer::wndLegendViewer(QWidget* parent) : QDialog(parent)
{
    resize(640, 560);
    lbLegend = new QTreeWidget(this);
    lbLegend->setColumnCount(2);
    lbLegend->setRootIsDecorated(false);
    lbLegend->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbLegend);
    Event_Opening();
}

void wndLegendViewer::Event_Opening()
{
    cardsupport::FixSizeAndCentre(*this);
    lbLegend->clear();
    lbLegend->setHeaderHidden(false);
    lbLegend->setUniformRowHeights(true);
    lbLegend->setStyleSheet(QStringLiteral("QTreeView::item { height: 18px; }"));
}

void wndLegendViewer::AddLegendRow(const QString& column0, const QString& column1)
{
    auto* row = new QTreeWidgetItem(lbLegend);
    row->setText(0, column0);
    row->setText(1, column1);
}

void wndLegendViewer::AutoSizeColumns()
{
    int longest = 0;
    for (int i = 0; i < lbLegend->topLevelItemCount(); ++i)
        longest = std::max<int>(longest, int(lbLegend->topLevelItem(i)->text(0).size()));
    const int first = longest * 9 + 40;
    lbLegend->setColumnWidth(0, first);
    lbLegend->setColumnWidth(1, std::max(lbLegend->viewport()->width() - first, 40));
}
