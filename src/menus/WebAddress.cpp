/*
 * Turns text into a web address or an empty QUrl, the one sign of refusal, which OpenWebAddress
 * tests before it hands anything to ui::OpenUrl.
 */
#include "menus/WebAddress.h"

#include "core/Ui.h"

namespace menus {

QUrl WebAddress(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url;
}

bool OpenWebAddress(const QString& text)
{
    const QUrl url = WebAddress(text);
    if (url.isEmpty())
        return false;
    ui::OpenUrl(url);
    return true;
}

} // namespace menus
