// The possible-duplicate report: one group per repeated key, each with a
// fixed-width table of its contacts.
#include "pota/DuplicateReport.h"

#include "core/App.h"
#include "core/Errors.h"
#include "pota/PotaReportSql.h"
#include "mainwindow/Window1.h"

#include <QStringList>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <cstring>
#include <vector>

namespace {

enum Col { Key, Date, Time, Call, Freq, Band, Mode, MyPark, TheirPark, KeyColumns };
enum KeyField { KDate, KCall, KBand, KMode, KMyPark, KTheirPark, KeyFieldCount };

struct Row {
    QString v[KeyColumns]; // the columns shown
    // The key's six values as SQLite compares them (type, length, bytes),
    // read as text only where a group starts.
    QByteArray partition;
    QString dupeCount;

    // Appends one key value: as SQLite's COALESCE(value, '') for the date, and
    // as UPPER(TRIM(COALESCE(value, ''))) (spaces trimmed, ASCII letters
    // upper-cased, a text result) for the other parts.
    void addKey(const SQLite::Column& col, bool upperTrim)
    {
        const int type = col.getType(); // before any conversion
        const char* text = col.getText();
        int bytes = col.getBytes();
        if (type == SQLite::Null) {
            addKey(SQLite::TEXT, "", 0);
            return;
        }
        if (!upperTrim) {
            addKey(type, text, bytes);
            return;
        }
        while (bytes > 0 && *text == ' ') {
            ++text;
            --bytes;
        }
        while (bytes > 0 && text[bytes - 1] == ' ')
            --bytes;
        const qsizetype at = partition.size() + 1 + qsizetype(sizeof bytes);
        addKey(SQLite::TEXT, text, bytes);
        for (char* c = partition.data() + at, *end = c + bytes; c != end; ++c)
            if (*c >= 'a' && *c <= 'z')
                *c = char(*c - 'a' + 'A');
    }
    void addKey(int type, const char* text, int bytes)
    {
        partition += char(type);
        partition.append(reinterpret_cast<const char*>(&bytes), sizeof bytes);
        partition.append(text, bytes);
    }
    QString key(int field) const
    {
        qsizetype at = 0;
        for (;;) {
            int bytes = 0;
            std::memcpy(&bytes, partition.constData() + at + 1, sizeof bytes);
            if (field-- == 0)
                return QString::fromUtf8(partition.constData() + at + 1 + sizeof bytes, bytes);
            at += 1 + sizeof bytes + bytes;
        }
    }
    // As shown: keys that read the same as text make one group.
    bool sameGroup(const Row& o) const
    {
        if (partition == o.partition)
            return true;
        for (int f = 0; f < KeyFieldCount; ++f)
            if (key(f) != o.key(f))
                return false;
        return true;
    }
};

// As Window1::FixedWidth, appended in place: a report may have a hundred
// thousand lines.
void appendFixed(QString& line, const QString& text, qint64 width)
{
    const qsizetype w = qsizetype(std::max<qint64>(width, 0));
    const qsizetype n = std::min(text.size(), w);
    line.append(QStringView(text).first(n));
    line.resize(line.size() + (w - n) + 1, QLatin1Char(' '));
}

QString tableLine(const QString (&cells)[9], qint64 recordWidth)
{
    static constexpr qint64 widths[8] = {0, 12, 8, 10, 10, 7, 8, 11};
    QString line;
    line.reserve(recordWidth + 80 + cells[8].size());
    appendFixed(line, cells[0], recordWidth);
    for (int i = 1; i < 8; ++i)
        appendFixed(line, cells[i], widths[i]);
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
    std::vector<Row> run; // the contacts of the key being read
    qint64 recordWidth = 7; // never cut a record number: the column widens for long keys
    const auto endRun = [&] {
        if (run.size() > 1) {
            const QString size = QString::number(run.size());
            for (Row& r : run) {
                r.dupeCount = size;
                recordWidth = std::max<qint64>(recordWidth, r.v[Key].size());
                rows.push_back(std::move(r));
            }
        }
        run.clear();
    };
    {
        SQLite::Statement query(*db, kPendingInKeyOrderSql);
        while (query.executeStep()) {
            Row r;
            // The key first: a column's type is known only before it is read as text.
            r.addKey(query.getColumn(Date), false);
            for (const int c : {Call, Band, Mode, MyPark, TheirPark})
                r.addKey(query.getColumn(c), true);
            for (int c = 0; c < KeyColumns; ++c) {
                const SQLite::Column col = query.getColumn(c);
                r.v[c] = QString::fromUtf8(col.getText(), col.getBytes());
            }
            if (!run.empty() && run.back().partition != r.partition)
                endRun();
            run.push_back(std::move(r));
        }
        endRun();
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
                      << QStringLiteral("Activation") << QStringLiteral("  Date:       ") + r.key(KDate)
                      << QStringLiteral("  My Park:    ") + r.key(KMyPark)
                      << QStringLiteral("  Matching Records: ") + r.dupeCount << QString()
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
