// The command table: the handler of every command item of the menu bar, by
// item name, and the items whose feature has not landed yet.
#include "core/App.h"
#include "menus/mnuOrvandel.h"

#include <QAction>
#include <initializer_list>

namespace {

using Command = bool (Application::*)();

// Ties a menu item's name to the Application member that carries out its command.
struct Entry {
    // Points to a string literal, so it stays valid for the whole run and is never freed.
    const char* name;
    Command handler;
};

// One row for each command. The name is the key passed to the menu bar, so it must match the
// item's name letter for letter, odd spellings and case included ("mnuitemOpenSetupWindow" has a
// small i). Each handler here is that name with a leading underscore and "_Action" added. All
// handlers share one signature, so the compiler won't notice two that have been swapped; that
// naming pattern is the quickest check when a row is added.
const Entry kCommands[] = {
    {"mnuItemImport", &Application::_mnuItemImport_Action},
    {"ExportADIFWholeLog", &Application::_ExportADIFWholeLog_Action},
    {"ExportADIFSelectedRecords", &Application::_ExportADIFSelectedRecords_Action},
    {"ExportADIFRectoRec", &Application::_ExportADIFRectoRec_Action},
    {"FileItemExportCSV", &Application::_FileItemExportCSV_Action},
    {"mnuShowFileLoc", &Application::_mnuShowFileLoc_Action},
    {"mnuItemClearRecords", &Application::_mnuItemClearRecords_Action},
    {"mnuItemQuit", &Application::_mnuItemQuit_Action},
    {"mnuLogger", &Application::_mnuLogger_Action},
    {"mnuAnalysis", &Application::_mnuAnalysis_Action},
    {"UpdatePOTAParksDatabase", &Application::_UpdatePOTAParksDatabase_Action},
    {"mnuItemSendemail", &Application::_mnuItemSendemail_Action},
    {"mnuItemClearFlag", &Application::_mnuItemClearFlag_Action},
    {"mnuItemSetSentFlag", &Application::_mnuItemSetSentFlag_Action},
    {"mnuItemSaveAs", &Application::_mnuItemSaveAs_Action},
    {"mnuItemPrint", &Application::_mnuItemPrint_Action},
    {"mnuItemOneTimeTest", &Application::_mnuItemOneTimeTest_Action},
    {"mnuItemManUalEmailEntry", &Application::_mnuItemManUalEmailEntry_Action},
    {"mnuItemQRZData", &Application::_mnuItemQRZData_Action},
    {"mnuItemAddBlacklist", &Application::_mnuItemAddBlacklist_Action},
    {"mnuItemDeleteBlackList", &Application::_mnuItemDeleteBlackList_Action},
    {"mnuSelectAll", &Application::_mnuSelectAll_Action},
    {"mnuEditSelectedRecords", &Application::_mnuEditSelectedRecords_Action},
    {"mnuItemDatabaseEditor", &Application::_mnuItemDatabaseEditor_Action},
    {"mnuResetQSLStatus", &Application::_mnuResetQSLStatus_Action},
    {"mnuitemOpenSetupWindow", &Application::_mnuitemOpenSetupWindow_Action},
    {"mnuItemSaveSysFiles", &Application::_mnuItemSaveSysFiles_Action},
    {"mnuItemRestoreSetupFile", &Application::_mnuItemRestoreSetupFile_Action},
    {"mnuItemEditMessageBody", &Application::_mnuItemEditMessageBody_Action},
    {"mnuItemBlacklistMaint", &Application::_mnuItemBlacklistMaint_Action},
    {"mnuItemView", &Application::_mnuItemView_Action},
    {"mnuLogsSendLogFile", &Application::_mnuLogsSendLogFile_Action},
    {"mnuItemClear", &Application::_mnuItemClear_Action},
    {"mnuUploadsQRZLogbook", &Application::_mnuUploadsQRZLogbook_Action},
    {"mnuUploadsLotW", &Application::_mnuUploadsLotW_Action},
    {"mnuUploadsClubLog", &Application::_mnuUploadsClubLog_Action},
    {"mnuItemViewHistory", &Application::_mnuItemViewHistory_Action},
    {"mnuItemBulkClearFlag", &Application::_mnuItemBulkClearFlag_Action},
    {"mnuItemBulkSetFlag", &Application::_mnuItemBulkSetFlag_Action},
    {"mnuSortByDateTime", &Application::_mnuSortByDateTime_Action},
    {"ToolsMapADIF", &Application::_ToolsMapADIF_Action},
    {"ToolsMapSelected", &Application::_ToolsMapSelected_Action},
    {"mnuWebtools", &Application::_mnuWebtools_Action},
    {"mnuToolsRditCardLayout", &Application::_mnuToolsRditCardLayout_Action},
    {"mnuToolsEditCurrentCardLayout", &Application::_mnuToolsEditCurrentCardLayout_Action},
    {"mnuItemUsersManual", &Application::_mnuItemUsersManual_Action},
    {"mnuItemQSOFlagLegend", &Application::_mnuItemQSOFlagLegend_Action},
    {"mnuItemGlobalVarables", &Application::_mnuItemGlobalVarables_Action},
    {"mnuItemWebsite", &Application::_mnuItemWebsite_Action},
    {"mnuItemCheckForUpdates", &Application::_mnuItemCheckForUpdates_Action},
    {"mnuItemAbout", &Application::_mnuItemAbout_Action},
};

// Items whose feature has not landed yet: present, wired, and disabled. The
const std::initializer_list<const char*> kPending = {
};

} // namespace

namespace menus {

// Connects the table to a menu bar. Choosing mnuWebtools, for instance, runs the function stored
// under that name, which calls _mnuWebtools_Action on the application object and so opens a web
// tools window.
void RegisterCommands(mnuOrvandel& bar)
{
    for (const Entry& entry : kCommands) {
        // Copied out so that the lambda holds the member pointer itself and doesn't depend on the
        // loop's reference.
        const Command handler = entry.handler;
        // App() is called when the command runs, not here, so registering needs no application
        // object yet. The handler's bool goes back to the bar: Select All, for one, returns false
        // when a text field should keep the command.
        bar.RegisterHandler(QString::fromLatin1(entry.name), [handler] { return (App().*handler)(); });
    }
    // Runs after the handlers are registered, so a name in both lists ends up wired but disabled.
    // A name the bar has no item for is passed over.
    for (const char* name : kPending)
        if (QAction* action = bar.item(QString::fromLatin1(name)))
            action->setEnabled(false);
}

// Reads the same list that RegisterCommands disables from, so the two can't disagree; an empty
// list gives an empty result.
QStringList PendingCommands()
{
    QStringList names;
    for (const char* name : kPending)
        names << QString::fromLatin1(name);
    return names;
}

} // namespace menus
