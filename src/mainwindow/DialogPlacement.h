#pragma once
// How the program's fixed-size windows sit over the main window, and the
// keys such windows leave without effect.
#include <initializer_list>

class QKeyEvent;
class QWidget;

namespace dialogs {

// Centres the window over the main window (when it exists), the sums taken
// in fractions and truncated toward zero, as negative left edges need.
void CentreOverMainWindow(QWidget& window);

// Pins a dialog to its current size (no resizing, no maximise box) and
// centres it over the main window.
void FixSizeAndCentre(QWidget& dialog);

// Sets the keyboard focus order: each widget is followed by the next.
void ChainTabOrder(std::initializer_list<QWidget*> order);

// True (and the key taken) for Return, Enter and Escape.
bool SwallowDialogKey(QKeyEvent* event);

} // namespace dialogs
