/*
 * Lists the pending activations once, when the window is built, and exports the one selected. Each
 * row carries its index into mActivations, which is how btnExport_Pressed gets from the selection
 * back to the date and park it passes to the main window. After a successful export the analysis
 * window is brought up to date, or opened, and this window closes.
 */
#include "pota/wndExportActivation.h"

#include "core/Ui.h"
#include "mainwindow/Window1.h"
#include "menus/Guarded.h"
#include "pota/PotaWindows.h"
#include "pota/wndPOTAAnalyze.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

wndExportActivation::wndExportActivation(QWidget* parent) : QWidget(parent, Qt::Window)
{
    pota::SetUpToolWindow(*this, "Export Activation", 600, 400);

    lbActivations = new QTreeWidget(this);
    lbActivations->setGeometry(20, 36, 560, 274);
    lbActivations->setColumnCount(4);
    lbActivations->setHeaderLabels({QStringLiteral("UTC Date"), QStringLiteral("Park"), QStringLiteral("QSOs"),
                                    QStringLiteral("Status")});
    lbActivations->setRootIsDecorated(false);
    lbActivations->setItemsExpandable(false);
    lbActivations->setSelectionMode(QAbstractItemView::SingleSelection);
    lbActivations->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbActivations->setDragDropMode(QAbstractItemView::NoDragDrop);
    lbActivations->header()->setSectionResizeMode(QHeaderView::Fixed);
    lbActivations->header()->setSectionsMovable(false);
    lbActivations->header()->setStretchLastSection(false);
    // The columns are fixed and there is no horizontal scroll bar, so they must fit inside the
    // frame: with a frame 1 pixel wide, (560 - 2) / 4 gives 139 each.
    for (int c = 0; c < 4; ++c)
        lbActivations->setColumnWidth(c, (560 - 2 * lbActivations->frameWidth()) / 4);
    btnExport = new QPushButton(QStringLiteral("Export"), this);
    btnExport->setGeometry(135, 340, 80, 20);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setGeometry(402, 340, 80, 20);
    for (QPushButton* b : {btnExport, btnCancel})
        b->setAutoDefault(false);
    connect(btnExport, &QPushButton::clicked, this, [this] { menus::Guarded([this] { btnExport_Pressed(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);

    // Asks existing(), as instance() would create an analysis window just to be centred over.
    if (const wndPOTAAnalyze* analysis = wndPOTAAnalyze::existing())
        pota::CentreOver(*this, *analysis);
    mActivations = Window1::BuildPendingActivations();
    for (int i = 0; i < mActivations.size(); ++i) {
        const PendingPOTAActivation& a = mActivations[i];
        auto* row = new QTreeWidgetItem(lbActivations, {a.ContactDate, a.MyPark, QString::number(a.QSOCount),
                                                        pota::ActivationStatus(a)});
        // Ties the row to its activation, so mActivations must not be reordered or shortened while
        // the rows stand.
        row->setData(0, Qt::UserRole, i);
    }
    // The first row starts out selected, so Export works at once; with nothing pending,
    // btnExport_Pressed shows its message instead.
    if (lbActivations->topLevelItemCount() > 0)
        lbActivations->setCurrentItem(lbActivations->topLevelItem(0));
}

void wndExportActivation::btnExport_Pressed()
{
    const QList<QTreeWidgetItem*> selected = lbActivations->selectedItems();
    if (selected.isEmpty()) {
        ui::Message(QStringLiteral("Please select an activation to export."), this);
        return;
    }
    const PendingPOTAActivation a = mActivations.value(selected.first()->data(0, Qt::UserRole).toInt());
    // On false the window stays open with its selection, and the analysis is left alone.
    if (!Window1::instance().ExportPOTAActivation(a.ContactDate, a.MyPark))
        return;
    // Must be asked before instance(), which creates the window and would make the answer always
    // false. Only a new window needs show().
    const bool created = !wndPOTAAnalyze::existing();
    wndPOTAAnalyze& analysis = wndPOTAAnalyze::instance();
    if (created)
        analysis.show();
    // Rebuilt after the export, so the report reads the state the export left behind.
    analysis.RefreshAnalysis();
    close();
}
