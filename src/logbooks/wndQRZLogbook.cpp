// The logbook window: its form, opening and closing, the upload buttons, Done,
// and the one client with its reply dispatch.
#include "logbooks/wndQRZLogbook.h"

#include "core/App.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "core/modSettings.h"
#include "logbooks/FormParts.h"
#include "logbooks/LogbookNet.h"
#include "logbooks/LogbookText.h"
#include "mainwindow/DialogPlacement.h"
#include "mainwindow/Window1.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

using namespace logbooks::form;

// Builds the form at fixed positions, connects the signals and ends with Event_Opening, which
// fills the widgets from the settings. That call has to stay last, since it touches the edit
// field, check boxes and buttons created above it.
wndQRZLogbook::wndQRZLogbook(QWidget* parent) : LogbookWindow(&Window1::mQRZLogbookOpen, parent)
{
    setWindowTitle(QStringLiteral("QRZ Logbook Upload/Download"));
    resize(600, 538);
    Label1 = label(this, QStringLiteral("QRZ Logbook API Key:"), {20, 20, 163, 20});
    txtQRZAPIKey = new QLineEdit(this);
    txtQRZAPIKey->setGeometry(20, 52, 513, 22);
    chkDisplayKey = new QCheckBox(QStringLiteral("Display Key"), this);
    chkDisplayKey->setGeometry(20, 86, 100, 20);
    lblInfo = label(this,
                    QStringLiteral("A QRZ subscription with Logbook API access is required.\n"
                                   "The API key is available from your QRZ Logbook settings."),
                    {20, 118, 560, 58});
    separator(this, {12, 167, 577, 20});
    Label2 = label(this, QStringLiteral("UPLOAD"), {20, 199, 580, 20}, true);
    btnSelectedContacts = button(this, QStringLiteral("Selected Contacts"), {29, 231, 184, 28});
    btnAllNotUploaded = button(this, QStringLiteral("All Contacts Not Uploaded"), {328, 231, 252, 28});
    lblUploadStatus = label(this, QStringLiteral("Status"), {0, 263, 589, 20}, true);
    lblInfo1 = label(this, QStringLiteral("Successful uploads will be marked with \"Q\" in QSOFlags."),
                     {29, 287, 560, 24});
    separator(this, {12, 314, 568, 20});
    Label3 = label(this, QStringLiteral("DOWNLOAD"), {20, 332, 569, 20}, true);
    lblDownloadStatus = label(this, QStringLiteral("Status"), {20, 362, 569, 20}, true);
    btnAllSince = button(this, QStringLiteral("All Since  YYYY/MM/DD"), {29, 390, 184, 28});
    btnAllData = button(this, QStringLiteral("All Data"), {328, 386, 252, 28});
    chkQRZMarkRecords = new QCheckBox(QStringLiteral("Mark records as QSL Sent / Received"), this);
    chkQRZMarkRecords->setGeometry(29, 432, 341, 20);
    // Holds only until Event_Opening, at the end of this constructor, replaces it with the stored
    // setting.
    chkQRZMarkRecords->setChecked(true);
    btnDone = button(this, QStringLiteral("Done"), {260, 476, 80, 20});

    // Each call places its second widget after its first, so the calls form one chain and must
    // stay in this order. Done comes between the upload and the download buttons.
    setTabOrder(txtQRZAPIKey, chkDisplayKey);
    setTabOrder(chkDisplayKey, btnSelectedContacts);
    setTabOrder(btnSelectedContacts, btnAllNotUploaded);
    setTabOrder(btnAllNotUploaded, btnDone);
    setTabOrder(btnDone, btnAllSince);
    setTabOrder(btnAllSince, btnAllData);
    setTabOrder(btnAllData, chkQRZMarkRecords);

    QRZSocket = logbooks::net::NewClient(this);

    connect(chkDisplayKey, &QCheckBox::toggled, this, &wndQRZLogbook::chkDisplayKey_ValueChanged);
    connect(btnSelectedContacts, &QPushButton::clicked, this, &wndQRZLogbook::btnSelectedContacts_Pressed);
    connect(btnAllNotUploaded, &QPushButton::clicked, this, &wndQRZLogbook::btnAllNotUploaded_Pressed);
    connect(btnAllSince, &QPushButton::clicked, this, &wndQRZLogbook::btnAllSince_Pressed);
    connect(btnAllData, &QPushButton::clicked, this, &wndQRZLogbook::btnAllData_Pressed);
    connect(btnDone, &QPushButton::clicked, this, &wndQRZLogbook::btnDone_Pressed);
    dialogs::FixSizeAndCentre(*this);
    Event_Opening();
}

void wndQRZLogbook::Event_Opening()
{
    markOpen();
    // Set directly, because unticking the box below emits toggled only when its state changes; on
    // a fresh, already unticked box chkDisplayKey_ValueChanged would not run and the key would
    // show in plain text.
    txtQRZAPIKey->setEchoMode(QLineEdit::Password);
    chkDisplayKey->setChecked(false);
    chkQRZMarkRecords->setChecked(modSettings::QRZMarkRecords);
    txtQRZAPIKey->setText(modSettings::QRZLogbookAPIKey);
    btnAllSince->setText(logbooks::QRZAllSinceOpeningCaption(modSettings::QRZDownloadSince));
    // Applies to the opening only: setUploadButtons(true) later enables this button whatever the
    // selection, so btnSelectedContacts_Pressed checks for an empty selection itself.
    btnSelectedContacts->setEnabled(logbooks::MainListPageHasSelection());
}

void wndQRZLogbook::chkDisplayKey_ValueChanged()
{
    txtQRZAPIKey->setEchoMode(chkDisplayKey->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

static const QString kBusyUpload = QStringLiteral("A QRZ operation is already in progress.\n\nPlease wait for it to finish.");

void wndQRZLogbook::btnSelectedContacts_Pressed()
{
    // mQRZBusy spans a whole upload, while mQRZSocketBusy covers a single request and drops with
    // each reply.
    if (mQRZBusy) {
        ui::Message(kBusyUpload, this);
        return;
    }
    // Without a main window the list is empty, which ends in the same message as an empty
    // selection.
    const QList<qint64> keys = Window1::existing() ? Window1::existing()->SelectedPriKeys() : QList<qint64>();
    if (keys.isEmpty()) {
        ui::Message(QStringLiteral("No contacts are selected."), this);
        return;
    }
    UploadQRZRecords(keys);
}

// Collects the keys of the contacts whose QSOFlags lack a "Q" and, after a confirmation, passes
// them to UploadQRZRecords. A database error or an empty list ends it with a message, and nothing
// is sent.
void wndQRZLogbook::btnAllNotUploaded_Pressed()
{
    if (mQRZBusy) {
        ui::Message(kBusyUpload, this);
        return;
    }
    SQLite::Database* db = App().db();
    if (!db)
        return;
    QList<qint64> keys;
    try {
        // The cast makes the order numeric whatever type the keys are stored as: 9 comes before
        // 10, where text order would put "10" first.
        SQLite::Statement query(*db, "SELECT PriKey, QSOFlags FROM Contacts ORDER BY CAST(PriKey AS INTEGER)");
        while (query.executeStep()) {
            const QString flags = QString::fromStdString(query.getColumn(1).getString());
            // Either case of the letter counts as uploaded: "LQ" and "q" are skipped, while "L" or
            // empty flags are queued.
            if (!flags.contains(QLatin1Char('Q'), Qt::CaseInsensitive))
                keys << query.getColumn(0).getInt64();
        }
    } catch (const DbError& e) {
        ui::Message(QStringLiteral("Could not prepare QRZ upload:\n") + errorText(e), this);
        return;
    }
    if (keys.isEmpty()) {
        ui::Message(QStringLiteral("All contacts have already been uploaded to QRZ."), this);
        return;
    }
    const int answer = ui::seam().askTitled(
        this, QStringLiteral("QRZ Logbook Upload"),
        QString::number(keys.size()) + QStringLiteral(" contact(s) have not been uploaded to QRZ."),
        QStringLiteral("Do you want to upload these contacts now?"),
        {QStringLiteral("Upload"), QStringLiteral("Cancel")}, 0, 1);
    // Answers are indexes into the button list, so 0 is "Upload"; any other value leaves
    // everything as it was.
    if (answer == 0)
        UploadQRZRecords(keys);
}

void wndQRZLogbook::btnDone_Pressed()
{
    // Stored as typed; apiKey() trims when the key is used. Requests read the field and not this
    // setting, so an edited key takes effect before Done is pressed.
    modSettings::QRZLogbookAPIKey = txtQRZAPIKey->text();
    modSettings::QRZMarkRecords = chkQRZMarkRecords->isChecked();
    modSettings::SaveSettings();
    accept();
}

void wndQRZLogbook::UpdateAllSinceCaption()
{
    btnAllSince->setText(logbooks::QRZAllSinceAfterScanCaption(modSettings::QRZDownloadSince));
}

void wndQRZLogbook::setUploadButtons(bool enabled)
{
    btnSelectedContacts->setEnabled(enabled);
    btnAllNotUploaded->setEnabled(enabled);
}

void wndQRZLogbook::setDownloadButtons(bool enabled)
{
    btnAllData->setEnabled(enabled);
    btnAllSince->setEnabled(enabled);
}

// A key of nothing but spaces becomes empty here, which RequestQRZStatus then refuses.
QString wndQRZLogbook::apiKey() const { return txtQRZAPIKey->text().trimmed(); }

// ---------------------------------------------------------------------------
// Requests and replies.
// ---------------------------------------------------------------------------

bool wndQRZLogbook::post(RequestKind kind, const QByteArray& body, QString& error)
{
    // A false return means nothing was sent and neither callback will run, so the caller must take
    // back the busy flags it set.
    const QUrl url = logbooks::net::ServiceUrl(logbooks::net::Service::QRZLogbook, "/api");
    if (url.isEmpty()) {
        error = QStringLiteral("The QRZ Logbook address is not an https address.");
        return false;
    }
    QNetworkRequest request = logbooks::net::NewRequest(url);
    request.setRawHeader("User-Agent", "Orvandel/3.0.0.3");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    // The reply doesn't say which request it answers; both callbacks read this member when they
    // run. A second post while one is pending would send the first reply to the wrong handler,
    // which is why callers need mQRZSocketBusy.
    mReplyKind = kind;
    logbooks::net::AwaitReply(
        this, QRZSocket->post(request, body), mReply, logbooks::net::kMaxQRZLogbookReplyBytes,
        [this](int status, const QByteArray& content) {
            QRZSocket_ContentReceived(QString(), status, QString::fromUtf8(content));
        },
        [this](const QString& failure) { onTransportFailure(mReplyKind, failure); });
    // True means only that the request was handed over; its outcome arrives later through one of
    // the callbacks.
    return true;
}

// The first step of both uploads and downloads: STATUS checks the key and fetches the book's
// details. mQRZStatusForDownload, set beforehand, decides which side continues in
// handleStatusReply, and which side is reset if the request can't be made.
void wndQRZLogbook::RequestQRZStatus()
{
    if (mQRZSocketBusy) {
        statusSideToIdle(false);
        ui::Message(QStringLiteral("A QRZ operation is already in progress."), this);
        return;
    }
    const QString key = apiKey();
    if (key.isEmpty()) {
        statusSideToIdle(false);
        ui::Message(QStringLiteral("Please enter your QRZ Logbook API key."), this);
        return;
    }
    mQRZWaitingForStatus = true;
    const QByteArray body = "KEY=" + logbooks::FormValue(key) + "&ACTION=STATUS";
    modLog::Debug(QStringLiteral("Requesting QRZ logbook status."));
    mQRZSocketBusy = true;
    QString error;
    if (!post(RequestKind::Status, body, error)) {
        // No reply will come to clear these flags, and a leftover mQRZSocketBusy would make each
        // later status request report an operation in progress.
        mQRZSocketBusy = false;
        mQRZWaitingForStatus = false;
        statusSideToIdle(false);
        ui::Message(QStringLiteral("Unable to start the QRZ request.\n") + error, this);
    }
}

// Resets whichever side asked for the STATUS request. The parameter matters to the upload side
// only; a download shows its stopped text either way.
void wndQRZLogbook::statusSideToIdle(bool showUploadStopped)
{
    if (mQRZStatusForDownload) {
        // Cleared so that the STATUS request of a later upload isn't taken for a download's.
        mQRZStatusForDownload = false;
        mQRZFetchMode.clear();
        setDownloadButtons(true);
        lblDownloadStatus->setText(QStringLiteral("QRZ download stopped."));
        return;
    }
    // The upload's status line keeps "Connecting to QRZ..." when its STATUS
    // request was not sent.
    mQRZBusy = false;
    setUploadButtons(true);
    if (showUploadStopped)
        lblUploadStatus->setText(QStringLiteral("QRZ upload stopped."));
}

// Entry point for replies that arrived, whatever their HTTP status; each handler judges the status
// itself. Requests that broke off go to onTransportFailure instead.
void wndQRZLogbook::QRZSocket_ContentReceived(const QString&, int status, const QString& body)
{
    // Cleared before the dispatch, because a handler may start the next request at once; clearing
    // it afterwards would wipe the busy mark of that new request.
    mQRZSocketBusy = false;
    modLog::Debug(QStringLiteral("QRZ HTTP status: ") + QString::number(status));
    modLog::Debug(QStringLiteral("QRZ response: ") + body);
    switch (mReplyKind) {
    case RequestKind::Status:
        handleStatusReply(status, body);
        break;
    case RequestKind::Insert:
        handleInsertReply(status, body);
        break;
    case RequestKind::Fetch:
        handleFetchReply(status, body);
        break;
    }
}

// Checks the HTTP status, then RESULT, and only then stores the book's details. A good reply leads
// on to the first fetch page or, for an upload, to the queue filter and the first record. On
// failure the side goes idle before the message appears.
void wndQRZLogbook::handleStatusReply(int status, const QString& body)
{
    mQRZWaitingForStatus = false;
    if (!logbooks::IsHttpSuccess(status)) {
        statusSideToIdle(true);
        ui::Message(QStringLiteral("Could not connect to the QRZ Logbook.\nHTTP status: ") + QString::number(status), this);
        return;
    }
    // Case and surrounding spaces are ignored, so " ok " passes; any other value counts as a
    // refusal.
    if (logbooks::QRZResponseValue(body, QStringLiteral("RESULT")).trimmed().toUpper() != QLatin1String("OK")) {
        QString reason = logbooks::QRZResponseValue(body, QStringLiteral("REASON")).trimmed();
        if (reason.isEmpty())
            reason = QStringLiteral("QRZ did not accept the Logbook API key.");
        statusSideToIdle(true);
        ui::Message(QStringLiteral("QRZ Logbook login failed:\n") + reason, this);
        return;
    }
    mQRZStartDate = logbooks::QRZResponseValue(body, QStringLiteral("START_DATE")).trimmed();
    mQRZEndDate = logbooks::QRZResponseValue(body, QStringLiteral("END_DATE")).trimmed();
    mQRZBookCallsign = logbooks::QRZResponseValue(body, QStringLiteral("CALLSIGN")).trimmed().toUpper();
    mQRZBookName = logbooks::QRZResponseValue(body, QStringLiteral("BOOK_NAME")).trimmed();
    modLog::Debug(QStringLiteral("QRZ logbook verified: ") + mQRZBookCallsign + QStringLiteral(" [")
                  + mQRZStartDate + QStringLiteral(" through ") + mQRZEndDate + QStringLiteral("]"));
    if (mQRZStatusForDownload) {
        // Only a download stops here for a missing callsign; an upload goes on to its queue
        // filter. The flag must still be set when statusSideToIdle runs, or the upload side would
        // be reset instead.
        if (mQRZBookCallsign.isEmpty()) {
            statusSideToIdle(true);
            ui::Message(QStringLiteral("QRZ did not identify the logbook callsign."), this);
            return;
        }
        // The status step is over, so the flag is dropped before fetching. From here a failed
        // request is a Fetch and is cleaned up by endScan, not by statusSideToIdle.
        mQRZStatusForDownload = false;
        lblDownloadStatus->setText(QStringLiteral("Downloading ") + mQRZBookCallsign + QStringLiteral(" QRZ Logbook..."));
        RequestNextQRZFetchPage();
        return;
    }
    // The queue can be checked only now, since the book's callsign comes from this reply. A false
    // result ends the upload before a record is sent.
    if (FilterQRZQueueForBookCallsign()) {
        SendNextQRZRecord();
    } else {
        stopUpload(QStringLiteral("QRZ upload stopped."));
    }
}

// Handles a request that ended without a usable reply, by the kind that was pending. Each case
// restores its side's state before showing the message, and none of them retries.
void wndQRZLogbook::onTransportFailure(RequestKind kind, const QString& failureKind)
{
    mQRZSocketBusy = false;
    switch (kind) {
    case RequestKind::Status:
        mQRZWaitingForStatus = false;
        statusSideToIdle(true);
        ui::Message(QStringLiteral("Could not connect to the QRZ Logbook.\n") + failureKind, this);
        break;
    case RequestKind::Insert:
        // The record in flight counts as failed and is forgotten as pending. The upload stops here
        // without going on to the next record.
        ++mQRZFailedCount;
        mPendingQRZPriKey = 0;
        stopUpload(QStringLiteral("QRZ upload stopped."));
        // Contacts accepted earlier in this upload may already have been marked, so the main list
        // is reloaded if its window exists.
        if (Window1* w = Window1::existing())
            w->ReloadContacts();
        ui::Message(QStringLiteral("Could not connect to the QRZ Logbook.\n") + failureKind, this);
        break;
    case RequestKind::Fetch:
        endScan();
        ui::Message(QStringLiteral("QRZ download failed.\n") + failureKind, this);
        break;
    }
}

// Ends the upload side only, with the caller's text, and doesn't consult mQRZStatusForDownload as
// statusSideToIdle does. It leaves mQRZSocketBusy alone; the reply and failure entry points clear
// that before they get here.
void wndQRZLogbook::stopUpload(const QString& statusText)
{
    mQRZBusy = false;
    setUploadButtons(true);
    lblUploadStatus->setText(statusText);
}
