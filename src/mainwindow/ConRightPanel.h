#pragma once
// The main window's right-hand information panel.
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

class ConRightPanel : public QWidget {
    Q_OBJECT

public:
    explicit ConRightPanel(QWidget* parent = nullptr);

    // The one-line process-status label: the record-count line and the
    // progress lines of long jobs.
    QLabel* lblProcessStatus = nullptr;

    // The lookup details, shown and hidden as a group with the list's
    // display after each load.
    QWidget* QRZPic = nullptr;
    QLabel* lblCall = nullptr;
    QLabel* lblMailLine1 = nullptr;
    QLabel* lblMailLine2 = nullptr;
    QLabel* lblMailLine3 = nullptr;
    QLabel* lblMailLine4 = nullptr;
    QLabel* lblUserEmail = nullptr;
    QLabel* lblMessage = nullptr;
    QLabel* lblCheckpoint = nullptr;
    QLabel* lblMaxComment = nullptr;
    QPushButton* btnQRZData = nullptr;
    QListWidget* lbQRZResults = nullptr;

    // The selected contact has a lookup result (the photo canvas reads it).
    bool mHasQRZData = false;
    void SetHasQRZData(bool hasData);
};
