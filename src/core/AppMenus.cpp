// The menu commands that reach the application core and the contacts
// database, and the menu-bar hook that enables the rebuild command again.
#include "core/App.h"

#include "core/Ui.h"
#include "core/modLog.h"
#include "mainwindow/Window1.h"

#include <QAction>

// Sets the action from the window's rebuild flag each time, so the command is greyed while a
// rebuild runs and comes back once the flag is cleared.
void Application::Event_MenuBarSelected()
{
    Window1& w = Window1::instance();
    if (w.mnuSortByDateTime)
        w.mnuSortByDateTime->setEnabled(!w.mRebuildInProgress);
}

bool Application::_mnuSortByDateTime_Action()
{
    // Without a window there is nothing to rebuild, so the command still counts as handled.
    Window1* w = Window1::existing();
    if (!w)
        return true;
    // The greyed state is refreshed only when Event_MenuBarSelected runs, so the flag itself is
    // tested again before asking.
    if (w->mRebuildInProgress) {
        ui::Message(QStringLiteral("A rebuild is already in progress."), w);
        return true;
    }
    const int chosen = ui::Ask(QStringLiteral("Rebuild and compact the database?"),
                               QStringLiteral("This will create a backup, rebuild the database in "
                                              "date/time order, and assign new primary keys."),
                               {QStringLiteral("Rebuild"), QStringLiteral("Cancel")}, 0, 1, w);
    // The answer is the button's index: 0 is Rebuild, and any other value leaves the database
    // alone.
    if (chosen == 0)
        w->StartRebuildDatabase();
    return true;
}

bool Application::_mnuItemSaveSysFiles_Action()
{
    Window1::instance().SaveSystemFiles();
    return true;
}

bool Application::_mnuItemRestoreSetupFile_Action()
{
    Window1::instance().RestoreSetupFile();
    return true;
}

bool Application::_mnuShowFileLoc_Action()
{
    Window1::instance().ShowFileLocations();
    modLog::Write(QStringLiteral("Show file locations."), false);
    return true;
}
