// LoTW uploads through TQSL: the contacts written to "LoTW.adi" and TQSL
// started on it with the station location, each as one argument, no shell,
// and watched to its end: a failed run is reported with TQSL's exit code and
// its last lines of output.
#include "logbooks/wndLotW.h"

#include "logbooks/LogbookText.h"
#include "logbooks/TQSLRun.h"

#include "adif/AdifWriter.h"
#include "core/App.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "core/modPaths.h"
#include "mainwindow/Window1.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace {

const char* const kColumns =
    "SELECT PriKey, Callsign, ContactDate, ContactTime, Band, Mode, QSOFlags, RST_Sent, RST_Rcvd, "
    "fldFrequency, fldPower, Comment, My_Sig_Info, Sig_Info, YOUR_GRID, THEIR_GRID, LastCardSentFile, "
    "LastCardSentTimestamp, POTA_Logged, My_Call, SAT_NAME FROM Contacts WHERE PriKey IN (";
const char* const kOrder = "ORDER BY ContactDate ASC, ContactTime ASC, PriKey ASC";
const char* const kNotProcessed = "INSTR(UPPER(COALESCE(QSOFlags, '')), 'L') = 0";
// The columns that make rows one contact for LoTW, within one station call.
const char* const kOneContact = "UPPER(TRIM(Callsign)), ContactDate, ContactTime, UPPER(TRIM(Band)), UPPER(TRIM(Mode))";

// The contacts whose records carry the user's call, each once: a contact
// stored without its own call, or with "UNKNOWN", is the operator's. All
// hold the same station call, so it needs no place in the grouping.
std::string notProcessed()
{
    return std::string("FROM Contacts WHERE ") + kNotProcessed + " AND " + adif::kContactStationCallSql
           + " = ? GROUP BY " + kOneContact;
}

// The contacts not yet processed by LoTW whose records carry `call`, each once.
qint64 countNotProcessed(SQLite::Database& db, const QString& call)
{
    SQLite::Statement count(db, "SELECT COUNT(*) AS Cnt FROM (SELECT Callsign, ContactDate, ContactTime, "
                                "Band, Mode, My_Call " + notProcessed() + ")");
    count.bind(1, call.toStdString());
    return count.executeStep() ? count.getColumn("Cnt").getInt64() : 0;
}

// Why nothing is left to send for the user's call. Contacts not yet
// processed that carry another call, or none (the call sign setting is
// empty), were never sent: saying LoTW processed them would be untrue, so
// the message names the calls they carry, each contact counted once.
QString nothingToSend(SQLite::Database& db, const QString& user)
{
    SQLite::Statement query(db, std::string("SELECT Station, COUNT(*) FROM (SELECT ") + adif::kContactStationCallSql
                                    + " AS Station FROM Contacts WHERE " + kNotProcessed + " GROUP BY "
                                    + kOneContact + ", Station) GROUP BY Station");
    QMap<QString, qint64> belongTo;
    while (query.executeStep()) {
        QString station = QString::fromStdString(query.getColumn(0).getString());
        if (station.isEmpty())
            station = QString::fromUtf16(logbooks::kNoStationCallsign);
        belongTo[station] += query.getColumn(1).getInt64();
    }
    if (belongTo.isEmpty())
        return QStringLiteral("All contacts have already been processed by LoTW.");
    return logbooks::NoContactsForLogbookMessage(user + QStringLiteral(" LoTW upload"), belongTo);
}

QString errorString(const QProcess& process)
{
    const QString text = process.errorString();
    return text.isEmpty() ? QStringLiteral("The program could not be started.") : text;
}

} // namespace

QString wndLotW::PrepareTemporaryADIFFile() { return prepareTemporaryFile(QStringLiteral("LoTW.adi")); }

QString wndLotW::prepareTemporaryFile(const QString& name)
{
    const QString folder = modPaths::GetPrivateTempFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return {};
    if (!QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return {};
    const QString file = QDir(folder).filePath(name);
    // The writer replaces the file through a save file, which would write
    // through a link planted at the name.
    if (QFileInfo(file).isSymLink() && !QFile::remove(file))
        return {};
    return file;
}

bool wndLotW::refuseWhileTQSLRuns()
{
    // The next preparation would rewrite the file the running TQSL reads.
    if (!logbooks::TQSLRun::Running())
        return false;
    ui::Message(QStringLiteral("TQSL is still running the previous upload. Please wait until it has finished."), this);
    return true;
}

void wndLotW::writeFileAndStartTQSL(Window1& main, SQLite::Statement& rows, qint64 count)
{
    const QString file = PrepareTemporaryADIFFile();
    if (file.isEmpty()) {
        ui::Message(QStringLiteral("Could not create the temporary LoTW ADIF file."), this);
        return;
    }
    main.WriteADIFRowSetToFile(rows, file, false, false);
    lblStatus->setText(QString::number(count) + QStringLiteral(" contact(s) prepared. Starting TQSL..."));
    UploadADIFWithTQSL(file);
}

void wndLotW::btnAllContactsNotUpLoaded_Pressed()
{
    SQLite::Database* db = App().db();
    Window1* w = Window1::existing();
    if (!db || !w || refuseWhileTQSLRuns())
        return;
    const QString user = txtLoTWUserName->text().trimmed().toUpper();
    if (user.isEmpty()) {
        ui::Message(QStringLiteral("Please enter the LoTW User Name."), this);
        txtLoTWUserName->setFocus();
        return;
    }
    try {
        adif::InstallContactStationCall(*db);
        const qint64 n = countNotProcessed(*db, user);
        if (n == 0) {
            ui::Message(nothingToSend(*db, user), this);
            return;
        }
        const int answer = ui::seam().askTitled(
            nullptr, QStringLiteral("LoTW Upload"), QString::number(n) + QStringLiteral(" contact(s) have not been processed by LoTW."),
            QStringLiteral("Do you want to prepare these contacts and send them to TQSL?"),
            {QStringLiteral("Prepare"), QStringLiteral("Cancel")}, 0, 1);
        if (answer != 0)
            return;
        SQLite::Statement rows(*db, kColumns + ("SELECT MIN(PriKey) " + notProcessed()) + ") " + kOrder);
        rows.bind(1, user.toStdString());
        if (!rows.executeStep()) {
            ui::Message(QStringLiteral("No contacts were found to upload to LoTW."), this);
            return;
        }
        writeFileAndStartTQSL(*w, rows, n);
    } catch (const std::exception& e) {
        ui::Message(QStringLiteral("Could not prepare LoTW contacts:\n") + errorText(e), this);
    }
}

void wndLotW::btnSelected_Pressed()
{
    SQLite::Database* db = App().db();
    Window1* w = Window1::existing();
    if (!db || !w || refuseWhileTQSLRuns())
        return;
    const QList<qint64> keys = w->SelectedPriKeys();
    if (keys.isEmpty()) {
        ui::Message(QStringLiteral("No selected contacts were found."), this);
        return;
    }
    // Only 64-bit integers are spliced into the statement.
    QStringList list;
    for (qint64 key : keys)
        list << QString::number(key);
    try {
        SQLite::Statement rows(*db, kColumns + list.join(QLatin1Char(',')).toStdString() + ") " + kOrder);
        if (!rows.executeStep()) {
            ui::Message(QStringLiteral("No selected contacts were found."), this);
            return;
        }
        writeFileAndStartTQSL(*w, rows, keys.size());
    } catch (const std::exception& e) {
        ui::Message(QStringLiteral("Could not prepare LoTW ADIF:\n") + errorText(e), this);
    }
}

void wndLotW::btnOpenTQSL_Pressed()
{
    const QString path = txtTQSLSoftwarePath->text().trimmed();
    if (path.isEmpty()) {
        ui::Message(QStringLiteral("Please select the TQSL software path."), this);
        return;
    }
    if (!QFileInfo::exists(QDir::fromNativeSeparators(path))) {
        ui::Message(QStringLiteral("TQSL could not be found at:\n") + path, this);
        return;
    }
    QProcess process;
    process.setProgram(QDir::fromNativeSeparators(path));
    if (!process.startDetached())
        ui::Message(QStringLiteral("Could not open TQSL:\n") + errorString(process), this);
}

void wndLotW::UploadADIFWithTQSL(const QString& file)
{
    if (file.isEmpty() || refuseWhileTQSLRuns())
        return;
    if (!QFileInfo::exists(file)) {
        ui::Message(QStringLiteral("The LoTW ADIF file could not be found."), this);
        return;
    }
    const QString program = txtTQSLSoftwarePath->text().trimmed();
    const QString location = txtLoTWStationLocation->text().trimmed();
    if (program.isEmpty()) {
        ui::Message(QStringLiteral("Please select the TQSL software location."), this);
        return;
    }
    if (location.isEmpty()) {
        ui::Message(QStringLiteral("Please enter the TQSL Station Location."), this);
        return;
    }
    if (!QFileInfo::exists(QDir::fromNativeSeparators(program))) {
        ui::Message(QStringLiteral("TQSL could not be found at:\n") + program, this);
        return;
    }
    modLog::Debug(QStringLiteral("Launching TQSL for LoTW upload."));
    modLog::Debug(QStringLiteral("TQSL Station Location: ") + location);
    modLog::Debug(QStringLiteral("LoTW ADIF: ") + QDir::toNativeSeparators(file));
    // Watched, not detached, so its end is known; the window stays responsive.
    auto* run = logbooks::TQSLRun::Start(
        QDir::fromNativeSeparators(program),
        {QStringLiteral("-d"), QStringLiteral("-u"), QStringLiteral("-x"), QStringLiteral("-l"), location,
         QDir::toNativeSeparators(file)},
        prepareTemporaryFile(QStringLiteral("TQSL.log")));
    // The report reaches the main window when this one has closed meanwhile.
    connect(run, &logbooks::TQSLRun::finished, run, [window = QPointer<wndLotW>(this)](const logbooks::TQSLRun::Outcome& outcome) {
        if (window)
            window->lblStatus->setText(logbooks::ReportOf(outcome).status);
        ReportTQSLOutcome(outcome, window ? static_cast<QWidget*>(window) : Window1::existing());
    });
}

void wndLotW::ReportTQSLOutcome(const logbooks::TQSLRun::Outcome& outcome, QWidget* parent)
{
    const logbooks::TQSLReport report = logbooks::ReportOf(outcome);
    modLog::Write(QStringLiteral("LoTW upload: ") + report.status, !outcome.succeeded());
    if (!report.message.isEmpty())
        ui::Message(report.message, parent);
}
