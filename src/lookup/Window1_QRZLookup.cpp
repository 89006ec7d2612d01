// Starting lookups from the main window: the debounce timer's action, the
// reset of the lookup state and of the panel, a new client per lookup cycle,
// and the lookups of the record editor and the batch sender.
#include "mainwindow/Window1.h"

#include "core/modSettings.h"
#include "lookup/LookupText.h"
#include "lookup/QRZClient.h"
#include "mainwindow/ConRightPanel.h"

#include <QLabel>

void Window1::InitQRZClient()
{
    if (QRZClient* old = mQRZ.data()) {
        // Its report, even one already on its way, reaches nobody; it goes
        // once it is out of its own reply handling.
        disconnect(old, nullptr, this, nullptr);
        old->Dispose();
    }
    auto* client = new QRZClient(this);
    client->Username = modSettings::QRZUser.trimmed();
    client->Password = modSettings::QRZPassword.trimmed();
    client->Agent = QStringLiteral("velmo-agent");
    connect(client, &QRZClient::LookupFinished, this, &Window1::QRZLookupFinished);
    mQRZ = client;
}

void Window1::tmrLookupTimer_Action()
{
    if (mBatchRunning || !sSelectionLookupsOn)
        return;
    StartLookupForCurrentSelection();
}

void Window1::StartLookupForCurrentSelection()
{
    const qint64 key = CurrentContactKey();
    if (key <= 0)
        return;
    mQRZLookupByUser = mLookupTimerByUser;
    StartQRZLookupForRecord(key, CurrentCallsign());
}

void Window1::StartQRZLookupForRecord(qint64 priKey, const QString& callsign)
{
    mHasQRZData = false;
    ConRightPanel1->mHasQRZData = false;
    ClearCurrentQRZRecord();
    ConRightPanel1->lblUserEmail->clear();
    mQRZLookupPK = 0;
    mQRZLookupCall.clear();
    AbortQRZPhoto();
    InitQRZClient();
    const QString call = callsign.trimmed().toUpper();
    if (priKey <= 0 || call.isEmpty())
        return;
    mQRZLookupPK = priKey;
    mQRZLookupCall = call;
    mQRZAttemptCall = call;
    mQRZBaseRetry = false;
    mLastLookupCall = call;
    QRZClient* client = mQRZ.data();
    if (client->Username.trimmed().isEmpty() || client->Password.trimmed().isEmpty()) {
        QRZLookupFinished(client, false, modQRZ::QRZRecord(), QString::fromUtf16(lookuptext::kMissingAccount));
        return;
    }
    client->LookupCallsign(call);
}

void Window1::StartQRZLookup(const QString& callsign)
{
    if (callsign.trimmed().isEmpty())
        return;
    if (mQRZ.isNull() || mQRZ->IsBusy())
        InitQRZClient();
    mQRZ->LookupCallsign(callsign);
}

void Window1::StartQRZLookupForBatch(const QString& callsign)
{
    if (sBatchLookupForTests) {
        sBatchLookupForTests(*this);
        return;
    }
    mQRZLookupByUser = true; // the batch is the user's command
    StartQRZLookupForRecord(CurrentContactKey(), callsign);
}

void Window1::ClearQRZUserRecord() { QRZUserRecord = modQRZ::QRZRecord(); }

void Window1::NewQRZUserRecord() { QRZUserRecord = modQRZ::QRZRecord(); }

void Window1::ClearCurrentQRZRecord()
{
    mCurrentQRZRec.reset();
    QRZUserRecord = modQRZ::QRZRecord();
}

QString Window1::QRZBaseCallCandidate(const QString& callsign) { return lookuptext::QRZBaseCallCandidate(callsign); }

QString Window1::ProperCaseSmart(const QString& text) { return lookuptext::ProperCaseSmart(text); }

QString Window1::GetPrimaryCallsign(const QString& callsign) { return lookuptext::GetPrimaryCallsign(callsign); }
