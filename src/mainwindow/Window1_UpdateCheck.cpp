// The update check: fetches the update file from the maker's host, compares
// its version with the program's own, shows or hides the panel's update
// indicator and, when the operator asked, reports the outcome.
#include "mainwindow/Window1.h"

#include "core/Ui.h"
#include "core/NetworkTrust.h"
#include "core/ReplyBody.h"
#include "core/modLog.h"
#include "mainwindow/ConRightPanel.h"
#include "mainwindow/UpdateCheck.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

const QString kCouldNotCheck = QStringLiteral("Could not check for updates.");

// The leading decimal number of a version component; 0 when there is none.
double componentValue(const QString& component)
{
    // Reads like a lenient number parser: " 12b3" gives 12, "-3" gives -3, and "rc1" gives 0
    // because it doesn't start with a digit.
    qsizetype i = 0;
    while (i < component.size() && component[i].isSpace())
        ++i;
    double sign = 1;
    if (i < component.size() && (component[i] == QLatin1Char('+') || component[i] == QLatin1Char('-'))) {
        if (component[i] == QLatin1Char('-'))
            sign = -1;
        ++i;
    }
    // Summed as a double, so a very long row of digits loses precision instead of overflowing an
    // integer.
    double value = 0;
    for (; i < component.size() && component[i] >= QLatin1Char('0') && component[i] <= QLatin1Char('9'); ++i)
        value = value * 10 + (component[i].unicode() - '0');
    return sign * value;
}

} // namespace

// Compares part by part as numbers, not as text: "2.10" is newer than "2.9" because 10 > 9. A part
// that one side lacks counts as 0, so "2.1" and "2.1.0" are equal and neither is newer.
bool Window1::IsVersionNewer(const QString& first, const QString& second)
{
    const QStringList a = first.trimmed().split(QLatin1Char('.'));
    const QStringList b = second.trimmed().split(QLatin1Char('.'));
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const double va = i < a.size() ? componentValue(a[i]) : 0;
        const double vb = i < b.size() ? componentValue(b[i]) : 0;
        // The first part that differs decides, whatever follows: "3.0" is newer than "2.9".
        if (va != vb)
            return va > vb;
    }
    return false;
}

bool Window1::UpdateCheckPending() const { return !mUpdateReply.isNull(); }

void Window1::CheckForUpdate(bool manual)
{
    // Kept in a member because the outcome arrives later, in the reply's handlers, which show
    // messages only while it is set and clear it afterwards. It belongs to the latest check: a
    // silent one started meanwhile turns the messages off.
    mShowNoUpdateMessage = manual;
    const QUrl url = UpdateCheck::UpdateFileUrl();
    if (!url.isValid()) {
        // A build without an update host: the silent check stays quiet.
        if (mShowNoUpdateMessage) {
            ui::Message(kCouldNotCheck + QStringLiteral("\nThis build has no update host set."), this);
            mShowNoUpdateMessage = false;
        }
        return;
    }
    try {
        // A new check replaces one still waiting for its reply.
        network::DropPendingReply(mUpdateReply, this);
        QNetworkRequest request(url);
        // Redirects are not followed: a 302 comes back as the answer itself and ends in the branch
        // for statuses other than 200.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        // Ends a transfer that has stood still for 60 seconds; the reply then finishes with an
        // error, so the check doesn't stay pending for ever.
        request.setTransferTimeout(60000);
        // Must come before get(), since later changes to the request don't reach a reply already
        // under way.
        network::ApplySslConfiguration(request);
        QNetworkReply* reply = connUpdateCheck->get(request);
        if (!reply)
            throw std::runtime_error("the request could not be created");
        mUpdateReply = reply;
        // The update file is a few lines.
        network::CollectBody(reply, kMaxUpdateReplyBytes);
        // The handler gets the very reply it was connected to, so that it can tell a replaced one
        // from the current one. With the window as context the connection ends when the window
        // goes.
        connect(reply, &QNetworkReply::finished, this, [this, reply] { onUpdateReplyFinished(reply); });
    } catch (const std::exception& e) {
        modLog::Write(QStringLiteral("Update check failed: ") + QString::fromUtf8(e.what()), false);
        if (mShowNoUpdateMessage) {
            ui::Message(kCouldNotCheck, this);
            mShowNoUpdateMessage = false;
        }
    }
}

void Window1::onUpdateReplyFinished(QNetworkReply* reply)
{
    // Deleted later and not at once, because this runs inside the reply's own signal. It comes
    // before the test below so that a replaced reply is freed too.
    reply->deleteLater();
    // A newer check has taken over; the old answer must neither touch the indicator nor use up the
    // new check's message flag.
    if (reply != mUpdateReply.data())
        return;
    // Cleared before the outcome is handled, so UpdateCheckPending() is already false while a
    // message is up.
    mUpdateReply.clear();
    try {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Size is tested first, so a body over the limit is not parsed whatever its status. Any
        // answer with an HTTP status then goes to the content handler, even a 404, which Qt also
        // reports as an error; without a status, as when the host can't be reached, there is only
        // the error text.
        if (network::BodyTooLarge(reply))
            connUpdateCheck_Error(network::kReplyTooLarge);
        else if (status.isValid())
            connUpdateCheck_ContentReceived(reply->url(), status.toInt(), QString::fromUtf8(network::TakeBody(reply)));
        else
            connUpdateCheck_Error(reply->errorString());
    } catch (const std::exception& e) {
        modLog::Write(QStringLiteral("Update check error: ") + QString::fromUtf8(e.what()), true);
        mShowNoUpdateMessage = false;
    }
}

// The log gets the error after silent checks too; the operator sees it only after asking for the
// check.
void Window1::connUpdateCheck_Error(const QString& message)
{
    modLog::Write(QStringLiteral("Update check error: ") + message, false);
    if (mShowNoUpdateMessage) {
        ui::Message(kCouldNotCheck + QLatin1Char('\n') + message, this);
        mShowNoUpdateMessage = false;
    }
}

void Window1::connUpdateCheck_ContentReceived(const QUrl&, int httpStatus, const QString& content)
{
    if (httpStatus != 200) {
        modLog::Write(QStringLiteral("Update check HTTP error: ") + QString::number(httpStatus), false);
        if (mShowNoUpdateMessage)
            ui::Message(kCouldNotCheck + QStringLiteral("\nThe update server answered with HTTP status ")
                            + QString::number(httpStatus) + QLatin1Char('.'),
                        this);
        mShowNoUpdateMessage = false;
        return;
    }

    const UpdateCheck::UpdateInfo info = UpdateCheck::ParseUpdateFile(content);
    if (info.version.isEmpty()) {
        modLog::Write(QStringLiteral("Update check: Version line not found"), false);
        mShowNoUpdateMessage = false;
        return;
    }

    const QString local = UpdateCheck::ProgramVersion();
    modLog::Write(QStringLiteral("Local version: ") + local, true);
    modLog::Write(QStringLiteral("Remote version: ") + info.version, true);
    modLog::Write(QStringLiteral("Download URL: ") + info.downloadUrl, true);
    // The fetched version goes first: the question is whether it is newer than the local one. An
    // equal or older one counts as no update.
    const bool newer = IsVersionNewer(info.version, local);
    modLog::Write(QStringLiteral("Is newer: ") + (newer ? QStringLiteral("YES") : QStringLiteral("NO")), true);

    QLabel* indicator = ConRightPanel1->lblUpdateAvailable;
    if (!newer) {
        // Takes away an indicator that an earlier check may have left, and lays the panel out
        // again without it.
        indicator->hide();
        ConRightPanel1->ApplyPanelLayout();
        ConRightPanel1->update();
        if (mShowNoUpdateMessage)
            ui::Message(QStringLiteral("You already have the latest version."), this);
        mShowNoUpdateMessage = false;
        return;
    }

    indicator->setText(QStringLiteral("Update Available (") + info.version + QLatin1Char(')'));
    indicator->setEnabled(true); // so that a press reaches it and opens the maker's page
    indicator->show();
    ConRightPanel1->ApplyPanelLayout();
    ConRightPanel1->update();
    // Lays the panel out a second time 100 ms later, once the event loop has run. The call is
    // dropped if the window is gone by then.
    QTimer::singleShot(100, this, [this] { ConRightPanelDelayedLayout(); });

    // A silent check ends here, with the indicator as its only sign; the question below is for a
    // check the operator asked for.
    if (!mShowNoUpdateMessage)
        return;
    mShowNoUpdateMessage = false;
    const QString& address = info.downloadUrl;
    if (address.isEmpty()) {
        modLog::Write(QStringLiteral("Update check: Download URL not found"), false);
        ui::Message(QStringLiteral("An update is available, but its download address could not be found."), this);
        return;
    }
    if (!address.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive)) {
        modLog::Write(QStringLiteral("Update check: Invalid download URL: ") + address, false);
        ui::Message(QStringLiteral("An update is available, but its download address is invalid."), this);
        return;
    }
    const QString explanation =
        QStringLiteral("Would you like to download the update now?\n\n")
        + QStringLiteral("The installer will download in your web browser. ")
        + QStringLiteral("When the download finishes, open ") + QStringLiteral("OrvandelSetup.exe and follow the ")
        + QStringLiteral("installation instructions.");
    const int chosen = ui::Ask(QStringLiteral("Orvandel ") + info.version + QStringLiteral(" is available."),
                               explanation, {QStringLiteral("Download"), QStringLiteral("Later")}, 0, 1, this);
    // The answer is the position in the list of buttons: 0 is Download, and anything else leaves
    // the indicator as the reminder.
    if (chosen == 0) {
        modLog::Write(QStringLiteral("Opening update URL: ") + address, true);
        ui::OpenUrl(QUrl(address), this);
    }
}
