// The main window's ADIF writing: the writer under its window names and the
// export commands (whole log, selection, key range).
#include "mainwindow/Window1.h"

#include "adif/AdifWriter.h"
#include "adif/wndExportRecs.h"
#include "core/App.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "core/modSettings.h"
#include "database/modDBTools.h"
#include "mainwindow/ConRightPanel.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <cmath>

namespace {

// My_Call and SAT_NAME are exported too, so an export imports back whole.
constexpr const char* kSelectExport =
    "SELECT PriKey, Callsign, ContactDate, ContactTime, Band, Mode, QSOFlags, RST_Sent, "
    "RST_Rcvd, fldFrequency, fldPower, Comment, My_Sig_Info, Sig_Info, YOUR_GRID, THEIR_GRID, "
    "LastCardSentFile, LastCardSentTimestamp, POTA_Logged, My_Call, SAT_NAME FROM Contacts ";
// PriKey settles the order of contacts with the same date and time, so repeated exports of the
// same rows list them alike.
constexpr const char* kExportOrder = "ORDER BY ContactDate ASC, ContactTime ASC, PriKey ASC";

// Throws instead of returning null, so the export methods can use the result directly;
// guardedExport turns the exception into a message. The connection is fetched anew here, after the
// dialogs have closed.
SQLite::Database& connectedDb()
{
    SQLite::Database* db = App().db();
    if (!db)
        throw MissingObjectError(QStringLiteral("Database is not connected."));
    return *db;
}

// Runs one export operation and reports what escapes from it.
template <class Export>
void guardedExport(Export&& run)
{
    try {
        run();
    } catch (const std::exception& e) {
        ui::Message(QStringLiteral("ADIF export failed:\n") + errorText(e));
    }
}

// True tells the command to stop, and the user has been told why by then.
bool refuseWithoutDatabase()
{
    if (App().db())
        return false;
    ui::Message(QStringLiteral("Database is not connected."));
    return true;
}

QString askTarget(Window1* window, const QString& title, const QString& suggested)
{
    return ui::ChooseFileToSave(window, title, suggested, QString());
}

} // namespace

// The field is built in an empty string first, so when AppendField adds nothing the list gets no
// empty entry.
void Window1::AddADIFField(QStringList& fields, const QString& name, const QString& value)
{
    QString field;
    adif::AppendField(field, name, value);
    if (!field.isEmpty())
        fields << field;
}

bool Window1::RowSetHasColumn(const SQLite::Statement* query, const QString& name)
{
    return adif::HasColumn(query, name);
}

// Reads the row the statement stands on, so it must have been stepped to one. The reader is built
// anew for each call.
QString Window1::BuildADIFRecord(const SQLite::Statement& row)
{
    return adif::BuildRecord(adif::ExportRowReader(row).read(row), adif::RecordForm::File,
                             modSettings::UserCallsign);
}

QString Window1::BuildQRZADIFRecord(const SQLite::Statement& row)
{
    return adif::BuildRecord(adif::ExportRowReader(row).read(row), adif::RecordForm::Upload,
                             modSettings::UserCallsign);
}

// Club Log gets the same record as QRZ: a change to the upload form reaches both.
QString Window1::BuildClubLogADIFRecord(const SQLite::Statement& row)
{
    return BuildQRZADIFRecord(row);
}

// The export methods below hand over the query already stepped once, so it stands on its first
// row, if it has one.
void Window1::WriteADIFRowSetToFile(SQLite::Statement& query, const QString& file,
                                    bool showCompletionMessage, bool showProgress)
{
    // Counts the whole table, not the rows of the query. Without progress, without a connection or
    // after a failed count it stays 0, which keeps the callback below silent.
    qint64 total = 0;
    if (showProgress && App().db()) {
        try {
            SQLite::Statement count(*App().db(), "SELECT COUNT(*) AS Cnt FROM Contacts");
            if (count.executeStep())
                total = count.getColumn(0).getInt64();
        } catch (const DbError&) {
            total = 0;
        }
    }
    QLabel* status = ConRightPanel1->lblProcessStatus;
    // Starting at -1 lets the first 0% be shown.
    int lastPercent = -1;
    const qint64 written = adif::WriteRecordsFile(query, file, [&](qint64 count) {
        if (!showProgress || total <= 0)
            return;
        // Rounded down, so 199 of 200 shows 99% and not yet 100%. The label is set and the UI
        // pumped only when the whole percent changes: with 50,000 records that is about once in
        // 500.
        const int percent = int(std::floor(double(count) / double(total) * 100));
        if (percent == lastPercent)
            return;
        status->setText(QStringLiteral("Exporting ADIF: %1% (%2/%3)").arg(percent).arg(count).arg(total));
        PumpUI();
        lastPercent = percent;
    });
    if (showProgress) {
        status->setText(QStringLiteral("Records: %1   Selected: %2")
                            .arg(total)
                            .arg(SelectedCountShown()));
        // Draws the line at once, without waiting for the event loop to deliver a paint event.
        status->repaint();
    }
    if (showCompletionMessage)
        ui::Message(QStringLiteral("ADIF export complete.\n\nRecords exported: %1\n").arg(written)
                    + QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
}

void Window1::ExportADIFWholeLog()
{
    if (refuseWithoutDatabase())
        return;
    const QString file = askTarget(this, QStringLiteral("Export Whole Log to ADIF"),
                                   QStringLiteral("OrvandelExport.adi"));
    // An empty path ends the command without a message.
    if (file.isEmpty())
        return;
    guardedExport([&] { ExportAllRowsToADIF(file); });
}

void Window1::RunExportADIFSelectedRecords()
{
    if (refuseWithoutDatabase())
        return;
    // Asked before the file dialog, so that no target is chosen for an empty selection. No value
    // ends the command silently, while zero gets a message.
    const std::optional<qint64> selected = SelectedContactCountChecked();
    if (!selected)
        return;
    if (*selected == 0) {
        ui::Message(QStringLiteral("No records are selected."));
        return;
    }
    const QString file = askTarget(this, QStringLiteral("Export Selected ADIF"),
                                   QStringLiteral("OrvandelSelected.adi"));
    if (file.isEmpty())
        return;
    guardedExport([&] { ExportSelectedRowsToADIF(file); });
}

void Window1::RunExportADIFRecToRec()
{
    if (refuseWithoutDatabase())
        return;
    // The inner block destroys the range dialog before the file dialog opens; only the two numbers
    // outlive it.
    qint64 from = 0, to = 0;
    {
        wndExportRecs range;
        ui::seam().exec(range);
        if (!range.WasOK)
            return;
        from = range.FromRec;
        to = range.ToRec;
    }
    const QString file =
        askTarget(this, QStringLiteral("Export ADIF"), QStringLiteral("OrvandelExport.adi"));
    if (file.isEmpty())
        return;
    guardedExport([&] { ExportRecToRecToADIF(file, from, to); });
}

void Window1::ExportADIF()
{
    if (refuseWithoutDatabase())
        return;
    const QString file =
        askTarget(this, QStringLiteral("Export ADIF"), QStringLiteral("OrvandelExport.adi"));
    if (file.isEmpty())
        return;
    // The selection is counted after the target is chosen and inside the guard, so an exception
    // from the count is reported like one from the export. Zero selected means the whole log.
    guardedExport([&] {
        const std::optional<qint64> selected = SelectedContactCountChecked();
        if (!selected)
            return;
        if (*selected > 0)
            ExportSelectedRowsToADIF(file);
        else
            ExportAllRowsToADIF(file);
    });
}

void Window1::ExportAllRowsToADIF(const QString& file)
{
    SQLite::Statement query(connectedDb(), std::string(kSelectExport) + kExportOrder);
    // The result is not checked: an empty log still goes on to the writer, unlike an empty key
    // range, which ends with a message.
    query.executeStep();
    WriteADIFRowSetToFile(query, file, true, false);
}

void Window1::ExportSelectedRowsToADIF(const QString& file)
{
    // The commands decided by a count; the keys themselves are read only now, so the list is
    // checked for being empty again.
    const QList<qint64> keys = SelectedPriKeys();
    if (keys.isEmpty()) {
        ui::Message(QStringLiteral("No selected records found to export."));
        return;
    }
    const QByteArray array = modDBTools::KeysAsJsonArray(keys);
    // The keys travel as one JSON array in one parameter, which json_each turns back into rows.
    // One placeholder per key would run into SQLite's limit on parameters with a large selection.
    SQLite::Statement query(connectedDb(),
                            std::string(kSelectExport)
                                + "WHERE PriKey IN (SELECT value FROM json_each(?)) "
                                + kExportOrder);
    query.bind(1, array.toStdString());
    query.executeStep();
    WriteADIFRowSetToFile(query, file, true, false);
}

void Window1::ExportRecToRecToADIF(const QString& file, qint64 first, qint64 second)
{
    if (first <= 0 || second <= 0) {
        ui::Message(QStringLiteral("Record numbers must be greater than zero."));
        return;
    }
    SQLite::Statement query(connectedDb(), std::string(kSelectExport)
                                               + "WHERE PriKey BETWEEN ? AND ? " + kExportOrder);
    // BETWEEN includes both ends but matches nothing when the larger bound comes first. Sorting
    // them lets 20 and 5 export keys 5 to 20.
    query.bind(1, int64_t(qMin(first, second)));
    query.bind(2, int64_t(qMax(first, second)));
    // This first step also tells whether the range holds a contact, before the writer is given the
    // file. Gaps in the keys are fine as long as one row matches.
    if (!query.executeStep()) {
        ui::Message(QStringLiteral("No records found in that range."));
        return;
    }
    WriteADIFRowSetToFile(query, file, true, false);
}
