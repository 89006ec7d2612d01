/*
 * Shows what a bulk edit is about to do and records the user's answer. The opener fills in the
 * public properties, and Event_Activated turns them into label texts when the dialog is shown or
 * activated. The two button slots set Confirmed and end the modal run, after which the opener
 * reads it.
 */
#include "status/wndConfirmBulkEdit.h"

#include "mainwindow/DialogPlacement.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

wndConfirmBulkEdit::wndConfirmBulkEdit(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Confirm Bulk Edit"));
    setFixedSize(600, 250);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    int top = 20;
    // Each call places a label and moves top down by 28, so the order of the calls is the order on
    // screen. The six labels start at 20, 48, 76, 104, 132 and 160; the last ends at 180, above
    // the buttons at 200.
    const auto label = [&](const QString& text) {
        auto* l = new QLabel(text, this);
        l->setGeometry(20, top, 560, 20);
        top += 28;
        return l;
    };
    // The first four stay empty until Event_Activated, because the properties are not set during
    // construction.
    lblFieldToChange = label(QString());
    lblCurrentValue = label(QString());
    lblNewValue = label(QString());
    lblQSOsUpdated = label(QString());
    LblNotChanged = label(QStringLiteral("This operation cannot be undone. "));
    lblPerformBU = label(QStringLiteral(
        "Recommendation:: Consider using \"Save System Files\" before  making large bulk changes."));
    btnApply = new QPushButton(QStringLiteral("Apply"), this);
    btnApply->setGeometry(180, 200, 100, 24);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setGeometry(320, 200, 100, 24);
    for (QPushButton* b : {btnApply, btnCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(btnApply, &QPushButton::clicked, this, &wndConfirmBulkEdit::btnApply_Pressed);
    connect(btnCancel, &QPushButton::clicked, this, &wndConfirmBulkEdit::btnCancel_Pressed);
    // Left unplaced: a dialog shows centred over its parent, the bulk editor.
}

void wndConfirmBulkEdit::Event_Activated()
{
    lblFieldToChange->setText(QStringLiteral("You are about to change the \"") + FieldName
                              + QStringLiteral("\" field."));
    // A blank current value means that the edit is not narrowed by old content, which the label
    // spells out.
    lblCurrentValue->setText(QStringLiteral("Current value: ")
                             + (CurrentValue.trimmed().isEmpty() ? QStringLiteral("(all values)") : CurrentValue));
    lblNewValue->setText(QStringLiteral("New value: ") + NewValue);
    lblQSOsUpdated->setText(QString::number(QSOCount) + QStringLiteral(" QSOs will be updated."));
}

void wndConfirmBulkEdit::btnApply_Pressed()
{
    Confirmed = true;
    accept();
}

void wndConfirmBulkEdit::btnCancel_Pressed()
{
    // The close box goes to QDialog::reject without passing here, so that path relies on Confirmed
    // being false beforehand.
    Confirmed = false;
    reject();
}

bool wndConfirmBulkEdit::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        Event_Activated();
    return QDialog::event(event);
}

void wndConfirmBulkEdit::showEvent(QShowEvent* event)
{
    // A window can be shown without being activated, so the texts are also written here, before it
    // appears.
    Event_Activated();
    QDialog::showEvent(event);
}

void wndConfirmBulkEdit::keyPressEvent(QKeyEvent* event)
{
    if (!dialogs::SwallowDialogKey(event))
        QDialog::keyPressEvent(event);
}
