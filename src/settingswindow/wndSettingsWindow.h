#pragma once
// The modal Settings dialog: tabs Mail, System, URLs and Grid above the
// buttons Reload, Cancel and Save. It reads the settings file when it opens,
// shows a prompt or a default value in a field whose setting is empty, and
// on Save checks the entries, writes the file and reports WasSaved. No
// button answers Return and Escape does not close it.
#include <QColor>
#include <QDialog>
#include <QRect>
#include <QVector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

class wndSettingsWindow : public QDialog {
    Q_OBJECT

public:
    explicit wndSettingsWindow(QWidget* parent = nullptr);

    // True once a Save has checked and written the settings; the opener
    // reads it after the dialog has closed.
    bool WasSaved = false;
    // The three list colours as edited here; Save stores them.
    QColor mConfirmSentColor = Qt::black;
    QColor mConfirmReceivedColor = Qt::black;
    QColor mSentAndRcvdColor = Qt::black;
    // The colour the picker edits: 1 confirm sent, 2 sent and received,
    // 3 confirm received, 0 before any colour button was pressed.
    qint64 mColorPickerTarget = 0;

    QTabWidget* tpSettings = nullptr;
    QPushButton* cmdReload = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdSave = nullptr;

    // Mail tab.
    QLabel* lblCallsign = nullptr;
    QLineEdit* txtCallsign = nullptr;
    QLabel* lblQRZUserName = nullptr;
    QLineEdit* txtQRZUsername = nullptr;
    QLabel* lblQRZPassword = nullptr;
    QLineEdit* txtQRZPassword = nullptr;
    QPushButton* btnShowQRZPassword = nullptr;
    QLabel* lblEMailUsername = nullptr;
    QLineEdit* txtEMailUsername = nullptr;
    QLabel* lblEMailPassword = nullptr;
    QLineEdit* txtEmailPassword = nullptr;
    QPushButton* btnShowEmailPassword = nullptr;
    QLabel* lblSMTPServer = nullptr;
    QLineEdit* txtEMailSMTPServer = nullptr;
    QLabel* lblPort = nullptr;
    QLineEdit* txtSMTPPort = nullptr;
    QLabel* lblSecurity = nullptr;
    QComboBox* cmbSMTPSecurity = nullptr;
    QLabel* lblFromEMail = nullptr;
    QLineEdit* txtFromEmailAddress = nullptr;
    QLabel* lblDefEmailSubject = nullptr;
    QLineEdit* txtDefaultEmailSubject = nullptr;
    QLabel* lblDefEmailBodyTect = nullptr;
    QLineEdit* txtDefaultEmailBody = nullptr;
    QLabel* lblDefCardComment = nullptr;
    QLineEdit* txtDefaultCardComment = nullptr;
    QLabel* lblEmailTestMode = nullptr;
    QLineEdit* txtEmailTestMode = nullptr;
    QLabel* lblOptoutEMail = nullptr;
    QLineEdit* txtOptOutHtml = nullptr;
    QCheckBox* chkIncludeOptOut = nullptr;
    QLabel* lblHomeGrid = nullptr;
    QLineEdit* txtHomeGrid = nullptr;
    QCheckBox* chkUseFLRig = nullptr;

    // System tab.
    QLabel* lblCardImage = nullptr;
    QLineEdit* txtCardImage = nullptr;
    QPushButton* cmdBodyTect1 = nullptr;
    QLabel* lblDefADIFImportFolder = nullptr;
    QLineEdit* txtDefaultInputFolder = nullptr;
    QPushButton* cmdBodyTect2 = nullptr;
    QLabel* lblDefaultBULoc = nullptr;
    QLineEdit* txtDefaultBackupLocation = nullptr;
    QPushButton* cmdBodyTect3 = nullptr;
    QGroupBox* gbWSJT = nullptr;
    QGroupBox* gbWSJT1 = nullptr;
    QGroupBox* gbDropOff = nullptr;
    QGroupBox* gbDelay = nullptr;
    QGroupBox* gbInclusions = nullptr;
    QCheckBox* WSJT_ENABLE = nullptr;
    QLabel* lblUDPAddress = nullptr;
    QLineEdit* txtUDPAddress = nullptr;
    QLabel* lblUDPAddress1 = nullptr;
    QLineEdit* txtUDPPort = nullptr;
    QCheckBox* WSJT_ENABLEFwd = nullptr;
    QLabel* lblUDPAddress2 = nullptr;
    QLineEdit* txtUDPAddressFwd = nullptr;
    QLabel* lblUDPAddress3 = nullptr;
    QLineEdit* txtUDPPortFwd = nullptr;
    QLabel* lblDaysToSkip = nullptr;
    QLineEdit* txtResendDays = nullptr;
    QLabel* lblDays = nullptr;
    QLabel* lblSkipBand = nullptr;
    QCheckBox* cbResendBand = nullptr;
    QLabel* lblSkipMode = nullptr;
    QCheckBox* cbResendMode = nullptr;
    QLabel* lblBatchSendDelay1lblCardbeforeDelay = nullptr;
    QLineEdit* txtCardsBeforeDelay = nullptr;
    QLabel* lblDelayInSecords = nullptr;
    QLineEdit* txtDelayInSeconds = nullptr;
    QLabel* lblDelayInSecords1 = nullptr;
    QCheckBox* chkContactData = nullptr;
    QCheckBox* chkCredits = nullptr;
    QCheckBox* chkKeepCards = nullptr;
    QCheckBox* chkKeepHistory = nullptr;
    QCheckBox* chkTestmode = nullptr;

    // URLs tab.
    QLabel* lblWeatherURL = nullptr;
    QLineEdit* txtWeatherURL = nullptr;
    QPushButton* btnTestWeather = nullptr;
    QLabel* lblRadarURL = nullptr;
    QLineEdit* txtRadarURL = nullptr;
    QPushButton* btnTestRadar = nullptr;
    QLabel* lblBandPlanURL = nullptr;
    QLineEdit* txtBandPlanURL = nullptr;
    QPushButton* btnTestBandPlan = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* btnTestBandPlan1 = nullptr;

    // Grid tab.
    QLabel* lblConfirmSentColor = nullptr;
    QPushButton* btnChangeConfirmSentColor = nullptr;
    QLabel* lblConfirmReceivedColor = nullptr;
    QPushButton* btnConfirmReceivedColor = nullptr;
    QLabel* lblSentAndRcvdColor = nullptr;
    QPushButton* btnChangeSentAndRcvdColor = nullptr;

    void cmdSave_Pressed();
    void cmdCancel_Pressed();
    void cmdReload_Pressed();
    void btnShowEmailPassword_Pressed();
    void btnShowQRZPassword_Pressed();
    void cmdBodyTect3_Pressed();
    void cmdBodyTect2_Pressed();
    void cmdBodyTect1_Pressed();
    void btnTestWeather_Pressed();
    void btnTestRadar_Pressed();
    void btnTestBandPlan_Pressed();
    void btnTestBandPlan1_Pressed();
    void btnChangeConfirmSentColor_Pressed();
    void btnConfirmReceivedColor_Pressed();
    void btnChangeSentAndRcvdColor_Pressed();
    void ColorPicker1_ColorSelected(const QColor& colour);

    // Fills every control from the settings in memory.
    void PopulateFields();
    // Takes the entries into the settings in memory; false (after saying
    // why) when an entry is refused, and then nothing has changed.
    bool PopulateGlobals();
    // Masks the field or shows it in clear; the button says what it does next.
    void TogglePassword(QLineEdit* field, QPushButton* button);

    // Places the controls: the positions are the content area's, also for a
    // control on a tab or in a group box. Runs when the dialog is shown.
    void PlaceControls();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    void connectControls();
    void setTabOrders();
    void Event_Opening();
    // The designed rectangle of a control, kept until the tab panel has a size.
    template <class W>
    W* placed(W* widget, const QRect& bounds);
    void showColours();
    void pickColour(qint64 target, QPushButton* button, const QColor& current, const QString& title);
    void testAddress(const QLineEdit* field);

    QVector<QPair<QWidget*, QRect>> mPlacements;
};
