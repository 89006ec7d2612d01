// The main window's two ways into the card layout editor. The editor works
// on the program-wide layout and contact values, so after it closes the main
// window takes its own back: the layout the settings name and the current
// contact.
#include "card/CardSupport.h"
#include "cardeditor/SampleLayout.h"
#include "cardeditor/wndZIZEdudaz.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "core/modSettings.h"
#include "mainwindow/Window1.h"

#include "card/Starter.h"

#include <QFileInfo>
#include <memory>

namespace {

// The main window's card as the settings and the current contact make it.
void restoreMainCard(Window1& w)
{
    try {
        w.LoadICFFileFromSettings();
    } catch (const std::exception& e) {
        ui::Message(QStringLiteral("LoadICF failed: ") + errorText(e), &w);
        w.mBaseCard = Starter();
        w.fakereadImageCongfigFile();
    }
    const int row = w.ContactRow();
    if (row >= 0)
        w.UpdateContactFromRow(row);
    else
        w.SetGlobalsFromSelectedRecord();
    w.DoRefresh();
}

// Builds the editor and runs start; a failure is reported and leaves no
// editor recorded, so the main window can still close.
std::unique_ptr<wndZIZEdudaz> startEditor(Window1& w, const std::function<void(wndZIZEdudaz&)>& start)
{
    std::unique_ptr<wndZIZEdudaz> editor;
    try {
        editor = std::make_unique<wndZIZEdudaz>(&w);
        w.ZIZEdudazWindow = editor.get();
        start(*editor);
        return editor;
    } catch (const std::exception& e) {
        editor.reset();
        w.ZIZEdudazWindow = nullptr;
        ui::Message(QStringLiteral("The card layout editor could not start: ") + errorText(e), &w);
        restoreMainCard(w);
        return nullptr;
    }
}

void runEditor(Window1& w, std::unique_ptr<wndZIZEdudaz> editor)
{
    ui::seam().exec(*editor);
    editor.reset();
    w.ZIZEdudazWindow = nullptr;
    restoreMainCard(w);
}

} // namespace

void Window1::OpenZIZEdudazLive()
{
    SetGlobalsFromSelectedRecord();
    if (modSettings::CardImageICF.trimmed().isEmpty()) {
        ui::Message(QStringLiteral("No card layout (ICF) is currently loaded."), this);
        return;
    }
    const int row = ContactRow();
    if (row >= 0)
        UpdateContactFromRow(row);
    const QString path = modSettings::CardImageICF;
    const QFileInfo there(path);
    if (!there.exists() && !there.isSymLink() && samplelayout::IsSampleLayout(path)) {
        // The layout the settings name for a new user: nothing installed it.
        try {
            samplelayout::Create(path);
        } catch (const std::exception& e) {
            ui::Message(QStringLiteral("Could not create the sample card layout: ") + errorText(e)
                            + QLatin1Char('\n') + cardsupport::NativePath(path),
                        this);
            return;
        }
    }
    if (!QFileInfo(path).isFile()) {
        ui::Message(QStringLiteral("ICF file not found: ") + path, this);
        return;
    }
    auto editor = startEditor(*this, [this, &path](wndZIZEdudaz& e) {
        e.UseCurrentCardData = true;
        if (!mBaseCard.isNull())
            e.mBaseCard = mBaseCard;
        e.StartLiveEdit(path);
    });
    if (editor)
        runEditor(*this, std::move(editor));
}

void Window1::OpenZIZEdudazTest()
{
    auto editor = startEditor(*this, [](wndZIZEdudaz& e) {
        e.InitForTestMode();
        e.SetSampleGlobals();
        e.UseCurrentCardData = false;
    });
    if (editor)
        runEditor(*this, std::move(editor));
}
