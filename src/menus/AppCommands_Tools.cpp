// The commands of the Logbook Sync, Tools and Help menus.
#include "core/App.h"

#include "core/Ui.h"
#include "core/modLog.h"
#include "mainwindow/UpdateCheck.h"
#include "mainwindow/Window1.h"
#include "maps/wndWebTools.h"
#include "menus/WebAddress.h"
#include "menus/wndAbout.h"
#include "status/wndHistoryViewer.h"

#include <QFileInfo>

namespace {

// Shared by the two bulk commands: an empty letter clears the flag of the selected rows, "3" sets
// the same flag the single-contact command uses for a sent card. The status is refreshed last,
// after the rows have been changed.
void applyFlagToSelection(const QString& letter, const QString& debugLine)
{
    Window1& w = Window1::instance();
    w.ApplyQSOFlagToSelectedRows(letter);
    modLog::Debug(debugLine);
    w.UpdateProcessStatus(); // whatever the flagging found
}

} // namespace

bool Application::_mnuItemViewHistory_Action()
{
    modLog::Debug(QStringLiteral("Viewing history file."));
    // Lives on the stack, so exec must block until the user closes it; a window that merely showed
    // itself would be destroyed on return.
    wndHistoryViewer viewer(&Window1::instance()); // centres itself and loads the file
    ui::seam().exec(viewer);
    return true;
}

bool Application::_mnuItemBulkClearFlag_Action()
{
    applyFlagToSelection(QString(), QStringLiteral("Bulk Clear"));
    return true;
}

bool Application::_mnuItemBulkSetFlag_Action()
{
    // The letter must stay the same as in _mnuItemSetSentFlag_Action, or bulk and single flagging
    // would mark cards differently.
    applyFlagToSelection(QStringLiteral("3"), QStringLiteral("Bulk set."));
    return true;
}

bool Application::_ToolsMapADIF_Action()
{
    const QString file = ui::ChooseFileToOpen(nullptr, QStringLiteral("Select ADIF File to Map"), QString(),
                                              QStringLiteral("ADIF files (*.adi *.adif)"));
    // Both a cancelled dialog and a name with no file behind it end here without a message.
    if (file.isEmpty() || !QFileInfo::exists(file))
        return true;
    // Gets the chosen path; unlike the import command, this asks for no duplicate confirmation
    // first.
    Window1::instance().MapADIFFile(file);
    return true;
}

bool Application::_ToolsMapSelected_Action()
{
    Window1::instance().MapSelectedQSOs();
    return true;
}

bool Application::_mnuWebtools_Action()
{
    // The returned pointer isn't kept, so each use of the command adds another window beside those
    // already open.
    wndWebTools::Open(); // a new window per use, not modal
    return true;
}

bool Application::_mnuToolsRditCardLayout_Action()
{
    // This command and the next differ only in the Window1 method they call; swapping the two
    // would still compile.
    Window1::instance().OpenZIZEdudazTest();
    return true;
}

bool Application::_mnuToolsEditCurrentCardLayout_Action()
{
    Window1::instance().OpenZIZEdudazLive();
    return true;
}

bool Application::_mnuItemUsersManual_Action()
{
    Window1::instance().ViewUsersManual();
    return true;
}

bool Application::_mnuItemQSOFlagLegend_Action()
{
    Window1::instance().ViewQSOFlagLegend();
    return true;
}

bool Application::_mnuItemGlobalVarables_Action()
{
    Window1::instance().ViewGlobalLegend();
    return true;
}

bool Application::_mnuItemWebsite_Action()
{
    // The web site is the update host given at build time; without one the
    // command tells the user instead of doing nothing.
    if (!menus::OpenWebAddress(UpdateCheck::MakerWebPage().toString()))
        ui::Message(QStringLiteral("The program's web site is not known: this build has no update host set."));
    return true;
}

bool Application::_mnuItemCheckForUpdates_Action()
{
    // Logged before the check begins, so the attempt is on record whatever its outcome.
    modLog::Debug(QStringLiteral("Check for updates"));
    Window1::instance().CheckForUpdate(true);
    return true;
}

bool Application::_mnuItemAbout_Action()
{
    // Made without a parent, unlike the history viewer, which is given the main window.
    wndAbout about;
    modLog::Debug(QStringLiteral("Show about box"));
    ui::seam().exec(about);
    return true;
}
