#pragma once
// Shared set-up for the card layout editor tests: a fresh main window and
// layout, a new editor, its fields by name, and small picture files.
#include "../card/CardTestSupport.h"

#include "cardeditor/wndZIZEdudaz.h"

#include <QLineEdit>
#include <QTest>
#include <memory>

namespace editortest {

inline std::unique_ptr<wndZIZEdudaz> newEditor()
{
    cardtest::freshWindow();
    cardtest::clearLayout();
    GlobalVariables::SAT_NAME.clear();
    return std::make_unique<wndZIZEdudaz>();
}

inline QLineEdit* fieldOf(wndZIZEdudaz& e, const char* name) { return e.field(QLatin1String(name)); }

inline void savePicture(const QString& path, int w, int h, const QColor& color, const char* format = "PNG")
{
    QVERIFY(cardtest::solidPicture(w, h, color).save(path, format));
}

} // namespace editortest
