#pragma once
// The one-line comment prompt of the "One Time" and "Temporary" comment
// types. Return and Escape neither confirm nor cancel.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class wndInputComment : public QDialog {
    Q_OBJECT

public:
    explicit wndInputComment(QWidget* parent = nullptr);

    // Set by the opener before the show.
    QString PromptText;
    QString DefaultValue;
    // Read by the opener after the show.
    bool WasSelected = false;
    QString SelectedComment;

    QLabel* lblPrompt = nullptr;
    QLineEdit* txtComment = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdOK = nullptr;

    // Shows the prompt and the starting value, with the focus in the field.
    void ApplyPrompt();
    void cmdOK_Pressed();
    void cmdCancel_Pressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Event_Opening();
};
