#pragma once
// The main window's right-hand information panel.
#include <QWidget>

class QLabel;

class ConRightPanel : public QWidget {
    Q_OBJECT

public:
    explicit ConRightPanel(QWidget* parent = nullptr);

    // The one-line process-status label: the record-count line and the
    // progress lines of long jobs.
    QLabel* lblProcessStatus = nullptr;
    // The card layout's longest comment ("Max Comment Length: N").
    QLabel* lblMaxComment = nullptr;
};
