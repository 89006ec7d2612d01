// The send record of a delivered card and the resend hold-off built on it.
#include "mainwindow/Window1.h"

#include "core/App.h"
#include "core/modLog.h"
#include "core/modSettings.h"
#include "database/WriteScope.h"
#include "mainwindow/CurrentContact.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace {

// SQL NULL comes back as a null QString, so callers can trim it and test for empty without a
// separate NULL check.
QString Column(SQLite::Statement& q, int index)
{
    return q.getColumn(index).isNull() ? QString() : QString::fromStdString(q.getColumn(index).getString());
}

// A whole decimal number, nothing else.
std::optional<int> Number(const QString& piece)
{
    if (piece.isEmpty())
        return std::nullopt;
    // isDigit() also accepts digits of other scripts, hence the second test. Signs and blanks,
    // which toInt() would take, are refused here as well.
    for (const QChar c : piece)
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
    bool ok = false;
    // Digits alone can still overflow: "99999999999" leaves ok false and yields no number.
    const int n = piece.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace

// Goes from the key to its callsign, then to the newest sent card among all contacts with that
// callsign, so the record may come from another row. An empty map means no earlier send is known.
QMap<QString, QString> Window1::GetLastSentInfo(qint64 key)
{
    QMap<QString, QString> info;
    SQLite::Database* db = App().db();
    if (!db || key < 1)
        return info;
    try {
        SQLite::Statement call(*db, "SELECT Callsign FROM Contacts WHERE PriKey = ?");
        call.bind(1, static_cast<int64_t>(key));
        if (!call.executeStep())
            return info;
        const QString callsign = Column(call, 0).trimmed();
        if (callsign.isEmpty())
            return info;
        // Sorting the timestamps as text gives the newest first because
        // UpdateSendMetadataForPriKey writes them as year, month, day and time with leading zeros.
        SQLite::Statement last(*db, "SELECT LastCardSentTimestamp, Band, Mode FROM Contacts WHERE Callsign = ? "
                                    "AND LastCardSentTimestamp IS NOT NULL AND Trim(LastCardSentTimestamp) <> '' "
                                    "ORDER BY LastCardSentTimestamp DESC LIMIT 1");
        last.bind(1, callsign.toStdString());
        if (!last.executeStep())
            return info;
        info.insert(QStringLiteral("Timestamp"), Column(last, 0).trimmed());
        info.insert(QStringLiteral("Band"), Column(last, 1).trimmed());
        info.insert(QStringLiteral("Mode"), Column(last, 2).trimmed());
    } catch (const SQLite::Exception& e) {
        // A failed query looks to the caller like no earlier send, so ResendHoldOffDays then
        // reports no hold-off. The log entry is written in test mode only.
        if (modSettings::TestMode)
            modLog::Write(QStringLiteral("GetLastSentInfo failed: ") + QString::fromUtf8(e.what()), true);
    }
    return info;
}

std::optional<QDateTime> Window1::ParseSQLDateTime(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Exactly one blank may separate date and time: a second one makes three pieces and the text
    // is refused.
    const QStringList halves = t.split(QLatin1Char(' '));
    if (halves.size() != 2)
        return std::nullopt;
    const QStringList date = halves[0].split(QLatin1Char('-'));
    const QStringList time = halves[1].split(QLatin1Char(':'));
    if (date.size() != 3 || time.size() != 3)
        return std::nullopt;
    int v[6];
    for (int i = 0; i < 6; ++i) {
        // Slots 0 to 2 take the date and 3 to 5 the time, so i = 4 reads time[1], the minutes.
        const auto n = Number(i < 3 ? date[i] : time[i - 3]);
        if (!n)
            return std::nullopt;
        v[i] = *n;
    }
    // Out-of-range parts are refused rather than carried over.
    const QDate d(v[0], v[1], v[2]);
    const QTime tm(v[3], v[4], v[5]);
    if (v[0] < 1 || !d.isValid() || !tm.isValid())
        return std::nullopt;
    // Local time, to match the currentDateTime() stamp that is stored; read as UTC, the age of a
    // send would be off by the zone's offset.
    return QDateTime(d, tm, Qt::LocalTime);
}

void Window1::UpdateSendMetadataForPriKey(qint64 key, const QString& backgroundFileName)
{
    SQLite::Database* db = App().db();
    if (key < 1 || !db)
        return;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    try {
        SQLite::Statement q(*db, "UPDATE Contacts SET LastCardSentFile = ?, LastCardSentTimestamp = ? "
                                 "WHERE PriKey = ?");
        dbwrite::Scope scope(*db);
        q.bind(1, backgroundFileName.toStdString());
        q.bind(2, stamp.toStdString());
        q.bind(3, static_cast<int64_t>(key));
        q.exec();
        // Reached only when exec() did not throw. An error is logged and not passed on, so the
        // caller is not told that the record is missing.
        scope.commit();
    } catch (const SQLite::Exception& e) {
        modLog::Write(QStringLiteral("Could not update send metadata: ") + QString::fromUtf8(e.what()));
    }
}

// A value means the contact is held back and gives the days since the last send; nullopt means no
// hold-off applies, also when the stored timestamp cannot be read.
std::optional<double> Window1::ResendHoldOffDays(qint64 key)
{
    const QMap<QString, QString> record = GetLastSentInfo(key);
    if (!record.contains(QStringLiteral("Timestamp")))
        return std::nullopt;
    const auto sent = ParseSQLDateTime(record.value(QStringLiteral("Timestamp")));
    if (!sent)
        return std::nullopt;
    // A card sent 36 hours ago gives 129600 / 86400 = 1.5 days: a hold-off of 2 still applies, one
    // of 1 has run out. A timestamp in the future gives a negative age and is held.
    const double days = double(QDateTime::currentSecsSinceEpoch() - sent->toSecsSinceEpoch()) / 86400.0;
    if (!(double(modSettings::ResendHoldoffDays) > days))
        return std::nullopt;
    if (modSettings::ResendMatchBand || modSettings::ResendMatchMode) {
        const QString band = record.value(QStringLiteral("Band"));
        const QString mode = record.value(QStringLiteral("Mode"));
        // Compared with the globals, not with the row of the key, so the key's contact must be the
        // one loaded. An empty stored band or mode never counts as the same.
        const bool sameBand =
            !band.isEmpty() && band.compare(GlobalVariables::ContactBand, Qt::CaseInsensitive) == 0;
        const bool sameMode =
            !mode.isEmpty() && mode.compare(GlobalVariables::ContactMode, Qt::CaseInsensitive) == 0;
        // Each switch that is on must find a match; with both on, a different mode alone lifts the
        // hold-off.
        if ((modSettings::ResendMatchBand && !sameBand) || (modSettings::ResendMatchMode && !sameMode))
            return std::nullopt;
    }
    return days;
}
