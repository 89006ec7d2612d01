#pragma once
// The flag dialog "Flag": one contact's status letter chosen from a list of
// seven (Clear and the six status texts). Return and Escape do nothing.
#include <QDialog>

class QComboBox;
class QPushButton;

class wndQSOFlag : public QDialog {
    Q_OBJECT

public:
    // Opens on the row of `initialFlag` (compared without case), else Clear.
    explicit wndQSOFlag(const QString& initialFlag, QWidget* parent = nullptr);

    QString InitialFlag;
    // The result; the initial flag unless OK chose another.
    QString SelectedFlag;

    QComboBox* cbFlag = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    void btnOK_Pressed();
    void btnCancel_Pressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
