// The Club Log window and its upload: the chosen contacts checked, one ADIF
// text, one multipart POST to "/putlogs.php", and "B" on acceptance.
#include "logbooks/wndClubLog.h"

#include "adif/AdifWriter.h"
#include "core/App.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "core/modSettings.h"
#include "logbooks/ContactMarks.h"
#include "logbooks/FormParts.h"
#include "logbooks/LogbookNet.h"
#include "logbooks/LogbookText.h"
#include "logbooks/modClubLog.h"
#include "mainwindow/DialogPlacement.h"
#include "mainwindow/Window1.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

using namespace logbooks::form;

namespace {
// Shown wherever an upload is asked for while mClubLogUploadInProgress is set.
const QString kBusy = QStringLiteral("A Club Log upload is already in progress.\n\nPlease wait for it to finish.");
}

// Builds the form at fixed positions, connects the buttons, fixes the size and lets
// Event_Opening() fill in the saved values. The base class is given the Window1 member that it
// keeps true while this window is open.
wndClubLog::wndClubLog(QWidget* parent) : LogbookWindow(&Window1::mClubLogOpen, parent)
{
    setWindowTitle(QStringLiteral("Club log Upload"));
    resize(600, 460);
    Label1 = label(this, QStringLiteral("Please enter your Club Log E-Mail Address:"), {20, 19, 364, 20});
    txtClubLogEmail = new QLineEdit(this);
    txtClubLogEmail->setGeometry(20, 44, 513, 22);
    Label3 = label(this, QStringLiteral("Please enter your Club Log Application Password:"), {20, 69, 364, 20});
    txtClubLogPassword = new QLineEdit(this);
    txtClubLogPassword->setGeometry(20, 99, 513, 22);
    txtClubLogPassword->setEchoMode(QLineEdit::Password);
    chkDisplayPassword = new QCheckBox(QStringLiteral("Display password"), this);
    chkDisplayPassword->setGeometry(20, 133, 156, 20);
    Label4 = label(this, QStringLiteral("Please enter your Club Log Call Sign:"), {20, 165, 364, 20});
    txtClubLogCallSign = new QLineEdit(this);
    txtClubLogCallSign->setGeometry(20, 196, 513, 22);
    Label2 = label(this, QStringLiteral("UPLOAD"), {10, 230, 560, 20}, true);
    btnSelectedContacts = button(this, QStringLiteral("Selected Contacts"), {19, 262, 154, 28});
    btnAllNotUploaded = button(this, QStringLiteral("All Contacts Not Uploaded"), {318, 262, 252, 28});
    lblInfo1 = label(this, QStringLiteral("Successful uploads will be marked with \"B\" in QSOFlags."), {20, 310, 560, 24});
    chkClubLogMarkRecords = new QCheckBox(QStringLiteral("Mark records as QSL Sent"), this);
    chkClubLogMarkRecords->setGeometry(19, 346, 341, 20);
    chkClubLogMarkRecords->setChecked(true);
    lblUploadStatus = label(this, QString(), {0, 378, 600, 20}, true);
    btnDone = button(this, QStringLiteral("Done"), {260, 408, 80, 20});

    // Each call links one pair, so the chain has to be written from first to last. Done comes
    // before the mark checkbox, although the checkbox was created earlier.
    setTabOrder(txtClubLogEmail, txtClubLogPassword);
    setTabOrder(txtClubLogPassword, chkDisplayPassword);
    setTabOrder(chkDisplayPassword, txtClubLogCallSign);
    setTabOrder(txtClubLogCallSign, btnSelectedContacts);
    setTabOrder(btnSelectedContacts, btnAllNotUploaded);
    setTabOrder(btnAllNotUploaded, btnDone);
    setTabOrder(btnDone, chkClubLogMarkRecords);

    ClubLogSocket = logbooks::net::NewClient(this);
    connect(chkDisplayPassword, &QCheckBox::toggled, this, &wndClubLog::chkDisplayPassword_ValueChanged);
    connect(btnSelectedContacts, &QPushButton::clicked, this, &wndClubLog::btnSelectedContacts_Pressed);
    connect(btnAllNotUploaded, &QPushButton::clicked, this, &wndClubLog::btnAllNotUploaded_Pressed);
    connect(btnDone, &QPushButton::clicked, this, &wndClubLog::btnDone_Pressed);
    dialogs::FixSizeAndCentre(*this);
    Event_Opening();
}

// Takes the open flag, then copies the saved settings into the fields. What the user types
// afterwards stays in the widgets until btnDone_Pressed() writes it back.
void wndClubLog::Event_Opening()
{
    markOpen();
    chkDisplayPassword->setChecked(false);
    // Set here as well because toggled fires only on a change: with the box already clear, the
    // line above calls no slot.
    txtClubLogPassword->setEchoMode(QLineEdit::Password);
    chkClubLogMarkRecords->setChecked(modSettings::ClubLogMarkRecords);
    txtClubLogEmail->setText(modSettings::ClubLogEmail);
    txtClubLogPassword->setText(modSettings::ClubLogPassword);
    txtClubLogCallSign->setText(modSettings::ClubLogCallSign);
    // The button for all contacts needs no selection, so it is left enabled.
    btnSelectedContacts->setEnabled(logbooks::MainListPageHasSelection());
}

void wndClubLog::chkDisplayPassword_ValueChanged()
{
    txtClubLogPassword->setEchoMode(chkDisplayPassword->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

// Passes the keys of the main window's selected contacts on; whether each may be uploaded is
// decided in PrepareClubLogRecords().
void wndClubLog::btnSelectedContacts_Pressed()
{
    if (mClubLogUploadInProgress) {
        ui::Message(kBusy, this);
        return;
    }
    Window1* w = Window1::existing();
    if (!w)
        return;
    const QList<qint64> keys = w->SelectedPriKeys();
    if (keys.isEmpty()) {
        ui::Message(QStringLiteral("No contacts are selected."), this);
        return;
    }
    PrepareClubLogRecords(keys);
}

// Scans the whole log for contacts without a "B" in QSOFlags and offers them in one question. The
// keys then take the same path as a selection, so they are checked once more, this time against
// the call sign too.
void wndClubLog::btnAllNotUploaded_Pressed()
{
    if (mClubLogUploadInProgress) {
        ui::Message(kBusy, this);
        return;
    }
    SQLite::Database* db = App().db();
    if (!db)
        return;
    try {
        // The inner block finishes the query before the question appears, so no read of the
        // database stays open while the user decides.
        QList<qint64> keys;
        {
            // The cast sorts by number even where a key is held as text: 9 comes before 10, which
            // a text sort would reverse.
            SQLite::Statement query(*db, "SELECT PriKey, QSOFlags FROM Contacts ORDER BY CAST(PriKey AS INTEGER)");
            // The flag counts in either case and at any place in the text: "LB" and "lb" both mean
            // uploaded, "LR" does not.
            while (query.executeStep())
                if (!QString::fromStdString(query.getColumn(1).getString()).contains(QLatin1Char('B'), Qt::CaseInsensitive))
                    keys << query.getColumn(0).getInt64();
        }
        if (keys.isEmpty()) {
            ui::Message(QStringLiteral("All contacts have already been uploaded to Club Log."), this);
            return;
        }
        const int answer = ui::seam().askTitled(
            nullptr, QStringLiteral("Club Log Upload"),
            QString::number(keys.size()) + QStringLiteral(" contact(s) have not been uploaded to Club Log."),
            QStringLiteral("Do you want to upload these contacts now?"),
            {QStringLiteral("Upload"), QStringLiteral("Cancel")}, 0, 1);
        // The answer is the index in the button list above: 0 is Upload, anything else leaves the
        // log as it was.
        if (answer == 0)
            PrepareClubLogRecords(keys);
    } catch (const DbError& e) {
        ui::Message(QStringLiteral("Could not prepare Club Log upload records:\n") + errorText(e), this);
    }
}

// The one place where this window writes its fields to the settings; closing it another way leaves
// them as they were. accept() leads to done() and so clears the open flag.
void wndClubLog::btnDone_Pressed()
{
    modSettings::ClubLogEmail = txtClubLogEmail->text().trimmed();
    modSettings::ClubLogPassword = txtClubLogPassword->text().trimmed();
    modSettings::ClubLogCallSign = txtClubLogCallSign->text().trimmed().toUpper();
    modSettings::ClubLogMarkRecords = chkClubLogMarkRecords->isChecked();
    modSettings::SaveSettings();
    accept();
}

// Both buttons go together, since either would start an upload through the same state.
void wndClubLog::setUploadButtons(bool enabled)
{
    btnSelectedContacts->setEnabled(enabled);
    btnAllNotUploaded->setEnabled(enabled);
}

// The one normal form of the call, used both for comparing contacts and for the form field: "
// g4abc " gives "G4ABC".
QString wndClubLog::clubLogCall() const { return txtClubLogCallSign->text().trimmed().toUpper(); }

// Sorts the chosen contacts and starts the upload. A contact of another station stops the whole
// batch, while one already carrying "B" is just left out. What remains goes through
// BuildClubLogBatch() and BuildClubLogMultipartBody() to SendClubLogBatch(), which checks the
// account fields and the application key.
void wndClubLog::PrepareClubLogRecords(const QList<qint64>& keys)
{
    SQLite::Database* db = App().db();
    if (!db)
        return;
    const QString call = clubLogCall();
    if (call.isEmpty()) {
        ui::Message(QStringLiteral("Please enter your Club Log call sign."), this);
        txtClubLogCallSign->setFocus();
        return;
    }
    // Asked again although both buttons ask first: this method is public, and the keys of a
    // running upload would be replaced further down.
    if (mClubLogUploadInProgress) {
        ui::Message(kBusy, this);
        return;
    }
    if (keys.isEmpty()) {
        ui::Message(QStringLiteral("There are no contacts to upload."), this);
        return;
    }
    lblUploadStatus->setText(QStringLiteral("Preparing %1 contact(s) for Club Log...").arg(keys.size()));
    QList<qint64> upload;
    qint64 foreign = 0;
    try {
        SQLite::Statement query(*db, "SELECT QSOFlags, My_Call FROM Contacts WHERE PriKey = ?");
        for (qint64 key : keys) {
            // One prepared statement serves all keys. SQLite refuses a new binding on a statement
            // that has been stepped and not reset, so the reset must come first.
            query.reset();
            query.bind(1, static_cast<int64_t>(key));
            // A contact deleted since its key was collected is passed over; it counts neither as
            // foreign nor as uploaded.
            if (!query.executeStep())
                continue;
            // Case, outer spaces and quote marks are removed before the test, so a stored 'lb' is
            // read as LB and counts as uploaded.
            QString flags = QString::fromStdString(query.getColumn(0).getString()).trimmed().toUpper();
            flags.remove(QLatin1Char('"')).remove(QLatin1Char('\''));
            // The call its record carries: a contact stored without one is the operator's.
            const QString own = adif::ContactStationCall(QString::fromStdString(query.getColumn(1).getString()));
            // The call is tested before the flag, so a foreign contact counts even when it already
            // has its "B". With the call G4ABC, two contacts of G4ABC (one flagged) and one of
            // another call give foreign = 1 and nothing is sent.
            if (own != call)
                ++foreign;
            else if (!flags.contains(QLatin1Char('B')))
                upload << key;
        }
    } catch (const DbError& e) {
        lblUploadStatus->setText(QStringLiteral("Club Log upload stopped."));
        ui::Message(QStringLiteral("Could not prepare Club Log upload:\n") + errorText(e), this);
        return;
    }
    // Nothing has been stored or sent at this point, so stopping needs no undoing.
    if (foreign > 0) {
        lblUploadStatus->setText(QStringLiteral("Club Log upload stopped."));
        ui::Message(QStringLiteral("The selected contacts contain %1 contact(s) belonging to a different station callsign."
                                   "\n\nClub Log account: %2\n\nNo contacts were uploaded.\n"
                                   "Please select only contacts belonging to %2.")
                        .arg(foreign)
                        .arg(call),
                    this);
        return;
    }
    if (upload.isEmpty()) {
        lblUploadStatus->setText(QStringLiteral("No contacts need uploading."));
        ui::Message(QStringLiteral("All selected contacts have already been uploaded to Club Log."), this);
        return;
    }
    const QString adif = BuildClubLogBatch(upload);
    // The text is also empty when BuildClubLogBatch() met a database error, so a failed build
    // cannot go out as an empty upload.
    if (adif.trimmed().isEmpty()) {
        lblUploadStatus->setText(QStringLiteral("Club Log upload stopped."));
        ui::Message(QStringLiteral("No Club Log ADIF records could be prepared."), this);
        return;
    }
    // The reply handler marks these keys and not the list's selection, which may have changed by
    // the time the answer arrives.
    mClubLogUploadKeys = upload;
    // Filled in by the call below. The body's parts are divided by it, so the same value has to
    // reach the request header.
    QByteArray boundary;
    const QByteArray body = BuildClubLogMultipartBody(adif, boundary);
    modLog::Debug(QStringLiteral("Club Log batch records: ") + QString::number(upload.size()));
    modLog::Debug(adif);
    modLog::Debug(QStringLiteral("Club Log multipart request prepared."));
    modLog::Debug(QStringLiteral("Club Log boundary = [") + QString::fromLatin1(boundary) + QStringLiteral("]"));
    modLog::Debug(QStringLiteral("Club Log records = ") + QString::number(upload.size()));
    modLog::Debug(QStringLiteral("Club Log request bytes = ") + QString::number(body.size()));
    SendClubLogBatch(body, boundary);
}

// Reads each contact's full row, lets the main window's code turn it into an ADIF record and joins
// the records, one newline after each. Rows that are gone and blank records add nothing. A
// database error throws away what was built so far, so no partial batch is returned.
QString wndClubLog::BuildClubLogBatch(const QList<qint64>& keys)
{
    SQLite::Database* db = App().db();
    if (!db)
        return {};
    QString adif;
    try {
        for (qint64 key : keys) {
            SQLite::Statement row(*db, "SELECT * FROM Contacts WHERE PriKey = ?");
            row.bind(1, static_cast<int64_t>(key));
            if (!row.executeStep())
                continue;
            const QString record = Window1::BuildClubLogADIFRecord(row);
            if (!record.trimmed().isEmpty())
                adif += record + QLatin1Char('\n');
        }
    } catch (const DbError& e) {
        ui::Message(QStringLiteral("Could not build Club Log ADIF batch:\n") + errorText(e), this);
        return {};
    }
    return adif;
}

// Takes the account details from the fields as they stand now, not from the saved settings, so an
// upload works before Done has been pressed.
QByteArray wndClubLog::BuildClubLogMultipartBody(const QString& adif, QByteArray& boundary)
{
    logbooks::ClubLogFields fields;
    fields.email = txtClubLogEmail->text().trimmed();
    fields.password = txtClubLogPassword->text().trimmed();
    fields.callsign = clubLogCall();
    fields.api = modClubLog::APIKey();
    return logbooks::BuildClubLogMultipartBody(fields, adif.toUtf8(), boundary);
}

// Posts the prepared body and returns; the outcome comes later through one of the two callbacks.
// mClubLogUploadKeys must already hold the contacts in the body. The checks for missing entries
// come before any state is changed.
void wndClubLog::SendClubLogBatch(const QByteArray& body, const QByteArray& boundary)
{
    if (txtClubLogEmail->text().trimmed().isEmpty()) {
        ui::Message(QStringLiteral("Please enter your Club Log e-mail address."), this);
        return;
    }
    if (txtClubLogPassword->text().trimmed().isEmpty()) {
        ui::Message(QStringLiteral("Please enter your Club Log Application Password."), this);
        return;
    }
    if (modClubLog::APIKey().isEmpty()) {
        ui::Message(QStringLiteral("This build has no Club Log application key; Club Log uploads are not available."), this);
        return;
    }
    // Set before the request goes out, so another press is turned away. Every path from here on
    // has to clear it again and enable the buttons, or uploading stays blocked while the window
    // lives.
    mClubLogUploadInProgress = true;
    setUploadButtons(false);
    lblUploadStatus->setText(QStringLiteral("Sending %1 contact(s) to Club Log...").arg(mClubLogUploadKeys.size()));
    const QUrl url = logbooks::net::ServiceUrl(logbooks::net::Service::ClubLog, "/putlogs.php");
    // An empty address means the service is not reached over https. The request would carry the
    // password, so it is not made, and the two steps above are taken back.
    if (url.isEmpty()) {
        mClubLogUploadInProgress = false;
        setUploadButtons(true);
        const QString error = QStringLiteral("The Club Log address is not an https address.");
        modLog::Debug(QStringLiteral("Club Log send error: ") + error);
        ui::Message(QStringLiteral("Club Log upload could not be started.\n\n") + error, this);
        return;
    }
    QNetworkRequest request = logbooks::net::NewRequest(url);
    request.setRawHeader("User-Agent", "Orvandel/3.0.0.3");
    // The server cuts the body at the boundary named here; a value other than the one used in the
    // body would leave it unable to find the parts.
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("multipart/form-data; boundary=" + boundary));
    modLog::Debug(QStringLiteral("Sending Club Log batch."));
    modLog::Debug(QStringLiteral("Club Log records = ") + QString::number(mClubLogUploadKeys.size()));
    // The first callback gets the status and the body, refusals such as 403 included; the second
    // gets the description of a failure in the transport.
    logbooks::net::AwaitReply(
        this, ClubLogSocket->post(request, body), mReply, logbooks::net::kMaxClubLogReplyBytes,
        [this](int status, const QByteArray& content) {
            ClubLogSocket_ContentReceived(QString(), status, QString::fromUtf8(content));
        },
        [this](const QString& kind) { onTransportFailure(kind); });
}

// Ends an upload that brought no usable answer. The keys are dropped without marking, so the
// contacts keep their flags and are offered again.
void wndClubLog::onTransportFailure(const QString& kind)
{
    mClubLogUploadInProgress = false;
    setUploadButtons(true);
    mClubLogUploadKeys.clear();
    lblUploadStatus->setText(QStringLiteral("Club Log upload stopped."));
    ui::Message(QStringLiteral("Club Log upload failed.\n") + kind, this);
}

// Handles the server's answer. The upload state is released first, so the window is ready for
// another try whatever the status says; marks are written on 200 alone.
void wndClubLog::ClubLogSocket_ContentReceived(const QString&, int status, const QString& content)
{
    mClubLogUploadInProgress = false;
    setUploadButtons(true);
    modLog::Debug(QStringLiteral("Club Log HTTP status: ") + QString::number(status));
    modLog::Debug(QStringLiteral("Club Log response: ") + content);
    // Taken out of the member at once, which leaves it empty on each way out; the local copy
    // serves the marking and the count in the message.
    const QList<qint64> keys = std::exchange(mClubLogUploadKeys, {});
    if (status == 200) {
        {
            // The flags of all contacts are written as one batch. The block ends the batch before
            // the reload below, so the list reads the new flags.
            logbooks::MarkBatch batch;
            for (qint64 key : keys) {
                batch.addUploadFlag(key, QStringLiteral("B"));
                if (modSettings::ClubLogMarkRecords)
                    batch.markQSL(key, true, false);
            }
            batch.commit();
        }
        // The marks are in the database by now; without a main window there is just no list to
        // refresh.
        if (Window1* w = Window1::existing())
            w->ReloadContacts();
        lblUploadStatus->setText(QStringLiteral("Club Log upload complete."));
        ui::Message(QStringLiteral("Club Log accepted %1 contact(s) for processing.").arg(keys.size()), this);
        return;
    }
    lblUploadStatus->setText(QStringLiteral("Club Log upload stopped."));
    // A 403 is put down to the e-mail address or password; for any other status the number and the
    // server's own text are shown.
    if (status == 403)
        ui::Message(QStringLiteral("Club Log rejected the credentials.\n\n"
                                   "Please verify your Club Log e-mail address and Application Password."),
                    this);
    else
        ui::Message(QStringLiteral("Club Log upload failed.\nHTTP status: %1\n\n").arg(status) + content, this);
}
