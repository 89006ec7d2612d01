/*
 * Shows keys and their meanings in a fixed two-column list with a Close button. The constructor
 * builds the controls and ends with Event_Opening, which empties the list, so rows can be added
 * only afterwards. AutoSizeColumns measures the rows present when it is called and therefore
 * belongs after the last AddLegendRow.
 */
#include "menus/wndLegendViewer.h"
#include "mainwindow/DialogPlacement.h"

#include "card/CardSupport.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>

namespace {
constexpr int kWidth = 780;
constexpr int kHeight = 580;
const QRect kList(20, 10, 732, 467);
constexpr int kFirstColumn = 190;
} // namespace

wndLegendViewer::wndLegendViewer(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("QSO Globals Lengend"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    resize(kWidth, kHeight);

    lbLegend = new QTreeWidget(this);
    lbLegend->setGeometry(kList);
    lbLegend->setColumnCount(2);
    lbLegend->setRootIsDecorated(false);
    lbLegend->setItemsExpandable(false);
    lbLegend->setDragDropMode(QAbstractItemView::NoDragDrop);
    lbLegend->setSelectionMode(QAbstractItemView::SingleSelection);
    lbLegend->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lbLegend->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbLegend->header()->setSectionsMovable(false);
    lbLegend->header()->setSectionResizeMode(QHeaderView::Fixed);
    lbLegend->header()->setStretchLastSection(true);
    lbLegend->setColumnWidth(0, kFirstColumn);

    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setGeometry(350, 512, 80, 20);
    // Buttons in a QDialog are auto-default unless told otherwise, and Return would then press
    // Close.
    btnClose->setAutoDefault(false);
    btnClose->setDefault(false);
    connect(btnClose, &QPushButton::clicked, this, [this] { btnClose_Pressed(); });
    setTabOrder(lbLegend, btnClose);

    Event_Opening();
}

void wndLegendViewer::Event_Opening()
{
    dialogs::FixSizeAndCentre(*this);
    lbLegend->clear();
    lbLegend->setHeaderHidden(false);
    lbLegend->setUniformRowHeights(true);
    lbLegend->setStyleSheet(QStringLiteral("QTreeView::item { height: 18px; }"));
}

void wndLegendViewer::btnClose_Pressed() { close(); }

void wndLegendViewer::AddLegendRow(const QString& column0, const QString& column1)
{
    // Passing the list as parent appends the row and makes the list its owner.
    auto* row = new QTreeWidgetItem(lbLegend);
    row->setText(0, column0);
    row->setText(1, column1);
}

int wndLegendViewer::KeyColumnWidth(const QStringList& keys)
{
    // Composing first counts a letter and its combining accent as one, and UCS-4 does the same for
    // a surrogate pair. A longest key of 12 characters gives 12 * 9 + 40 = 148; no keys give 40.
    qsizetype longest = 0;
    for (const QString& key : keys) // characters, not UTF-16 units
        longest = std::max(longest, key.normalized(QString::NormalizationForm_C).toUcs4().size());
    return int(longest * 9 + 40);
}

void wndLegendViewer::AutoSizeColumns()
{
    QStringList keys;
    for (int i = 0; i < lbLegend->topLevelItemCount(); ++i)
        keys << lbLegend->topLevelItem(i)->text(0);
    lbLegend->setColumnWidth(0, KeyColumnWidth(keys));
}

void wndLegendViewer::keyPressEvent(QKeyEvent* event)
{
    // No key handling of its own: Return and Escape leave the window open.
    if (!dialogs::SwallowDialogKey(event))
        QDialog::keyPressEvent(event);
}

void wndLegendViewer::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The list grows by as much as the window exceeds its design size: at 800 x 600 it is 752 x
    // 487. The constructor's resize() comes before lbLegend exists, but Qt holds a hidden window's
    // resize event until it is shown.
    lbLegend->setGeometry(kList.adjusted(0, 0, width() - kWidth, height() - kHeight));
}
