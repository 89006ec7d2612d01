// The map of the selected contacts: every selected key (on all pages, or
// every filtered contact in select-all mode), read in one query.
#include "mainwindow/Window1.h"

#include "core/App.h"
#include "core/Ui.h"
#include "database/modDBTools.h"
#include "maps/modGrid.h"

#include <QHash>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace {

// The map records of the keys, in the order of the keys; keys no longer
// stored are left out.
QList<MapQSORecord> readSelectedRecords(const QList<qint64>& keys)
{
    const QByteArray array = modDBTools::KeysAsJsonArray(keys);
    SQLite::Database* db = App().db();
    if (!db)
        return {};
    SQLite::Statement q(*db, "SELECT PriKey, Callsign, Band, Mode, YOUR_GRID, THEIR_GRID, Sig_Info FROM Contacts "
                             "WHERE PriKey IN (SELECT value FROM json_each(?))");
    q.bind(1, array.toStdString());
    QHash<qint64, MapQSORecord> byKey;
    byKey.reserve(keys.size());
    const auto text = [&q](int column) { return QString::fromUtf8(q.getColumn(column).getText()).trimmed().toUpper(); };
    while (q.executeStep()) {
        MapQSORecord r;
        r.PriKey = q.getColumn(0).getInt64();
        r.Callsign = text(1);
        r.Band = text(2);
        r.Mode = text(3);
        r.MyGrid = text(4);
        r.TheirGrid = text(5);
        r.TheirParkRef = text(6);
        byKey.insert(r.PriKey, r);
    }
    QList<MapQSORecord> records;
    records.reserve(byKey.size());
    for (qint64 key : keys) {
        const auto it = byKey.constFind(key);
        if (it != byKey.cend())
            records << *it;
    }
    return records;
}

} // namespace

bool Window1::MapSelectedQSOs()
{
    if (RefuseSecondMap())
        return true;
    // SelectedPriKeys(), but a selection that could not be read in full
    // (already reported) maps nothing.
    const std::optional<QList<qint64>> checked = SelectedKeysChecked();
    if (!checked)
        return true;
    const QList<qint64>& keys = *checked;
    if (keys.isEmpty()) {
        ui::Message(QStringLiteral("Please select one or more QSOs to map."));
        return true;
    }
    const QList<MapQSORecord> selected = readSelectedRecords(keys);

    mMapSourceIsADIF = false;
    mMapRecords.clear();
    mMapLookupQueue.clear();
    mMapStationGrid.clear();
    mMapTitle = QStringLiteral("Selected QSO Map");
    mMapLookupIndex = 0;
    mMapCurrentCallsign.clear();
    mMapIsRunning = true;
    mMapNotFoundCount = 0;
    mMapOriginalGridCount = 0;
    mMapPOTAFoundCount = 0;
    mMapQRZFoundCount = 0;

    QSet<QString> queued;
    QList<MapQSORecord> writeBacks;
    for (MapQSORecord r : selected) {
        if (mMapStationGrid.isEmpty() && !r.MyGrid.isEmpty())
            mMapStationGrid = r.MyGrid;
        if (r.Callsign.isEmpty())
            continue;
        r.TheirGrid = MapUsableGrid(r.TheirGrid);
        ApplyMapGridRule(r, queued, writeBacks);
    }
    SaveMappedGrids(writeBacks);
    StartMapResolution();
    return true;
}
