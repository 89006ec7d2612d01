// The map's callsign lookups: one call sign at a time with the map's own
// client; each reply is applied only to the map and call sign it was
// requested for.
#include "mainwindow/Window1.h"

#include "core/Errors.h"
#include "core/modLog.h"
#include "core/modSettings.h"
#include "lookup/QRZClient.h"
#include "maps/modGrid.h"

#include <QUrl>

namespace {

// The failure text as the log may hold it: never an address or the password.
QString loggable(const QString& message, const QString& password)
{
    if (message.contains(QLatin1String("://")))
        return QStringLiteral("(lookup failed)");
    QString text = message;
    if (!password.isEmpty()) {
        text.replace(password, QLatin1String("***"));
        text.replace(QString::fromUtf8(QUrl::toPercentEncoding(password)), QLatin1String("***"));
    }
    return text;
}

} // namespace

void Window1::InitMapQRZClient()
{
    if (!mQRZ)
        InitQRZClient();
    if (mMapQRZ && !mMapQRZ->IsBusy())
        return;
    if (QRZClient* old = mMapQRZ.data()) {
        // A client still busy would drop the next request without a reply.
        disconnect(old, nullptr, this, nullptr);
        old->Dispose();
    }
    auto* client = new QRZClient(this);
    client->Username = mQRZ->Username;
    client->Password = mQRZ->Password;
    client->Agent = mQRZ->Agent;
    connect(client, &QRZClient::LookupFinished, this, &Window1::MapQRZLookupFinished);
    mMapQRZ = client;
}

void Window1::StartNextMapQRZLookup()
{
    while (mMapIsRunning) {
        if (mMapLookupIndex >= mMapLookupQueue.size()) {
            mMapLookupPending = false;
            FinishCurrentMap();
            return;
        }
        SetMapStatus(QStringLiteral("Looking up missing grids: %1 of %2")
                         .arg(mMapLookupIndex + 1)
                         .arg(mMapLookupQueue.size()));
        if (!mMapIsRunning)
            return;
        mMapCurrentCallsign = mMapLookupQueue.at(mMapLookupIndex).trimmed().toUpper();
        if (mMapCurrentCallsign.isEmpty()) {
            ++mMapLookupIndex;
            continue;
        }
        if (modSettings::TestMode)
            modLog::Write(QStringLiteral("Map QRZ lookup: ") + mMapCurrentCallsign, true);
        if (!mMapQRZ || mMapQRZ->IsBusy())
            InitMapQRZClient();
        mMapLookupPending = true;
        mMapQRZ->LookupCallsign(mMapCurrentCallsign);
        return;
    }
}

void Window1::MapQRZLookupFinished(QRZClient* sender, bool ok, const modQRZ::QRZRecord& record,
                                   const QString& message)
{
    // Only the reply awaited by the running map, for the call sign it asked for.
    if (!mMapIsRunning || !mMapLookupPending || sender != mMapQRZ.data()
        || sender->RequestedCallsign() != mMapCurrentCallsign)
        return;
    mMapLookupPending = false;
    try {
        const QString grid = ok ? MapUsableGrid(record.Usergrid) : QString();
        if (!grid.isEmpty()) {
            QList<MapQSORecord> found;
            for (MapQSORecord& r : mMapRecords) {
                if (r.Callsign == mMapCurrentCallsign && r.TheirGrid.isEmpty()) {
                    r.TheirGrid = grid;
                    r.GridSource = QStringLiteral("QRZ");
                    ++mMapQRZFoundCount;
                    found << r;
                }
            }
            SaveMappedGrids(found);
        } else {
            modLog::Write(QStringLiteral("No map grid found for ") + mMapCurrentCallsign + QStringLiteral(": ")
                              + loggable(message, sender->Password),
                          true);
        }
        ++mMapLookupIndex;
        StartNextMapQRZLookup();
    } catch (const std::exception& e) {
        mMapIsRunning = false;
        RestoreMapCursor();
        UpdateProcessStatus();
        modLog::Write(QStringLiteral("The map could not be completed: ") + errorText(e), true);
    }
}
