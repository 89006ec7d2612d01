#pragma once
// What the three logbook windows share: the main window's open flag set
// while the window is open (it keeps the program from closing), Return,
// Enter and Escape pressing no button, and the test of the main list's page
// on show for a selected row.
#include <QDialog>

class QKeyEvent;
class Window1;

namespace logbooks {

class LogbookWindow : public QDialog {
    Q_OBJECT

public:
    ~LogbookWindow() override;
    // Clears the open flag (every way of closing ends here, once).
    void Event_Closing();

protected:
    using OpenFlag = bool Window1::*;
    LogbookWindow(OpenFlag flag, QWidget* parent);
    // Sets the open flag; the window's opening calls it first.
    void markOpen();
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    OpenFlag mFlag;
    bool mClosed = false;
};

// True when a row of the main list's page on show is selected (a selection
// kept only on other pages does not count).
bool MainListPageHasSelection();

} // namespace logbooks
