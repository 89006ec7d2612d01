#pragma once
// The "Record to record" range dialog of the ADIF export: two record
// numbers (PriKey values) read after the modal show through FromRec, ToRec
// and WasOK. Return and Escape press neither button.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class wndExportRecs : public QDialog {
    Q_OBJECT

public:
    explicit wndExportRecs(QWidget* parent = nullptr);

    qint64 FromRec = 0;
    qint64 ToRec = 0;
    bool WasOK = false;

    QLabel* lblFromRec = nullptr;
    QLineEdit* txtFrom = nullptr;
    QLabel* lblToRecord = nullptr;
    QLineEdit* txtTo = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    void btnOK_Pressed();
    void btnCancel_Pressed();
    // Fixed size, centred over the main window.
    void Event_Opening();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
