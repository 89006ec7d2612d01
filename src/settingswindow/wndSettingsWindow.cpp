// The Settings dialog's opening and its buttons.
#include "settingswindow/wndSettingsWindow.h"
#include "mainwindow/DialogPlacement.h"

#include "card/CardSupport.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "core/modSettings.h"
#include "mainwindow/Window1.h"
#include "menus/WebAddress.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>

namespace {

// Holds back the message boxes shown while it lives and shows them when it
// goes, so that a failed write is reported after its values were taken back.
class HeldMessages final : public ui::Seam {
public:
    // Installs itself as the active seam for as long as it lives. The outer seam is noted first,
    // because setSeam() makes this object the one that ui::seam() returns.
    HeldMessages() : mOuter(&ui::seam()), mPrevious(ui::setSeam(this)) {}
    ~HeldMessages() override
    {
        // The previous seam must be back before the replay. Otherwise message() would append to
        // the very list being walked and nothing would be shown.
        ui::setSeam(mPrevious);
        for (const auto& [parent, text] : std::as_const(mHeld))
            ui::seam().message(parent, text);
    }
    HeldMessages(const HeldMessages&) = delete;
    HeldMessages& operator=(const HeldMessages&) = delete;

    // Only plain messages can wait. Questions, pickers and dialogs need an answer at once, so the
    // overrides below hand them to the outer seam.
    void message(QWidget* parent, const QString& text) override { mHeld.append({parent, text}); }
    int ask(QWidget* parent, const QString& text, const QString& explanation, const QStringList& buttons,
            int defaultButton, int escapeButton) override
    {
        return mOuter->ask(parent, text, explanation, buttons, defaultButton, escapeButton);
    }
    QString openFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) override
    {
        return mOuter->openFile(parent, caption, dir, filter);
    }
    QString saveFile(QWidget* parent, const QString& caption, const QString& suggested,
                     const QString& filter) override
    {
        return mOuter->saveFile(parent, caption, suggested, filter);
    }
    QString chooseFolder(QWidget* parent, const QString& caption, const QString& dir) override
    {
        return mOuter->chooseFolder(parent, caption, dir);
    }
    QColor chooseColor(QWidget* parent, const QColor& initial, const QString& title) override
    {
        return mOuter->chooseColor(parent, initial, title);
    }
    int exec(QDialog& dialog) override { return mOuter->exec(dialog); }
    void openUrl(const QUrl& url, std::function<void(const QString&)> done) override
    {
        mOuter->openUrl(url, std::move(done));
    }

private:
    // Must stay declared before mPrevious: members are initialised in this order, and after the
    // swap this pointer would refer to the object itself and forwarding would never end.
    ui::Seam* mOuter;
    ui::Seam* mPrevious;
    // Kept in order of arrival. The parents are plain pointers, so they have to outlive the hold.
    QList<QPair<QWidget*, QString>> mHeld;
};

// The existing item a browse button starts from: the field's text as a path,
// links followed; empty when the field is blank or names nothing.
QString existingItem(const QLineEdit* field)
{
    const QString text = field->text().trimmed();
    if (text.isEmpty())
        return {};
    return QFileInfo(QDir::fromNativeSeparators(text)).canonicalFilePath();
}

} // namespace

// The order matters: connecting, setting the tab order and filling the fields all use controls
// that createControls() makes.
wndSettingsWindow::wndSettingsWindow(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Settings"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    setModal(true);
    resize(780, 580);
    createControls();
    connectControls();
    setTabOrders();
    Event_Opening();
}

// Runs from the constructor, so the fields are filled before the dialog is first shown. The
// colours are copied into members, which lets the operator change them without touching the live
// settings until Save.
void wndSettingsWindow::Event_Opening()
{
    try {
        dialogs::FixSizeAndCentre(*this);
        modSettings::LoadSettings(); // the dialog starts from what the file holds
        mConfirmSentColor = modSettings::ConfirmSentColor;
        mConfirmReceivedColor = modSettings::ConfirmReceivedColor;
        mSentAndRcvdColor = modSettings::SentAndRcvdColor;
        showColours();
    } catch (const std::exception&) {
        // The form still opens, with the values in memory.
    }
    WasSaved = false;
    txtQRZPassword->setEchoMode(QLineEdit::Password);
    txtEmailPassword->setEchoMode(QLineEdit::Password);
    btnShowQRZPassword->setText(QStringLiteral("Show"));
    btnShowEmailPassword->setText(QStringLiteral("Show"));
    // Outside the try block, so the fields are filled even when loading failed.
    PopulateFields();
}

// Previews the dialog's own pending colours, not the live settings, by drawing each label's text
// in its colour.
void wndSettingsWindow::showColours()
{
    const QPair<QLabel*, QColor> labels[] = {
        {lblConfirmSentColor, mConfirmSentColor},
        {lblConfirmReceivedColor, mConfirmReceivedColor},
        {lblSentAndRcvdColor, mSentAndRcvdColor},
    };
    for (const auto& [label, colour] : labels) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, colour);
        label->setPalette(pal);
    }
}

// Takes the entries over into the live settings, validates them there, writes the file, and only
// then updates the main window and closes.
void wndSettingsWindow::cmdSave_Pressed()
{
    // The live settings change only when the entries pass the check and the
    // file has been written; otherwise they are put back as they were.
    const modSettings::Snapshot before = modSettings::TakeSnapshot();
    if (!PopulateGlobals())
        return; // refused before anything was taken over
    bool written = false;
    QString refusal;
    {
        // Declared before the roll-back guard because locals are destroyed in reverse order: the
        // old settings are restored first, then the held messages appear. Swapped, a message box
        // would be open while the refused values were still live.
        HeldMessages held; // what goes wrong is told once the values are back
        auto rollBack = qScopeGuard([&] {
            if (!written)
                modSettings::RestoreSnapshot(before);
        });
        // The check takes no entries as arguments, so PopulateGlobals() must have run before it.
        // If it fails or throws, written stays false and the guard restores the snapshot.
        if (modSettings::ValidateSettings(refusal)) {
            modSettings::ConfirmSentColor = mConfirmSentColor;
            modSettings::SentAndRcvdColor = mSentAndRcvdColor;
            modSettings::ConfirmReceivedColor = mConfirmReceivedColor;
            written = modSettings::SaveSettings();
        }
    }
    // Shown after the block has closed, so the old settings are already back while the box is
    // open.
    if (!refusal.isEmpty())
        ui::Message(refusal, this);
    if (!written)
        return; // the entries stay in the dialog for another try

    // Reached only once the file is written, so neither the title nor the listener is touched by a
    // failed save.
    Window1& main = Window1::instance();
    main.BaseTitle = main.AppTitle();
    main.setWindowTitle(main.BaseTitle);
    if (modSettings::DefaultBULoc.trimmed().isEmpty())
        ui::Message(QStringLiteral("Settings saved.\n\nTo enable automatic database backups, use Save System "
                                   "Files on the Setup Menu once to choose your backup folder.."),
                    this);
    main.RestartWSJTListener();
    // Set before accept(), which ends the dialog, so the flag is already right when the opener
    // goes on.
    WasSaved = true;
    accept();
}

// Has no settings to restore, because typed entries and picked colours live in the dialog until
// Save. Closing by the title bar goes to reject() without this method, which works because the
// flag is false from the opening on.
void wndSettingsWindow::cmdCancel_Pressed()
{
    WasSaved = false;
    reject();
}

// Replaces what was typed with the values from the file. If loading throws, PopulateFields() is
// skipped and the typed entries stay.
void wndSettingsWindow::cmdReload_Pressed()
{
    try {
        modSettings::LoadSettings();
        PopulateFields();
    } catch (const std::exception& e) {
        ui::Message(QStringLiteral("Reload failed: ") + errorText(e), this);
    }
}

void wndSettingsWindow::TogglePassword(QLineEdit* field, QPushButton* button)
{
    // This is the state after the click, not before it: a field now in plain text gives true,
    // becomes masked, and its button then offers "Show".
    const bool masked = field->echoMode() != QLineEdit::Password;
    field->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    button->setText(masked ? QStringLiteral("Show") : QStringLiteral("Hide"));
}

void wndSettingsWindow::btnShowEmailPassword_Pressed() { TogglePassword(txtEmailPassword, btnShowEmailPassword); }
void wndSettingsWindow::btnShowQRZPassword_Pressed() { TogglePassword(txtQRZPassword, btnShowQRZPassword); }

void wndSettingsWindow::cmdBodyTect1_Pressed()
{
    const QString item = existingItem(txtCardImage);
    // The picker wants a folder while the field holds a file, so "C:\Cards\a.icf" starts it in
    // "C:/Cards". A blank or missing file gives no starting folder. Cancelling returns empty text
    // and leaves the field alone.
    const QString start = item.isEmpty() ? QString() : QFileInfo(item).absolutePath();
    const QString chosen = ui::ChooseFileToOpen(this, QStringLiteral("Select Card Image Config (ICF)"), start,
                                                QStringLiteral("Card layout files (*.icf)"));
    if (!chosen.isEmpty())
        txtCardImage->setText(QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath()));
}

// Here the field already names a folder, so it is the starting point itself. The choice is written
// with native separators, which existingItem() turns back on the next browse.
void wndSettingsWindow::cmdBodyTect2_Pressed()
{
    const QString chosen =
        ui::seam().chooseFolder(this, QStringLiteral("Select ADIF Import Folder"), existingItem(txtDefaultInputFolder));
    if (!chosen.isEmpty())
        txtDefaultInputFolder->setText(QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath()));
}

void wndSettingsWindow::cmdBodyTect3_Pressed()
{
    const QString chosen =
        ui::seam().chooseFolder(this, QStringLiteral("Select Backup Folder"), existingItem(txtDefaultBackupLocation));
    if (!chosen.isEmpty())
        txtDefaultBackupLocation->setText(QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath()));
}

// Tries the address as it stands in the field, so an entry can be checked before it is saved.
void wndSettingsWindow::testAddress(const QLineEdit* field)
{
    if (!menus::OpenWebAddress(field->text()))
        ui::Message(QStringLiteral("Only web addresses that begin with http:// or https:// can be opened."), this);
}

void wndSettingsWindow::btnTestWeather_Pressed() { testAddress(txtWeatherURL); }
void wndSettingsWindow::btnTestRadar_Pressed() { testAddress(txtRadarURL); }
void wndSettingsWindow::btnTestBandPlan_Pressed() { testAddress(txtBandPlanURL); }

// Puts the defaults into the fields only; they reach the settings when Save is pressed.
void wndSettingsWindow::btnTestBandPlan1_Pressed()
{
    txtWeatherURL->setText(modSettings::DefaultWeatherURL());
    txtRadarURL->setText(modSettings::DefaultRadarURL());
    txtBandPlanURL->setText(QStringLiteral("US"));
}

// The target has to be noted before the picker opens, because ColorPicker1_ColorSelected() is
// given only the colour and uses the target to decide which one to replace. The numbers passed by
// the three handlers below must match its cases.
void wndSettingsWindow::pickColour(qint64 target, QPushButton* button, const QColor& current, const QString& title)
{
    mColorPickerTarget = target;
    button->setFocus();
    const QColor chosen = ui::seam().chooseColor(this, current, title);
    if (chosen.isValid()) // a cancelled picker reports nothing
        ColorPicker1_ColorSelected(chosen);
}

void wndSettingsWindow::btnChangeConfirmSentColor_Pressed()
{
    pickColour(1, btnChangeConfirmSentColor, mConfirmSentColor, QStringLiteral("Select Confirm Sent Color"));
}

void wndSettingsWindow::btnChangeSentAndRcvdColor_Pressed()
{
    pickColour(2, btnChangeSentAndRcvdColor, mSentAndRcvdColor, QStringLiteral("Select Sent & Rcvd Color"));
}

void wndSettingsWindow::btnConfirmReceivedColor_Pressed()
{
    pickColour(3, btnConfirmReceivedColor, mConfirmReceivedColor, QStringLiteral("Select Confirm Receive Color"));
}

void wndSettingsWindow::ColorPicker1_ColorSelected(const QColor& colour)
{
    // Drops any transparency: red 255 with alpha 128 is kept as solid red 255.
    const QColor opaque(colour.red(), colour.green(), colour.blue());
    switch (mColorPickerTarget) {
    case 1:
        mConfirmSentColor = opaque;
        break;
    case 2:
        mSentAndRcvdColor = opaque;
        break;
    case 3:
        mConfirmReceivedColor = opaque;
        break;
    default:
        // An unknown target changes no colour, so the labels need no redraw.
        return;
    }
    showColours();
}
