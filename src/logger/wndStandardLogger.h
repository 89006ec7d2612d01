#pragma once
// The standard logger: a small modeless window that logs one new contact at
// a time, reads frequency, band and power from the rig every two seconds
// when asked, and stores each contact as one row.
#include <QDateTime>
#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QRZClient;
namespace modQRZ {
struct QRZRecord;
}
namespace logger {
struct TypedField;
}

class wndStandardLogger : public QDialog {
    Q_OBJECT

public:
    explicit wndStandardLogger(QWidget* parent = nullptr);
    ~wndStandardLogger() override;

    QLabel* lblTitle = nullptr;
    QLabel* lblBand = nullptr;
    QLabel* lblMode = nullptr;
    QLabel* lblCallSign = nullptr;
    QLabel* lblRSTSend = nullptr;
    QLabel* blbPower = nullptr;
    QLabel* lblRSTRcvd = nullptr;
    QLabel* lblTheirPark = nullptr;
    QLabel* lblComments = nullptr;
    QLabel* lblFreq = nullptr;
    QLineEdit* txtCallsign = nullptr;
    QLineEdit* txtRSTSent = nullptr;
    QLineEdit* txtPower = nullptr;
    QLineEdit* txtRSTRcvd = nullptr;
    QLineEdit* txtTheirPark = nullptr;
    QLineEdit* txtFrequency = nullptr;
    QPlainTextEdit* txtComments = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnClose = nullptr;
    QComboBox* cbBand = nullptr;
    QComboBox* cbMode = nullptr;
    QLabel* lblContactNameState = nullptr;
    QCheckBox* ChkUseFLRig = nullptr;
    QTimer* tmrFLRig = nullptr;

    void txtCallsign_FocusLost();
    void btnSave_Pressed();
    void btnClose_Pressed();
    void cbMode_SelectionChanged();
    void ChkUseFLRig_ValueChanged();
    void tmrFLRig_Action();
    void Event_Closing();
    void Event_Opening();

    // Checks the entry and inserts it; false after a message (or silently
    // without a database connection).
    bool SaveCurrent();
    static QString UppercaseAndTrim(const QString& text);
    void ApplyDefaultRSTForMode();
    void TryReadFLRigProfile();
    void StartQRZLookup();
    void QRZLookupFinished(QRZClient* sender, bool ok, const modQRZ::QRZRecord& record, const QString& message);

    // The window's own lookup client, made by the opening.
    QRZClient* mQRZ = nullptr;

    // The last call sign sent to the lookup; a call equal to it is not
    // looked up again.
    QString mLastLookupCall;
    // The grid of the last successful lookup, for the save when no park is given.
    QString mLookupGrid;
    bool mOpening = false;
    bool mFLRigReadOK = false;
    // The clock of the contact's date and time (tests set their own).
    std::function<QDateTime()> mUtcNow = [] { return QDateTime::currentDateTimeUtc(); };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QList<logger::TypedField> TypedEntryFields() const;
    void BuildForm();
    void DropLookupClient();
};
