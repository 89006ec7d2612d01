/*
 * Turns a content size into control rectangles: the token list and buttons hang from the right and
 * bottom edges, while title, body and preview share the column left of the list. Window sizes are
 * limited separately, by bounds derived from the main window.
 */
#include "mail/EditorLayout.h"

#include <algorithm>
#include <cmath>

namespace mail {

EditorLayout LayoutEditor(int W, int H)
{
    constexpr int labelHeight = 20, buttonWidth = 76, buttonHeight = 20;
    EditorLayout l;
    l.compact = W < 1140 || H <= 700;
    l.lblTokens = QRect(W - 230, 10, 220, labelHeight);
    const int listTop = l.lblTokens.top() + labelHeight + 6;
    l.lstTokens = QRect(l.lblTokens.left(), listTop, 220, H - listTop - 54);
    const int C = l.lstTokens.left() - 12 - 10;
    l.lblTitle = QRect(10, 10, C, labelHeight);
    l.btnSave = QRect(W - 10 - buttonWidth, H - 44, buttonWidth, buttonHeight);
    l.btnCancel = QRect(l.btnSave.left() - buttonWidth - 10, l.btnSave.top(), buttonWidth, buttonHeight);
    const int Y = l.lblTitle.top() + labelHeight + 6;
    const int L = l.btnSave.top() - 12;
    const int A = std::max(260, L - Y - labelHeight - 12);
    // At 1200 by 800, A is 676 and the body gets 38 percent of it, 257 pixels; the preview takes
    // the rest down to L.
    const int B = std::clamp(int(std::lround(A * (l.compact ? 0.42 : 0.38))), 150, 320);
    const int bodyLeft = int(10 + (C - (C - 44)) / 2.0);
    l.txtBody = QRect(bodyLeft, Y, C - 44, B);
    l.lblPreview = QRect(10, l.txtBody.top() + B + 12, C, labelHeight);
    const int previewTop = l.lblPreview.top() + labelHeight + 6;
    l.htmlPreview = QRect(10, previewTop, C, std::max(120, L - previewTop));
    return l;
}

QSize EditorMaximum(const QSize& mainWindow)
{
    // Never below the minimum, even over a small main window: std::clamp in ClampEditorSize needs
    // an upper bound no lower than its lower one.
    return {std::max(kEditorMinWidth, mainWindow.width() - 20), std::max(kEditorMinHeight, mainWindow.height() - 20)};
}

QSize ClampEditorSize(const QSize& size, const QSize& mainWindow)
{
    const QSize max = EditorMaximum(mainWindow);
    return {std::clamp(size.width(), kEditorMinWidth, max.width()),
            std::clamp(size.height(), kEditorMinHeight, max.height())};
}

} // namespace mail
