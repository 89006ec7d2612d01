#pragma once
// The POTA activation logger: a small fixed-size window that stores one
// contact row per park the other station gave, with the activation profile
// (own park, grid, call, frequency, power, band, mode) kept in the settings,
// a UTC clock, the rig read-out through FLRig and a callsign lookup.
//
// At most one exists; while it is open modPOTA::CurrentLogger holds it and
// modPOTA::POTAActive is true.
#include <QDateTime>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QRZClient;
namespace modQRZ {
struct QRZRecord;
}
namespace logger {
struct TypedField;
}

class wndPOTALogger : public QWidget {
    Q_OBJECT

public:
    // Builds the form and runs the opening; the opening's errors pass on
    // (the window is then not registered as the current logger).
    wndPOTALogger();
    ~wndPOTALogger() override;

    // Activation profile.
    QLabel* lblMyPark = nullptr;
    QLineEdit* txtMyPark = nullptr;
    QLabel* lblFreq = nullptr;
    QLineEdit* txtFrequency = nullptr;
    QLabel* lblMyCall = nullptr;
    QLineEdit* txtMyCall = nullptr;
    QLabel* lblPwr = nullptr;
    QLineEdit* txtPower = nullptr;
    QFrame* Separator1 = nullptr;
    QLabel* lblMyGrid = nullptr;
    QLineEdit* txtMyGrid = nullptr;
    QLabel* lblBand = nullptr;
    QComboBox* cbBand = nullptr;
    QLabel* lblMode = nullptr;
    QComboBox* cbMode = nullptr;
    QLabel* lblUTC = nullptr;
    QLineEdit* txtUTCTime = nullptr;
    // Contact entry.
    QLabel* lblCallsign = nullptr;
    QLineEdit* txtCallsign = nullptr;
    QLabel* lblRSTS = nullptr;
    QLineEdit* txtRSTS = nullptr;
    QLabel* lblRSTR = nullptr;
    QLineEdit* txtRSTR = nullptr;
    QLabel* lblTTheirPark = nullptr;
    QLineEdit* txtTheirPark = nullptr;
    QLabel* lblComment = nullptr;
    QLineEdit* txtComment = nullptr;
    QLabel* lblPOTACount = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnSaveProfile = nullptr;
    QTimer* tmrUTC = nullptr;
    QFrame* Separator2 = nullptr;
    // Read-out of the own park.
    QLabel* lblRef = nullptr;
    QLineEdit* txtRef = nullptr;
    QLabel* lblName = nullptr;
    QLineEdit* txtParkName = nullptr;
    QLabel* lblLoc = nullptr;
    QLineEdit* txtLoc = nullptr;
    QLabel* lblWSJTWarning = nullptr;
    QCheckBox* ChkUseFLRig = nullptr;
    QTimer* tmrFLRig = nullptr;
    QLabel* lblContactNameState = nullptr;

    // Stores the entry: one row per park of the other station, all or none.
    // False after a message, or silently without a database connection.
    bool SavePOTAQSO();
    // Settings -> profile fields (only the opening).
    void LoadActivationProfile();
    // "Current Activation: N", the rows of today (UTC) from the own park.
    void UpdatePOTACount();
    // Band of a frequency text in MHz, empty outside the band table.
    static QString BandFromMHz(const QString& mhzText);
    // Three decimals after the first point, which is not the first character.
    static bool ValidMHzFormat(const QString& text);
    void ShowMyParkInfo();
    // Profile saved, contact stored, entry reset, list and count refreshed.
    void SaveCurrentPOTAEntry();
    void TryReadFLRigProfile(bool autoSave);
    void ApplyDefaultRSTForMode();
    void StartQRZLookup();
    void QRZLookupFinished(QRZClient* sender, bool ok, const modQRZ::QRZRecord& record, const QString& message);
    // Profile fields -> settings, then the settings file; false when the
    // file could not be written.
    bool SaveActivationProfile();

    void txtMyPark_TextChanged();
    void txtFrequency_TextChanged();
    void txtMyCall_TextChanged();
    void txtMyGrid_TextChanged();
    void cbBand_SelectionChanged();
    void cbMode_SelectionChanged();
    void txtCallsign_TextChanged();
    void txtCallsign_FocusLost();
    void txtTheirPark_TextChanged();
    void btnSave_Pressed();
    void btnClose_Pressed();
    void btnSaveProfile_Pressed();
    void ChkUseFLRig_ValueChanged();
    void tmrUTC_Action();
    void tmrFLRig_Action();
    void Event_Opening();
    void Event_Closing();

    bool mOpening = false;
    bool mLoadingProfile = false;
    bool mFLRigAutoSavePending = false;
    bool mFLRigReadOK = false;
    // The window's own lookup client, made by the opening.
    QRZClient* mQRZ = nullptr;
    // The call sign last sent to the lookup; empty when none.
    QString mLastLookupCall;
    // The clock of the stored contacts and of the count (tests set their own).
    std::function<QDateTime()> mUtcNow = [] { return QDateTime::currentDateTimeUtc(); };
    // Tests make the opening fail here (after the window registered itself).
    static inline std::function<void()> sOpeningFaultForTests;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<logger::TypedField> TypedEntryFields() const;
    // One value of the activation profile: its caption, its field (the box's
    // own line for band and mode), the text the setting takes from it, and
    // the setting.
    struct ProfileValue {
        QString label;
        QLineEdit* field;
        QString stored;
        QString* setting;
    };
    QList<ProfileValue> ProfileValues() const;
    // The profile values the operator changed and did not save.
    QList<logger::TypedField> UnsavedProfileFields() const;
    void BuildForm();
    void DropLookupClient();
    void ShowGridReminder(const QString& grid);
    // Upper-cases the field as typed, the caret kept where it was.
    static void UppercaseInPlace(QLineEdit* field);
};
