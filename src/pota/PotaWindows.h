#pragma once
// Placement shared by the POTA windows.
class QPlainTextEdit;
class QWidget;

namespace pota {

// Centres the window over another one: the halves in fractions, the sums
// truncated toward zero, never clamped to the screen.
void CentreOver(QWidget& window, const QWidget& other);

// A resizable top-level window of the POTA tools, deleted when closed.
void SetUpToolWindow(QWidget& window, const char* title, int width, int height);

// A read-only report area: plain text only, Tab moves the focus.
void MakeReportArea(QPlainTextEdit& area);

} // namespace pota
