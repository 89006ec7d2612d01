#pragma once
// The LoTW window: the account and TQSL settings, uploads through TQSL (a
// temporary "LoTW.adi" handed to the program, no shell), and the acceptance
// and confirmation report downloads that mark the contacts they list.
#include "logbooks/LogbookMatch.h"
#include "logbooks/LogbookWindow.h"
#include "logbooks/TQSLRun.h"

#include <QNetworkReply>
#include <QPointer>
#include <memory>

class QCheckBox;
class QLabel;
class Window1;
namespace SQLite {
class Statement;
}
class QLineEdit;
class QNetworkAccessManager;

class QPushButton;

class wndLotW : public logbooks::LogbookWindow {
    Q_OBJECT

public:
    explicit wndLotW(QWidget* parent = nullptr);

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
    // The reply, once read aside: checked, then its records matched in
    // slices; the download counts as running until they all are.
    void LoTWSocket_ContentReceived(int status, const logbooks::LoTWReport& report);
    void btnAllSince_Pressed();
    void btnConfirmedSince_Pressed();
    void Event_Opening();

    // Starts TQSL on the file (an empty path: nothing) and reports how it
    // ended: the status line, and a message unless it succeeded. Refused
    // while an earlier run still goes.
    void UploadADIFWithTQSL(const QString& file);
    // Logs how a run ended and shows the message of a failed one.
    static void ReportTQSLOutcome(const logbooks::TQSLRun::Outcome& outcome, QWidget* parent);
    void DownloadLoTWAllSince();
    void DownloadLoTWConfirmedSince();

    // The default TQSL program: the one on the PATH, else Debian's.
    static QString DefaultTQSLPath();
    // "LoTW.adi" in the private temporary folder (0700), any link at the name
    // removed first; empty when the folder can't be made private.
    static QString PrepareTemporaryADIFFile();

private:
    void startDownload(bool confirmed);
    // The file in the private temporary folder (0700), any link at the name
    // removed first; empty when the folder can't be made private.
    static QString prepareTemporaryFile(const QString& name);
    // True (after a message) while a TQSL run still goes.
    bool refuseWhileTQSLRuns();
    // Writes the rows (stepped onto the first) to "LoTW.adi" and starts TQSL.
    void writeFileAndStartTQSL(Window1& main, SQLite::Statement& rows, qint64 count);
    void onTransportFailure(const QString& kind);
    // One slice of the matching; the last one stores the point and reports.
    void matchSlice(const std::shared_ptr<logbooks::LoTWReportMatcher>& matcher, bool confirmed, const QString& point);
    static constexpr int kMatchSliceMs = 20;

    QPointer<QNetworkReply> mReply;
};
