#pragma once
// The text rules of the three online logbooks, without windows or network:
// the logbook API's reply reader, the FETCH option, the INSERT result rule,
// the log-id scan, the LoTW field reader and report address, and the Club Log
// multipart body. Nothing here reports an error.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QUrl>
#include <functional>

namespace logbooks {

// Today's UTC date, the form of ContactDate (tests may set the clock).
QDate UtcToday();
void SetClockForTesting(std::function<QDateTime()> clock); // empty: the real one

// The value of `name` among the reply's NAME=value pairs joined by "&": the
// first piece whose name (before its first "=", trimmed, any case) is equal;
// the value trimmed and otherwise as sent. Empty when absent.
QString QRZResponseValue(const QString& body, const QString& name);

// The ADIF of a FETCH reply: everything after the first "&ADIF=" (any case),
// HTML entities decoded once ("&amp;" last). Empty when there is none.
QString QRZFetchADIF(const QString& body);

// 200..299.
inline bool IsHttpSuccess(int status) { return status >= 200 && status <= 299; }

// What one INSERT reply means for its contact.
enum class InsertResult { Uploaded, AlreadyPresent, Failed };
InsertResult ClassifyInsertReply(int status, const QString& body);

// The largest APP_QRZLOG_LOGID in a page of ADIF text, 0 when there is none.
qint64 HighestQRZLogID(const QString& adif);

// The FETCH option text: "MAX:n,AFTERLOGID:n" and, when sinceDate is given,
// ",BETWEEN:" + since + "+" + today.
QString QRZFetchOption(qint64 pageSize, qint64 afterLogId, const QString& sinceDate, const QDate& today);

// A form body piece: the value's UTF-8 bytes percent-encoded.
QByteArray FormValue(const QString& value);

// The value of the first field `name` in the text (letter case ignored), the
// declared number of characters after ">" (fewer at the end of the text),
// trimmed; empty when absent, without ">" or with a length below 1.
QString LoTWTagValue(const QString& text, const QString& name);

// The LoTW report address under `base` (scheme and host, no trailing "/"):
// the acceptance report or, when `confirmed`, the confirmation report; the
// since point only when it is not empty. Built from encoded bytes.
QUrl LoTWReportUrl(const QByteArray& base, const QString& user, const QString& password,
                   bool confirmed, const QString& since);

// The multipart/form-data body of a Club Log upload: the fields email,
// password, callsign and api, then the file "Orvandel.adi" holding `adif`
// byte for byte; lines end in CR LF. `boundary` receives the boundary,
// "----Orvandel" and 32 hex digits from `randomHex` (drawn again while the
// boundary occurs in any value or in the ADIF).
struct ClubLogFields {
    QString email;
    QString password;
    QString callsign;
    QString api;
};
QByteArray BuildClubLogMultipartBody(const ClubLogFields& fields, const QByteArray& adif,
                                     QByteArray& boundary,
                                     const std::function<QByteArray()>& randomHex = {});
// 32 random lower-case hex digits.
QByteArray RandomHex32();

// "All Since  2024/05/01" at opening (two blanks; a placeholder when no date)
// and "All Since 2024/05/01" after a scan (one blank; bare when no date).
QString QRZAllSinceOpeningCaption(const QString& since);
QString QRZAllSinceAfterScanCaption(const QString& since);
// "All Since " + the first 10 characters of the point, or the prefix +
// "YYYY-MM-DD" when the point is empty.
QString LoTWSinceCaption(const QString& prefix, const QString& point);

// How a message names the contacts whose records carry no station call
// (stored without one, or "UNKNOWN", while the call sign setting is empty).
inline constexpr const char16_t* kNoStationCallsign = u"(NO STATION CALLSIGN)";

// What an upload says when none of the contacts it was given is the
// logbook's: "No contacts are available for the <logbook>.", the contacts
// counted under each call their records carry (when any), what to do about
// those that carry none (the call sign setting is empty), and "No contacts
// were uploaded.".
QString NoContactsForLogbookMessage(const QString& logbook, const QMap<QString, qint64>& belongTo);

} // namespace logbooks
