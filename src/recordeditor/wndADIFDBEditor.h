#pragma once
// The record editor "ADIF DB Editor": one contact of the log at a time, with
// navigation in key order, search by key or call sign, save (insert or
// update, one row per park of a new contact), delete and a new entry
// prefilled from the log, the rig and the UTC clock. Modeless; each opening
// creates another editor.
#include "recordeditor/EditorRules.h"

#include <QDateTime>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class wndADIFDBEditor : public QWidget {
    Q_OBJECT
public:
    explicit wndADIFDBEditor(QWidget* transientParent = nullptr);
    ~wndADIFDBEditor() override;

    // Set by the opener: refresh the POTA duplicate review on closing.
    bool RefreshDuplicateReviewOnClose = false;

    // The clock of the Today and Now buttons and of new entries; tests set it.
    static inline std::function<QDateTime()> ClockForTests;

    void OpenAtPriKey(qint64 priKey);
    void PrepareNewLogEntry();
    bool LoadRecordByPriKey(qint64 priKey);
    void ClearEditorFields();

    // Status selector.
    void SetQSOFlagCombo(const QString& flags);
    QString CurrentQSOFlag() const;

    // Saving.
    bool SaveCurrent(QString* failure = nullptr);
    bool SaveCurrentWithParkExpansion();

    // Unsaved-changes tracking.
    recordeditor::EditorForm CurrentForm() const;
    QString GetEditorState() const;
    void UpdateDirtyState();
    void UpdateHeader();
    bool CheckSaveChanges();

    // Navigation.
    void LoadFirst();
    void LoadNext();
    void LoadPrev();
    void LoadLast();
    bool LoadNextAfter(qint64 priKey);
    bool LoadPrevBefore(qint64 priKey);
    qint64 FindNeighborPriKey(qint64 priKey, bool forward);

    // New entry.
    void LoadDefaultsFromPreviousEntry();
    void ApplyDefaultRSTForMode();
    QDateTime GetUTCNow() const;

    // Field rules and parks.
    bool HandleUppercaseKey(QLineEdit* field, const QString& keyText);
    void FillGridFromPark(QLineEdit* parkField, QLineEdit* gridField);

    // Delete and the general statement runners.
    qint64 FindNextAfterDelete(qint64 priKey);
    bool Confirm(const QString& message, const QString& actionCaption);
    void ExecSQL1Param(const QString& sql, qint64 value);
    void ExecSQL2Param(const QString& sql, const QString& text, qint64 value);

    // Handlers.
    void btnFirst_Pressed();
    void btnPrev_Pressed();
    void btnNext_Pressed();
    void btnLast_Pressed();
    void btnDelete_Pressed();
    void btnAddNew_Pressed();
    void btnSave_Pressed();
    void btnRefesh_Pressed();
    void btnSearch_Pressed();
    void btnClose_Pressed();
    void btnToday_Pressed();
    void btnNow_Pressed();
    void cbMode_TextChanged();
    void txtCallsign_FocusLost();

    bool Event_CancelClosing();
    void Event_Closing();

    // State.
    qint64 mCurrentPK = 0;
    bool mIsNewRecord = false;
    bool mIsDirty = false;
    bool mLoading = false;
    // The close request saved: the closing reloads the main list.
    bool mAllowCloseRefresh = false;
    QString mOriginalState;

    // The form.
    QLabel *lblTitle, *lblKey, *lblContactDate, *lblContactTime, *lblBand, *lblMode, *lblQSOFlags,
        *lblTheirGrid, *lblCallSign, *lblRSTSend, *blbPower, *lblRSTRcvd, *LabYourPark, *lblTheirPark,
        *lblYourGrid, *lblComments, *lblFreq, *lblCardFile, *lblSentTimeStamp, *lblMyCall, *lblSatName;
    QLineEdit *txtPriKey, *txtContactDate, *txtContactTime, *txtTheirGrid, *txtCallsign, *txtRSTSent,
        *txtPower, *txtRSTRcvd, *txtYourPark, *txtTheirPark, *txtYourGrid, *txtFrequency, *txtSearch,
        *txtLastCardSentFile, *txtLastCardSentTimestamp, *txtMyCall, *txtSATName;
    QPlainTextEdit* txtComments;
    QPushButton *btnFirst, *btnPrev, *btnNext, *btnLast, *btnDelete, *btnAddNew, *btnSave, *btnRefesh,
        *btnSearch, *btnClose, *btnToday, *btnNow;
    QComboBox *cmbQSOFlags, *cbBand, *cbMode;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void ConnectHandlers();
    void Event_Opening();
    void TakeSnapshot();
    void Report(const QString& text, QString* failure);
    bool SaveFromQuestion();

    recordeditor::EditorForm mOriginalForm;
    bool mCountedOpen = false;
};
