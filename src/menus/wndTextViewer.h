#pragma once
// The read-only text viewer: a title, a text area that grows with the window
// and a "Close" button. A new one is made for each use and shown modally.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class wndTextViewer : public QDialog {
    Q_OBJECT

public:
    explicit wndTextViewer(QWidget* parent = nullptr);

    QPlainTextEdit* txt = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeControls();
};
