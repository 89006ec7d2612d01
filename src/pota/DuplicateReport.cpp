// The possible-duplicate report: one group per repeated key, each with a
// fixed-width table of its contacts.
#include "pota/DuplicateReport.h"

#include "core/App.h"
#include "core/Errors.h"
#include "mainwindow/Window1.h"

#include <QStringList>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <vector>

namespace {

// All pending contacts whose key repeats, in report order, each with the
// size of its group. NULL parts of the key read as empty text, so every
// contact counted in a group is also listed under it.
constexpr const char* kDuplicatesSql =
    "SELECT * FROM (SELECT PriKey, ContactDate, ContactTime, Callsign, fldFrequency, Band, Mode, "
    "My_Sig_Info, Sig_Info, COALESCE(ContactDate,'') AS KDate, UPPER(TRIM(COALESCE(Callsign,''))) AS KCall, "
    "UPPER(TRIM(COALESCE(Band,''))) AS KBand, UPPER(TRIM(COALESCE(Mode,''))) AS KMode, "
    "UPPER(TRIM(COALESCE(My_Sig_Info,''))) AS KMyPark, UPPER(TRIM(COALESCE(Sig_Info,''))) AS KTheirPark, "
    "COUNT(*) OVER (PARTITION BY COALESCE(ContactDate,''), UPPER(TRIM(COALESCE(Callsign,''))), "
    "UPPER(TRIM(COALESCE(Band,''))), UPPER(TRIM(COALESCE(Mode,''))), UPPER(TRIM(COALESCE(My_Sig_Info,''))), "
    "UPPER(TRIM(COALESCE(Sig_Info,'')))) AS DupeCount "
    "FROM Contacts WHERE POTA_Logged='Y') WHERE DupeCount > 1 "
    "ORDER BY KDate, KMyPark, KCall, KBand, KMode, KTheirPark, ContactTime, CAST(PriKey AS INTEGER)";

enum Col { Key, Date, Time, Call, Freq, Band, Mode, MyPark, TheirPark, KDate, KCall, KBand, KMode, KMyPark,
           KTheirPark, DupeCount, ColumnCount };

struct Row {
    QString v[ColumnCount];
    bool sameGroup(const Row& o) const
    {
        for (int c = KDate; c <= KTheirPark; ++c)
            if (v[c] != o.v[c])
                return false;
        return true;
    }
};

QString tableLine(const QString (&cells)[9], qint64 recordWidth)
{
    static constexpr qint64 widths[8] = {0, 12, 8, 10, 10, 7, 8, 11};
    QString line = Window1::FixedWidth(cells[0], recordWidth);
    for (int i = 1; i < 8; ++i)
        line += Window1::FixedWidth(cells[i], widths[i]);
    return line + cells[8];
}

} // namespace

namespace pota {

DuplicateReport BuildDuplicateReport()
{
    SQLite::Database* db = App().db();
    if (!db)
        throw MissingObjectError(QStringLiteral("The database is not open."));
    std::vector<Row> rows;
    qint64 recordWidth = 7; // never cut a record number: the column widens for long keys
    {
        SQLite::Statement query(*db, kDuplicatesSql);
        while (query.executeStep()) {
            Row r;
            for (int c = 0; c < ColumnCount; ++c) {
                const SQLite::Column col = query.getColumn(c);
                r.v[c] = QString::fromUtf8(col.getText(), col.getBytes());
            }
            recordWidth = std::max<qint64>(recordWidth, r.v[Key].size());
            rows.push_back(std::move(r));
        }
    }

    const QString equals58(58, QLatin1Char('='));
    QStringList lines{equals58,
                      QStringLiteral("POTA POSSIBLE DUPLICATES"),
                      QString(),
                      QStringLiteral("The records below match our duplicate criteria."),
                      QStringLiteral("Please review each group and decide whether any"),
                      QStringLiteral("records should be edited or deleted. "),
                      QString(),
                      QStringLiteral("(Double-click a record number, then click Locate Record.)"),
                      QStringLiteral("(Scroll to view the complete report.)"),
                      equals58,
                      QString()};
    DuplicateReport report;
    if (rows.empty()) {
        lines << QStringLiteral("No possible duplicates were found.") << QString()
              << QStringLiteral("Only pending POTA activations are checked.")
              << QStringLiteral("No records have been changed.");
    } else {
        const QString heading[9] = {"Record", "Date", "Time", "Call", "Freq", "Band", "Mode", "My Park", "Their Park"};
        const QString dashes[9] = {QString(6, u'-'), QString(10, u'-'), QString(6, u'-'),
                                   QString(8, u'-'), QString(8, u'-'), QString(4, u'-'),
                                   QString(6, u'-'), QString(9, u'-'), QString(10, u'-')};
        qint64 group = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            const Row& r = rows[i];
            if (i == 0 || !r.sameGroup(rows[i - 1])) {
                if (++group > 1)
                    lines << QString(46, QLatin1Char('-'));
                lines << QStringLiteral("Duplicate Group ") + QString::number(group) << QString()
                      << QStringLiteral("Activation") << QStringLiteral("  Date:       ") + r.v[KDate]
                      << QStringLiteral("  My Park:    ") + r.v[KMyPark]
                      << QStringLiteral("  Matching Records: ") + r.v[DupeCount] << QString()
                      << QStringLiteral("Matching QSO Details") << QString() << tableLine(heading, recordWidth)
                      << tableLine(dashes, recordWidth);
            }
            const QString cells[9] = {r.v[Key],
                                      r.v[Date],
                                      r.v[Time],
                                      r.v[Call].trimmed().toUpper(),
                                      r.v[Freq],
                                      r.v[Band].trimmed().toUpper(),
                                      r.v[Mode].trimmed().toUpper(),
                                      r.v[MyPark].trimmed().toUpper(),
                                      r.v[TheirPark].trimmed().toUpper()};
            report.detailKeys.insert(int(lines.size()), r.v[Key].toLongLong());
            lines << tableLine(cells, recordWidth);
            if (i + 1 == rows.size() || !rows[i + 1].sameGroup(r))
                lines << QString();
        }
        lines << QString() << QString(46, QLatin1Char('=')) 
              << QString::number(group) + QStringLiteral(" possible duplicate group") + (group == 1 ? "" : "s")
                     + QStringLiteral(" found.")
              << QString() << QStringLiteral("Only pending POTA activations were checked.");
    }
    report.text = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    return report;
}

} // namespace pota

QString Window1::FixedWidth(const QString& text, qint64 width)
{
    const qint64 w = std::max<qint64>(width, 0);
    const QString cut = text.left(w);
    return cut.leftJustified(w, QLatin1Char(' ')) + QLatin1Char(' ');
}

QString Window1::BuildPOTADuplicateReport() { return pota::BuildDuplicateReport().text; }

QString Window1::BuildPOTADuplicateReview() { return {}; }
