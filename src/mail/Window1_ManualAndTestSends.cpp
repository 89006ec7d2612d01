// Cards > "Manually enter e-mail address" and "One Time Test E-Mail".
#include "mainwindow/Window1.h"

#include "core/Ui.h"
#include "core/modSettings.h"
#include "mail/wndEnterEmail.h"

#include <QFileInfo>
#include <QImage>

void Window1::RunManualEmailEntry()
{
    if (mIsSending) {
        ui::Message(QStringLiteral("A send is already in progress."));
        return;
    }
    // Without a contact the card would be blank: nothing to ask an address for.
    if (!RequireCurrentContact())
        return;
    wndEnterEmail dialog(this);
    ui::seam().exec(dialog);
    if (!dialog.WasOK)
        return;
    const QString address = dialog.EnteredEmail.trimmed();
    if (address.isEmpty()) {
        ui::Message(QStringLiteral("Please enter an email address."));
        return;
    }
    // The card is drawn and the message composed now; the send goes on once
    // the card's file is written.
    const QImage picture = RenderCurrentCardPicture();
    if (picture.isNull()) {
        ui::Message(QStringLiteral("Card image could not be found."));
        return;
    }
    // The contact marked sent is the one whose card goes.
    const QString card = ManagedCardFile();
    const qint64 key = CurrentContactKey();
    mIsSending = true;
    SavePictureAsJPGThen(picture, card, [this, key, address, card, mail = ComposeCardMail()](bool written) {
        mIsSending = false;
        if (!written || !QFileInfo::exists(card)) {
            ui::Message(QStringLiteral("Card image could not be found."));
            return;
        }
        mPendingSentPriKey = key;
        mPendingRealRecipient = address;
        if (!SendOneEmail(address, card, mail)) {
            // Nothing started: nothing is left pending either.
            mPendingSentPriKey = 0;
            mPendingRealRecipient.clear();
            mPendingActualRecipient.clear();
        }
    });
}

void Window1::RunOneTimeTestEmail()
{
    if (mIsSending) {
        ui::Message(QStringLiteral("A send is already in progress."));
        return;
    }
    if (CurrentContactKey() < 1) {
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
