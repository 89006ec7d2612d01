#pragma once
// The interface scale of the main window: a factor chosen from the window's
// own size, and sizes scaled by it to whole points (halves go up). Font sizes
// are in the same points as the geometry (device-independent pixels), so a
// 12-point text fits the 20-point rows the layout gives it.
#include <QtGlobal>
#include <cmath>

namespace UiScale {

inline double ForSize(qint64 width, qint64 height)
{
    if (width >= 1500 || height >= 950)
        return 1.25;
    if (width >= 1300 || height >= 850)
        return 1.15;
    return 1.0;
}

// Nearest whole number, halves upward (34.5 gives 35, not the even 34).
inline qint64 RoundHalfUp(double value) { return qint64(std::floor(value + 0.5)); }

inline qint64 Scaled(qint64 base, double factor) { return RoundHalfUp(double(base) * factor); }

} // namespace UiScale
