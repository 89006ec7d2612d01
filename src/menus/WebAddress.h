#pragma once
// Web pages the program opens in the desktop's browser: only http and https
// addresses are handed over, so a typed or configured text can't start a
// program or open a local file.
#include <QString>
#include <QUrl>

namespace menus {

// The address when it is an http or https address with a host, else nothing.
QUrl WebAddress(const QString& text);
// Opens the address in the browser; false when it is no web address.
bool OpenWebAddress(const QString& text);

} // namespace menus
