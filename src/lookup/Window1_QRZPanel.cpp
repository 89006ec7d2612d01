// The lookup area of the information panel (no data / details, the full
// result list) and the station photo. Only the newest photo download
// counts: a new one or a panel reset aborts the one in flight. Photos are
// read from http and https addresses only, at most 5 MB, decoded in memory
// on a worker thread, at most 16 million pixels.
#include "mainwindow/Window1.h"

#include "core/Background.h"
#include "core/NetworkTrust.h"
#include "core/ReplyBody.h"
#include "lookup/LabelColour.h"
#include "lookup/QRZClient.h"
#include "mainwindow/ConRightPanel.h"

#include <QBuffer>
#include <QImageReader>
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
    ++mQRZPhotoSerial; // a picture still being decoded is not shown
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
    // Too large for a station photo: dropped, "No Photo" stays.
    network::CollectBody(reply, kMaxPhotoBytes);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (reply != mQRZPhotoConn.data())
            return;
        mQRZPhotoConn.clear();
        if (!network::BodyTooLarge(reply) && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            QRZPhoto_FileReceived(reply);
        else
            QRZPhoto_Error();
    });
}

QImage Window1::DecodeQRZPhoto(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // A picture larger than this is no station photo (a small file can hold
    // a huge one), and the panel would take long to scale it.
    const auto tooLarge = [](QSize size) { return qint64(size.width()) * size.height() > kMaxPhotoPixels; };
    if (tooLarge(reader.size()))
        return {};
    reader.setAllocationLimit(kMaxPhotoDecodedMB);
    const QImage picture = reader.read();
    if (picture.isNull() || tooLarge(picture.size()))
        return {};
    // In the form the panel scales fastest (a grey or one-bit picture
    // would take several times as long).
    return picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
}

void Window1::QRZPhoto_FileReceived(QNetworkReply* reply)
{
    // The status is not looked at: a readable picture is shown, anything
    // else (an error page, an empty body) ends as "No Photo". Decoding a
    // large picture takes a while: that runs aside.
    const quint64 serial = mQRZPhotoSerial;
    ++mQRZPhotoDecodes;
    background::Run(
        this, [bytes = network::TakeBody(reply)] { return DecodeQRZPhoto(bytes); },
        [this, serial](const QImage& picture) {
            --mQRZPhotoDecodes;
            if (serial != mQRZPhotoSerial)
                return; // a newer download or a panel reset came since
            if (!picture.isNull())
                ConRightPanel1->mQRZPhoto = picture;
            else
                ConRightPanel1->mQRZPhoto.reset();
            ConRightPanel1->mHasQRZData = true;
            ConRightPanel1->QRZPic->update();
        });
}

void Window1::QRZPhoto_Error()
{
    ConRightPanel1->mQRZPhoto.reset();
    ConRightPanel1->mHasQRZData = true;
    ConRightPanel1->QRZPic->update();
}
