/*
 * Collects a field, an optional current value and a new value, and applies them to the contacts in
 * SelectedPKs. The chosen field steers the dialog: its row in bulkedit::kFields decides whether
 * case matching is offered and whether an empty new value is allowed. Apply checks the input, asks
 * through wndConfirmBulkEdit, and then ApplyBulkEdit runs the edit, reloads the main list and
 * reports the result. The dialog closes itself after an edit that changed something and otherwise
 * stays open for another try.
 */
#include "status/wndEditSelectedQSOs.h"

#include "core/App.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "mainwindow/DialogPlacement.h"
#include "mainwindow/Window1.h"
#include "menus/Guarded.h"
#include "status/BulkEdit.h"
#include "status/wndConfirmBulkEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

wndEditSelectedQSOs::wndEditSelectedQSOs(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Edit Selected QSOs"));
    setFixedSize(500, 320);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    const auto label = [this](const QString& text, QRect place) {
        auto* l = new QLabel(text, this);
        l->setGeometry(place);
        return l;
    };
    txtTitle = label(QStringLiteral("Edit the selected QSOs."), {20, 14, 460, 20});
    txtTitle2 = label(QStringLiteral("Only the selected field will be changed."), {20, 38, 460, 20});
    lblSelected = label(QStringLiteral("0 QSOs Selected"), {20, 66, 460, 20});
    lblFieldToChange = label(QStringLiteral("Field to change:"), {20, 102, 130, 22});
    cbField = new QComboBox(this);
    cbField->setGeometry(160, 102, 200, 24);
    lblCurrentValue = label(QStringLiteral("Current value:"), {20, 140, 130, 22});
    txtCurrentValue = new QLineEdit(this);
    txtCurrentValue->setGeometry(160, 140, 300, 22);
    lblNewValue = label(QStringLiteral("New value:"), {20, 176, 130, 22});
    txtNewValue = new QLineEdit(this);
    txtNewValue->setGeometry(160, 176, 300, 22);
    chkMatchCase = new QCheckBox(QStringLiteral("Match case"), this);
    chkMatchCase->setGeometry(160, 212, 200, 22);
    btnApply = new QPushButton(QStringLiteral("Apply"), this);
    btnApply->setGeometry(140, 268, 100, 24);
    btnApply->setEnabled(false);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setGeometry(260, 268, 100, 24);
    for (QPushButton* b : {btnApply, btnCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    setTabOrder(cbField, txtCurrentValue);
    setTabOrder(txtCurrentValue, txtNewValue);
    setTabOrder(txtNewValue, chkMatchCase);
    setTabOrder(chkMatchCase, btnApply);
    setTabOrder(btnApply, btnCancel);
    // Connected before the list is filled, so adding the first entry already runs the slot. The
    // check box and the Apply button it uses must therefore exist by now.
    connect(cbField, &QComboBox::currentIndexChanged, this, &wndEditSelectedQSOs::cbField_SelectionChanged);
    connect(txtNewValue, &QLineEdit::textChanged, this, &wndEditSelectedQSOs::UpdateApplyButton);
    connect(btnApply, &QPushButton::clicked, this, [this] { menus::Guarded([this] { btnApply_Pressed(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Opening: the twelve fields, "Band" chosen.
    for (int i = 0; i < bulkedit::kFieldCount; ++i)
        cbField->addItem(QString::fromLatin1(bulkedit::kFields[i].text), i);
    cbField->setCurrentIndex(0);
    // setCurrentIndex emits no signal when the index does not change, and the first added entry is
    // already current. The direct call sets the check box and button in either case.
    cbField_SelectionChanged();
}

int wndEditSelectedQSOs::SelectedField() const
{
    if (cbField->currentIndex() < 0)
        return -1;
    bool ok = false;
    const int field = cbField->currentData().toInt(&ok);
    // The entry's data is its row in kFields. The range check lets callers index the table after
    // testing for a negative result alone.
    return ok && field >= 0 && field < bulkedit::kFieldCount ? field : -1;
}

void wndEditSelectedQSOs::Event_Activated()
{
    lblSelected->setText(QString::number(SelectedPKs.size()) + QStringLiteral(" QSOs selected"));
}

void wndEditSelectedQSOs::cbField_SelectionChanged()
{
    const int field = SelectedField();
    // For a field without case matching the box is cleared as well as disabled, so an old tick
    // does not come back when another field is chosen. With no field chosen (-1) the box stays
    // enabled.
    if (field >= 0 && !bulkedit::kFields[field].matchCase) {
        chkMatchCase->setChecked(false);
        chkMatchCase->setEnabled(false);
    } else {
        chkMatchCase->setEnabled(true);
    }
    UpdateApplyButton();
}

void wndEditSelectedQSOs::UpdateApplyButton()
{
    const int field = SelectedField();
    if (field < 0)
        btnApply->setEnabled(false);
    else
        btnApply->setEnabled(bulkedit::kFields[field].clearable || !txtNewValue->text().trimmed().isEmpty());
}

void wndEditSelectedQSOs::btnApply_Pressed()
{
    const int field = SelectedField();
    const QString current = txtCurrentValue->text().trimmed();
    const QString value = txtNewValue->text().trimmed();
    // The same conditions that UpdateApplyButton uses are tested again, so the edit does not
    // depend on the button state alone, and here the user is told the reason.
    if (field < 0) {
        ui::Message(QStringLiteral("Please select a field to change."), this);
        return;
    }
    if (!bulkedit::kFields[field].clearable && value.isEmpty()) {
        ui::Message(QStringLiteral("This field cannot be cleared.\n\nPlease enter a new value."), this);
        return;
    }
    wndConfirmBulkEdit confirm(this);
    confirm.FieldName = QString::fromLatin1(bulkedit::kFields[field].text);
    confirm.CurrentValue = current;
    confirm.NewValue = value;
    confirm.QSOCount = SelectedPKs.size();
    confirm.Confirmed = false;
    ui::seam().exec(confirm);
    // Nothing has been written up to this point, so Cancel or the close box simply returns to the
    // editor with its input kept.
    if (!confirm.Confirmed)
        return;
    if (ApplyBulkEdit())
        accept();
}

bool wndEditSelectedQSOs::ApplyBulkEdit()
{
    // Without an open database or a chosen field this returns false and shows no message.
    SQLite::Database* db = App().db();
    const int field = SelectedField();
    if (!db || field < 0)
        return false;
    const bool matchCase = chkMatchCase->isEnabled() && chkMatchCase->isChecked();
    bulkedit::Outcome outcome;
    try {
        // The texts are read and trimmed again exactly as in btnApply_Pressed. The confirmation
        // was modal, so they are still the values the user agreed to.
        outcome = bulkedit::Apply(*db, field, SelectedPKs, txtCurrentValue->text().trimmed(),
                                  txtNewValue->text().trimmed(), matchCase);
    } catch (const std::exception& e) {
        // A failed edit ends here: the main list is not reloaded, and false keeps the dialog open.
        ui::Message(QStringLiteral("Bulk edit failed.\n\n") + errorText(e), this);
        return false;
    }
    // The edit is committed: a reload failure is told after its outcome.
    QString reloadError;
    // A separate try block keeps a reload error from being reported as a failed edit.
    try {
        Window1::instance().ReloadContacts();
    } catch (const std::exception& e) {
        reloadError = errorText(e);
    }
    const QString refused = bulkedit::RefusedText(outcome);
    // Three results are told apart. With 3 of 50 contacts changed the text begins "3 of 50
    // selected QSOs", followed by the refusals if there are some. With none changed but some
    // refused, it is reported as a failure; with neither, nothing matched.
    if (outcome.changed > 0)
        ui::Message(QString::number(outcome.changed) + QStringLiteral(" of ") + QString::number(SelectedPKs.size())
                        + QStringLiteral(" selected QSOs were updated successfully.")
                        + (refused.isEmpty() ? QString() : QStringLiteral("\n\n") + refused),
                    this);
    else if (!refused.isEmpty())
        ui::Message(QStringLiteral("Bulk edit failed.\n\n") + outcome.refusal + QStringLiteral("\n\n") + refused, this);
    else
        ui::Message(QStringLiteral("No selected QSOs matched the update criteria.\n\nNo records were changed."),
                    this);
    if (!reloadError.isEmpty())
        ui::Message(QStringLiteral("Could not reload the contact list:\n") + reloadError, this);
    // A reload failure does not alter the result: changed contacts still close the dialog.
    return outcome.changed > 0;
}

bool wndEditSelectedQSOs::event(QEvent* event)
{
    // Refreshes the count and still passes the event on, since QDialog needs it for its own work.
    if (event->type() == QEvent::WindowActivate)
        Event_Activated();
    return QDialog::event(event);
}

void wndEditSelectedQSOs::showEvent(QShowEvent* event)
{
    // SelectedPKs is filled after construction, so the "0 QSOs Selected" set there is replaced
    // before the dialog appears.
    Event_Activated();
    QDialog::showEvent(event);
}

void wndEditSelectedQSOs::keyPressEvent(QKeyEvent* event)
{
    if (!dialogs::SwallowDialogKey(event))
        QDialog::keyPressEvent(event);
}
