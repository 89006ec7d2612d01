#pragma once
// The POTA logger's rules that need no window: the frequency texts, the park
// items of one contact, the rows it stores and the activation count.
#include "database/RepeatedContact.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace SQLite {
class Database;
class Exception;
} // namespace SQLite

namespace potalogger {

// Three decimals after the first point, which must not lead the text
// ("14.250" and "0.000" pass; ".250", "14.25", "14" and "14.250.1" fail).
bool ValidMHzFormat(const QString& text);

// The profile's frequency text: trimmed, and a text of exactly three
// point-separated parts loses its second point ("14.074.5" -> "14.0745").
QString ProfileFrequency(const QString& text);

// A frequency in MHz as the fields show it: three decimals, a point.
QString MHzText(double mhz);

// The other station's parks, trimmed and upper-cased, in order; one empty
// item for a contact without a park (also for a text of commas and blanks).
QStringList ParkItems(const QString& parkText);

// "⚠ Set WSJT-X Grid to " and the grid.
QString GridReminder(const QString& grid);

// One contact as the window holds it (texts as typed).
struct Contact {
    QString callsign;
    QString band;
    QString mode;
    QString rstSent;
    QString rstRcvd;
    QString myPark;
    QString theirParks;
    QString myGrid;
    QString myCall;
    QString frequency;
    QString power;
    QString comment;
};

// Inserts one row per park item, stamped with the instant's UTC date and
// minute. All rows or none: on a database error the rows of this contact are
// rolled back and the error passes on.
void InsertContact(SQLite::Database& db, const Contact& contact, const QDateTime& now);

// The duplicate rule's key of the row stored for one park item.
duplicaterule::Key RowKey(const Contact& contact, const QDateTime& now, const QString& park);

// For the rule's refusal of the contact: the note naming a stored contact
// that one of its rows repeats; empty for another error.
QString RepeatNote(SQLite::Database& db, const SQLite::Exception& e, const Contact& contact, const QDateTime& now);

// Rows dated day ("yyyy-MM-dd") whose own park, trimmed and upper-cased,
// equals park. Database errors pass on.
qint64 CountActivation(SQLite::Database& db, const QString& day, const QString& park);

} // namespace potalogger
