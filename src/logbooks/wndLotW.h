#pragma once
// The LoTW window: the account and TQSL settings, uploads through TQSL (a
// temporary "LoTW.adi" handed to the program, no shell), and the acceptance
// and confirmation report downloads that mark the contacts they list.
#include <QDialog>
#include <QNetworkReply>
#include <QPointer>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;

class QPushButton;

class wndLotW : public QDialog {
    Q_OBJECT

public:
    explicit wndLotW(QWidget* parent = nullptr);
    ~wndLotW() override;

    QLabel* lblUserName = nullptr;
    QLineEdit* txtLoTWUserName = nullptr;
    QLabel* lblLotWLoginPassword = nullptr;
    QLabel* lblLoTWStationLocation = nullptr;
    QLineEdit* txtLoTWStationLocation = nullptr;
    QCheckBox* ckDisplayPassword = nullptr;
    QLabel* lblTQSLPath = nullptr;
    QLineEdit* txtTQSLSoftwarePath = nullptr;
    QPushButton* btnBrowse = nullptr;
    QPushButton* btnAllContactsNotUpLoaded = nullptr;
    QLineEdit* txtLoTWPassword = nullptr;
    QPushButton* btnSelected = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* btnOpenTQSL = nullptr;
    QPushButton* btnDone = nullptr;
    QNetworkAccessManager* LoTWSocket = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* btnAllSince = nullptr;
    QLabel* lblStatusDownLoads = nullptr;
    QPushButton* btnConfirmedSince = nullptr;

    QString mLoTWDownloadMode;
    bool mLoTWDownloadInProgress = false;

    void ckDisplayPassword_ValueChanged();
    void btnBrowse_Pressed();
    void btnAllContactsNotUpLoaded_Pressed();
    void btnSelected_Pressed();
    void btnOpenTQSL_Pressed();
    void btnDone_Pressed();
    void LoTWSocket_ContentReceived(const QString& url, int status, const QString& content);
    void btnAllSince_Pressed();
    void btnConfirmedSince_Pressed();
    void Event_Opening();
    void Event_Closing();

    // Starts TQSL on the file (an empty path: nothing).
    void UploadADIFWithTQSL(const QString& file);
    void DownloadLoTWAllSince();
    void DownloadLoTWConfirmedSince();

    // The default TQSL program: the one on the PATH, else Debian's.
    static QString DefaultTQSLPath();
    // "LoTW.adi" in the private temporary folder (0700), any link at the name
    // removed first; empty when the folder can't be made private.
    static QString PrepareTemporaryADIFFile();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void startDownload(bool confirmed);
    void onFinished(QNetworkReply* reply);

    QPointer<QNetworkReply> mReply;
    bool mClosed = false;
};
