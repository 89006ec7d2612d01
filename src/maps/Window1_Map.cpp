// The map state's shared steps: matching a record to a stored contact,
// writing found grids back, the grid-source rule, the progress line and the
// one-map guard.
#include "mainwindow/Window1.h"

#include "core/App.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "database/WriteScope.h"
#include "mainwindow/ConRightPanel.h"
#include "mainwindow/ContactListView.h"
#include "maps/modGrid.h"
#include "pota/modPOTA.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHash>
#include <QLabel>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

// Finds the stored contact a file's record stands for by call, date, time to the minute and band,
// and takes over its key and, if the record has none, its grid. Without a match, or on a database
// error, the record stays usable and PriKey stays 0, which later keeps SaveMappedGrids from
// writing it. The query upper-cases the stored call and band only, so the record's must already be
// upper case.
void Window1::LoadMatchingDatabaseGrid(MapQSORecord& record)
{
    SQLite::Database* db = App().db();
    if (!db || record.Callsign.isEmpty() || record.ContactDate.isEmpty() || record.ContactTime.isEmpty())
        return;
    // Cuts the record's time as the query cuts the stored one: "184210" and a stored "18:42:55"
    // both become "1842". Seconds therefore never prevent a match.
    const QString timeKey = record.ContactTime.size() > 4 ? record.ContactTime.left(4) : record.ContactTime;
    try {
        // Dashes are removed from the stored date only, so the record's date must come without
        // them, such as 20240501. When several contacts match, the one with the highest key is
        // taken.
        SQLite::Statement q(*db,
                            "SELECT PriKey, THEIR_GRID FROM Contacts WHERE UPPER(Callsign)=? AND "
                            "REPLACE(ContactDate, '-', '')=? AND SUBSTR(REPLACE(ContactTime, ':', ''), 1, 4)=? "
                            "AND UPPER(Band)=? ORDER BY PriKey DESC LIMIT 1");
        q.bind(1, record.Callsign.toStdString());
        q.bind(2, record.ContactDate.toStdString());
        q.bind(3, timeKey.toStdString());
        q.bind(4, record.Band.toStdString());
        if (!q.executeStep())
            return;
        record.PriKey = q.getColumn(0).getInt64();
        // A grid from the file wins over the stored one. The stored text is taken unchecked, so
        // the caller has to test it before using it.
        if (record.TheirGrid.isEmpty())
            record.TheirGrid = QString::fromUtf8(q.getColumn(1).getText()).trimmed().toUpper();
    } catch (const DbError& e) {
        modLog::Write(QStringLiteral("Could not match ADIF record for ") + record.Callsign + QStringLiteral(": ")
                          + errorText(e),
                      true);
    }
}

void Window1::SaveMappedGrid(const MapQSORecord& record) { SaveMappedGrids({record}); }

// Writes found grids to their contacts and then to the rows on screen. The rows are touched only
// after the commit, so a failed write leaves the list as it was.
void Window1::SaveMappedGrids(const QList<MapQSORecord>& records)
{
    SQLite::Database* db = App().db();
    if (!db)
        return;
    QList<MapQSORecord> saved;
    QString failedCall;
    try {
        dbwrite::Scope scope(*db); // the lot at once
        SQLite::Statement update(*db, "UPDATE Contacts SET THEIR_GRID=? WHERE PriKey=? AND "
                                      "(THEIR_GRID IS NULL OR TRIM(THEIR_GRID)='')");
        for (const MapQSORecord& r : records) {
            const QString grid = r.TheirGrid.trimmed().toUpper();
            // Key 0 means no stored contact, as for a file record without a match: it is drawn on
            // the map but has nothing to update.
            if (r.PriKey < 1 || grid.isEmpty())
                continue;
            failedCall = r.Callsign;
            update.bind(1, grid.toStdString());
            update.bind(2, static_cast<int64_t>(r.PriKey));
            // A contact that has a grid keeps it, and so does its row.
            const int changed = update.exec();
            // SQLite refuses new bindings on a statement that has run until it is reset, so the
            // next record depends on this.
            update.reset();
            if (changed > 0)
                saved << r;
        }
        scope.commit();
    } catch (const DbError& e) {
        modLog::Write(QStringLiteral("Could not save mapped grid for ") + failedCall + QStringLiteral(": ")
                          + errorText(e),
                      true);
        return;
    }
    if (saved.isEmpty() || !lbContacts)
        return;
    // The rows on screen by key, so each record is one look-up.
    QHash<qint64, int> rowOfKey;
    // Runs from the bottom up because insert replaces an earlier entry: should a key appear twice,
    // its topmost row is kept, the same one RefreshMappedGridInList would find.
    for (int row = lbContacts->rowCount() - 1; row >= 0; --row)
        rowOfKey.insert(lbContacts->rowTag(row), row);
    for (const MapQSORecord& r : std::as_const(saved)) {
        const auto it = rowOfKey.constFind(r.PriKey);
        if (it != rowOfKey.cend())
            lbContacts->setCellText(*it, 15, r.TheirGrid.trimmed().toUpper());
    }
}

void Window1::RefreshMappedGridInList(const MapQSORecord& record)
{
    if (record.PriKey <= 0 || !lbContacts)
        return;
    for (int row = 0; row <= lbContacts->lastRowIndex(); ++row) {
        if (lbContacts->rowTag(row) == record.PriKey) {
            lbContacts->setCellText(row, 15, record.TheirGrid.trimmed().toUpper());
            return;
        }
    }
}

void Window1::SetMapStatus(const QString& text)
{
    if (sMapStatusForTests)
        sMapStatusForTests(text);
    if (ConRightPanel1 && ConRightPanel1->lblProcessStatus) {
        ConRightPanel1->lblProcessStatus->setText(text);
        ConRightPanel1->lblProcessStatus->update();
    }
    // Lets the label repaint during long work, but also runs waiting user commands. A caller must
    // have the map state in order before this call and can't assume it is unchanged afterwards;
    // StartNextMapQRZLookup tests mMapIsRunning again for this reason.
    QCoreApplication::processEvents();
}

// Settles where a record's grid comes from, in the order own grid, park, callsign lookup, and adds
// the record to the map in each case. The callers pass TheirGrid through MapUsableGrid first, so a
// malformed grid arrives empty and moves on to the next source.
void Window1::ApplyMapGridRule(MapQSORecord record, QSet<QString>& queued, QList<MapQSORecord>& writeBacks)
{
    if (!record.TheirGrid.isEmpty()) {
        record.GridSource = QStringLiteral("Existing");
        ++mMapOriginalGridCount;
    } else if (!record.TheirParkRef.isEmpty()) {
        record.TheirGrid = MapUsableGrid(modPOTA::LookupParkGrid(record.TheirParkRef));
        if (!record.TheirGrid.isEmpty()) {
            record.GridSource = QStringLiteral("POTA");
            ++mMapPOTAFoundCount;
            // Copied only after the grid is set, as the list holds copies. Grids marked "Existing"
            // aren't written back.
            writeBacks << record;
        }
    }
    mMapRecords << record;
    // Each call is queued once: three contacts with the same call and no grid cost one lookup, and
    // MapQRZLookupFinished fills all three from its reply.
    if (record.TheirGrid.isEmpty() && !queued.contains(record.Callsign)) {
        queued.insert(record.Callsign);
        mMapLookupQueue << record.Callsign;
    }
}

bool Window1::RefuseSecondMap()
{
    if (!mMapIsRunning)
        return false;
    ui::Message(QStringLiteral("A map is already being built."));
    return true;
}

// Expects mMapRecords and mMapLookupQueue to be filled and mMapIsRunning to be set. With an empty
// queue the map is finished before this returns; otherwise the lookups go on from reply to reply
// and the last one leads to FinishCurrentMap.
void Window1::StartMapResolution()
{
    try {
        if (mMapLookupQueue.isEmpty()) {
            FinishCurrentMap();
            return;
        }
        InitMapQRZClient();
        StartNextMapQRZLookup();
    } catch (...) {
        // A failed map must not hold the guard or the busy pointer.
        mMapIsRunning = false;
        mMapLookupPending = false;
        RestoreMapCursor();
        throw;
    }
}

void Window1::SetMapBusyCursor()
{
    // Override cursors stack in Qt. The flag keeps it to one push, so that the single pop in
    // RestoreMapCursor really brings the normal pointer back.
    if (mMapBusyCursor)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    mMapBusyCursor = true;
}

void Window1::RestoreMapCursor()
{
    if (!mMapBusyCursor)
        return;
    QApplication::restoreOverrideCursor();
    mMapBusyCursor = false;
}
