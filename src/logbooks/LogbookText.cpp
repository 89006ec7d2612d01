/*
 * Reads the replies of the logbook services and builds what is sent to them, working on strings
 * alone. A fetched body goes through QRZFetchADIF to become ADIF text, in which HighestQRZLogID
 * finds a number that can serve as the afterLogId of QRZFetchOption. The tag readers share
 * declaredLength and takeCharacters, so a value ends by its declared count and not at the next
 * "<". Input that can't be read comes back as an empty string, 0 or Failed. The clock set for
 * tests is the only changeable state kept between calls.
 */
#include "logbooks/LogbookText.h"

#include "adif/AdifText.h"

#include <QRandomGenerator>
#include <QStringList>

namespace logbooks {

namespace {

// `count` characters (code points) of `text` from `from`, fewer at its end.
QString takeCharacters(const QString& text, qsizetype from, qint64 count)
{
    // `end` counts UTF-16 units while `taken` counts characters, so a surrogate pair moves `end`
    // by two: a pair followed by "ab", with a count of 2, gives the pair and "a", three units. A
    // lone surrogate counts as one character.
    qsizetype end = from;
    for (qint64 taken = 0; taken < count && end < text.size(); ++taken) {
        if (text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate())
            ++end;
        ++end;
    }
    return text.mid(from, end - from);
}

// The length written between a tag's colon and its ">" (a type after a
// second colon is ignored).
qint64 declaredLength(const QString& text, qsizetype from, qsizetype to)
{
    // For "<CALL:5:S>" the view is "5:S", which reads as 5.
    return adif::LeadingInteger(QStringView(text).mid(from, to - from).trimmed());
}

std::function<QDateTime()> gClock;

} // namespace

// Converted to UTC even for a test clock, which may return local time; near midnight the date
// would differ.
QDate UtcToday() { return (gClock ? gClock() : QDateTime::currentDateTimeUtc()).toUTC().date(); }
void SetClockForTesting(std::function<QDateTime()> clock) { gClock = std::move(clock); }

QString QRZResponseValue(const QString& body, const QString& name)
{
    // Piece by piece without splitting the whole body: a page's escaped
    // ADIF holds an "&" every few characters.
    const QString wanted = name.trimmed().toUpper();
    const QStringView text(body);
    // Each round takes the piece up to the next "&". The last piece ends at the text's size, which
    // puts `from` one past it and ends the loop; an empty body gives one empty piece.
    for (qsizetype from = 0; from <= text.size();) {
        qsizetype end = text.indexOf(QLatin1Char('&'), from);
        if (end < 0)
            end = text.size();
        const QStringView piece = text.mid(from, end - from);
        from = end + 1;
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        // Skips a piece without "=" and one with nothing before it.
        if (eq <= 0)
            continue;
        // Cut at the first "=" only, so "A=b=c" gives "b=c".
        if (piece.left(eq).trimmed().toString().toUpper() == wanted)
            return piece.mid(eq + 1).trimmed().toString();
    }
    return {};
}

QString QRZFetchADIF(const QString& body)
{
    // The "&" is part of the marker, so a body that opens with "ADIF=" has no match. As entities
    // hold "&" too, the ADIF can't be split at it and runs to the end of the body.
    static const QString marker = QStringLiteral("&ADIF=");
    const qsizetype at = body.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    // One pass over the text: no entity holds another's "&" or ";", so this
    // is what replacing each in turn ("&amp;" last) gives.
    static const struct {
        QLatin1String entity;
        QChar character;
    } kEntities[] = {{QLatin1String("&lt;"), u'<'},     {QLatin1String("&gt;"), u'>'},
                     {QLatin1String("&quot;"), u'"'},   {QLatin1String("&#39;"), u'\''},
                     {QLatin1String("&apos;"), u'\''}, {QLatin1String("&amp;"), u'&'}};
    const QStringView text = QStringView(body).mid(at + marker.size());
    QString decoded;
    decoded.reserve(text.size());
    qsizetype from = 0;
    // Text is copied only when an entity is found; an "&" that starts none of them leaves `from`
    // alone and goes out with the next copy.
    for (qsizetype amp = text.indexOf(QLatin1Char('&')); amp >= 0; amp = text.indexOf(QLatin1Char('&'), amp + 1)) {
        for (const auto& e : kEntities) {
            if (text.mid(amp).startsWith(e.entity, Qt::CaseInsensitive)) {
                decoded += text.mid(from, amp - from);
                decoded += e.character;
                // The search resumes after the entity, so a decoded "&" is not read again: in
                // "&amp;lt;" the match at 0 sets `from` to 5 and `amp` to 4, the next search
                // starts at 5, and the result is "&lt;", not "<".
                from = amp + e.entity.size();
                amp = from - 1;
                break;
            }
        }
    }
    decoded += text.mid(from);
    return decoded;
}

InsertResult ClassifyInsertReply(int status, const QString& body)
{
    if (!IsHttpSuccess(status))
        return InsertResult::Failed;
    const QString text = body.trimmed().toUpper();
    // Tested before "DUPLICATE", so a reply holding both counts as uploaded.
    if (text.contains(QLatin1String("RESULT=OK")))
        return InsertResult::Uploaded;
    if (text.contains(QLatin1String("DUPLICATE")))
        return InsertResult::AlreadyPresent;
    return InsertResult::Failed;
}

qint64 HighestQRZLogID(const QString& adif)
{
    static const QString tag = QStringLiteral("<APP_QRZLOG_LOGID:");
    qint64 best = 0;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype at = adif.indexOf(tag, pos, Qt::CaseInsensitive);
        if (at < 0)
            return best;
        const qsizetype close = adif.indexOf(QLatin1Char('>'), at);
        if (close < 0)
            return best;
        const qint64 length = declaredLength(adif, at + tag.size(), close);
        // Moved on before the length test, so that a field skipped for its length can't be found
        // again.
        pos = close + 1;
        if (length <= 0)
            continue;
        const qint64 id = adif::LeadingInteger(takeCharacters(adif, close + 1, length).trimmed());
        // The maximum is kept, not the last id, so the records may come in any order: 12 then 7
        // gives 12.
        best = std::max(best, id);
    }
}

QString QRZFetchOption(qint64 pageSize, qint64 afterLogId, const QString& sinceDate, const QDate& today)
{
    QString option = QStringLiteral("MAX:%1,AFTERLOGID:%2").arg(pageSize).arg(afterLogId);
    // With a page size of 250, id 0 and both dates, this gives
    // "MAX:250,AFTERLOGID:0,BETWEEN:2024-05-01+2024-06-01".
    if (!sinceDate.isEmpty())
        option += QStringLiteral(",BETWEEN:") + sinceDate + QLatin1Char('+')
                  + today.toString(QStringLiteral("yyyy-MM-dd"));
    return option;
}

// "&", "=" and "+" are encoded too, so a value can't break the pair it is put into.
QByteArray FormValue(const QString& value) { return QUrl::toPercentEncoding(value); }

QString LoTWTagValue(const QString& text, const QString& name)
{
    // With "<" and ":" in the key, a search for CALL passes over "<MY_CALL:" and "<CALLSIGN:".
    const QString key = QLatin1Char('<') + name.trimmed().toUpper() + QLatin1Char(':');
    const qsizetype at = text.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    const qsizetype close = text.indexOf(QLatin1Char('>'), at);
    if (close < 0)
        return {};
    const qint64 length = declaredLength(text, at + key.size(), close);
    if (length < 1)
        return {};
    return takeCharacters(text, close + 1, length).trimmed();
}

QUrl LoTWReportUrl(const QByteArray& base, const QString& user, const QString& password,
                   bool confirmed, const QString& since)
{
    QByteArray address = base + "/lotwuser/lotwreport.adi?login=" + FormValue(user)
                         + "&password=" + FormValue(password) + "&qso_query=1"
                         + (confirmed ? "&qso_qsl=yes" : "&qso_qsl=no") + "&qso_withown=yes";
    // The since point goes under a different parameter for each kind of report.
    if (!since.isEmpty())
        address += (confirmed ? "&qso_qslsince=" : "&qso_qsorxsince=") + FormValue(since);
    return QUrl::fromEncoded(address, QUrl::StrictMode);
}

QByteArray RandomHex32()
{
    // 16 bytes give 32 digits, two for each byte.
    QByteArray raw(16, Qt::Uninitialized);
    for (char& c : raw)
        c = char(QRandomGenerator::system()->bounded(256));
    return raw.toHex();
}

QByteArray BuildClubLogMultipartBody(const ClubLogFields& fields, const QByteArray& adif,
                                     QByteArray& boundary,
                                     const std::function<QByteArray()>& randomHex)
{
    const QList<QPair<QByteArray, QByteArray>> parts = {
        {"email", fields.email.toUtf8()},
        {"password", fields.password.toUtf8()},
        {"callsign", fields.callsign.toUtf8()},
        {"api", fields.api.toUtf8()},
    };
    // A boundary found inside a value or the ADIF would end that part early, so both are searched.
    auto clashes = [&](const QByteArray& candidate) {
        if (adif.contains(candidate))
            return true;
        for (const auto& part : parts)
            if (part.second.contains(candidate))
                return true;
        return false;
    };
    // A `randomHex` passed in must vary between calls: a fixed value that clashes would keep this
    // loop running.
    do
        boundary = "----Orvandel" + (randomHex ? randomHex() : RandomHex32());
    while (clashes(boundary));

    QByteArray body;
    for (const auto& part : parts)
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + part.first
                + "\"\r\n\r\n" + part.second + "\r\n";
    // The CR LF after `adif` belongs to the closing delimiter, not to the file, and the final "--"
    // marks the end of the body.
    body += "--" + boundary
            + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"Orvandel.adi\"\r\n"
              "Content-Type: application/octet-stream\r\n\r\n"
            + adif + "\r\n--" + boundary + "--\r\n";
    return body;
}

QString QRZAllSinceOpeningCaption(const QString& since)
{
    const QString date = since.trimmed();
    if (date.isEmpty())
        return QStringLiteral("All Since  YYYY/MM/DD");
    return QStringLiteral("All Since  ") + QString(date).replace(QLatin1Char('-'), QLatin1Char('/'));
}

QString QRZAllSinceAfterScanCaption(const QString& since)
{
    const QString date = since.trimmed();
    if (date.isEmpty())
        return QStringLiteral("All Since");
    return QStringLiteral("All Since ") + QString(date).replace(QLatin1Char('-'), QLatin1Char('/'));
}

QString LoTWSinceCaption(const QString& prefix, const QString& point)
{
    const QString value = point.trimmed();
    if (value.isEmpty())
        return prefix + QStringLiteral("YYYY-MM-DD");
    // Drops a time of day: "2024-05-01 10:20:30" shows as "2024-05-01".
    return prefix + value.left(10);
}

QString NoContactsForLogbookMessage(const QString& logbook, const QMap<QString, qint64>& belongTo)
{
    QString message = QStringLiteral("No contacts are available for the ") + logbook + u'.';
    QStringList lines;
    // QMap runs in key order, so the calls are listed sorted.
    for (auto it = belongTo.cbegin(); it != belongTo.cend(); ++it)
        lines << it.key() + QStringLiteral(": ") + QString::number(it.value());
    if (!lines.isEmpty())
        message += QStringLiteral("\n\nContacts belong to:\n") + lines.join(u'\n');
    // Only an empty setting leaves a record without a call: saying where to
    // fill it in is the way out.
    if (belongTo.contains(QString::fromUtf16(kNoStationCallsign)))
        message += QStringLiteral("\n\nThe Callsign setting (Setup \u203A Preferences..) is empty, so contacts "
                                  "stored without an own call sign carry none. Enter your call sign there to "
                                  "upload them as yours.");
    return message + QStringLiteral("\n\nNo contacts were uploaded.");
}

} // namespace logbooks
