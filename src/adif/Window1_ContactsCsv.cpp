// The CSV export of the whole Contacts table.
#include "mainwindow/Window1.h"

#include "adif/CsvText.h"
#include "core/App.h"
#include "core/Errors.h"
#include "core/Ui.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <optional>

namespace {

// The column order must match kCsvTitles, since the export reads the columns by index and never by
// name. PriKey comes last in the sort, so contacts with the same date and time keep a fixed order
// from one export to the next.
constexpr const char* kCsvQuery =
    "SELECT PriKey, Callsign, ContactDate, ContactTime, Band, Mode, QSOFlags, RST_Sent, "
    "RST_Rcvd, fldFrequency, fldPower, Comment, My_Sig_Info, Sig_Info, YOUR_GRID, THEIR_GRID, "
    "LastCardSentFile, LastCardSentTimestamp FROM Contacts "
    "ORDER BY ContactDate ASC, ContactTime ASC, PriKey ASC";

// The length of this list also sets how many columns are read per row, 18 now. A column added to
// the query needs its title at the same position here.
const QStringList kCsvTitles = {
    "PriKey",   "Callsign", "ContactDate", "ContactTime", "Band",     "Mode",
    "QSOFlags", "RST_Sent", "RST_Rcvd",    "Frequency",   "Power",    "Comment",
    "My_Sig_Info", "Sig_Info", "YOUR_GRID", "THEIR_GRID", "LastCardSentFile",
    "LastCardSentTimestamp"};

// The platform's own line end.
constexpr const char* kEol = "\n";

} // namespace

QString Window1::CSVField(const QString& value) { return adif::CsvField(value); }

// Runs the query, streams the rows into a QSaveFile and reports the result in a message box. The
// target file is replaced only by the final commit(), so a failed export leaves an earlier file as
// it was.
void Window1::ExportAllContactsToCSV(const QString& file)
{
    if (file.isEmpty())
        return;
    SQLite::Database* db = App().db();
    if (!db) {
        ui::Message(QStringLiteral("Database is not open."));
        return;
    }
    std::optional<SQLite::Statement> query;
    bool hasRow = false;
    try {
        query.emplace(*db, kCsvQuery);
        // The first step runs before any file is opened: a missing table or a locked database is
        // reported without touching the disk. The loop below starts with the row fetched here.
        hasRow = query->executeStep();
    } catch (const DbError& e) {
        ui::Message(QStringLiteral("CSV export query failed:\n") + errorText(e));
        return;
    }

    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        ui::Message(QStringLiteral("Could not create CSV file:\n") + out.errorString());
        return;
    }
    qint64 count = 0;
    try {
        // The heading goes into the first chunk, so an empty table still gives a file with its
        // title line and a count of 0.
        QByteArray chunk = (adif::CsvLine(kCsvTitles) + QLatin1StringView(kEol)).toUtf8();
        QStringList values(kCsvTitles.size());
        for (; hasRow; hasRow = query->executeStep()) {
            for (int i = 0; i < values.size(); ++i) {
                const SQLite::Column column = query->getColumn(i);
                // The byte length is passed along, so the text is not cut at an embedded zero
                // byte. A NULL column becomes an empty field.
                values[i] = QString::fromUtf8(column.getText(), column.getBytes());
            }
            chunk += (adif::CsvLine(values) + QLatin1StringView(kEol)).toUtf8();
            ++count;
            // Rows are gathered to about 1 MiB (1,048,576 bytes) per write, which bounds the
            // memory used for a large table. What remains after the last row is written below.
            if (chunk.size() >= (1 << 20)) {
                if (out.write(chunk) != chunk.size())
                    throw FileError(int(out.error()), out.errorString());
                chunk.clear();
            }
        }
        // commit() is reached only when the last chunk was written in full.
        if (out.write(chunk) != chunk.size() || !out.commit())
            throw FileError(int(out.error()), out.errorString());
    } catch (const std::exception& e) {
        // Reached by a write error and also by a query that fails part-way through the rows; in
        // both cases the partial file is dropped.
        out.cancelWriting();
        ui::Message(QStringLiteral("CSV export failed:\n") + errorText(e));
        return;
    }
    ui::Message(QStringLiteral("CSV export complete.\n\nRecords exported: %1\n").arg(count)
                + QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
}
