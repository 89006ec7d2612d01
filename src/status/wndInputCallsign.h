#pragma once
// "Please enter callsign": asks for one call sign, upper-casing it as it is
// typed. OK is the default button (Return), Cancel the cancel button (Escape).
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class wndInputCallsign : public QDialog {
    Q_OBJECT

public:
    explicit wndInputCallsign(QWidget* parent = nullptr);

    // True only when the dialog was left with OK.
    bool WasOK = false;
    // The field's text trimmed and upper-cased, taken by OK.
    QString EnteredCallsign;

    QLabel* lblCallsign = nullptr;
    QLineEdit* txtCallsign = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnOK = nullptr;

    void txtCallsign_TextChanged();
    void btnOK_Pressed();
    void btnCancel_Pressed();
};
