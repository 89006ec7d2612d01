// Choosing the card design, making a picture the background, the bare
// background of an empty list, and the selected contact's card values.
#include "card/CardLayout.h"
#include "card/CardSupport.h"
#include "card/Starter.h"
#include "card/wndCardSelection.h"
#include "core/App.h"
#include "core/Ui.h"
#include "core/modSettings.h"
#include "mainwindow/CurrentContact.h"
#include "mainwindow/Window1.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace cardvalues {

// Fills the current contact from the Contacts row of key; false when there
// is no database or no such row. Database errors reach the caller.
bool ReadContactIntoGlobals(qint64 key)
{
    SQLite::Database* db = App().db();
    if (!db)
        return false;
    SQLite::Statement q(*db, "SELECT Callsign, ContactDate, ContactTime, Band, Mode, RST_Sent, fldFrequency, "
                             "fldPower, RST_Rcvd, Comment, My_Sig_Info, Sig_Info, YOUR_GRID, THEIR_GRID "
                             "FROM Contacts WHERE PriKey = ?");
    q.bind(1, static_cast<int64_t>(key));
    // Nothing global has been written up to here, so a missing row leaves the previous contact's
    // values as they were.
    if (!q.executeStep())
        return false;
    const auto text = [&](const char* column) {
        // A NULL column comes back as empty text, so the fields below need no check of their own.
        return QString::fromUtf8(q.getColumn(column).getText()).trimmed();
    };
    using namespace GlobalVariables;
    Callsign = text("Callsign");
    const QString date = text("ContactDate");
    // Parts are cut by position: "2024-03-15" gives "2024", "03" and "15". A shorter date leaves
    // all three empty, and BuildCardFileName then puts in today's.
    const bool whole = date.size() >= 10;
    ContactYear = whole ? date.left(4) : QString();
    ContactMonth = whole ? date.mid(5, 2) : QString();
    ContactDay = whole ? date.right(2) : QString();
    ContactTime = text("ContactTime");
    ContactBand = text("Band");
    ContactMode = text("Mode");
    ContactRST = text("RST_Sent");
    ContactFrequency = text("fldFrequency");
    ContactPower = text("fldPower");
    ContactRSTR = text("RST_Rcvd");
    Comment = text("Comment");
    ContactYOUR_PARK = text("My_Sig_Info");
    ContactTHEIR_PARK = text("Sig_Info");
    ContactYOUR_GRID = text("YOUR_GRID");
    ContactTHEIR_GRID = text("THEIR_GRID");
    RecComment = Comment;
    return true;
}

} // namespace cardvalues

// Opens the picker in the folder of the layout in use, or in the settings file's folder when that
// layout is gone. Cancelling leaves the settings and the card alone.
void Window1::btnSelectCard_Pressed()
{
    try {
        wndCardSelection picker(this);
        const QString current = modSettings::CardImageICF.trimmed();
        QString start;
        if (!current.isEmpty() && QFileInfo(current).isFile())
            start = QFileInfo(current).absolutePath();
        if (start.isEmpty() || !QFileInfo(start).isDir())
            start = QFileInfo(modSettings::GetSettingsFile()).absolutePath();
        if (QFileInfo(start).isDir())
            picker.LoadDirectory(start);
        ui::seam().exec(picker);
        if (!picker.WasSelected)
            return;
        // Stored before reading, so the choice stays even when reading fails.
        modSettings::CardImageICF = picker.SelectedICFPath;
        modSettings::SaveSettings();
        if (QFileInfo(modSettings::CardImageICF).isFile())
            LoadICFFile(modSettings::CardImageICF);
        else
            ui::Message(QStringLiteral("ICF not found: ") + modSettings::CardImageICF, this);
    } catch (const std::exception& e) {
        // LoadICFFile reports a bad layout by throwing, so its errors end here together with those
        // of the picker.
        App().Event_UnhandledException(e);
    }
}

// Makes a picture file the card's background. The path is tried as given first, then inside
// ICFDirLocation: "card.png" with the folder "C:/Cards" becomes "C:/Cards/card.png".
void Window1::LoadImaage(const QString& path)
{
    const QString trimmed = path.trimmed();
    QString file = trimmed;
    const QString folder = GlobalVariables::ICFDirLocation.trimmed();
    if (!QFileInfo(file).isFile() && !folder.isEmpty())
        file = QDir(folder).filePath(trimmed);
    if (trimmed.isEmpty() || !QFileInfo(file).isFile()) {
        ui::Message(QStringLiteral("The specified file does not exist: ") + path, this);
        return;
    }
    // Loaded into a local first: a file that is no readable picture leaves the present background
    // and its path unchanged.
    QImage picture;
    if (!picture.load(file)) {
        ui::Message(QStringLiteral("Could not open the picture file: ") + cardsupport::NativePath(file), this);
        return;
    }
    mBaseCard = picture;
    mCurrentImagePath = cardsupport::NativePath(QFileInfo(file).absoluteFilePath());
    DoRefresh();
}

// Shows the background without any contact text. A background already in memory wins, then the
// last picture path, then the picture named by the layout in the settings; with none of these the
// starter card is shown.
void Window1::ShowSavedCardBackgroundOnly()
{
    if (mBaseCard.isNull()) {
        QString path = mCurrentImagePath.trimmed();
        if (path.isEmpty()) {
            // A layout's picture is taken only from inside the layout's folder;
            // a bare name found nowhere there is still looked for by name.
            const QString named = GetImagePathFromICF(modSettings::CardImageICF);
            const QString beside = cardlayout::ResolveImageInsideFolder(
                named, QFileInfo(modSettings::CardImageICF.trimmed()).absolutePath());
            path = beside;
            // A name containing a slash or backslash is not tried again, so a layout cannot point
            // outside its folder by giving a path.
            if (path.isEmpty() && !named.contains(QLatin1Char('/')) && !named.contains(QLatin1Char('\\')))
                path = named;
            if (path.isEmpty() && !named.isEmpty()) {
                ui::Message(QStringLiteral("The specified file does not exist: ") + named, this);
                return;
            }
        }
        if (!path.isEmpty()) {
            // LoadImaage sets the background and refreshes by itself, or tells the user why it
            // could not, so nothing is left to draw here.
            LoadImaage(path);
            return;
        }
    }
    mRenderedCard = mBaseCard.isNull() ? Starter() : mBaseCard;
    ForceCanvasRedraw();
}

// Takes the picture name from the first line of the layout alone. A missing, unreadable or empty
// file gives an empty string. ExtractImageFilename returns a line without the IMAGEFILE key whole,
// so the result is a candidate name, not proof of a picture.
QString Window1::GetImagePathFromICF(const QString& icfPath)
{
    const QString path = icfPath.trimmed();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    if (in.atEnd())
        return {};
    const QString first = in.readLine();
    if (in.status() != QTextStream::Ok)
        return {};
    return ExtractImageFilename(first);
}

void Window1::SetGlobalsFromSelectedRecord()
{
    const qint64 key = CurrentContactKey();
    // Keys start at 1, so a smaller one means no contact and the database is not asked. Sample
    // values also stand in when the row is gone; a database error goes on to the caller instead.
    if (key < 1 || !cardvalues::ReadContactIntoGlobals(key))
        SetSampleGlobals();
}
