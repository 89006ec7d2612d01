// The Logbook Sync menu's commands: each makes a new window, centred over the
// main window, and runs it modally; the command returns when it closes.
#include "core/App.h"

#include "core/Ui.h"
#include "logbooks/wndClubLog.h"
#include "logbooks/wndLotW.h"
#include "logbooks/wndQRZLogbook.h"

bool Application::_mnuUploadsQRZLogbook_Action()
{
    wndQRZLogbook window;
    ui::seam().exec(window);
    return true;
}

bool Application::_mnuUploadsLotW_Action()
{
    wndLotW window;
    ui::seam().exec(window);
    return true;
}

bool Application::_mnuUploadsClubLog_Action()
{
    wndClubLog window;
    ui::seam().exec(window);
    return true;
}
