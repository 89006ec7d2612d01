// The editor's command buttons, arrow-key nudging, font choice and geometry.
#include "cardeditor/EditorControls.h"
#include "cardeditor/EditorLayout.h"
#include "cardeditor/EditorRules.h"
#include "cardeditor/wndFontPicker.h"
#include "cardeditor/wndZIZEdudaz.h"

#include "card/CardLayout.h"
#include "card/CardSupport.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "core/modSettings.h"
#include "mainwindow/Window1.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTabWidget>

// Turns button presses, key codes and a font choice into changes of the layout fields, the card
// picture or files on disk, and sets the window's size and the places of its controls. Most edits
// follow one path: new text goes into a field, then DoRefresh reads the fields back into the
// program-wide layout and draws the card again. The file buttons end without a change when the
// file dialog gives back an empty name. CurrentICFPath and mCurrentImageFile carry the last opened
// files from one button to the next.
void wndZIZEdudaz::btnLoadImage_Pressed()
{
    const QString file = ui::ChooseFileToOpen(this, QStringLiteral("Choose a card image"), QString(), QString());
    if (file.isEmpty())
        return;
    // Loads into a local picture first, so a file that does not open leaves the card, its path and
    // the name field as they were.
    QImage picture;
    if (!picture.load(file)) {
        ui::Message(QStringLiteral("That file is not a valid image."), this);
        return;
    }
    mCurrentImageFile = QFileInfo(file).absoluteFilePath();
    mBaseCard = picture;
    // The old render belongs to the former picture. While it is empty, btnSaveSample_Pressed
    // refuses and cCard_MouseDown measures against mBaseCard.
    mRenderedCard = QImage();
    // The field shows the bare file name only; the full path stays in mCurrentImageFile, from
    // which SaveICFFile copies.
    txtImageFile->setText(QFileInfo(file).fileName());
    DoRefresh();
}

void wndZIZEdudaz::btnLoadICF_Pressed()
{
    const QString file = ui::ChooseFileToOpen(this, QStringLiteral("Load ICF"), QString(), QString());
    if (file.isEmpty())
        return;
    try {
        // The image field keeps what the reader put there: the picture the
        // layout names, which a save names again.
        LoadICFFile(file);
        // Set only once LoadICFFile has returned: when it throws, the former path still leads the
        // next save.
        CurrentICFPath = cardsupport::NativePath(QFileInfo(file).absoluteFilePath());
        // LoadICFFile has already rendered once, so a load normally adds two to mRenderCount.
        DoRefresh();
    } catch (const std::exception& e) {
        ui::Message(QStringLiteral("LoadICF failed: ") + errorText(e), this);
    }
}

namespace {
// The folder of a layout path when that folder exists, else empty.
QString existingFolderOf(const QString& path)
{
    const QString p = path.trimmed();
    if (p.isEmpty())
        return {};
    // For /cards/my.icf this gives /cards; a relative path is resolved against the working
    // directory. The layout file itself need not exist, only its folder.
    const QString folder = QFileInfo(p).absolutePath();
    return QFileInfo(folder).isDir() ? folder : QString();
}
} // namespace

void wndZIZEdudaz::btnSaveICF_Pressed()
{
    // A layout opened or saved here leads; the active layout only when none was.
    const QString layout = CurrentICFPath.trimmed().isEmpty() ? modSettings::CardImageICF : CurrentICFPath;
    const QString folder = existingFolderOf(layout);
    const QString name = editorrules::SuggestedLayoutName(txtImageFile->text(), layout);
    const QString file = ui::ChooseFileToSave(this, QStringLiteral("Save ICF"),
                                              folder.isEmpty() ? name : QDir(folder).filePath(name), QString());
    if (file.isEmpty())
        return;
    // SaveICFFile shows its own message and returns false when the layout cannot be written, so
    // that case ends silently here. The catch is for exceptions it lets through and for those from
    // the steps after it.
    try {
        // Only a written file becomes the current and the active layout.
        if (!SaveICFFile(file))
            return;
        CurrentICFPath = cardsupport::NativePath(QFileInfo(file).absoluteFilePath());
        modSettings::CardImageICF = CurrentICFPath;
        modSettings::SaveSettings();
    } catch (const std::exception& e) {
        ui::Message(QStringLiteral("SaveICF failed: ") + errorText(e), this);
    }
}

// Saves mRenderedCard itself, not the scaled preview on the canvas.
void wndZIZEdudaz::btnSaveSample_Pressed()
{
    if (mRenderedCard.isNull()) {
        ui::Message(QStringLiteral("Nothing rendered yet."), this);
        return;
    }
    const QString file = ui::ChooseFileToSave(this, QStringLiteral("Save Sample Card (JPEG)"),
                                              editorrules::SuggestedSampleName(txtImageFile->text()), QString());
    if (file.isEmpty())
        return;
    // JPEG whatever the name ends in: the name is taken exactly as confirmed.
    QSaveFile out(file);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(90);
    // QSaveFile collects the bytes in a temporary file, so an existing file of that name stays
    // whole until commit() replaces it.
    if (!out.open(QIODevice::WriteOnly)) {
        ui::Message(QStringLiteral("Save sample failed: ") + out.errorString(), this);
        return;
    }
    // Returning without commit() discards the temporary file and leaves the target alone.
    if (!writer.write(mRenderedCard)) {
        ui::Message(QStringLiteral("Save sample failed: ") + writer.errorString(), this);
        return;
    }
    if (!out.commit())
        ui::Message(QStringLiteral("Save sample failed: ") + out.errorString(), this);
}

// Codes 28 and 29 lower and raise x, 30 and 31 do the same to y. The result says whether the key
// was one of these; with a null field it is still true, though nothing changes.
bool wndZIZEdudaz::HandleArrowKeys(int key, QLineEdit* x, QLineEdit* y, bool shift)
{
    switch (key) {
    case 28:
        NudgeTextFieldValue(x, -1, shift);
        return true;
    case 29:
        NudgeTextFieldValue(x, +1, shift);
        return true;
    case 30:
        NudgeTextFieldValue(y, -1, shift);
        return true;
    case 31:
        NudgeTextFieldValue(y, +1, shift);
        return true;
    default:
        return false;
    }
}

// Shift makes the step ten times larger, and the result stops at zero: 25 with step -1 and shift
// becomes 15, while 4 becomes 0 rather than -6. Each nudge renders the card anew.
void wndZIZEdudaz::NudgeTextFieldValue(QLineEdit* field, qint64 step, bool shift)
{
    if (!field)
        return;
    qint64 value = cardlayout::ReadLayoutInteger(field->text());
    if (shift)
        step *= 10;
    value = std::max<qint64>(0, value + step);
    field->setText(QString::number(value));
    DoRefresh();
}

// Unlike NudgeTextFieldValue this has no lower limit, so 0 with step -1 becomes -1.
void wndZIZEdudaz::NudgeField(QLineEdit* field, qint64 step)
{
    if (!field)
        return;
    field->setText(QString::number(cardlayout::ReadLayoutInteger(field->text()) + step));
    DoRefresh();
}

void wndZIZEdudaz::NudgeFocusedField(qint64 step, bool shift)
{
    // Only a position field takes a nudge: a font name, style, colour or
    // free text never turns into a number.
    auto* focused = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    // The focus widget is that of the whole application, so a line edit in another window has to
    // be ruled out.
    if (!focused || focused->window() != this)
        return;
    // The lookup goes by object name, so a line edit must carry the name of its Field entry to be
    // nudged.
    const editorform::Field* spec = editorform::FindField(focused->objectName());
    if (spec && spec->pairX)
        NudgeTextFieldValue(focused, step, shift);
}

// Here both axes act on the one focused field: 28 and 30 lower it, 29 and 31 raise it. The key
// counts as handled even when NudgeFocusedField finds no field that takes it.
bool wndZIZEdudaz::Event_KeyDown(int key, bool shift)
{
    switch (key) {
    case 13:
    case 10:
        DoRefresh();
        return true;
    case 28:
    case 30:
        NudgeFocusedField(-1, shift);
        return true;
    case 29:
    case 31:
        NudgeFocusedField(+1, shift);
        return true;
    default:
        return false;
    }
}

// All four fields must exist, since they are used unchecked. Their text sets up the picker, and
// they are written only after the picker was accepted.
void wndZIZEdudaz::PickFontForFields(QLineEdit* name, QLineEdit* size, QLineEdit* style, QLineEdit* color)
{
    wndFontPicker picker(this);
    bool bold = false;
    bool italic = false;
    editorrules::PickerStyleFlags(style->text(), bold, italic);
    picker.Setup(name->text().trimmed(), editorrules::PickerSize(size->text()), bold, italic,
                 editorrules::ColorFromText(color->text().trimmed()));
    // Centres the picker over the editor: at x 100 with widths 800 and 400 it lands at 100 + 200 =
    // 300.
    picker.move(int(x() + (width() - picker.width()) / 2.0), int(y() + (height() - picker.height()) / 2.0));
    ui::seam().exec(picker);
    if (!picker.WasAccepted)
        return;
    name->setText(picker.SelectedFontName);
    size->setText(QString::number(picker.SelectedFontSize));
    style->setText(picker.StyleText());
    color->setText(editorrules::HexFromColor(picker.SelectedColor));
    RefreshCard();
}

void wndZIZEdudaz::Event_Opening()
{
    if (Window1* main = Window1::existing()) {
        const QRect bounds = editorlayout::OpeningBounds(main->geometry());
        resize(bounds.size());
        move(bounds.topLeft());
    }
    // Runs with or without a main window, so the controls are placed even when the size was not
    // set above.
    LayoutEditorWindow();
}

// Limits the editor's size by that of the main window; without a main window the size is left as
// it is.
void wndZIZEdudaz::ClampToMainWindow()
{
    Window1* main = Window1::existing();
    if (!main)
        return;
    const QSize limited = editorlayout::ClampedSize(size(), main->size());
    if (limited != size())
        resize(limited);
}

void wndZIZEdudaz::LayoutEditorWindow()
{
    placeControls();
    UpdateTabButtonVisibility();
}

void wndZIZEdudaz::placeControls()
{
    if (!tpMain)
        return;
    const editorlayout::Placement placement = editorlayout::LayoutEditorWindow(width(), height());
    for (auto it = placement.cbegin(); it != placement.cend(); ++it) {
        QWidget* w = control(it.key());
        // The placement goes by control name; a name without a control is passed over.
        if (!w)
            continue;
        // setGeometry counts from the parent, so the page's offset has to come off: with a page at
        // 10,60 in the window, a rectangle at 30,100 becomes 20,40.
        QRect r = it.value();
        // Tab-page controls are placed in window coordinates.
        if (w->parentWidget() != this)
            r.translate(-w->parentWidget()->mapTo(this, QPoint(0, 0)));
        if (w->geometry() != r)
            w->setGeometry(r);
    }
    // raise() lifts each button over its siblings, so that one overlapping it cannot cover it.
    for (QPushButton* b : {btnFST1, btnFST2, btnFST3}) {
        b->setText(QStringLiteral("Font"));
        b->raise();
    }
}

void wndZIZEdudaz::UpdateTabButtonVisibility()
{
    editorlayout::FontButtons show{};
    // When no choice is given for the current tab, the four buttons keep their present visibility.
    if (!editorlayout::FontButtonsForTab(tpMain->currentIndex(), show))
        return;
    btnFST1->setVisible(show.fst);
    btnFST2->setVisible(show.fst);
    btnFST3->setVisible(show.fst);
    btnInfoFont->setVisible(show.info);
}

// Places the controls as well as switching the font buttons, because a page's offset in the window
// enters into the placement.
void wndZIZEdudaz::tpMain_PanelChanged() { LayoutEditorWindow(); }
