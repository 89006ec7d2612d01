#pragma once
// A small read-only dialog that shows where the program's working files
// are: the open database, the default backup location, the current card
// layout file and its image. Fixed size, centred over the main window.
#include <QDialog>

class QLabel;
class QPushButton;

class wndFileLocations : public QDialog {
    Q_OBJECT

public:
    explicit wndFileLocations(QWidget* parent = nullptr);

    // Fills the path labels; the backup location comes from the settings.
    void SetPaths(const QString& dbPath, const QString& icfPath, const QString& imagePath);

    QLabel* lblInfo = nullptr;
    QLabel* lblDbTitle = nullptr;
    QLabel* lblDBPath = nullptr;
    QLabel* lblBackupTitle = nullptr;
    QLabel* lblBackupPath = nullptr;
    QLabel* lblICFTitle = nullptr;
    QLabel* lblICFPath = nullptr;
    QLabel* lblImageTitle = nullptr;
    QLabel* lblImagePath = nullptr;
    QPushButton* btnClose = nullptr;

    void btnClose_Pressed();

private:
    void Event_Opening();
};
