/*
 * Declares a dialog that keeps its widgets and its upload state as members. A button press
 * collects keys, PrepareClubLogRecords() filters them and has the ADIF text and the body built,
 * and SendClubLogBatch() posts the result. The answer arrives later in
 * ClubLogSocket_ContentReceived() or onTransportFailure(), and until then a second upload is
 * turned away.
 */
#pragma once
// The Club Log window: the account details and one-request uploads of the
// chosen contacts as a multipart form; accepted contacts get "B".
#include "logbooks/LogbookWindow.h"

#include <QList>
#include <QNetworkReply>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;

class QPushButton;

class wndClubLog : public logbooks::LogbookWindow {
    Q_OBJECT

public:
    explicit wndClubLog(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLineEdit* txtClubLogEmail = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* txtClubLogPassword = nullptr;
    QCheckBox* chkDisplayPassword = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* txtClubLogCallSign = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* btnSelectedContacts = nullptr;
    QPushButton* btnAllNotUploaded = nullptr;
    QLabel* lblInfo1 = nullptr;
    QCheckBox* chkClubLogMarkRecords = nullptr;
    QLabel* lblUploadStatus = nullptr;
    QPushButton* btnDone = nullptr;
    QNetworkAccessManager* ClubLogSocket = nullptr;

    // True from just before the request goes out until its answer or failure is handled.
    bool mClubLogUploadInProgress = false;
    // The contacts of the request under way; a successful answer marks exactly these.
    QList<qint64> mClubLogUploadKeys;

    void Event_Opening();
    void chkDisplayPassword_ValueChanged();
    void btnSelectedContacts_Pressed();
    void btnAllNotUploaded_Pressed();
    void btnDone_Pressed();

    void PrepareClubLogRecords(const QList<qint64>& keys);
    QString BuildClubLogBatch(const QList<qint64>& keys);
    QByteArray BuildClubLogMultipartBody(const QString& adif, QByteArray& boundary);
    void SendClubLogBatch(const QByteArray& body, const QByteArray& boundary);
    void ClubLogSocket_ContentReceived(const QString& url, int status, const QString& content);

private:
    void onTransportFailure(const QString& kind);
    void setUploadButtons(bool enabled);
    QString clubLogCall() const;

    QPointer<QNetworkReply> mReply;
};
