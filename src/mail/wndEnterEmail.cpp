/*
 * Asks for one e-mail address and leaves the answer in two public fields. The caller must look at
 * WasOK, or at the dialog's result, before it uses EnteredEmail.
 */
#include "mail/wndEnterEmail.h"

#include "mainwindow/DialogPlacement.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

wndEnterEmail::wndEnterEmail(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Untitled"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    resize(452, 182);
    lblEnterEmail = new QLabel(QStringLiteral("Enter E-Mail:"), this);
    lblEnterEmail->setGeometry(20, 35, 80, 20);
    lblEnterEmail->setStyleSheet(QStringLiteral("color: black;"));
    txtEmail = new QLineEdit(this);
    txtEmail->setGeometry(112, 35, 328, 22);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setGeometry(128, 116, 80, 20);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setGeometry(291, 116, 80, 20);
    // Keeps Enter on OK even while Cancel has the focus.
    btnCancel->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOK_Pressed(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancel_Pressed(); });
    dialogs::FixSizeAndCentre(*this);
    txtEmail->setFocus();
}

void wndEnterEmail::btnOK_Pressed()
{
    // Both fields are set before accept(), which ends the dialog and lets the caller read them.
    // The text is trimmed and not otherwise examined, so an empty box gives an empty address with
    // WasOK true.
    EnteredEmail = txtEmail->text().trimmed();
    WasOK = true;
    accept();
}

// Escape comes here too (QDialog::reject is not overridden: it closes with
// WasOK left False).
void wndEnterEmail::btnCancel_Pressed()
{
    WasOK = false;
    reject();
}
