#pragma once
// The card layout editor's geometry as pure functions: its size and place
// over the main window, the shrink-only limit while it is resized, and one
// layout pass that places every control for a window size. All positions
// are window coordinates (also for controls on the tab pages).
#include <QHash>
#include <QRect>
#include <QSize>
#include <QString>

namespace editorlayout {

inline constexpr QSize kMinSize(780, 580);
inline constexpr QSize kMaxSize(1780, 1180);

// The largest editor size over a main window of that size: its size less
// 20, lowered to the maximum (when above 0), raised to the minimum.
QSize LimitSize(const QSize& mainSize, const QSize& minSize = kMinSize, const QSize& maxSize = kMaxSize);

// The editor's bounds when it opens: the limit size, centred over the main
// window (halves in fractions, sums truncated toward zero).
QRect OpeningBounds(const QRect& mainWindow, const QSize& minSize = kMinSize, const QSize& maxSize = kMaxSize);

// The size after a resize step: never larger than the limit, never enlarged.
QSize ClampedSize(const QSize& current, const QSize& mainSize, const QSize& minSize = kMinSize,
                  const QSize& maxSize = kMaxSize);

using Placement = QHash<QString, QRect>;

// Places the Main tab's 44 controls for the tab panel's left, top and width.
void LayoutMainTab(Placement& out, int tl, int tt, int tw);
// Places the Extra tab's 37 controls; the satellite rows follow the bottom
// of the colour field as already placed in out.
void LayoutExtraTab(Placement& out, int tl, int tt, int tw);
// Places free text line n's column (its 14 controls and its Font button);
// returns the column's bottom edge.
int LayoutFSTColumn(Placement& out, int n, int left, int top, int width);

// The whole pass for a window of width w and height h: action buttons, tab
// panel, the three tabs, the Font buttons and the 3:2 preview canvas.
Placement LayoutEditorWindow(int w, int h);

// Which Font buttons a tab shows: (FST buttons, information-font button).
struct FontButtons {
    bool fst;
    bool info;
};
// False for an index that is no tab (the caller then changes nothing).
bool FontButtonsForTab(int tabIndex, FontButtons& out);

} // namespace editorlayout
