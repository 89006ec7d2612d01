// The commands of the File, POTA and Edit menus (the ADIF ones live in
// AppCommands_Adif.cpp). A debug line of a command is written in test mode
// only (modLog::Debug), also where the line counts as forced.
#include "core/App.h"

#include "core/Errors.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "database/WriteScope.h"
#include "mainwindow/Window1.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <SQLiteCpp/Database.h>

namespace {

// Why the contacts can't be cleared now, or nothing when they can.
QString clearAllRefusal(const Window1& w)
{
    if (w.mImpInProgress)
        return QStringLiteral("The contacts can't be cleared while an ADIF import is running.");
    if (w.mRebuildInProgress)
        return QStringLiteral("The contacts can't be cleared while the database is being rebuilt.");
    if (w.mIsSending || w.mBatchRunning)
        return QStringLiteral("The contacts can't be cleared while cards are being sent.");
    return {};
}

// Both statements or neither: a key counter reset without the rows (or the
// reverse) would leave the log half cleared.
void deleteAllContacts()
{
    SQLite::Database* db = App().db();
    if (!db)
        throw std::runtime_error("Database is not connected.");
    dbwrite::Scope scope(*db);
    db->exec("DELETE FROM Contacts;");
    db->exec("DELETE FROM sqlite_sequence WHERE name = 'Contacts';");
    scope.commit();
}

} // namespace

bool Application::_mnuItemClearRecords_Action()
{
    Window1& w = Window1::instance();
    if (const QString refusal = clearAllRefusal(w); !refusal.isEmpty()) {
        ui::Message(refusal);
        return true;
    }
    const int chosen = ui::seam().askTitled(nullptr, QStringLiteral("Clear Contacts"),
                                            QStringLiteral("Delete ALL contacts?"),
                                            QStringLiteral("This will also delete any QSOFlags (sent status)."),
                                            {QStringLiteral("Delete All"), QStringLiteral("Cancel")},
                                            1, 1); // Return keeps the log
    if (chosen != 0)
        return true;
    try {
        deleteAllContacts();
    } catch (const std::exception& e) {
        ui::Message(QStringLiteral("Could not clear the contacts:\n") + errorText(e));
        w.ReloadContacts();
        return true;
    }
    w.mLastLookupCall.clear();
    w.ResetUIForNoContacts();
    w.ReloadContacts();
    modLog::Debug(QStringLiteral("Cleared database"));
    ui::Message(QStringLiteral("Contacts cleared."));
    return true;
}

bool Application::_mnuItemQuit_Action()
{
    // Closing the main window runs its close guard and its closing steps;
    // the program ends once its last window has closed.
    Window1* w = Window1::existing();
    if (!w) {
        QCoreApplication::quit();
        return true;
    }
    if (w->close())
        QApplication::closeAllWindows();
    return true;
}

bool Application::_mnuLogger_Action()
{
    Window1::instance().StartLogger();
    return true;
}

bool Application::_mnuAnalysis_Action()
{
    Window1::instance().StartPOTAAnalysis();
    return true;
}

bool Application::_UpdatePOTAParksDatabase_Action()
{
    Window1::instance().UpdatePOTAParksDatabase();
    return true;
}

bool Application::_mnuSelectAll_Action()
{
    Window1& w = Window1::instance();
    // A text field keeps Select All for its own text; the search field does not.
    QWidget* focus = w.focusWidget();
    if (focus && focus != w.sfSearch
        && (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus)
            || qobject_cast<QPlainTextEdit*>(focus)))
        return false;
    w.SelectAllGridRows();
    return true;
}

bool Application::_mnuEditSelectedRecords_Action()
{
    Window1::instance().OpenEditSelectedQSOs();
    return true;
}

bool Application::_mnuItemDatabaseEditor_Action()
{
    Window1& w = Window1::instance();
    modLog::Debug(QStringLiteral("Opened database editor."));
    w.OpenADIFEditor();
    modLog::Debug(QStringLiteral("Closed database editor."));
    return true;
}

bool Application::_mnuResetQSLStatus_Action()
{
    Window1::instance().ResetSelectedUploadStatus();
    return true;
}
