#pragma once
// The addresses the web tools window loads or hands to the browser. Values
// from the settings and the current contact go in only through QUrl and
// QUrlQuery, so they can never add a path, a query item or another host.
#include <QString>
#include <QUrl>

namespace webtools {

// The POTA web site's front page.
QUrl PotaPage();
// The reverse-beacon spots heard by the operator's own call, the call as
// stored (an empty call still names the parameter).
QUrl ReverseBeaconPage(const QString& userCallsign);
// The PSK reporter map.
QUrl PskReporterMap();
// The callsign service's page of a call sign, trimmed and upper-cased; an
// empty address when the call is blank or holds anything but letters,
// digits and "/".
QUrl CallsignPage(const QString& callsign);
// Why a selected call has no such page (it holds other characters).
QString UnusableCallMessage(const QString& callsign);

// A setting meant for the browser: the trimmed text when it is an http or
// https address with a host, else an empty address.
QUrl BrowserAddress(const QString& setting);
// What Radar and Weather open: the setting, or the default page when the
// setting is blank.
QString WeatherPageSetting(const QString& setting, const QString& defaultPage);
// True when the band plan setting names the built-in picture ("US" in any
// letter case, or blank).
bool IsBuiltInBandPlan(const QString& setting);
// The message for a setting the browser is not given.
QString RefusedAddressMessage(const QString& setting);

} // namespace webtools
