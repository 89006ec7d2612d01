#pragma once
// "Confirm Bulk Edit": the last question before a bulk edit writes. The
// opener sets the properties, shows it modally and reads Confirmed (the
// close box counts as Cancel). Return and Escape press neither button.
#include <QDialog>

class QLabel;
class QPushButton;

class wndConfirmBulkEdit : public QDialog {
    Q_OBJECT

public:
    explicit wndConfirmBulkEdit(QWidget* parent = nullptr);

    QString FieldName;
    QString CurrentValue;
    QString NewValue;
    qint64 QSOCount = 0;
    bool Confirmed = false;

    QLabel* lblFieldToChange = nullptr;
    QLabel* lblCurrentValue = nullptr;
    QLabel* lblNewValue = nullptr;
    QLabel* lblQSOsUpdated = nullptr;
    QLabel* LblNotChanged = nullptr;
    QLabel* lblPerformBU = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnCancel = nullptr;

    // Writes the four upper labels from the properties (on each activation).
    void Event_Activated();
    void btnApply_Pressed();
    void btnCancel_Pressed();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
