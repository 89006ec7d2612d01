#pragma once
// Replaces typographic quotes, dashes, the ellipsis and their mis-decoded
// forms (UTF-8 read as Windows-1252) by plain ASCII, and removes soft
// hyphens. A free function, so reading the settings needs no main window.
#include <QString>

namespace mail {

QString CleanSpecialChars(const QString& text);

} // namespace mail
