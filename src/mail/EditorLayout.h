#pragma once
// Where the message body editor's controls go for a given content size, and
// its size limits from the main window's size. Pure arithmetic, so tests
// check it without a window.
#include <QRect>
#include <QSize>

namespace mail {

struct EditorLayout {
    bool compact = false;
    QRect lblTokens, lstTokens, lblTitle, btnSave, btnCancel, txtBody, lblPreview, htmlPreview;
};

inline constexpr int kEditorMinWidth = 780;
inline constexpr int kEditorMinHeight = 580;

EditorLayout LayoutEditor(int width, int height);
// The largest size the editor may take over a main window of this size.
QSize EditorMaximum(const QSize& mainWindow);
// The size clamped between the minimum and that maximum.
QSize ClampEditorSize(const QSize& size, const QSize& mainWindow);

} // namespace mail
