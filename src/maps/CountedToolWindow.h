#pragma once
// A resizable tool window over the main window that counts itself in one of
// the open-window guards while it is open. It opens 20 pixels smaller than
// the main window and centred on it.
#include <QWidget>

class CountedToolWindow : public QWidget {
    Q_OBJECT

public:
    ~CountedToolWindow() override;

protected:
    // The window deletes itself when closed; counter is the guard it counts in.
    CountedToolWindow(const QString& title, int& counter, QWidget* parent);

    // Sizes and centres the window on the main window and counts it open.
    void Opening();
    // Counts it closed (once, whether it was closed or destroyed).
    void Closing();

private:
    int& mCounter;
    bool mCounted = false;
};
