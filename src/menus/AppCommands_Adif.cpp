// The ADIF commands of the File menu: import with the duplicate-import
// warning, and the ADIF and CSV exports.
#include "core/App.h"

#include "core/Ui.h"
#include "core/modLog.h"
#include "core/modPaths.h"
#include "mainwindow/Window1.h"

#include <QDir>

// A cancelled file choice or a declined duplicate warning also returns true: the command has been
// dealt with, though nothing was imported.
bool Application::_mnuItemImport_Action()
{
    const QString file = ui::ChooseFileToOpen(nullptr, QString(), QString(), QString());
    if (file.isEmpty())
        return true;
    Window1& w = Window1::instance();
    if (!w.ConfirmPossibleDuplicateImport(file))
        return true;
    modLog::Debug(QStringLiteral("Starting ADIF import."));
    w.StartADIFImport(file); // returns at once; the records follow in timer slices
    // Marks the return of StartADIFImport, not the last record: records may still be coming in
    // after this line.
    modLog::Debug(QStringLiteral("Ending ADIF import."));
    return true;
}

bool Application::_ExportADIFWholeLog_Action()
{
    // Logged before the work starts, so the line is there even if the export throws.
    modLog::Debug(QStringLiteral("Export whole log to ADIF"));
    Window1::instance().ExportADIFWholeLog();
    return true;
}

bool Application::_ExportADIFSelectedRecords_Action()
{
    modLog::Debug(QStringLiteral("Exporting selected records."));
    Window1::instance().RunExportADIFSelectedRecords();
    return true;
}

bool Application::_ExportADIFRectoRec_Action()
{
    modLog::Debug(QStringLiteral("Exporting from rec to rec."));
    Window1::instance().RunExportADIFRecToRec();
    return true;
}

bool Application::_FileItemExportCSV_Action()
{
    modLog::Debug(QStringLiteral("Exporting CSV data"));
    // With a documents folder the dialog is offered the full path of QSOLogExport.csv in it; with
    // none, the bare name, and the dialog settles the folder.
    const QString folder = modPaths::GetDocumentsFolder();
    const QString suggested = QStringLiteral("QSOLogExport.csv");
    const QString file = ui::ChooseFileToSave(nullptr, QString(),
                                              folder.isEmpty() ? suggested : QDir(folder).filePath(suggested),
                                              QString());
    // An empty name is a cancelled dialog, and no file is written.
    if (file.isEmpty())
        return true;
    Window1::instance().ExportAllContactsToCSV(file);
    return true;
}
