#pragma once
// The read-only text viewer: a text area above a "Close" button, 600 x 540,
// centred over the main window. Its opener sets the title and the text (and
// may change the height and position afterwards) and shows it modally.
// Escape closes it.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class wndTextViewer : public QDialog {
    Q_OBJECT

public:
    explicit wndTextViewer(QWidget* parent = nullptr);

    QPlainTextEdit* txt = nullptr;
    QPushButton* btnClose = nullptr;

    // The key pressed as a one-character text; true when it was used.
    bool Event_KeyDown(const QString& key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Event_Opening();
    void btnClose_Pressed();
};
