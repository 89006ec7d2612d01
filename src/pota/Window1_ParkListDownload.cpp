// The park list download: the POTA web site's "all_parks_ext.csv" replaces
// the working copy in the application-data folder and is put in use at once.
#include "mainwindow/Window1.h"

#include "core/Errors.h"
#include "core/NetworkTrust.h"
#include "core/ReplyBody.h"
#include "core/Ui.h"
#include "core/modPaths.h"
#include "mainwindow/ConRightPanel.h"
#include "pota/modPOTA.h"

#include <QDir>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {
const QString kDownloading = QStringLiteral("Downloading POTA parks...");
const QString kCouldNotSave = QStringLiteral("Could not save POTA parks file:\n");
} // namespace

void Window1::UpdatePOTAParksDatabase()
{
    try {
        // A new start replaces a download still running; the status line
        // it replaced is still the one to give back.
        if (!network::DropPendingReply(mPOTAUpdateConn, this))
            mPOTAUpdateSavedStatus = ConRightPanel1->lblProcessStatus->text();
        const QUrl url = modPOTA::ParkListUrl();
        if (!url.isValid() || url.scheme() != u"https")
            throw std::runtime_error("This build has no https address for the park list.");
        if (!mPOTAUpdateNet)
            mPOTAUpdateNet = new QNetworkAccessManager(this);

        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Orvandel"));
        request.setTransferTimeout(modPOTA::ParkListTimeoutMs);
        network::ApplySslConfiguration(request);
        QNetworkReply* reply = mPOTAUpdateNet->get(request);
        if (!reply)
            throw std::runtime_error("The request could not be created.");
        mPOTAUpdateConn = reply;
        network::CollectBody(reply, modPOTA::kMaxParkListBytes);
        connect(reply, &QNetworkReply::finished, this, [this, reply] { onPOTAUpdateFinished(reply); });
        ConRightPanel1->lblProcessStatus->setText(kDownloading);
    } catch (const std::exception& e) {
        ui::Message(QStringLiteral("Could not start POTA parks update:\n") + errorText(e), this);
    }
}

void Window1::onPOTAUpdateFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    if (reply != mPOTAUpdateConn.data())
        return;
    mPOTAUpdateConn.clear();
    if (network::BodyTooLarge(reply)) {
        finishPOTAUpdate(kCouldNotSave + QStringLiteral("The list is larger than 64 MB."));
        return;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        POTAUpdateContentReceived(status.toInt(), network::TakeBody(reply));
    else
        POTAUpdateError(network::ErrorKindText(reply->error()));
}

void Window1::POTAUpdateContentReceived(int httpStatus, const QByteArray& body)
{
    if (httpStatus != 200) {
        finishPOTAUpdate(QStringLiteral("POTA parks update failed. HTTP status: ") + QString::number(httpStatus));
        return;
    }
    QString path;
    try {
        const QString folder = modPaths::RequireAppDataFolder();
        path = QDir(folder).filePath(QStringLiteral("all_parks_ext.csv"));
    } catch (const std::exception& e) {
        finishPOTAUpdate(kCouldNotSave + errorText(e));
        return;
    }
    // A list of half a million parks takes seconds to check and write:
    // that runs aside, and the list goes in use whole when it is done.
    modPOTA::InstallParkListAside(this, body, path, [this](const QString& error) {
        if (!error.isEmpty()) {
            finishPOTAUpdate(kCouldNotSave + error);
            return;
        }
        ConRightPanel1->lblProcessStatus->setText(QStringLiteral("POTA parks updated."));
        ui::Message(QStringLiteral("POTA parks database updated successfully."), this);
    });
}

void Window1::POTAUpdateError(const QString& message)
{
    finishPOTAUpdate(QStringLiteral("POTA parks update failed:\n") + message);
}

// A download that failed: the status line goes back to what it showed
// before, then the reason is shown.
void Window1::finishPOTAUpdate(const QString& message)
{
    if (ConRightPanel1->lblProcessStatus->text() == kDownloading)
        ConRightPanel1->lblProcessStatus->setText(mPOTAUpdateSavedStatus);
    ui::Message(message, this);
}
