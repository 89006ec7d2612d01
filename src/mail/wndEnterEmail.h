#pragma once
// Asks for the address of a manual card e-mail.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class wndEnterEmail : public QDialog {
    Q_OBJECT

public:
    explicit wndEnterEmail(QWidget* parent = nullptr);

    QLabel* lblEnterEmail = nullptr;
    QLineEdit* txtEmail = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // The address as typed, trimmed; True only after OK.
    QString EnteredEmail;
    bool WasOK = false;

    void btnOK_Pressed();
    void btnCancel_Pressed();
};
