#pragma once
// The About box: product name, version, description, the maker's lines and
// the program's picture, with a Close button. It carries the program's menu
// bar like the main window; its content (433 x 291, taller only when the
// description's face needs more lines than there is room for) lies below the bar.
#include <QDialog>
#include <QImage>

class QLabel;
class QPushButton;

namespace menus {
// "AboutIcon.png" beside the program, read at its first use and kept for the
// rest of the run; a null picture (tried again next time) when unreadable.
QImage AboutIcon();
// Tests only: forgets the kept picture.
void ForgetAboutIconForTests();
} // namespace menus

class wndAbout : public QDialog {
    Q_OBJECT

public:
    explicit wndAbout(QWidget* parent = nullptr);

    QLabel* lblProductName = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblAuthor = nullptr;
    QLabel* lblDesc = nullptr;
    QLabel* lblGrid = nullptr;
    QLabel* lblCounty = nullptr;
    QLabel* lblWebsite = nullptr;
    QPushButton* btnClose = nullptr;
    QWidget* imgIcon = nullptr;
    QWidget* Canvas1 = nullptr;
    // The area below the menu bar that holds the controls.
    QWidget* Content = nullptr;

    void Canvas1_Paint(QPainter& g);
    // Opens the maker's web address; the press is reported as not handled.
    bool lblWebsite_MouseDown();
    // Sizes the labels for their texts in their fonts (the description with
    // all its wrapped lines) and the box around them.
    void FitText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Event_Opening();
    void btnClose_Pressed();
};
