// The commands of the Cards, Setup and Logs menus.
#include "core/App.h"

#include "core/Ui.h"
#include "core/modLog.h"
#include "core/modSettings.h"
#include "mail/wndEditEmailBody.h"
#include "mainwindow/Window1.h"
#include "settingswindow/wndSettingsWindow.h"
#include "status/wndBlacklistMaint.h"

#include <QScopeGuard>

bool Application::_mnuItemSendemail_Action()
{
    // The selected contact alone, whatever the selection: never a batch.
    Window1::instance().HandleSendEmailAction();
    return true;
}

bool Application::_mnuItemClearFlag_Action()
{
    Window1::instance().ApplyQSOFlagToCurrentRow(QString());
    modLog::Debug(QStringLiteral("Cleared current record flag."));
    return true;
}

bool Application::_mnuItemSetSentFlag_Action()
{
    Window1::instance().ApplyQSOFlagToCurrentRow(QStringLiteral("3"));
    return true;
}

bool Application::_mnuItemSaveAs_Action()
{
    Window1& w = Window1::instance();
    if (w.RequireCurrentContact())
        w.SaveCardAsJPG();
    return true;
}

bool Application::_mnuItemPrint_Action()
{
    Window1& w = Window1::instance();
    // Printing writes and sends nothing: with no contact the card's
    // background alone goes to paper (a printer alignment test, or a card
    // to fill in by hand), never a card of a contact no longer current.
    const QImage picture = w.HasCurrentContact() ? w.CurrentCardPicture() : w.mBaseCard;
    modLog::Debug(QStringLiteral("Card print.."));
    w.PrintCardAuto(picture); // with no picture it says so itself
    return true;
}

bool Application::_mnuItemOneTimeTest_Action()
{
    // Test mode is read after the call: a test send still under way keeps it on.
    Window1::instance().RunOneTimeTestEmail();
    modLog::Debug(QStringLiteral("One time test e-mail."));
    return true;
}

bool Application::_mnuItemManUalEmailEntry_Action()
{
    Window1::instance().RunManualEmailEntry();
    modLog::Debug(QStringLiteral("Manual Email entry"));
    return true;
}

bool Application::_mnuItemQRZData_Action()
{
    Window1::instance().ToggleQRZResults();
    return true;
}

bool Application::_mnuItemAddBlacklist_Action()
{
    Window1& w = Window1::instance();
    modLog::Debug(QStringLiteral("Addes to blacklist"));
    w.AddSelectedToBlacklist();
    return true;
}

bool Application::_mnuItemDeleteBlackList_Action()
{
    Window1& w = Window1::instance();
    modLog::Debug(QStringLiteral("Delete from database"));
    w.DeleteSelectedFromBlacklist();
    return true;
}

bool Application::_mnuitemOpenSetupWindow_Action()
{
    wndSettingsWindow settings; // its opening reads the settings file and centres it
    Window1& w = Window1::instance();
    {
        // The main window refuses to close while the dialog is up, and only then.
        w.mSettingsOpen = true;
        const auto reopen = qScopeGuard([&w] { w.mSettingsOpen = false; });
        ui::seam().exec(settings);
    }
    modLog::Debug(QStringLiteral("Open setup."));
    if (!settings.WasSaved)
        return true;
    modSettings::LoadSettings();
    w.ApplySettingsToUI();
    w.ResetAndLoadFirstPage();
    w.LoadICFFileFromSettings();
    modLog::Debug(QStringLiteral("Closed setup."));
    return true;
}

bool Application::_mnuItemEditMessageBody_Action()
{
    modLog::Debug(QStringLiteral("Edit message body.."));
    wndEditEmailBody editor(&Window1::instance()); // places itself over the main window
    ui::seam().exec(editor);
    return true;
}

bool Application::_mnuItemBlacklistMaint_Action()
{
    modLog::Debug(QStringLiteral("Blacklist maintenance"));
    wndBlacklistMaint maintenance(&Window1::instance()); // centres itself
    ui::seam().exec(maintenance);
    return true;
}

bool Application::_mnuItemView_Action()
{
    modLog::View();
    return true;
}

bool Application::_mnuLogsSendLogFile_Action()
{
    Window1::instance().SendLogFile();
    return true;
}

bool Application::_mnuItemClear_Action()
{
    modLog::Clear();
    return true;
}
