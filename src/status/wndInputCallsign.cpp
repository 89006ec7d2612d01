/*
 * Prompts for one line of text and leaves the answer in two public fields, WasOK and
 * EnteredCallsign, for the caller to read once the dialog has closed. Every edit is put into
 * capitals in place, and OK stores a trimmed copy before it accepts. Cancel leaves EnteredCallsign
 * untouched, so WasOK has to be checked first.
 */
#include "status/wndInputCallsign.h"

#include "mainwindow/DialogPlacement.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

wndInputCallsign::wndInputCallsign(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Please enter callsign"));
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    resize(448, 144);
    lblCallsign = new QLabel(QStringLiteral("Enter Callign:"), this);
    lblCallsign->setGeometry(31, 34, 84, 20);
    txtCallsign = new QLineEdit(this);
    txtCallsign->setGeometry(120, 32, 279, 22);
    txtCallsign->setStyleSheet(QStringLiteral("QLineEdit { background: white; color: black; }"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setGeometry(120, 87, 80, 20);
    // Otherwise Cancel would become the default while it has the focus, and Return would press it
    // instead of OK.
    btnCancel->setAutoDefault(false);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setGeometry(277, 87, 80, 20);
    btnOK->setDefault(true);
    setTabOrder(txtCallsign, btnCancel);
    setTabOrder(btnCancel, btnOK);
    connect(txtCallsign, &QLineEdit::textChanged, this, &wndInputCallsign::txtCallsign_TextChanged);
    connect(btnOK, &QPushButton::clicked, this, &wndInputCallsign::btnOK_Pressed);
    // Escape rejects the dialog, as the cancel button does.
    connect(btnCancel, &QPushButton::clicked, this, &wndInputCallsign::btnCancel_Pressed);

    dialogs::FixSizeAndCentre(*this);
    txtCallsign->setFocus();
    txtCallsign->selectAll();
}

void wndInputCallsign::txtCallsign_TextChanged()
{
    const QString upper = txtCallsign->text().toUpper();
    if (upper == txtCallsign->text())
        return;
    // setText moves the caret to the end, so its place is saved first: "a" typed inside "KW" gives
    // "KaW" with the caret at 2, not 3.
    const int caret = txtCallsign->cursorPosition();
    // Keeps setText from emitting textChanged and entering this slot again.
    const QSignalBlocker quiet(txtCallsign);
    txtCallsign->setText(upper);
    txtCallsign->setCursorPosition(caret);
}

void wndInputCallsign::btnOK_Pressed()
{
    EnteredCallsign = txtCallsign->text().trimmed().toUpper();
    WasOK = true;
    accept();
}

void wndInputCallsign::btnCancel_Pressed()
{
    WasOK = false;
    reject();
}
