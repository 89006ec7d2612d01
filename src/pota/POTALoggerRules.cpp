/*
 * Turns a contact as typed into stored rows, one for each park of the other station, and checks
 * and formats frequency texts. InsertContact takes the parks from ParkItems and the key values
 * from RowKey, and writes all rows in one scope. After a refusal, RepeatNote rebuilds the same
 * keys, so it needs the same contact and instant that InsertContact was given.
 */
#include "pota/POTALoggerRules.h"

#include "database/KeyFold.h"
#include "database/WriteScope.h"
#include "pota/modPOTA.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace potalogger {

namespace {

// The 16 placeholders are filled by position from the values array in InsertContact; both lists
// have to change together.
constexpr const char* kInsert =
    "INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, RST_Sent, RST_Rcvd, My_Sig_Info, "
    "Sig_Info, YOUR_GRID, THEIR_GRID, My_Call, fldFrequency, fldPower, Comment, POTA_Logged) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// Only the stored park is trimmed and upper-cased here, so the caller passes its park in that form
// already.
constexpr const char* kCount =
    "SELECT COUNT(*) AS QSOCount FROM Contacts WHERE ContactDate = ? "
    "AND UPPER(TRIM(COALESCE(My_Sig_Info, ''))) = ?";

QString upperTrim(const QString& text) { return keyfold::Fold(text); }

} // namespace

bool ValidMHzFormat(const QString& text)
{
    const QString t = text.trimmed();
    const qsizetype point = t.indexOf(u'.');
    // "14.250" has 6 characters and its point at 2, so 6 - 2 - 1 = 3 passes; "14.250.1" gives 5. A
    // missing point is -1 and fails the first test.
    return point > 0 && t.size() - point - 1 == 3;
}

QString ProfileFrequency(const QString& text)
{
    const QString t = text.trimmed();
    const QStringList parts = t.split(u'.');
    return parts.size() == 3 ? parts[0] + u'.' + parts[1] + parts[2] : t;
}

QString MHzText(double mhz) { return QString::number(mhz, 'f', 3); }

QStringList ParkItems(const QString& parkText)
{
    QStringList parks;
    for (const QString& piece : upperTrim(parkText).split(u','))
        if (const QString park = piece.trimmed(); !park.isEmpty())
            parks << park;
    // The single empty item makes the loop in InsertContact run once, so a contact without a park
    // is stored too.
    return parks.isEmpty() ? QStringList{QString()} : parks;
}

QString GridReminder(const QString& grid) { return QStringLiteral("⚠ Set WSJT-X Grid to ") + grid; }

duplicaterule::Key RowKey(const Contact& c, const QDateTime& now, const QString& park)
{
    // Date and time come from the same converted value: 23:30 at UTC-5 is stored as 04:30 of the
    // next day.
    const QDateTime utc = now.toUTC();
    return {upperTrim(c.callsign),
            utc.toString(QStringLiteral("yyyy-MM-dd")),
            utc.toString(QStringLiteral("HH:mm")),
            c.band.trimmed(),
            c.mode.trimmed(),
            upperTrim(c.myPark),
            park};
}

void InsertContact(SQLite::Database& db, const Contact& c, const QDateTime& now)
{
    SQLite::Statement insert(db, kInsert);
    dbwrite::Scope scope(db); // one row per park, all or none
    for (const QString& park : ParkItems(c.theirParks)) {
        const duplicaterule::Key key = RowKey(c, now, park);
        const QString grid = park.isEmpty() ? QString() : upperTrim(modPOTA::LookupParkGrid(park));
        const QString values[] = {key.call,           key.date,           key.time,
                                  key.band,           key.mode,           c.rstSent.trimmed(),
                                  c.rstRcvd.trimmed(), key.myPark,        park,
                                  upperTrim(c.myGrid), grid,              upperTrim(c.myCall),
                                  c.frequency.trimmed(), c.power.trimmed(), c.comment.trimmed(),
                                  QStringLiteral("Y")};
        // SQLite refuses new bindings on a statement that has been stepped and not reset, which
        // matters from the second park on.
        insert.reset();
        int index = 1;
        for (const QString& value : values)
            insert.bind(index++, value.toStdString());
        insert.exec();
    }
    scope.commit();
}

QString RepeatNote(SQLite::Database& db, const SQLite::Exception& e, const Contact& contact, const QDateTime& now)
{
    // Any of the contact's rows may be the one refused, so each park is tried until one yields a
    // note.
    for (const QString& park : ParkItems(contact.theirParks))
        if (QString note = duplicaterule::RepeatNote(db, e, RowKey(contact, now, park)); !note.isEmpty())
            return note;
    return {};
}

qint64 CountActivation(SQLite::Database& db, const QString& day, const QString& park)
{
    SQLite::Statement count(db, kCount);
    count.bind(1, day.toStdString());
    count.bind(2, park.toStdString());
    return count.executeStep() ? count.getColumn("QSOCount").getInt64() : 0;
}

} // namespace potalogger
