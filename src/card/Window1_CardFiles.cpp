// Card pictures as JPEG files: the file-name rule, Save As, and the managed
// folder "QSOCards" that holds the e-mail attachments.
#include "card/CardFiles.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "core/modPaths.h"
#include "core/PrivateFiles.h"
#include "core/modSettings.h"
#include "mainwindow/CurrentContact.h"
#include "mainwindow/Window1.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Characters a file name cannot hold become "_", blanks go.
QString fileSafeCharacters(const QString& text)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char(' '))
            continue;
        out += forbidden.contains(c) || c.category() == QChar::Other_Control ? QLatin1Char('_') : c;
    }
    return out;
}

// Shortens to a limit counted in UTF-8 bytes, not characters, because one accented letter takes
// two bytes or more.
QString capped(const QString& text)
{
    QString out = text;
    while (out.toUtf8().size() > cardfiles::kMaxPartBytes) {
        // A character outside the basic plane takes two QChars. When its second half has just been
        // cut, the first half goes too, or a broken character would stay at the end.
        out.chop(1);
        if (!out.isEmpty() && out.back().isHighSurrogate())
            out.chop(1);
    }
    return out;
}

QString twoDigitsOf(int value) { return Window1::TwoDigits(QString::number(value)); }

} // namespace

namespace cardfiles {

// Builds call, date, time, band and mode into one name. For "k1a/p", 2024, "3", "5", "9:07:33",
// "20m" and "ssb" it is "K1A_P_20240305_0907_20M_SSB.jpg". The time of the call is passed in and
// fills gaps in the contact's date and time.
QString BuildCardFileName(const QDateTime& now)
{
    using namespace GlobalVariables;
    const QString call = Window1::SanitizeFilePart(Callsign.trimmed().toUpper());
    QString year = capped(fileSafeCharacters(ContactYear.trimmed()));
    QString month = fileSafeCharacters(Window1::TwoDigits(ContactMonth));
    QString day = fileSafeCharacters(Window1::TwoDigits(ContactDay));
    // Year, month and day are filled one by one, so a contact that lacks only the day keeps its
    // own year and month.
    if (year.isEmpty())
        year = QString::number(now.date().year());
    if (month.isEmpty())
        month = twoDigitsOf(now.date().month());
    if (day.isEmpty())
        day = twoDigitsOf(now.date().day());

    QString time;
    const QStringList fields = ContactTime.trimmed().split(QLatin1Char(':'));
    // Hours and minutes need a colon between them; seconds are ignored. Anything else leaves the
    // time empty, and the current time is used below.
    if (fields.size() >= 2)
        time = fileSafeCharacters(Window1::TwoDigits(fields[0]) + Window1::TwoDigits(fields[1]));
    if (time.isEmpty())
        time = twoDigitsOf(now.time().hour()) + twoDigitsOf(now.time().minute());

    const QString band = Window1::SanitizeFilePart(ContactBand.trimmed().toUpper());
    const QString mode = Window1::SanitizeFilePart(ContactMode.trimmed().toUpper());
    return call + QLatin1Char('_') + year + month + day + QLatin1Char('_') + time + QLatin1Char('_') + band
           + QLatin1Char('_') + mode + QStringLiteral(".jpg");
}

namespace {
// QSaveFile writes to a temporary file and puts it in place at commit, so an existing card
// survives a failed encode or a full disk. The error text is set only when the result is false.
bool writeAs(const QImage& picture, const QString& file, const QByteArray& format, QString& error)
{
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        error = out.errorString();
        return false;
    }
    QImageWriter writer(&out, format);
    if (format == "jpeg")
        writer.setQuality(90);
    if (!writer.write(picture)) {
        error = writer.errorString();
        // Without this the half-written data could still be committed over the old file.
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) {
        error = out.errorString();
        return false;
    }
    return true;
}
} // namespace

bool WriteJpeg(const QImage& picture, const QString& file, QString& error)
{
    return writeAs(picture, file, "jpeg", error);
}

// The suffix picks the format. "card.PNG" is written as PNG; an unknown or missing suffix gives
// JPEG data under the name unchanged.
bool WritePicture(const QImage& picture, const QString& file, QString& error)
{
    QByteArray format = QFileInfo(file).suffix().toLower().toLatin1();
    // writeAs compares with "jpeg" to set the quality, so the short suffix is brought to that
    // spelling.
    if (format == "jpg")
        format = "jpeg";
    if (!QImageWriter::supportedImageFormats().contains(format))
        format = "jpeg";
    return writeAs(picture, file, format, error);
}

} // namespace cardfiles

// Pads on the left and keeps the last two characters: "7" becomes "07", "2024" becomes "24". Empty
// text stays empty instead of "00", which is how BuildCardFileName sees that a part is missing.
QString Window1::TwoDigits(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    return (QStringLiteral("00") + t).right(2);
}

// The result is never empty, so the name keeps its number of parts. The second test for "UNKNOWN"
// is for text with nothing left after cleaning.
QString Window1::SanitizeFilePart(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QStringLiteral("UNKNOWN");
    const QString out = capped(fileSafeCharacters(t));
    return out.isEmpty() ? QStringLiteral("UNKNOWN") : out;
}

QString Window1::BuildSuggestedCardFilename()
{
    return cardfiles::BuildCardFileName(QDateTime::currentDateTime());
}

QImage Window1::RenderCurrentCardPicture()
{
    RefreshCard();
    // Shared, not copied: a render replaces the picture whole, it never
    // paints on the one handed out.
    return mRenderedCard;
}

// Writes on the calling thread. A null picture or an empty name gives false without a message; a
// failed write is shown to the user here, so callers need not report it again.
bool Window1::SavePictureAsJPG(const QImage& picture, const QString& file)
{
    if (picture.isNull() || file.isEmpty())
        return false;
    QString error;
    if (cardfiles::WriteJpeg(picture, file, error))
        return true;
    ui::Message(QStringLiteral("Save failed: ") + error, this);
    return false;
}

// Writes on a pool thread and calls done back on the window's thread. Picture and name are
// captured by value, so the caller may change its own at once. Should the window be destroyed
// first, done is not called.
void Window1::SavePictureAsJPGThen(const QImage& picture, const QString& file, std::function<void(bool)> done)
{
    struct Written {
        bool ok = false;
        QString error;
    };
    auto* watcher = new QFutureWatcher<Written>(this);
    // Connected before the future is set, so even a write that ends at once is noticed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, done = std::move(done)] {
        const Written w = watcher->result();
        // The watcher is still sending its signal here, so it is deleted later, from the event
        // loop, not directly.
        watcher->deleteLater();
        if (!w.ok)
            ui::Message(QStringLiteral("Save failed: ") + w.error, this);
        done(w.ok);
    });
    // The encoder and the file's flush to disk stay off this thread.
    watcher->setFuture(QtConcurrent::run([picture, file] {
        Written w;
        w.ok = !picture.isNull() && !file.isEmpty() && cardfiles::WriteJpeg(picture, file, w.error);
        return w;
    }));
}

QString Window1::PromptForCardSaveFile()
{
    const QString suggested =
        QDir(modPaths::GetDocumentsFolder()).filePath(BuildSuggestedCardFilename());
    QString chosen = ui::ChooseFileToSave(this, QStringLiteral("Save Card As JPG"), suggested, QString());
    if (chosen.isEmpty())
        return {};
    const QString name = QFileInfo(chosen).fileName().toLower();
    // The content is JPEG whatever was typed, so "card.png" becomes "card.png.jpg".
    if (!name.endsWith(QLatin1String(".jpg")) && !name.endsWith(QLatin1String(".jpeg")))
        chosen += QStringLiteral(".jpg");
    return chosen;
}

void Window1::SaveCardAsJPG()
{
    // Rendered before the file dialog opens, so a card that cannot be drawn is reported before the
    // user has picked a name.
    const QImage picture = RenderCurrentCardPicture();
    if (picture.isNull()) {
        ui::Message(QStringLiteral("Could not render full-size card."), this);
        return;
    }
    const QString file = PromptForCardSaveFile();
    if (file.isEmpty())
        return;
    if (SavePictureAsJPG(picture, file) && modSettings::TestMode)
        modLog::Write(QStringLiteral("Card saved at 1800x1200."));
}

QString Window1::GetQSOCardsFolder()
{
    const QString app = modPaths::RequireAppDataFolder();
    QDir dir(app);
    // The folder mode applies only at creation; a folder already there keeps the permissions it
    // has.
    if (!QFileInfo(dir.filePath(QStringLiteral("QSOCards"))).isDir())
        dir.mkdir(QStringLiteral("QSOCards"), privatefiles::kFolderMode);
    return dir.filePath(QStringLiteral("QSOCards"));
}

// For a contact with full date and time the name is the same each time, so a new card replaces the
// old one. Otherwise the name follows the clock, so callers should ask once and keep the result.
QString Window1::ManagedCardFile() { return QDir(GetQSOCardsFolder()).filePath(BuildSuggestedCardFilename()); }

// Returns the path of the written file, or an empty string when there is no picture or the write
// failed.
QString Window1::SaveCurrentCardToManagedFolder()
{
    const QImage picture = RenderCurrentCardPicture();
    if (picture.isNull())
        return {};
    const QString file = ManagedCardFile();
    return SavePictureAsJPG(picture, file) ? file : QString();
}

QString Window1::ResolveCurrentAttachmentFile() { return SaveCurrentCardToManagedFolder(); }

bool Window1::RequireCurrentContact()
{
    // With none, the card would carry empty or sample values under the
    // name "UNKNOWN_..." or the sample's.
    if (HasCurrentContact())
        return true;
    ui::Message(QStringLiteral("Please select a contact first."), this);
    return false;
}

void Window1::ClearManagedQSOCardsFolder()
{
    const QString folder = GetQSOCardsFolder();
    const QFileInfo info(folder);
    // Never empty a folder that a link leads to: it may be anything.
    if (!info.isDir() || info.isSymLink())
        return;
    QDir dir(folder);
    // Hidden and system entries are not listed by default and would otherwise stay behind.
    const QFileInfoList items =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& item : items) {
        // One delete per item: a sub-folder goes only when it is empty.
        const bool removed = item.isDir() && !item.isSymLink() ? dir.rmdir(item.fileName())
                                                                : QFile::remove(item.filePath());
        // Stops at the first entry that cannot be removed and leaves the remaining ones in place,
        // without a message.
        if (!removed)
            return;
    }
}
