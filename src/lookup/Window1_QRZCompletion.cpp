// The main window's handling of a lookup report: the stale test, the panel
// filled on success, the panel emptied on failure, the one base-call retry
// and the batch sender's per-contact decisions.
#include "mainwindow/Window1.h"

#include "core/Ui.h"
#include "core/modLog.h"
#include "core/modSettings.h"
#include "lookup/LabelColour.h"
#include "lookup/LookupText.h"
#include "lookup/QRZClient.h"
#include "mainwindow/ConRightPanel.h"

#include <QLabel>
#include <QListWidget>
#include <QScopeGuard>

void Window1::QRZLookupFinished(QRZClient* sender, bool ok, const modQRZ::QRZRecord& record, const QString& message)
{
    // Acceptance: only the current client, for the contact still current,
    // and (so that a record-editor lookup of another call never becomes this
    // contact's record) only for the call sign of the attempt.
    if (sender == nullptr || sender != mQRZ.data() || mQRZLookupPK <= 0 || CurrentContactKey() != mQRZLookupPK
        || CurrentCallsign() != mQRZLookupCall)
        return;
    const QString asked = sender->RequestedCallsign();
    if (!asked.isEmpty() && asked != mQRZAttemptCall)
        return;

    ConRightPanel* panel = ConRightPanel1;
    if (ok) {
        modLog::Write(QStringLiteral("QRZ lookup succeeded."), false);
        panel->ClearQRZPhoto();
        mHasQRZData = true;
        panel->mHasQRZData = true;
        ShowQRZDetails();
        lookuptext::SetTextColour(panel->lblCall, lookuptext::kLookupYellow);
        panel->lblCall->setText(record.UserCall);
        panel->lblMailLine1->setText(ProperCaseSmart(record.UserWname.trimmed()));
        panel->lblMailLine2->setText(ProperCaseSmart(record.Useraddr1.trimmed()));
        panel->lblMailLine3->setText(lookuptext::CityLine(record));
        panel->lblMailLine4->setText(ProperCaseSmart(record.Usercountry.trimmed()));
        panel->lblUserEmail->setText(record.Useremail.toLower().trimmed());
        panel->LayoutPanel();
        panel->lbQRZResults->clear();
        panel->lbQRZResults->addItems(lookuptext::ResultRows(record));
        if (!record.Userimage.trimmed().isEmpty()) {
            LoadQRZPhoto(record.Userimage);
        } else {
            AbortQRZPhoto();
            panel->ClearQRZPhoto();
            mQRZPhotoURL.clear();
        }
        mCurrentQRZRec = record;
        QRZUserRecord = record;
        if (!mQRZBaseRetry)
            SaveQRZGridToSelectedContact(record);
        if (!record.Userfname.trimmed().isEmpty() || !record.Username.trimmed().isEmpty())
            RefreshCard();
        if (mBatchWaitingForQRZ)
            BatchLookupSucceeded();
        return;
    }

    QString text = message.trimmed();
    if (text.isEmpty())
        text = QStringLiteral("QRZ lookup failed without an error description.");
    const bool notFound = lookuptext::IsNotFoundReport(text, mQRZAttemptCall, mQRZLookupCall);

    mHasQRZData = false;
    panel->mHasQRZData = false;
    mCurrentQRZRec.reset();
    QRZUserRecord = modQRZ::QRZRecord();
    mQRZPhotoURL.clear();
    HideQRZDetails();
    panel->ClearQRZPhoto();
    for (QLabel* label : {panel->lblCall, panel->lblMailLine1, panel->lblMailLine2, panel->lblMailLine3,
                          panel->lblMailLine4, panel->lblUserEmail})
        label->clear();
    panel->lbQRZResults->clear();
    panel->LayoutPanel();

    const QString base = QRZBaseCallCandidate(mQRZLookupCall);
    if (notFound && !mQRZBaseRetry && !base.isEmpty()) {
        mQRZBaseRetry = true;
        mQRZAttemptCall = base;
        panel->SetProcessStatus(QStringLiteral("Trying QRZ base callsign: ") + base);
        InitQRZClient();
        mQRZ->LookupCallsign(base);
        // The retry is a lookup of its own: the batch's wait starts again.
        if (mBatchRunning && mBatchWaitingForQRZ)
            RestartBatchLookupWatchdog();
        return;
    }
    if (notFound) {
        if (mBatchRunning && mBatchWaitingForQRZ) {
            BatchLookupNotFound();
        } else {
            panel->SetProcessStatus(text);
        }
        return;
    }
    // A batch's lookup is the user's command, whoever selected its row.
    const bool byUser = mQRZLookupByUser || (mBatchRunning && mBatchWaitingForQRZ);
    // Without an account every reselection would say so: the panel does.
    if (byUser || text != QString::fromUtf16(lookuptext::kMissingAccount))
        modLog::Write(QStringLiteral("QRZ lookup failed: ") + text, true);
    if (!byUser) {
        // The program reselected a row (a reload after a save, an import or
        // a WSJT-X contact): the panel says what failed; a box after every
        // contact would break the operator's rhythm.
        mQRZLookupPK = 0;
        mQRZLookupCall.clear();
        panel->SetProcessStatus(text);
        return;
    }
    AbortBatchSend(QStringLiteral("Processing stopped: QRZ lookup failed."));
    if (mLookupFailureShown) // one such box at a time; the status line says it meanwhile
        return;
    mLookupFailureShown = true;
    const auto shown = qScopeGuard([this] { mLookupFailureShown = false; });
    ui::Message(text + QStringLiteral("\n\nProcessing stopped. No No-Email status was assigned for this failure."), this);
}

void Window1::ShowNoQRZData(const QString&)
{
    mHasQRZData = false;
    mQRZPhoto = QImage();
    mQRZPhotoURL.clear();
    ConRightPanel1->QRZPic->update();
}

void Window1::MarkNotFoundForBatch(qint64 priKey)
{
    SetQSOFlagForPriKey(priKey, QStringLiteral("1"));
    WriteHistory(QStringLiteral("No-Email: QRZ callsign not found"), QString(), modSettings::DefaultCardComment);
}
