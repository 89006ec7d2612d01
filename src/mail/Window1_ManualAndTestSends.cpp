// Cards > "Manually enter e-mail address" and "One Time Test E-Mail".
#include "mainwindow/Window1.h"

#include "core/Ui.h"
#include "core/modSettings.h"
#include "mail/wndEnterEmail.h"

#include <QFileInfo>

void Window1::RunManualEmailEntry()
{
    if (mIsSending) {
        ui::Message(QStringLiteral("A send is already in progress."));
        return;
    }
    wndEnterEmail dialog(this);
    ui::seam().exec(dialog);
    if (!dialog.WasOK)
        return;
    const QString address = dialog.EnteredEmail.trimmed();
    if (address.isEmpty()) {
        ui::Message(QStringLiteral("Please enter an email address."));
        return;
    }
    const QString card = ResolveCurrentAttachmentFile();
    if (card.isEmpty() || !QFileInfo::exists(card)) {
        ui::Message(QStringLiteral("Card image could not be found."));
        return;
    }
    mPendingSentPriKey = SelectedPriKey();
    mPendingRealRecipient = address;
    if (!SendOneEmail(address, card)) {
        // Nothing started: nothing is left pending either.
        mPendingSentPriKey = 0;
        mPendingRealRecipient.clear();
        mPendingActualRecipient.clear();
    }
}

void Window1::RunOneTimeTestEmail()
{
    if (mIsSending) {
        ui::Message(QStringLiteral("A send is already in progress."));
        return;
    }
    if (SelectedPriKey() < 1) {
        ui::Message(QStringLiteral("No contact is selected."));
        return;
    }
    mOneTimeTestActive = true;
    mSavedTestMode = modSettings::TestMode;
    modSettings::TestMode = true;
    bool started = false;
    try {
        started = SendCurrentEmail(true);
    } catch (...) {
        EndOneTimeTest();
        throw;
    }
    if (!started)
        EndOneTimeTest();
}
