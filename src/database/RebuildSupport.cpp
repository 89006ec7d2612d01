/*
 * Guards a copy made from the live database, whose state sits in Window1's members. RememberOldDB
 * records the source connection and its generation, and RebuildOldDB hands it out only while both
 * still match. RefuseIfLiveChanged compares the live change count with the one kept at the start
 * and, if they differ, abandons the copy.
 */
#include "database/RebuildSupport.h"

#include "core/App.h"
#include "database/ListIndexes.h"
#include "core/Ui.h"
#include "database/DbFiles.h"
#include "mainwindow/ConRightPanel.h"
#include "mainwindow/Window1.h"

#include <QLabel>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace rebuild {

bool RefuseWhileImporting(Window1& w)
{
    if (!w.mImpInProgress)
        return false;
    ui::Message(QStringLiteral("A file import is in progress.\n"
                               "Start the rebuild when the import has finished."),
                &w);
    return true;
}

void RememberOldDB(Window1& w)
{
    w.mRebuildOldDB = App().db();
    w.mRebuildOldDBGeneration = App().dbGeneration();
    // Connected once per window: a later rebuild reuses the hook instead of adding another.
    if (!w.mRebuildReleaseHooked) {
        // The source rows are read through App.db: when it goes, they go
        // first, and a copy still running then stops at the count check.
        QObject::connect(&App(), &Application::dbReleasing, &w, [&w] { w.mRebuildSrc.reset(); });
        w.mRebuildReleaseHooked = true;
    }
}

void DropCopy(Window1& w)
{
    w.mRebuildSrc.reset();
    w.mRebuildNewDB.reset();
}

void ShowProgress(Window1& w, const QString& text)
{
    if (!w.ConRightPanel1 || !w.ConRightPanel1->lblProcessStatus)
        return;
    w.ConRightPanel1->lblProcessStatus->setText(text);
    // Unlike update(), repaint() draws without waiting for the event loop, which a long step may
    // not reach.
    w.ConRightPanel1->lblProcessStatus->repaint();
}

bool RefuseIfLiveChanged(Window1& w)
{
    SQLite::Database* live = App().db();
    if (!live || listindexes::ContentChanges(*live) == w.mRebuildStartChanges)
        return false;
    // The new file's connection must be closed before its file is removed.
    DropCopy(w);
    QString removeFailure;
    try {
        dbfiles::RemoveScratchDatabase(w.mRebuildNewFile);
    } catch (const std::exception& e) {
        // Kept for the message, so a failed removal still restores the UI and tells the operator.
        removeFailure = QStringLiteral("\n") + QString::fromUtf8(e.what());
    }
    w.StopRebuildUI();
    ui::Message(QStringLiteral("Rebuild stopped: contacts were changed while the rebuild ran.\n"
                               "The original database was not replaced; run the rebuild again.")
                    + removeFailure,
                &w);
    return true;
}

} // namespace rebuild

SQLite::Database* Window1::RebuildOldDB() const
{
    // The pointer alone is not enough: a connection opened later may get the same address, but
    // then the generation tells them apart.
    const bool current = mRebuildOldDB && App().db() == mRebuildOldDB
                         && App().dbGeneration() == mRebuildOldDBGeneration;
    return current ? mRebuildOldDB : nullptr;
}
