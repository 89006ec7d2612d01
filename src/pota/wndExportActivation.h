#pragma once
// "Export Activation": the pending activations; Export writes the selected
// one's upload file and clears its marks. A new window per opening.
#include "pota/PendingActivations.h"

#include <QWidget>

class QPushButton;
class QTreeWidget;

class wndExportActivation : public QWidget {
    Q_OBJECT
public:
    explicit wndExportActivation(QWidget* parent = nullptr);

    QTreeWidget* lbActivations = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnCancel = nullptr;

    void btnExport_Pressed();

private:
    // The activations listed, in row order (the list is built once).
    QList<PendingPOTAActivation> mActivations;
};
