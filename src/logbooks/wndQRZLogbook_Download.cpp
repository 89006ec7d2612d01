// The logbook download scan: "All Since" and "All Data", paged FETCH requests
// by log id, the page comparison, the end rules and the import offer.
#include "logbooks/wndQRZLogbook.h"

#include "adif/AdifText.h"
#include "core/Background.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "core/modSettings.h"
#include "logbooks/LogbookText.h"
#include "mainwindow/Window1.h"

#include <QLabel>
#include <QMap>
#include <QPushButton>

// Starts a scan from the stored date, or a complete one when none is stored. No page is fetched
// here: the method only sets up the scan's state and sends the STATUS request that comes first.
// The page count, the log id cursor and mScan must all be back at zero by then, because each page
// of the scan adds to them.
void wndQRZLogbook::btnAllSince_Pressed()
{
    const QString since = modSettings::QRZDownloadSince.trimmed();
    mQRZFetchPages = 0;
    mQRZFetchAfterLogID = 0;
    mScan = {};
    if (!since.isEmpty()) {
        mQRZFetchSinceDate = since;
        mQRZFetchMode = QStringLiteral("SINCE");
        lblDownloadStatus->setText(QStringLiteral("Starting QRZ download since ")
                                   + QString(since).replace(QLatin1Char('-'), QLatin1Char('/')) + QStringLiteral("..."));
    } else {
        mQRZFetchSinceDate.clear();
        mQRZFetchMode = QStringLiteral("ALL");
        lblDownloadStatus->setText(QStringLiteral("Starting complete QRZ download..."));
    }
    setDownloadButtons(false);
    // The day is taken before the first request because RecordSuccessfulQRZScan stores it as the
    // next starting date. A scan that begins at 23:58 UTC and ends at 00:05 stores the earlier
    // day, so contacts added while it ran fall inside the next period.
    mQRZFetchStartedDate = logbooks::UtcToday().toString(QStringLiteral("yyyy-MM-dd"));
    // Marks the STATUS request as the scan's; UploadQRZRecords sets the same flag to false for its
    // own, so it has to be set before the request goes out.
    mQRZStatusForDownload = true;
    RequestQRZStatus();
}

// Scans the whole logbook whatever date is stored. mQRZFetchSinceDate may keep an old value, which
// does no harm since RequestNextQRZFetchPage reads it only in SINCE mode.
void wndQRZLogbook::btnAllData_Pressed()
{
    mQRZFetchPages = 0;
    mQRZFetchAfterLogID = 0;
    mScan = {};
    lblDownloadStatus->setText(QStringLiteral("Starting QRZ download..."));
    setDownloadButtons(false);
    mQRZFetchStartedDate = logbooks::UtcToday().toString(QStringLiteral("yyyy-MM-dd"));
    mQRZFetchMode = QStringLiteral("ALL");
    mQRZStatusForDownload = true;
    RequestQRZStatus();
}

// An empty mode is what says that no scan is running: RequestNextQRZFetchPage returns at once on
// it. mScan is left alone, so finishScan can still report the counts and offer the missing records
// afterwards.
void wndQRZLogbook::endScan()
{
    mQRZFetchMode.clear();
    setDownloadButtons(true);
}

// Asks for the page at the cursor mQRZFetchAfterLogID. It is called again after each full page,
// and each failure here ends the scan without storing a new starting date.
void wndQRZLogbook::RequestNextQRZFetchPage()
{
    if (mQRZFetchMode.isEmpty())
        return;
    if (mQRZSocketBusy) {
        endScan();
        ui::Message(QStringLiteral("A QRZ operation is already in progress."), this);
        return;
    }
    const QString key = apiKey();
    if (key.isEmpty()) {
        endScan();
        ui::Message(QStringLiteral("Please enter your QRZ Logbook API key."), this);
        return;
    }
    // An ALL scan passes an empty date, so a date left from an earlier SINCE scan can't narrow it.
    const QString since = mQRZFetchMode == QLatin1String("SINCE") ? mQRZFetchSinceDate : QString();
    const QString option = logbooks::QRZFetchOption(mQRZFetchPageSize, mQRZFetchAfterLogID, since, logbooks::UtcToday());
    const QByteArray body = "KEY=" + logbooks::FormValue(key) + "&ACTION=FETCH&OPTION=" + logbooks::FormValue(option);
    modLog::Debug(QStringLiteral("Requesting QRZ FETCH page."));
    modLog::Debug(QStringLiteral("QRZ FETCH mode: ") + mQRZFetchMode);
    modLog::Debug(QStringLiteral("QRZ FETCH options: ") + option);
    lblDownloadStatus->setText(QStringLiteral("Records checked: %1    Not found: %2").arg(mScan.checked).arg(mScan.missing));
    // Raised before the post so that nothing else is sent while the reply is awaited. When the
    // post fails no reply will come to lower it, hence the reset below.
    mQRZSocketBusy = true;
    QString error;
    if (!post(RequestKind::Fetch, body, error)) {
        mQRZSocketBusy = false;
        endScan();
        ui::Message(QStringLiteral("Unable to start the QRZ download.\n") + error, this);
    }
}

// Sorts the reply by exclusion, and the order matters: HTTP errors first, then the FAIL that only
// means nothing was found, then any other result that isn't OK. What remains is a page to compare.
void wndQRZLogbook::handleFetchReply(int status, const QString& body)
{
    if (!logbooks::IsHttpSuccess(status)) {
        endScan();
        ui::Message(QStringLiteral("QRZ download failed.\nHTTP status: ") + QString::number(status), this);
        return;
    }
    const QString result = logbooks::QRZResponseValue(body, QStringLiteral("RESULT")).trimmed().toUpper();
    const qint64 count = adif::LeadingInteger(logbooks::QRZResponseValue(body, QStringLiteral("COUNT")));
    const QString reason = logbooks::QRZResponseValue(body, QStringLiteral("REASON")).trimmed();
    // A FAIL that gives a reason or a count is a real error and falls through to the message
    // below. With 500 contacts and pages of 250, both pages are full, so a third request is made;
    // a bare FAIL to it finds mQRZFetchPages at 2 and finishes the scan normally.
    if (result == QLatin1String("FAIL") && count == 0 && reason.isEmpty()) {
        // The service's "nothing (more) found": after pages it ends the scan
        // as a short page does.
        if (mQRZFetchPages > 0) {
            finishScan();
            return;
        }
        // An empty period still counts as a successful scan, so its date is stored. There is
        // nothing to import, and finishScan with its offer is passed by.
        endScan();
        RecordSuccessfulQRZScan();
        lblDownloadStatus->setText(QStringLiteral("Scan complete. No QRZ records found."));
        ui::Message(QStringLiteral("QRZ scan complete.\n\nNo records were found for this period."), this);
        return;
    }
    if (result != QLatin1String("OK")) {
        endScan();
        ui::Message(QStringLiteral("QRZ did not return download data.\n\nReason: ")
                        + (reason.isEmpty() ? QStringLiteral("No reason was returned by QRZ.") : reason),
                    this);
        return;
    }
    // The page is read aside (a large one takes a while to decode and cut)
    // and compared in slices; no other request goes out meanwhile.
    mQRZSocketBusy = true;
    struct Page {
        std::shared_ptr<logbooks::QRZPageComparer> comparer;
        qint64 highest = 0;
    };
    // The reply, the call sign and the marking setting are captured by value when the work is
    // started, so the work itself reads neither the window nor the settings. A setting changed
    // during the scan takes effect with the next page.
    background::Run(
        this,
        [body, book = mQRZBookCallsign, markQSL = modSettings::QRZMarkRecords] {
            const QString adif = logbooks::QRZFetchADIF(body);
            return Page{std::make_shared<logbooks::QRZPageComparer>(adif, book, markQSL), logbooks::HighestQRZLogID(adif)};
        },
        [this, count](const Page& page) { compareFetchPageSlice(page.comparer, count, page.highest); });
}

// Compares for about kCompareSliceMs at a time and queues itself until the comparer is done, so a
// large page doesn't hold the window. The counts in mScan grow across slices and pages alike.
void wndQRZLogbook::compareFetchPageSlice(const std::shared_ptr<logbooks::QRZPageComparer>& comparer, qint64 count,
                                          qint64 highest)
{
    bool done = false;
    try {
        done = comparer->step(QDeadlineTimer(kCompareSliceMs), mScan);
    } catch (const std::exception& e) {
        // The flag has stayed up since the reply arrived, so it must be lowered here too or later
        // requests would be refused. The starting date isn't stored, and the next scan covers the
        // same period again.
        mQRZSocketBusy = false;
        endScan();
        ui::Message(QStringLiteral("QRZ download failed.\n") + errorText(e), this);
        return;
    }
    if (!done) {
        // The captured shared pointer keeps the comparer, and its place in the page, alive between
        // slices.
        background::NextSlice(this, [this, comparer, count, highest] { compareFetchPageSlice(comparer, count, highest); });
        return;
    }
    // Must come before fetchPageCompared: that may request the next page, which would find the
    // flag still up, report an operation in progress and end the scan.
    mQRZSocketBusy = false;
    showScanCounts();
    fetchPageCompared(count, highest);
}

// Moves the cursor past the page just compared and decides whether to go on. A highest id of 5000
// sets the cursor to 5001; a page without a usable id leaves it where it was.
void wndQRZLogbook::fetchPageCompared(qint64 count, qint64 highest)
{
    ++mQRZFetchPages;
    const qint64 previousAfter = mQRZFetchAfterLogID;
    if (count > 0 && highest > 0)
        mQRZFetchAfterLogID = highest + 1;
    modLog::Debug(QStringLiteral("QRZ FETCH page: %1 records=%2 checked=%3 missing=%4 highestLOGID=%5")
                      .arg(mQRZFetchPages)
                      .arg(count)
                      .arg(mScan.checked)
                      .arg(mScan.missing)
                      .arg(highest));
    // Only a full page can have more behind it: 250 records of 250 ask for another page, 249 end
    // the scan.
    if (count != 0 && count >= mQRZFetchPageSize) {
        // With the cursor at 5001, another full page whose highest id is 5000 gives 5001 again.
        // Without this test the scan would request it forever.
        if (mQRZFetchAfterLogID <= previousAfter) {
            // The next request would ask for this page again.
            endScan();
            ui::Message(QStringLiteral("QRZ did not return download data.\n\nReason: the logbook repeated a page."), this);
            return;
        }
        RequestNextQRZFetchPage();
        return;
    }
    finishScan();
}

// The normal end, reached by a short page or by a bare FAIL after at least one page. The starting
// date is stored before the import is offered, so it moves on even when the operator declines.
void wndQRZLogbook::finishScan()
{
    endScan();
    RecordSuccessfulQRZScan();
    if (Window1* w = Window1::existing())
        w->ReloadContacts();
    lblDownloadStatus->setText(QStringLiteral("Scan complete. Checked: %1    Not found: %2    Mode differences: %3")
                                   .arg(mScan.checked)
                                   .arg(mScan.missing)
                                   .arg(mScan.modeMismatch));
    // Matched is derived, not counted: 300 checked with 12 missing gives 288. Mode differences are
    // not subtracted from it.
    ui::Message(QStringLiteral("QRZ scan complete.\n\nChecked: %1\nMatched: %2\nAvailable to import: %3\n"
                               "Mode differences: %4")
                    .arg(mScan.checked)
                    .arg(mScan.checked - mScan.missing)
                    .arg(mScan.missing)
                    .arg(mScan.modeMismatch),
                this);
    OfferQRZMissingImport();
}

// Called only where a scan has run to its end, so a failed one leaves the earlier date in force.
// Both modes store the date.
void wndQRZLogbook::RecordSuccessfulQRZScan()
{
    QString date = mQRZFetchStartedDate.trimmed();
    if (date.isEmpty())
        date = logbooks::UtcToday().toString(QStringLiteral("yyyy-MM-dd"));
    modSettings::QRZDownloadSince = date;
    modSettings::SaveSettings();
    UpdateAllSinceCaption();
}

// Compares a whole page in one call, adding to the same mScan as the slices do. It neither moves
// the cursor nor counts the page.
void wndQRZLogbook::CompareQRZFetchPage(const QString& page)
{
    logbooks::CompareQRZFetchPage(page, mQRZBookCallsign, modSettings::QRZMarkRecords, mScan);
    showScanCounts();
}

void wndQRZLogbook::showScanCounts()
{
    lblDownloadStatus->setText(QStringLiteral("Records checked: %1    Mode differences: %2    Missing: %3")
                                   .arg(mScan.checked)
                                   .arg(mScan.modeMismatch)
                                   .arg(mScan.missing));
}

// Summarizes the missing records by station and date range, then imports them if the operator
// agrees.
void wndQRZLogbook::OfferQRZMissingImport()
{
    const QStringList& records = mScan.missingADIF;
    if (records.isEmpty())
        return;
    const qsizetype n = records.size();
    QMap<QString, qint64> stations;
    QString first, last;
    for (const QString& record : records) {
        // Upper case and trimming make spellings of one call sign share a single count; the map
        // then lists the stations in sorted order.
        QString station = Window1::ADIF_GetTagValue(record, QStringLiteral("STATION_CALLSIGN")).trimmed().toUpper();
        if (station.isEmpty())
            station = QStringLiteral("(NO STATION_CALLSIGN)");
        ++stations[station];
        // ADIF writes dates as YYYYMMDD, so comparing the text compares the days. A record without
        // a date is still counted and imported; it just doesn't affect the range.
        const QString date = Window1::ADIF_GetTagValue(record, QStringLiteral("QSO_DATE")).trimmed();
        if (date.isEmpty())
            continue;
        if (first.isEmpty() || date < first)
            first = date;
        if (last.isEmpty() || date > last)
            last = date;
    }
    QStringList lines;
    for (auto it = stations.cbegin(); it != stations.cend(); ++it)
        lines << it.key() + QStringLiteral(": ") + QString::number(it.value());
    // Turns 20250314 into 2025-03-14 and shows a value of any other length unchanged.
    auto shown = [](const QString& d) {
        return d.size() == 8 ? d.left(4) + QLatin1Char('-') + d.mid(4, 2) + QLatin1Char('-') + d.mid(6, 2) : d;
    };
    const QString dates = first.isEmpty()
                              ? QStringLiteral("Missing QRZ date range: unavailable")
                              : QStringLiteral("Missing QRZ date range:\n") + shown(first) + QStringLiteral(" through ") + shown(last);
    const QString text = n == 1 ? QStringLiteral("1 QRZ contact was not found in Orvandel.")
                                : QStringLiteral("%1 QRZ contacts were not found in Orvandel.").arg(n);
    const QString explanation = QStringLiteral("Station callsigns:\n") + lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n")
                                + dates + QStringLiteral("\n\nDo you want to import these contacts into Orvandel?");
    const int answer = ui::seam().askTitled(this, QStringLiteral("Import QRZ Contacts"), text, explanation,
                                            {QStringLiteral("Import %1").arg(n), QStringLiteral("Cancel")}, 0, 1);
    // The answer is the button's position in the list above: 0 is Import.
    if (answer != 0)
        return;
    qint64 added = 0;
    try {
        added = Window1::instance().ImportQRZADIFRecords(records, mQRZBookCallsign);
    } catch (const std::exception& e) {
        ui::Message(QStringLiteral("Could not import QRZ contacts:\n") + errorText(e), this);
        return;
    }
    ui::Message(QString::number(added) + QStringLiteral(" QRZ contacts imported."), this);
    // Emptied last because records refers to this very list. After a refusal or a failed import it
    // stays until the next scan resets mScan.
    mScan.missingADIF.clear();
}
