/*
 * Turns base addresses, the user's call and free-text settings into addresses the web tools can
 * open, and words the messages for text that gives none. The page functions go through site(),
 * which puts a path on a configured base, and two of them add a query or a call sign to it. The
 * setting functions trim their text before they judge it. Nothing here keeps state between calls,
 * so the order of calls doesn't matter.
 */
#include "maps/WebToolsAddresses.h"

#include "menus/WebAddress.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace webtools {

namespace {

QUrl site(const char* base, const QString& path)
{
    QUrl url(QString::fromUtf8(base).trimmed());
    // setPath replaces whatever path the base has; with an empty path the base keeps its own.
    if (!path.isEmpty())
        url.setPath(path);
    return url;
}

} // namespace

QUrl PotaPage() { return site(ORVANDEL_POTA_WEB_URL, {}); }

QUrl ReverseBeaconPage(const QString& userCallsign)
{
    QUrl url = site(ORVANDEL_RBN_WEB_URL, QStringLiteral("/main.php"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("max_age"), QStringLiteral("10,hours"));
    query.addQueryItem(QStringLiteral("bands"), QStringLiteral("40"));
    query.addQueryItem(QStringLiteral("rows"), QStringLiteral("10"));
    // Not null, so a blank call still reads "spotter_call=".
    query.addQueryItem(QStringLiteral("spotter_call"), userCallsign.isNull() ? QStringLiteral("") : userCallsign);
    query.addQueryItem(QStringLiteral("hide"), QStringLiteral("distance_km"));
    // QUrlQuery leaves a "+" as it is, which the server reads as a blank;
    // only the call can hold one.
    QString encoded = query.query(QUrl::FullyEncoded);
    encoded.replace(QLatin1Char('+'), QStringLiteral("%2B"));
    // The text is already encoded, and StrictMode takes it as such, so "%2B" stays "%2B" and isn't
    // encoded a second time.
    url.setQuery(encoded, QUrl::StrictMode);
    return url;
}

QUrl PskReporterMap() { return site(ORVANDEL_PSK_REPORTER_URL, QStringLiteral("/pskmap.html")); }

QUrl CallsignPage(const QString& callsign)
{
    static const QRegularExpression kCall(QStringLiteral("^[A-Z0-9/]+$"));
    const QString call = callsign.trimmed().toUpper();
    // The pattern needs at least one character, so a blank call fails here too. " dl1abc/p "
    // passes as "DL1ABC/P" and gives the path "/db/DL1ABC/P".
    if (!kCall.match(call).hasMatch())
        return {};
    return site(ORVANDEL_QRZ_WEB_URL, QStringLiteral("/db/") + call);
}

QString UnusableCallMessage(const QString& callsign)
{
    // A stored call may be any text: the box shows its start only.
    constexpr qsizetype kShown = 40;
    QString shown = callsign.trimmed();
    if (shown.size() > kShown)
        shown = shown.left(kShown) + QStringLiteral("...");
    return QStringLiteral("\"%1\" can't be looked up on QRZ: a call sign holds only letters, digits and \"/\".")
        .arg(shown);
}

QUrl BrowserAddress(const QString& setting) { return menus::WebAddress(setting); }

QString WeatherPageSetting(const QString& setting, const QString& defaultPage)
{
    // Only blank text is replaced: whether the setting is a web address isn't tested here.
    const QString trimmed = setting.trimmed();
    return trimmed.isEmpty() ? defaultPage : trimmed;
}

bool IsBuiltInBandPlan(const QString& setting)
{
    const QString trimmed = setting.trimmed();
    return trimmed.isEmpty() || trimmed.compare(QLatin1String("US"), Qt::CaseInsensitive) == 0;
}

QString RefusedAddressMessage(const QString& setting)
{
    return QStringLiteral("Only web addresses that begin with http:// or https:// can be opened. "
                          "This setting is not one:\n")
           + setting.trimmed();
}

} // namespace webtools
