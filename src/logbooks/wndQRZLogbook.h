#pragma once
// The callsign service's logbook window: the API key, uploads of contacts
// (one INSERT each after a STATUS request) and scans of the logbook (paged
// FETCH requests) that mark the contacts it holds and offer the missing ones
// for import. One request at a time on the window's own client; its reply is
// dispatched by the kind of the request it answers.
#include "logbooks/LogbookMatch.h"

#include "logbooks/LogbookWindow.h"

#include <QList>
#include <QNetworkReply>
#include <QPointer>
#include <QStringList>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;

class QPushButton;

class wndQRZLogbook : public logbooks::LogbookWindow {
    Q_OBJECT

public:
    explicit wndQRZLogbook(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLineEdit* txtQRZAPIKey = nullptr;
    QCheckBox* chkDisplayKey = nullptr;
    QLabel* lblInfo = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* btnSelectedContacts = nullptr;
    QPushButton* btnAllNotUploaded = nullptr;
    QLabel* lblUploadStatus = nullptr;
    QLabel* lblInfo1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* lblDownloadStatus = nullptr;
    QPushButton* btnAllSince = nullptr;
    QPushButton* btnAllData = nullptr;
    QCheckBox* chkQRZMarkRecords = nullptr;
    QPushButton* btnDone = nullptr;
    QNetworkAccessManager* QRZSocket = nullptr;

    bool mQRZBusy = false;
    bool mQRZSocketBusy = false;
    bool mQRZWaitingForStatus = false;
    bool mQRZStatusForDownload = false;
    QString mQRZBookCallsign;
    QString mQRZBookName;
    QString mQRZStartDate;
    QString mQRZEndDate;
    QList<qint64> mQRZQueue;
    qint64 mQRZQueueIndex = 0;
    qint64 mPendingQRZPriKey = 0;
    qint64 mQRZSelectedCount = 0;
    qint64 mQRZUploadedCount = 0;
    qint64 mQRZAlreadyCount = 0;
    qint64 mQRZFailedCount = 0;
    qint64 mQRZOutOfRangeCount = 0;
    QString mQRZFetchMode;
    QString mQRZFetchSinceDate;
    QString mQRZFetchStartedDate;
    qint64 mQRZFetchAfterLogID = 0;
    qint64 mQRZFetchPageSize = 250;
    qint64 mQRZFetchPages = 0;
    // mQRZFetchChecked, mQRZFetchMissing, mQRZModeMismatch, mQRZMissingADIF.
    logbooks::QRZScanCounts mScan;

    // Window.
    void Event_Opening();
    void chkDisplayKey_ValueChanged();
    void btnSelectedContacts_Pressed();
    void btnAllNotUploaded_Pressed();
    void btnDone_Pressed();
    void UpdateAllSinceCaption();

    // Requests and the reply dispatch.
    void RequestQRZStatus();
    void QRZSocket_ContentReceived(const QString& url, int status, const QString& body);

    // Upload.
    void UploadQRZRecords(const QList<qint64>& keys);
    bool FilterQRZQueueForBookCallsign();
    void SendNextQRZRecord();
    void ShowQRZUploadSummary();

    // Download scan, reconciliation and import.
    void btnAllSince_Pressed();
    void btnAllData_Pressed();
    void RequestNextQRZFetchPage();
    void RecordSuccessfulQRZScan();
    void CompareQRZFetchPage(const QString& page);
    void OfferQRZMissingImport();

    // Tests: the reply of the request in flight (null when none).
    QNetworkReply* outstandingReply() const { return mReply; }

private:
    enum class RequestKind { Status, Insert, Fetch };
    // Posts a form to "/api"; false (with the reason) when it can't be sent.
    bool post(RequestKind kind, const QByteArray& body, QString& error);
    void onTransportFailure(RequestKind kind, const QString& failureKind);
    QString apiKey() const;

    void setUploadButtons(bool enabled);
    void setDownloadButtons(bool enabled);
    // A FETCH page compared a slice at a time, then the scan goes on.
    void compareFetchPageSlice(const std::shared_ptr<logbooks::QRZPageComparer>& comparer, qint64 count,
                               qint64 highest);
    void fetchPageCompared(qint64 count, qint64 highest);
    void showScanCounts();
    static constexpr int kCompareSliceMs = 20;
    // The side whose STATUS request was not sent, or failed, back to idle.
    void statusSideToIdle(bool showUploadStopped);
    void handleStatusReply(int status, const QString& body);
    void handleInsertReply(int status, const QString& body);
    void handleFetchReply(int status, const QString& body);
    void endScan();
    void finishScan();
    void stopUpload(const QString& statusText);

    QPointer<QNetworkReply> mReply;
    RequestKind mReplyKind = RequestKind::Status;
};
