// The lookup area of the information panel (no data / details, the full
// result list) and the station photo. Only the newest photo download
// counts: a new one or a panel reset aborts the one in flight. Photos are
// read from http and https addresses only, at most 5 MB, decoded in memory.
#include "mainwindow/Window1.h"

#include "core/NetworkTrust.h"
#include "lookup/LabelColour.h"
#include "lookup/QRZClient.h"
#include "mainwindow/ConRightPanel.h"

#include <QLabel>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>

namespace {

void setHeading(QLabel* heading, const QString& text)
{
    heading->setText(text);
    lookuptext::SetTextColour(heading, lookuptext::kLookupYellow);
}

} // namespace

void Window1::HideQRZDetails()
{
    ConRightPanel* p = ConRightPanel1;
    for (QWidget* w : {static_cast<QWidget*>(p->lblCall), static_cast<QWidget*>(p->lblMailLine1),
                       static_cast<QWidget*>(p->lblMailLine2), static_cast<QWidget*>(p->lblMailLine3),
                       static_cast<QWidget*>(p->lblMailLine4), static_cast<QWidget*>(p->lblUserEmail),
                       static_cast<QWidget*>(p->lbQRZResults), p->QRZPic, static_cast<QWidget*>(p->btnQRZData),
                       static_cast<QWidget*>(p->lblMaxComment), static_cast<QWidget*>(p->lblCheckpoint)})
        w->setVisible(false);
    setHeading(p->lblMessage, QStringLiteral("No Data Available"));
    // The shown lookup is gone: so is its photo download.
    AbortQRZPhoto();
}

void Window1::ShowQRZDetails()
{
    ConRightPanel* p = ConRightPanel1;
    for (QWidget* w : {static_cast<QWidget*>(p->lblCall), static_cast<QWidget*>(p->lblMailLine1),
                       static_cast<QWidget*>(p->lblMailLine2), static_cast<QWidget*>(p->lblMailLine3),
                       static_cast<QWidget*>(p->lblMailLine4), static_cast<QWidget*>(p->lblUserEmail), p->QRZPic,
                       static_cast<QWidget*>(p->btnQRZData), static_cast<QWidget*>(p->lblMaxComment),
                       static_cast<QWidget*>(p->lblCheckpoint), static_cast<QWidget*>(p->lblProcessStatus)})
        w->setVisible(true);
    setHeading(p->lblMessage, QStringLiteral("E-Mail Address"));
}

void Window1::ToggleQRZResults()
{
    QListWidget* list = ConRightPanel1->lbQRZResults;
    list->setVisible(list->isHidden());
}

void Window1::AbortQRZPhoto()
{
    if (QNetworkReply* reply = mQRZPhotoConn.data()) {
        mQRZPhotoConn.clear();
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void Window1::LoadQRZPhoto(const QString& address)
{
    AbortQRZPhoto();
    const QString trimmed = address.trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (trimmed.isEmpty() || !url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // Nothing to fetch: the panel shows "No Photo".
        mQRZPhotoURL.clear();
        mQRZPhoto = QImage();
        ConRightPanel1->ClearQRZPhoto();
        return;
    }
    mQRZPhotoURL = trimmed;
    if (!mQRZPhotoNet)
        mQRZPhotoNet = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setTransferTimeout(QRZClient::TransferTimeout());
    network::ApplySslConfiguration(request);
    QNetworkReply* reply = mQRZPhotoNet->get(request);
    mQRZPhotoConn = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        if ((received > kMaxPhotoBytes || total > kMaxPhotoBytes) && reply == mQRZPhotoConn.data()) {
            // Too large for a station photo: dropped, "No Photo" stays.
            AbortQRZPhoto();
            QRZPhoto_Error();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (reply != mQRZPhotoConn.data())
            return;
        mQRZPhotoConn.clear();
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            QRZPhoto_FileReceived(reply);
        else
            QRZPhoto_Error();
    });
}

void Window1::QRZPhoto_FileReceived(QNetworkReply* reply)
{
    QImage picture;
    // The status is not looked at: a readable picture is shown, anything
    // else (an error page, an empty body) ends as "No Photo".
    if (picture.loadFromData(reply->readAll()) && !picture.isNull())
        ConRightPanel1->mQRZPhoto = picture;
    else
        ConRightPanel1->mQRZPhoto.reset();
    ConRightPanel1->mHasQRZData = true;
    ConRightPanel1->QRZPic->update();
}

void Window1::QRZPhoto_Error()
{
    ConRightPanel1->mQRZPhoto.reset();
    ConRightPanel1->mHasQRZData = true;
    ConRightPanel1->QRZPic->update();
}
