/*
 * Offers a fixed list of flags and hands back the code behind the chosen row. SelectedFlag starts
 * as the initial flag, OK replaces it and Cancel restores it, so it can be read however the dialog
 * ends.
 */
#include "status/wndQSOFlag.h"

#include "mainwindow/DialogPlacement.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>

wndQSOFlag::wndQSOFlag(const QString& initialFlag, QWidget* parent)
    : QDialog(parent), InitialFlag(initialFlag), SelectedFlag(initialFlag)
{
    setWindowTitle(QStringLiteral("Flag"));
    resize(306, 172);
    cbFlag = new QComboBox(this);
    cbFlag->setGeometry(20, 34, 266, 20);
    static const char* const rows[][2] = {{"Clear", ""},          {"Mailed", "M"},  {"No Email", "1"},
                                          {"Blacklisted", "2"},   {"Ignored", "3"}, {"VIDIDUR", "4"},
                                          {"Skipped Recent", "5"}};
    // The code travels as the row's item data; the visible text is never returned.
    for (const auto& row : rows)
        cbFlag->addItem(QString::fromLatin1(row[0]), QString::fromLatin1(row[1]));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setGeometry(45, 114, 80, 20);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setGeometry(194, 114, 80, 20);
    for (QPushButton* b : {btnOK, btnCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(btnOK, &QPushButton::clicked, this, &wndQSOFlag::btnOK_Pressed);
    connect(btnCancel, &QPushButton::clicked, this, &wndQSOFlag::btnCancel_Pressed);

    dialogs::FixSizeAndCentre(*this);
    // The fallback when no code matches: "m" selects Mailed, while "9" stays on Clear, and OK
    // would then replace it although Cancel keeps "9".
    cbFlag->setCurrentIndex(0);
    for (int i = 0; i < cbFlag->count(); ++i) {
        if (cbFlag->itemData(i).toString().compare(InitialFlag, Qt::CaseInsensitive) == 0) {
            cbFlag->setCurrentIndex(i);
            break;
        }
    }
}

void wndQSOFlag::btnOK_Pressed()
{
    SelectedFlag = cbFlag->currentIndex() < 0 ? QString() : cbFlag->currentData().toString();
    accept();
}

void wndQSOFlag::btnCancel_Pressed()
{
    SelectedFlag = InitialFlag;
    reject();
}

void wndQSOFlag::keyPressEvent(QKeyEvent* event)
{
    // QDialog's own handler closes the dialog on Escape, so it only gets keys that were not
    // swallowed.
    if (!dialogs::SwallowDialogKey(event))
        QDialog::keyPressEvent(event);
}
