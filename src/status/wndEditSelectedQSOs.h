#pragma once
// "Edit Selected QSOs": sets one field of every selected contact to a new
// value, optionally only where it holds a given current value, after a
// confirmation, in one transaction. Return and Escape press neither button.
#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class wndEditSelectedQSOs : public QDialog {
    Q_OBJECT

public:
    explicit wndEditSelectedQSOs(QWidget* parent = nullptr);

    // The keys to edit, set by the opener before the show.
    QList<qint64> SelectedPKs;

    QLabel* txtTitle = nullptr;
    QLabel* txtTitle2 = nullptr;
    QLabel* lblSelected = nullptr;
    QLabel* lblFieldToChange = nullptr;
    QComboBox* cbField = nullptr;
    QLabel* lblCurrentValue = nullptr;
    QLineEdit* txtCurrentValue = nullptr;
    QLabel* lblNewValue = nullptr;
    QLineEdit* txtNewValue = nullptr;
    QCheckBox* chkMatchCase = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnCancel = nullptr;

    // Writes the count line (on each activation).
    void Event_Activated();
    void cbField_SelectionChanged();
    void UpdateApplyButton();
    void btnApply_Pressed();
    // Runs the edit; true only when it was committed and changed a contact.
    bool ApplyBulkEdit();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The fixed field table's row of the chosen entry, or -1.
    int SelectedField() const;
};
