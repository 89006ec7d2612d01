// The LoTW window: form, opening and closing, Browse, Done, and the report
// downloads with their matching.
#include "logbooks/wndLotW.h"

#include "core/Background.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "core/modSettings.h"
#include "logbooks/FormParts.h"
#include "logbooks/LogbookMatch.h"
#include "logbooks/LogbookNet.h"
#include "logbooks/LogbookText.h"
#include "mainwindow/DialogPlacement.h"
#include "mainwindow/Window1.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>

using namespace logbooks::form;

namespace {

// What differs between the acceptance and the confirmation report.
struct ReportKind {
    // The letter is what the matcher is given for this report. The doneTraces begin the log lines
    // for matched, not found and the new starting point, in that order.
    QString mode, waiting, firstTrace, sinceTrace, header, letter, captionPrefix, doneTraces[3], summary;
    // Points into modSettings: read for the start of the report and overwritten with the next
    // starting point once matching is done.
    QString* setting;
};

// Both results are filled by position, so a field added to ReportKind needs its value at the same
// place in each of them.
ReportKind reportKind(bool confirmed)
{
    if (confirmed)
        return {QStringLiteral("CONFIRMED"), QStringLiteral("Downloading LoTW confirmations..."),
                QStringLiteral("Requesting LoTW Confirmed Since."), QStringLiteral("LoTW QSL since: "),
                QStringLiteral("APP_LoTW_LASTQSL"), QStringLiteral("R"), QStringLiteral("Confirmed Since "),
                {QStringLiteral("LoTW confirmation sync matched: "), QStringLiteral("LoTW confirmation sync not found: "),
                 QStringLiteral("LoTW LASTQSL: ")},
                QStringLiteral("LoTW confirmation sync complete."), &modSettings::LoTWLastQSL};
    return {QStringLiteral("ALL"), QStringLiteral("Downloading LoTW QSOs..."), QStringLiteral("Requesting LoTW All Since."),
            QStringLiteral("LoTW QSORX since: "), QStringLiteral("APP_LoTW_LASTQSORX"), QStringLiteral("L"),
            QStringLiteral("All Since "),
            {QStringLiteral("LoTW sync matched: "), QStringLiteral("LoTW sync not found: "), QStringLiteral("LoTW LASTQSORX: ")},
            QStringLiteral("LoTW sync complete."), &modSettings::LoTWLastQSORX};
}

} // namespace

// Builds the form, connects the buttons and ends with Event_Opening(), which needs every widget to
// exist. The base class gets the Window1 member that stays true while this window is open.
wndLotW::wndLotW(QWidget* parent) : LogbookWindow(&Window1::mLoTWOpen, parent)
{
    setWindowTitle(QStringLiteral("LoTW Uploads/Downloads"));
    resize(600, 622);
    setMinimumSize(64, 64);
    // The window can be resized, but there is no layout: the widgets keep the positions given
    // below.
    setMaximumSize(32000, 32000);
    lblUserName = label(this, QStringLiteral("LoTW Userr Name:"), {20, 52, 177, 20});
    txtLoTWUserName = new QLineEdit(this);
    txtLoTWUserName->setGeometry(20, 84, 266, 22);
    lblLotWLoginPassword = label(this, QStringLiteral("LoTW Login Password:"), {20, 125, 235, 20});
    lblLoTWStationLocation = label(this, QStringLiteral("LoTW Station Location:"), {20, 243, 266, 20});
    txtLoTWStationLocation = new QLineEdit(this);
    txtLoTWStationLocation->setGeometry(20, 275, 313, 22);
    ckDisplayPassword = new QCheckBox(QStringLiteral("Display Password"), this);
    ckDisplayPassword->setGeometry(20, 196, 177, 20);
    lblTQSLPath = label(this, QStringLiteral("TQSL Application Folder:"), {20, 309, 266, 20});
    txtTQSLSoftwarePath = new QLineEdit(this);
    txtTQSLSoftwarePath->setGeometry(20, 341, 313, 22);
    btnBrowse = button(this, QStringLiteral("Browse"), {355, 341, 93, 20});
    btnAllContactsNotUpLoaded = button(this, QStringLiteral("All Contactts Not Uploaded"), {355, 73, 206, 48});
    txtLoTWPassword = new QLineEdit(this);
    txtLoTWPassword->setGeometry(20, 162, 266, 22);
    txtLoTWPassword->setEchoMode(QLineEdit::Password);
    btnSelected = button(this, QStringLiteral("Selected Contacts"), {355, 118, 206, 48});
    lblStatus = label(this, QStringLiteral("Status"), {20, 383, 560, 29}, true);
    btnOpenTQSL = button(this, QStringLiteral("Open TQSL"), {355, 275, 93, 20});
    btnDone = button(this, QStringLiteral("Done"), {250, 554, 99, 48});
    LoTWSocket = logbooks::net::NewClient(this);
    Label1 = label(this, QStringLiteral("UPLOADS"), {20, 20, 560, 20}, true);
    separator(this, {20, 407, 571, 20});
    Label2 = label(this, QStringLiteral("DOWNLOADS"), {20, 431, 560, 20}, true);
    btnAllSince = button(this, QStringLiteral("All Since YYYY-MM-DD"), {34, 471, 204, 20});
    lblStatusDownLoads = label(this, QStringLiteral("Status"), {20, 513, 560, 29}, true);
    btnConfirmedSince = button(this, QStringLiteral("Confirmed Since YYYY-MM-DD"), {345, 471, 204, 20});

    // Without this chain the focus would follow the order of creation, which differs here from the
    // order on the form.
    setTabOrder(txtLoTWUserName, txtLoTWPassword);
    setTabOrder(txtLoTWPassword, ckDisplayPassword);
    setTabOrder(ckDisplayPassword, txtLoTWStationLocation);
    setTabOrder(txtLoTWStationLocation, txtTQSLSoftwarePath);
    setTabOrder(txtTQSLSoftwarePath, btnAllContactsNotUpLoaded);
    setTabOrder(btnAllContactsNotUpLoaded, btnSelected);
    setTabOrder(btnSelected, btnDone);
    setTabOrder(btnDone, btnOpenTQSL);
    setTabOrder(btnOpenTQSL, btnBrowse);
    setTabOrder(btnBrowse, btnAllSince);
    setTabOrder(btnAllSince, btnConfirmedSince);

    connect(ckDisplayPassword, &QCheckBox::toggled, this, &wndLotW::ckDisplayPassword_ValueChanged);
    connect(btnBrowse, &QPushButton::clicked, this, &wndLotW::btnBrowse_Pressed);
    connect(btnAllContactsNotUpLoaded, &QPushButton::clicked, this, &wndLotW::btnAllContactsNotUpLoaded_Pressed);
    connect(btnSelected, &QPushButton::clicked, this, &wndLotW::btnSelected_Pressed);
    connect(btnOpenTQSL, &QPushButton::clicked, this, &wndLotW::btnOpenTQSL_Pressed);
    connect(btnDone, &QPushButton::clicked, this, &wndLotW::btnDone_Pressed);
    connect(btnAllSince, &QPushButton::clicked, this, &wndLotW::btnAllSince_Pressed);
    connect(btnConfirmedSince, &QPushButton::clicked, this, &wndLotW::btnConfirmedSince_Pressed);
    dialogs::CentreOverMainWindow(*this);
    Event_Opening();
}

// Searches the PATH first. The fallback is a fixed path that is not tested for existence, so a
// caller gets a suggestion and not proof that the program is installed.
QString wndLotW::DefaultTQSLPath()
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("tqsl"));
    return found.isEmpty() ? QStringLiteral("/usr/bin/tqsl") : found;
}

// Takes the open flag, clears both status lines and fills the fields and the two download captions
// from the settings.
void wndLotW::Event_Opening()
{
    markOpen();
    // Set directly, since clearing a box that is already clear emits no toggled signal.
    txtLoTWPassword->setEchoMode(QLineEdit::Password);
    ckDisplayPassword->setChecked(false);
    lblStatus->clear();
    lblStatusDownLoads->clear();
    txtLoTWUserName->setText(modSettings::LoTWUserName);
    txtLoTWPassword->setText(modSettings::LoTWPassword);
    txtLoTWStationLocation->setText(modSettings::LoTWStationLocation);
    txtTQSLSoftwarePath->setText(modSettings::TQSLSoftwarePath);
    // Replaces the caption from the constructor: the field holds the path of the program itself,
    // as Browse and DefaultTQSLPath() supply it.
    lblTQSLPath->setText(QStringLiteral("TQSL Executable:"));
    // The suggestion fills a blank setting alone; a path the user has saved is kept. It becomes a
    // setting itself when Done is pressed.
    if (txtTQSLSoftwarePath->text().trimmed().isEmpty())
        txtTQSLSoftwarePath->setText(DefaultTQSLPath());
    // Each caption shows where its next download starts; matchSlice() renews it after a finished
    // report.
    btnAllSince->setText(logbooks::LoTWSinceCaption(QStringLiteral("All Since "), modSettings::LoTWLastQSORX));
    btnConfirmedSince->setText(logbooks::LoTWSinceCaption(QStringLiteral("Confirmed Since "), modSettings::LoTWLastQSL));
}

void wndLotW::ckDisplayPassword_ValueChanged()
{
    txtLoTWPassword->setEchoMode(ckDisplayPassword->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

void wndLotW::btnBrowse_Pressed()
{
    const QString path = ui::ChooseFileToOpen(this, QStringLiteral("Select TQSL Executable"), {}, {});
    // An empty path means nothing was chosen, and the field keeps its text.
    if (!path.isEmpty())
        txtTQSLSoftwarePath->setText(QDir::toNativeSeparators(path));
}

// Writes the account fields back and closes through done(). The starting points of the two reports
// are not touched here, as matchSlice() saves those itself.
void wndLotW::btnDone_Pressed()
{
    modSettings::LoTWUserName = txtLoTWUserName->text().trimmed();
    modSettings::LoTWPassword = txtLoTWPassword->text().trimmed();
    modSettings::LoTWStationLocation = txtLoTWStationLocation->text().trimmed();
    modSettings::TQSLSoftwarePath = txtTQSLSoftwarePath->text().trimmed();
    modSettings::SaveSettings();
    accept();
}

// ---------------------------------------------------------------------------
// Report downloads.
// ---------------------------------------------------------------------------

void wndLotW::btnAllSince_Pressed() { DownloadLoTWAllSince(); }
void wndLotW::btnConfirmedSince_Pressed() { DownloadLoTWConfirmedSince(); }
// The flag picks the report: false for all QSOs, true for the confirmed ones.
void wndLotW::DownloadLoTWAllSince() { startDownload(false); }
void wndLotW::DownloadLoTWConfirmedSince() { startDownload(true); }

// Checks the entries, asks for one report and returns. The body is decoded in the background, then
// LoTWSocket_ContentReceived() judges it and matchSlice() works through the records. User name and
// password come from the fields as typed, saved or not.
void wndLotW::startDownload(bool confirmed)
{
    // One flag serves both reports, since they share mLoTWDownloadMode and mReply; neither may
    // start while the other runs.
    if (mLoTWDownloadInProgress) {
        ui::Message(QStringLiteral("A LoTW download is already in progress."), this);
        return;
    }
    const QString user = txtLoTWUserName->text().trimmed();
    const QString password = txtLoTWPassword->text().trimmed();
    if (user.isEmpty()) {
        ui::Message(QStringLiteral("Please enter your LoTW user name."), this);
        return;
    }
    if (password.isEmpty()) {
        ui::Message(QStringLiteral("Please enter your LoTW password."), this);
        return;
    }
    const ReportKind kind = reportKind(confirmed);
    // Blank until a first report has been matched; the log then says ALL in place of a starting
    // point.
    const QString since = kind.setting->trimmed();
    const QByteArray base = logbooks::net::BaseAddress(logbooks::net::Service::LoTW);
    lblStatusDownLoads->setText(kind.waiting);
    modLog::Debug(kind.firstTrace);
    modLog::Debug(kind.sinceTrace + (since.isEmpty() ? QStringLiteral("ALL") : since));
    // Tested before the address is put together, because user name and password become part of it
    // and must not travel unencrypted.
    if (!logbooks::net::IsHttps(base)) {
        ui::Message(QStringLiteral("Unable to start the LoTW download.\nThe LoTW address is not an https address."), this);
        return;
    }
    const QUrl url = logbooks::LoTWReportUrl(base, user, password, confirmed, since);
    // Remembered for the reply handler, which has to know which of the two reports has arrived.
    mLoTWDownloadMode = kind.mode;
    mLoTWDownloadInProgress = true;
    // The address is not passed on: its query holds the password.
    logbooks::net::AwaitReply(
        this, LoTWSocket->get(logbooks::net::NewRequest(url)), mReply, logbooks::net::kMaxLoTWReplyBytes,
        [this, header = kind.header](int status, const QByteArray& body) {
            // A report of many records takes a while to decode and cut:
            // that runs aside, the matching in slices (it writes the log).
            background::Run(
                this,
                [body = QByteArray(body), header]() mutable {
                    // The exchange empties the lambda's own copy, so its hold on the raw bytes
                    // ends with this statement and not with the lambda. Changing the capture is
                    // why the lambda is mutable.
                    return logbooks::ReadLoTWReport(QString::fromUtf8(std::exchange(body, QByteArray())), header);
                },
                [this, status](const logbooks::LoTWReport& report) { LoTWSocket_ContentReceived(status, report); });
        },
        [this](const QString& kind) { onTransportFailure(kind); });
}

// Clears the running state without touching the saved starting point, so the next try asks for the
// same span again.
void wndLotW::onTransportFailure(const QString& kind)
{
    mLoTWDownloadInProgress = false;
    mLoTWDownloadMode.clear();
    lblStatusDownLoads->setText(QStringLiteral("LoTW download failed."));
    ui::Message(QStringLiteral("LoTW download failed.\n") + kind, this);
}

// Judges the decoded answer in two steps, the HTTP status and then the ADIF header, and starts the
// matching. Both refusals clear the flag and the mode, or no further download could begin.
void wndLotW::LoTWSocket_ContentReceived(int status, const logbooks::LoTWReport& report)
{
    modLog::Debug(QStringLiteral("LoTW HTTP status: ") + QString::number(status));
    modLog::Debug(QStringLiteral("LoTW response length: ") + QString::number(report.length));
    if (!logbooks::IsHttpSuccess(status)) {
        mLoTWDownloadInProgress = false;
        lblStatusDownLoads->setText(QStringLiteral("LoTW download failed."));
        mLoTWDownloadMode.clear();
        ui::Message(QStringLiteral("LoTW download failed.\nHTTP status: ") + QString::number(status), this);
        return;
    }
    // A successful status is not enough: an answer without the end of an ADIF header is taken for
    // a refused login or query, and none of it is matched.
    if (!report.hasHeaderEnd) {
        mLoTWDownloadInProgress = false;
        lblStatusDownLoads->setText(QStringLiteral("LoTW login or query failed."));
        modLog::Debug(QStringLiteral("LoTW returned a non-ADIF response."));
        mLoTWDownloadMode.clear();
        ui::Message(QStringLiteral("LoTW did not return valid ADIF data.\nPlease verify your user name and password."), this);
        return;
    }
    // Read before the next line clears the mode; from here on the bool carries the choice.
    const bool confirmed = mLoTWDownloadMode == QLatin1String("CONFIRMED");
    mLoTWDownloadMode.clear();
    // The download counts as running until its records are matched.
    auto matcher = std::make_shared<logbooks::LoTWReportMatcher>(report.records, reportKind(confirmed).letter);
    matchSlice(matcher, confirmed, report.point);
}

// Matches records for one slice of time and, if some are left, queues itself again so that the
// window stays responsive. The shared pointer in the queued call keeps the matcher and its counts
// alive between slices. The last slice goes on to save the new starting point, refresh the list
// and show the totals.
void wndLotW::matchSlice(const std::shared_ptr<logbooks::LoTWReportMatcher>& matcher, bool confirmed,
                         const QString& point)
{
    // False means the time ran out with records still to do; the matcher goes on from there in the
    // next slice.
    if (!matcher->step(QDeadlineTimer(kMatchSliceMs))) {
        background::NextSlice(this, [this, matcher, confirmed, point] { matchSlice(matcher, confirmed, point); });
        return;
    }
    // Cleared after the last record, so a second report cannot be matched alongside this one.
    mLoTWDownloadInProgress = false;
    const ReportKind kind = reportKind(confirmed);
    const qint64 matched = matcher->matched();
    const qint64 notFound = matcher->notFound();
    // Saved after the matching, so a run broken off halfway is asked for again in full. A report
    // that names no point leaves the old one standing, and the next download does not fall back to
    // the whole log.
    if (!point.isEmpty()) {
        *kind.setting = point;
        modSettings::SaveSettings();
    }
    if (Window1* w = Window1::existing())
        w->ReloadContacts();
    // Only the confirmation report has the letter "R", so it decides whose caption changes.
    QPushButton* caption = kind.letter == QLatin1String("R") ? btnConfirmedSince : btnAllSince;
    // Ten characters are the YYYY-MM-DD part; a time after it is cut from the caption but stays in
    // the setting.
    if (!kind.setting->trimmed().isEmpty())
        caption->setText(kind.captionPrefix + kind.setting->trimmed().left(10));
    lblStatusDownLoads->setText(QStringLiteral("Matched: %1    Not found: %2").arg(matched).arg(notFound));
    modLog::Debug(kind.doneTraces[0] + QString::number(matched));
    modLog::Debug(kind.doneTraces[1] + QString::number(notFound));
    modLog::Debug(kind.doneTraces[2] + point);
    ui::Message(kind.summary + QStringLiteral("\n\nMatched in Orvandel: %1\nNot found in Orvandel: %2").arg(matched).arg(notFound),
                this);
}
