// The editor's model side: fields and values, the preview, the canvas, the
// layout file reader and writer, and the ways editing starts.
#include "cardeditor/EditorControls.h"
#include "cardeditor/EditorRules.h"
#include "cardeditor/wndZIZEdudaz.h"

#include "card/CardFiles.h"
#include "card/CardLayout.h"
#include "card/CardRenderer.h"
#include "card/CardSupport.h"
#include "card/Starter.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "mainwindow/Window1.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

namespace {

// Keeps three things in step: the text of the fields, the program-wide layout values reached
// through cardlayout::FindKey, and the card drawn from them. ReadSettingsFromUI carries fields to
// layout, UpdateUIFromSettings goes the other way, and RefreshCard renders mBaseCard into
// mRenderedCard, which cCard_Paint shows. DoRefresh reads the fields first, so code that changes
// the layout must update the fields before calling it, or old text overwrites the change. Loading
// runs from file to layout to fields to render; saving runs from fields to picture name to layout
// file to picture copy.
QString valueText(const cardlayout::Key& k)
{
    // The key points at the live value, so the text shows the layout as it is now. The type
    // decides which of the two pointers may be followed.
    return k.type == cardlayout::KeyType::Integer ? QString::number(*k.integer) : *k.text;
}

qint64 fieldNumber(const QLineEdit* field) { return cardlayout::ReadLayoutInteger(field->text()); }

} // namespace

void wndZIZEdudaz::UpdateUIFromSettings()
{
    for (const editorform::Field& f : editorform::Fields()) {
        // A field whose key is not found keeps its present text.
        if (const cardlayout::Key* k = cardlayout::FindKey(QLatin1String(f.key)))
            field(QLatin1String(f.name))->setText(valueText(*k));
    }
}

void wndZIZEdudaz::ReadSettingsFromUI()
{
    std::vector<const editorform::Field*> order;
    for (const editorform::Field& f : editorform::Fields()) {
        if (f.conversion != editorform::Conversion::None)
            order.push_back(&f);
    }
    // Values are stored in ascending readOrder, so if two fields named the same key, the one with
    // the higher number would win. std::sort does not keep the order of equal numbers.
    std::sort(order.begin(), order.end(), [](const auto* a, const auto* b) { return a->readOrder < b->readOrder; });
    for (const editorform::Field* f : order) {
        // A field with a conversion must name an existing key, since k is used unchecked. The
        // conversion must also fit the key's type, because it picks the pointer written through.
        const cardlayout::Key* k = cardlayout::FindKey(QLatin1String(f->key));
        const QString text = field(QLatin1String(f->name))->text();
        if (f->conversion == editorform::Conversion::Text)
            *k->text = text;
        else // integers and the satellite numbers: the leading number, cut toward zero
            *k->integer = cardlayout::ReadLayoutInteger(text);
    }
}

QColor wndZIZEdudaz::ParseColor(const QString& text) { return cardrender::ParseColorStrict(text); }

void wndZIZEdudaz::ApplyStyleFlags(const QString& style, bool& bold, bool& italic)
{
    Window1::ApplyStyleFlags(style, bold, italic);
}

// Gathers the renderer's inputs from the fields as they stand and does not store them in the
// layout; DoRefresh does that first.
void wndZIZEdudaz::RefreshCard()
{
    // Counted before rendering, so an attempt that yields no picture counts too.
    ++mRenderCount;
    Window1* main = Window1::existing();
    // Live data needs both the flag and a main window; otherwise the sample comment is drawn.
    const bool live = UseCurrentCardData && main;
    cardrender::Inputs in;
    in.comment = live ? main->EffectiveCommentForCard() : editorrules::kSampleComment;
    in.substituteComment = false;
    in.maxCommentLen = fieldNumber(field(QStringLiteral("txtMAXCOMMENTLEN")));
    in.infoStyle = field(QStringLiteral("txtINFOFONTSTYLE"))->text();
    for (int i = 0; i < 3; ++i) {
        // With i = 0 the prefix is txtFST1, which leads to txtFST1FontStyle, txtFST1FontColor and
        // txtFST1_X. Renaming these controls breaks the lookup.
        const QString prefix = QStringLiteral("txtFST%1").arg(i + 1);
        in.lines[i].style = field(prefix + QStringLiteral("FontStyle"))->text();
        in.lines[i].color = field(prefix + QStringLiteral("FontColor"))->text();
        // The gate is off when the line's X is 0, and any other number turns it on.
        in.lines[i].gate = fieldNumber(field(prefix + QStringLiteral("_X"))) != 0;
    }
    in.strictColors = true;
    // Must come before in.satName is filled. It writes the program-wide value, so the name stays
    // in force after this render; outside live mode the last stored name is used.
    if (live && !mBaseCard.isNull())
        GlobalVariables::SAT_NAME = main->SAT_NAME;
    in.satName = GlobalVariables::SAT_NAME;
    // Without a main window there is nothing to resolve placeholders, so texts pass through
    // unchanged.
    if (main)
        in.substitute = [main](const QString& text) { return main->ParseGlobals(text); };
    else
        in.substitute = [](const QString& text) { return text; };
    in.messageParent = this;
    if (cardrender::TakeResult(cardrender::Render(mBaseCard, in), mRenderedCard))
        ForceCanvasRedraw();
}

void wndZIZEdudaz::DoRefresh()
{
    // Puts the built-in card in when no picture is loaded; only if that fails too does the refresh
    // stop, before any field is read.
    if (mBaseCard.isNull())
        mBaseCard = Starter();
    if (mBaseCard.isNull()) {
        ui::Message(QStringLiteral("Base Card resource (Starter) is missing or not a Picture."), this);
        return;
    }
    ReadSettingsFromUI();
    RefreshCard();
    // Also repaints when the render gave no new picture and RefreshCard therefore skipped its own
    // redraw.
    ForceCanvasRedraw();
}

void wndZIZEdudaz::ForceCanvasRedraw()
{
    if (cCard) {
        // The scaled copy is dropped before the repaint is requested, so that the paint does not
        // reuse the former card.
        cCard->invalidateScaledCard();
        cCard->update();
    }
}

void wndZIZEdudaz::btnRefresh_Pressed() { DoRefresh(); }

void wndZIZEdudaz::cCard_Opening()
{
    // Set before anything else, since the mouse handlers build the title from it and put it back.
    BaseTitle = QStringLiteral("ICF Editor");
    setWindowTitle(BaseTitle);
    mBaseCard = Starter();
    if (mBaseCard.isNull()) {
        ui::Message(QStringLiteral("Starter resource is missing."), this);
        return;
    }
    // Fills the layout and the fields together; DoRefresh then reads the same defaults back.
    fakereadImageCongfigFile();
    DoRefresh();
}

// Records where the card was drawn, which cCard_MouseDown needs to turn window points into card
// pixels. When nothing was drawn the former rectangle stays.
void wndZIZEdudaz::cCard_Paint(QPainter& g, int width, int height)
{
    const QRectF drawn = cCard->paintFitted(g, width, height, mRenderedCard);
    if (drawn.isEmpty())
        return;
    mDrawLeft = drawn.left();
    mDrawTop = drawn.top();
    mDrawWidth = drawn.width();
    mDrawHeight = drawn.height();
}

bool wndZIZEdudaz::cCard_MouseDown(int x, int y)
{
    const QImage& picture = mRenderedCard.isNull() ? mBaseCard : mRenderedCard;
    // Before the first successful paint the drawn size is still 0, and this check also prevents a
    // division by it.
    if (picture.isNull() || mDrawWidth <= 0 || mDrawHeight <= 0)
        return true;
    if (x < mDrawLeft || x > mDrawLeft + mDrawWidth || y < mDrawTop || y > mDrawTop + mDrawHeight)
        return true;
    // Scales the offset within the drawn card to picture pixels: with a card 1000 wide drawn at
    // left 50 and 500 wide, x = 300 gives 1000 * 250 / 500 = 500.
    qint64 px = std::llround(picture.width() * (x - mDrawLeft) / mDrawWidth);
    qint64 py = std::llround(picture.height() * (y - mDrawTop) / mDrawHeight);
    // The right and bottom edges count as inside, so x = 550 in that example gives 1000 and is
    // brought back to 999, the last pixel.
    px = std::clamp<qint64>(px, 0, picture.width() - 1);
    py = std::clamp<qint64>(py, 0, picture.height() - 1);
    setWindowTitle(BaseTitle + QStringLiteral("   X: ") + QString::number(px) + QStringLiteral("  Y: ")
                   + QString::number(py));
    return true;
}

void wndZIZEdudaz::cCard_MouseUp() { setWindowTitle(BaseTitle); }

void wndZIZEdudaz::LoadICFFile(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        throw FileError(2, QStringLiteral("ICF file not found."));
    // Read whole first: a file that cannot be read changes nothing.
    const std::vector<cardlayout::Entry> entries = cardlayout::ReadLayoutEntries(path);

    mLoadedICFFile = QFileInfo(path).absoluteFilePath();
    // The picture state is emptied first, so that a layout naming no picture does not inherit the
    // last one. Other values the file does not mention keep what they had.
    GlobalVariables::IMAGEFILE.clear();
    mCurrentImageFile.clear();
    mBaseCard = QImage();
    mRenderedCard = QImage();
    for (const cardlayout::Entry& e : entries)
        ApplyICFKeyValue(e.key, e.value);

    const QString folder = QFileInfo(path).absolutePath();
    const QString imageFile = GlobalVariables::IMAGEFILE;
    if (!imageFile.isEmpty()) {
        txtImageFile->setText(imageFile);
        // May clear mCurrentImageFile when the picture does not open, so the assignment from
        // beside has to follow it.
        LoadBaseImageFromICFLine(imageFile, folder);
        // A file of that name beside the layout is the picture a save names
        // and copies, even when it does not open as a picture.
        const QString beside = cardlayout::ResolveImageInsideFolder(imageFile, folder);
        if (!beside.isEmpty())
            mCurrentImageFile = beside;
    } else {
        txtImageFile->clear();
        mBaseCard = Starter();
        mRenderedCard = QImage();
    }
    // Has to precede RefreshCard, which takes styles, colours and the X gates from the fields.
    UpdateUIFromSettings();
    RefreshCard();
    ForceCanvasRedraw();
}

void wndZIZEdudaz::ApplyICFKeyValue(const QString& key, const QString& value)
{
    cardlayout::ApplyKeyValue(key, value);
}

// Ends in one of three ways: a blank name gives the built-in card silently, a picture that opens
// becomes the card, and anything else gives a message and the built-in card.
void wndZIZEdudaz::LoadBaseImageFromICFLine(const QString& value, const QString& folder)
{
    const QString name = value.trimmed();
    mRenderedCard = QImage();
    if (name.isEmpty()) {
        mCurrentImageFile.clear();
        mBaseCard = Starter();
        return;
    }
    // A received layout names a picture beside itself; it cannot reach out
    // of its folder.
    QString file;
    const cardlayout::ImageLookup where = cardlayout::LocateImage(name, folder, &file);
    QImage picture;
    if (where == cardlayout::ImageLookup::Inside)
        picture.load(file);
    // A file that is there but does not open as a picture leaves this null and is reported like a
    // missing one.
    if (!picture.isNull()) {
        mCurrentImageFile = file;
        mBaseCard = picture;
        txtImageFile->setText(QFileInfo(file).fileName());
        return;
    }
    ui::Message((where == cardlayout::ImageLookup::Outside ? QStringLiteral("Image lies outside the ICF's folder: ")
                                                          : QStringLiteral("Image not found for ICF: "))
                    + name,
                this);
    // The card can still be drawn after the message. The name field is not touched, so it keeps
    // the name the layout gave.
    mCurrentImageFile.clear();
    mBaseCard = Starter();
}

namespace {

// Needed because QFile::copy refuses to overwrite. QSaveFile replaces the target only in commit(),
// so an error before that leaves the old picture in place.
void copyReplacing(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw FileError(int(in.error()), in.errorString());
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        throw FileError(int(out.error()), out.errorString());
    const QByteArray bytes = in.readAll();
    // A short write skips commit(), so a partly written picture never replaces the target.
    if (out.write(bytes) != bytes.size() || !out.commit())
        throw FileError(int(out.error()), out.errorString());
}

} // namespace

bool wndZIZEdudaz::SaveICFFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    // Takes in text typed since the last refresh, so the file matches what the fields show.
    ReadSettingsFromUI();
    const QString folder = QFileInfo(path).absolutePath();
    // Splits the save in two: a picture file on disk is named now and copied after the layout,
    // while without one a background may have to be written from mBaseCard first.
    const bool havePicture = !mCurrentImageFile.isEmpty() && QFileInfo(mCurrentImageFile).isFile();
    QString pictureError;
    if (havePicture) {
        // Stored without its folder, because a layout names a picture that lies beside it.
        GlobalVariables::IMAGEFILE = QFileInfo(mCurrentImageFile).fileName();
    } else {
        // The picture goes first, so that the layout never names one that is not there.
        editorrules::SavedPictureName picture = editorrules::PictureNameWithoutFile(
            txtImageFile->text(), GlobalVariables::IMAGEFILE, !mLoadedICFFile.isEmpty(), folder);
        if (picture.writeBackground) {
            bool written = false;
            if (mBaseCard.isNull())
                pictureError = QStringLiteral("No background picture is loaded.");
            else
                written = cardfiles::WritePicture(mBaseCard, QDir(folder).filePath(picture.name), pictureError);
            if (!written)
                picture.name.clear();
        }
        GlobalVariables::IMAGEFILE = picture.name;
    }
    try {
        // IMAGEFILE must be final by now, as the lines are built from the program-wide values.
        cardlayout::WriteLayoutFile(path, cardlayout::EditorLayoutLines());
    } catch (const std::exception& e) {
        ui::Message(QStringLiteral("SaveICFFile failed: ") + errorText(e) + QLatin1Char('\n')
                        + cardsupport::NativePath(QFileInfo(path).absoluteFilePath()),
                    this);
        return false;
    }
    // Held back until the layout is written, since the message says that it was saved.
    if (!pictureError.isEmpty())
        ui::Message(QStringLiteral("ICF saved, but could not copy matching JPG:\n") + pictureError, this);
    if (!havePicture)
        return true;

    // The picture goes beside the layout unless it already lies there.
    const QString target = QDir(folder).filePath(QFileInfo(mCurrentImageFile).fileName());
    try {
        switch (editorrules::DecidePictureCopy(mCurrentImageFile, folder)) {
        case editorrules::PictureCopy::None:
        case editorrules::PictureCopy::Identical:
            break;
        case editorrules::PictureCopy::Copy: {
            QFile source(mCurrentImageFile);
            // QFile::copy fails when the target exists, so a file that turned up since the
            // decision is reported and not overwritten.
            if (!source.copy(target))
                throw FileError(int(source.error()), source.errorString());
            break;
        }
        case editorrules::PictureCopy::Conflict: {
            const int answer = ui::Ask(
                QStringLiteral("A different picture named \"%1\" is already in that folder.")
                    .arg(QFileInfo(target).fileName()),
                QStringLiteral("Replace it with the card's picture, or keep the one that is there?"),
                {QStringLiteral("Replace"), QStringLiteral("Keep")}, 1, 1, this);
            // The answer is the index into the two labels: 0 is Replace, and any other answer
            // keeps the picture that is there.
            if (answer == 0)
                copyReplacing(mCurrentImageFile, target);
            break;
        }
        }
    } catch (const std::exception& e) {
        // Only the copy failed, so the method still returns true and btnSaveICF_Pressed makes this
        // the current layout.
        ui::Message(QStringLiteral("ICF saved, but could not copy matching JPG:\n") + errorText(e), this);
    }
    return true;
}

// Puts the default layout into the program-wide values and shows it in the fields.
void wndZIZEdudaz::fakereadImageCongfigFile()
{
    editorrules::ApplyDefaultLayout();
    // The satellite fields are not part of the default layout.
    for (const editorform::Field& f : editorform::Fields()) {
        const QLatin1String name(f.name);
        if (name == QLatin1String("txtSATNameX") || name == QLatin1String("txtSATNameY"))
            continue;
        // Apart from the two skipped names, each field must have a key, because the lookup is used
        // unchecked here, unlike in UpdateUIFromSettings.
        field(name)->setText(valueText(*cardlayout::FindKey(QLatin1String(f.key))));
    }
}

void wndZIZEdudaz::SetSampleGlobals() { editorrules::SetSampleGlobals(); }

// Opens the given layout, or shows the one in memory when the path is empty or names no file. A
// FileError from LoadICFFile goes on to the caller. UseCurrentCardData is not set here, so it must
// be set beforehand for live contact values to appear in this render.
void wndZIZEdudaz::StartLiveEdit(const QString& path)
{
    if (mBaseCard.isNull())
        mBaseCard = Starter();
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        LoadICFFile(path);
        return;
    }
    UpdateUIFromSettings();
    RefreshCard();
    ForceCanvasRedraw();
}

void wndZIZEdudaz::InitForTestMode()
{
    mBaseCard = Starter();
    fakereadImageCongfigFile();
    // Must come before DoRefresh, so that the first render already shows the sample values.
    SetSampleGlobals();
    DoRefresh();
}

// Shows the layout in memory and keeps a picture that is already loaded.
void wndZIZEdudaz::InitForLiveRecord()
{
    UpdateUIFromSettings();
    if (mBaseCard.isNull()) {
        QImage picture;
        // With no picture in memory the last image file is opened again; if it is gone or
        // unreadable, the built-in card takes its place without a message.
        if (!mCurrentImageFile.isEmpty() && QFileInfo(mCurrentImageFile).isFile())
            picture.load(mCurrentImageFile);
        mBaseCard = picture.isNull() ? Starter() : picture;
    }
    RefreshCard();
    ForceCanvasRedraw();
}
