// The map of an ADIF file.
#include "mainwindow/Window1.h"

#include "core/Ui.h"
#include "maps/modGrid.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

namespace {

// The file's pieces: the text cut at every "<EOR>" (any letter case).
QStringList adifPieces(const QString& text)
{
    static const QRegularExpression eor(QStringLiteral("<EOR>"), QRegularExpression::CaseInsensitiveOption);
    // The file's header stays in front of the first record, and what follows the last mark is a
    // piece too: a header and two records ending in "<EOR>" and a line break give three pieces,
    // the last one blank.
    return text.split(eor);
}

// Applies the same test as the reading loop, a CALL that isn't blank, so the number checked
// against the limit is the number of records mapped.
bool isUsable(const QString& piece)
{
    const QString trimmed = piece.trimmed();
    return !trimmed.isEmpty() && !Window1::ADIF_GetTagValue(trimmed, QStringLiteral("CALL")).trimmed().isEmpty();
}

} // namespace

// Reads the file, counts its usable records, gives each a grid where the file, the database or its
// park has one, and hands the rest to the callsign lookups. It can return while those lookups are
// still under way.
void Window1::MapADIFFile(const QString& file)
{
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    if (RefuseSecondMap())
        return;
    // Taken before the first progress line: commands run during it.
    mMapIsRunning = true;
    // Every way out before the hand-over frees the guard and the pointer,
    // an exception's included.
    bool handedOver = false;
    const auto endEarly = [this, &handedOver] {
        // Set first, so the scope guard below doesn't clean up a second time when the method
        // returns.
        handedOver = true;
        mMapIsRunning = false;
        RestoreMapCursor();
        UpdateProcessStatus();
    };
    auto onThrow = qScopeGuard([&handedOver, &endEarly] {
        if (!handedOver)
            endEarly();
    });

    SetMapStatus(QStringLiteral("Reading ADIF file..."));
    SetMapBusyCursor();
    QString text;
    {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) {
            const QString error = in.errorString();
            // Frees the guard and the pointer before the box opens, so the wait pointer isn't
            // shown over it.
            endEarly();
            ui::Message(QStringLiteral("Could not read ADIF file:\n") + error);
            return;
        }
        text = QString::fromUtf8(in.readAll());
    }

    // These members are shared with the map of selected contacts, so whatever an earlier map left
    // must go before the first record is added.
    mMapRecords.clear();
    mMapLookupQueue.clear();
    mMapSourceIsADIF = true;
    mMapStationGrid.clear();
    mMapADIFFileName = QFileInfo(file).fileName();
    mMapTitle = QStringLiteral("ADIF Map - ") + mMapADIFFileName;
    mMapADIFDateText.clear();
    mMapADIFParkLine.clear();
    mMapADIFMyCall.clear();
    mMapADIFTotalCount = 0;
    mMapLookupIndex = 0;
    mMapCurrentCallsign.clear();
    mMapNotFoundCount = 0;
    mMapOriginalGridCount = 0;
    mMapPOTAFoundCount = 0;
    mMapQRZFoundCount = 0;

    const QStringList pieces = adifPieces(text);
    // The pieces are copies of their own, so the whole text needn't stay in memory during the
    // loop.
    text.clear();
    // The limit is checked before any query or write-back.
    qint64 usable = 0;
    for (const QString& piece : pieces)
        usable += isUsable(piece) ? 1 : 0;
    if (usable == 0) {
        SetMapStatus(QStringLiteral("Found 0 QSOs. Preparing map..."));
        endEarly();
        ui::Message(QStringLiteral("No usable QSO records were found."));
        return;
    }
    // A count equal to the limit still passes.
    if (usable > kMapADIFLimit) {
        SetMapStatus(QStringLiteral("Found %1 QSOs. Preparing map...").arg(usable));
        endEarly();
        ui::Message(QString::number(usable) + QStringLiteral(" QSOs were found.\nThis is too many QSOs to map "
                                                             "efficiently.\n\nPlease select an ADIF file "
                                                             "containing 5,000 QSOs or fewer."));
        return;
    }

    QSet<QString> queued;
    QList<MapQSORecord> writeBacks;
    const auto tag = [](const QString& piece, const char* name) {
        return ADIF_GetTagValue(piece, QString::fromLatin1(name)).trimmed();
    };
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const qsizetype number = i + 1;
        // With 60 pieces the line changes at 1, 25 and 50. The numbers count pieces, blank ones
        // included, so the total can be higher than the number of contacts.
        if (number == 1 || number % 25 == 0)
            SetMapStatus(QStringLiteral("Reading QSO %1 of %2...").arg(number).arg(pieces.size()));
        const QString piece = pieces[i].trimmed();
        if (piece.isEmpty())
            continue;
        MapQSORecord r;
        r.Callsign = tag(piece, "CALL").toUpper();
        if (r.Callsign.isEmpty())
            continue;
        r.Band = tag(piece, "BAND").toUpper();
        // The submode is the more exact name: a contact with MODE MFSK and SUBMODE FT4 is mapped
        // as FT4.
        r.Mode = tag(piece, "SUBMODE").toUpper();
        if (r.Mode.isEmpty())
            r.Mode = tag(piece, "MODE").toUpper();
        r.ContactDate = tag(piece, "QSO_DATE");
        r.ContactTime = tag(piece, "TIME_ON");
        r.MyGrid = tag(piece, "MY_GRIDSQUARE").toUpper();
        // Checked before the database is asked: a malformed "JO6" becomes empty here, so
        // LoadMatchingDatabaseGrid can still supply a stored "JO62".
        r.TheirGrid = MapUsableGrid(tag(piece, "GRIDSQUARE"));
        r.TheirParkRef = tag(piece, "SIG_INFO").toUpper();
        const QString myPark = tag(piece, "MY_SIG_INFO").toUpper();
        // The station grid, park, date and own call each come from the first record that has one;
        // later, differing values are ignored.
        if (mMapStationGrid.isEmpty() && !r.MyGrid.isEmpty())
            mMapStationGrid = r.MyGrid;
        if (mMapADIFParkLine.isEmpty() && !myPark.isEmpty())
            mMapADIFParkLine = myPark;
        if (mMapADIFDateText.isEmpty() && !r.ContactDate.isEmpty())
            mMapADIFDateText = r.ContactDate;
        if (mMapADIFMyCall.isEmpty()) {
            mMapADIFMyCall = tag(piece, "STATION_CALLSIGN").toUpper();
            if (mMapADIFMyCall.isEmpty())
                mMapADIFMyCall = tag(piece, "OPERATOR").toUpper();
            if (mMapADIFMyCall.isEmpty())
                mMapADIFMyCall = tag(piece, "MY_CALL").toUpper();
        }
        LoadMatchingDatabaseGrid(r);
        // The grid may now be the stored one, which hasn't been checked. If it is malformed it
        // counts as none, and the park or the lookup gets its turn.
        r.TheirGrid = MapUsableGrid(r.TheirGrid);
        ApplyMapGridRule(r, queued, writeBacks);
        ++mMapADIFTotalCount;
    }
    // Saves the park grids in one go before the lookups start; grids found by lookup are saved as
    // each reply comes in.
    SaveMappedGrids(writeBacks);
    SetMapStatus(QStringLiteral("Found %1 QSOs. Preparing map...").arg(mMapRecords.size()));

    // From here the completion restores the pointer and the status line.
    handedOver = true;
    // If this throws, StartMapResolution has already freed the guard and the pointer itself, which
    // is why handedOver is set before the call and not after it.
    StartMapResolution();
}
