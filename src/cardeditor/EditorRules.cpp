/*
 * Holds the editor's decisions apart from its window: the default layout, the conversion of
 * colour, style and size text for the pickers, the suggested file names, and what happens to the
 * card picture on saving. The first two functions set shared state that the card code also uses;
 * the rest return or fill in a result. The picture functions look at the disk but change nothing
 * there, so acting on their answer is left to the caller.
 */
#include "cardeditor/EditorRules.h"

#include "card/CardLayout.h"
#include "card/CardPrimitives.h"
#include "card/CardSupport.h"
#include "core/modSettings.h"
#include "mainwindow/CurrentContact.h"

#include <QCryptographicHash>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace editorrules {

// Overwrites the shared layout values in place, so whatever layout was loaded before is lost for
// the fields assigned here.
void ApplyDefaultLayout()
{
    using namespace GlobalVariables;
    IMAGEFILE = QStringLiteral("ZIZEdudaz.jpg");
    CALLSIGN_PAD = 12;
    MONTH_PAD = 2;
    DAY_PAD = 2;
    YEAR_PAD = 4;
    TIME_PAD = 5;
    BAND_PAD = 5;
    MODE_PAD = 12;
    RST_PAD = 4;
    INFOFONT = QStringLiteral("Calibri");
    INFOFONTSIZE = 5;
    INFOFONTSTYLE = QStringLiteral("BOLD");
    INFOFONTCOLOR = QStringLiteral("WHITE");
    CALLSIGN_X = 180;
    CALLSIGN_Y = 1035;
    MONTH_X = 570;
    MONTH_Y = 1035;
    DAY_X = 655;
    DAY_Y = 1035;
    YEAR_X = 475;
    YEAR_Y = 1035;
    TIME_X = 760;
    TIME_Y = 1035;
    BAND_X = 920;
    BAND_Y = 1035;
    MODE_X = 1200;
    MODE_Y = 1035;
    RST_X = 1080;
    RST_Y = 1035;
    COMMENT_X = 125;
    COMMENT_Y = 1075;
    QString* texts[] = {&FST1, &FST2, &FST3};
    qint64* xs[] = {&FST1_X, &FST2_X, &FST3_X};
    qint64* ys[] = {&FST1_Y, &FST2_Y, &FST3_Y};
    QString* fonts[] = {&FST1FONT, &FST2FONT, &FST3FONT};
    qint64* sizes[] = {&FST1FONTSIZE, &FST2FONTSIZE, &FST3FONTSIZE};
    QString* styles[] = {&FST1FONTSTYLE, &FST2FONTSTYLE, &FST3FONTSTYLE};
    QString* colors[] = {&FST1FONTCOLOR, &FST2FONTCOLOR, &FST3FONTCOLOR};
    // The arrays are parallel: index i must mean the same free text line in all of them, or one
    // line's font would land on another.
    for (int i = 0; i < 3; ++i) {
        texts[i]->clear();
        *xs[i] = 0;
        *ys[i] = 0;
        *fonts[i] = QStringLiteral("Calibri");
        *sizes[i] = 18;
        *styles[i] = QStringLiteral("BOLD");
        *colors[i] = QStringLiteral("WHITE");
    }
    // These positions have no default place, but are still zeroed so that values from an earlier
    // layout do not linger.
    for (qint64* v : {&FREQ_X, &FREQ_Y, &PWR_X, &PWR_Y, &RSTR_X, &RSTR_Y, &THEIR_PARK_X, &THEIR_PARK_Y,
                      &YOUR_PARK_X, &YOUR_PARK_Y, &THEIR_GRID_X, &THEIR_GRID_Y, &YOUR_GRID_X, &YOUR_GRID_Y})
        *v = 0;
    MAXCOMMENTLEN = 200;
}

void SetSampleGlobals()
{
    cardvalues::SetSampleContact({QStringLiteral("19"), QStringLiteral("05"), QStringLiteral("US-4567"),
                                  QStringLiteral("CA-10234"), QStringLiteral("FN31pr"), QStringLiteral("EM12kx")});
}

// Tries hex first, then the card's own colour names, then the extra names, and ends at white for
// empty or unknown text. The leading # is optional: both #ff8000 and FF8000 give 255, 128, 0.
QColor ColorFromText(const QString& text)
{
    const QString t = text.trimmed().toUpper();
    if (t.isEmpty())
        return QColor(255, 255, 255);
    const QString h = t.startsWith(QLatin1Char('#')) ? t.mid(1) : t;
    static const QString digits = QStringLiteral("0123456789ABCDEF");
    // The digits are checked beforehand because toInt returns 0 for a pair it cannot parse, which
    // would turn a mistyped colour into a wrong one instead of passing it on to the name lookup.
    if (h.size() == 6 && std::all_of(h.begin(), h.end(), [](QChar c) { return digits.contains(c); })) {
        const auto pair = [&](int at) { return h.mid(at, 2).toInt(nullptr, 16); };
        return QColor(pair(0), pair(2), pair(4));
    }
    QColor named;
    if (carddraw::LookupColorName(t, named))
        return named;
    // The font choice knows a few more names than the card.
    static const struct {
        const char* name;
        int r, g, b;
    } more[] = {{"ORANGE", 255, 165, 0}, {"PINK", 255, 192, 203}, {"PURPLE", 128, 0, 128},
                {"GRAY", 128, 128, 128}, {"GREY", 128, 128, 128}};
    for (const auto& n : more) {
        if (t == QLatin1String(n.name))
            return QColor(n.r, n.g, n.b);
    }
    return QColor(255, 255, 255);
}

// Each channel is padded to two digits, so 255, 165, 0 becomes #FFA500, a form ColorFromText reads
// back to the same colour. Alpha is dropped.
QString HexFromColor(const QColor& color)
{
    return QStringLiteral("#%1%2%3")
        .arg(color.red(), 2, 16, QLatin1Char('0'))
        .arg(color.green(), 2, 16, QLatin1Char('0'))
        .arg(color.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

// Both flags are always written. Only these exact spellings count, apart from case and outer
// spaces, so any other text gives a plain style.
void PickerStyleFlags(const QString& style, bool& bold, bool& italic)
{
    const QString s = style.trimmed().toUpper();
    const bool both = s == QLatin1String("BOLD+ITALIC") || s == QLatin1String("BOLDITALIC");
    bold = both || s == QLatin1String("BOLD");
    italic = both || s == QLatin1String("ITALIC");
}

// Sizes below 1, such as 0 or -4, become 18, the same size the free text lines have by default;
// there is no upper limit.
qint64 PickerSize(const QString& text)
{
    const qint64 size = cardlayout::ReadLayoutInteger(text);
    return size < 1 ? 18 : size;
}

namespace {
// Cuts at the first dot, not the last: my.card.jpg gives my. A folder part must be removed
// beforehand, since its dots would count too.
QString baseBeforeDot(const QString& imageField, const QString& blank)
{
    const QString t = imageField.trimmed();
    if (t.isEmpty())
        return blank;
    const int dot = t.indexOf(QLatin1Char('.'));
    return dot >= 0 ? t.left(dot) : t;
}


// Where the picture's folder part ends (-1: the field holds none).
qsizetype folderEnd(const QString& trimmedField)
{
    return std::max(trimmedField.lastIndexOf(QLatin1Char('/')), trimmedField.lastIndexOf(QLatin1Char('\\')));
}
} // namespace

// A bare picture name decides the suggestion even when a layout file is known: card.jpg gives
// card.icf. Once the field holds a folder, the layout's own file name takes precedence, and the
// picture's name is used only if there is none.
QString SuggestedLayoutName(const QString& imageField, const QString& layoutFile)
{
    const QString t = imageField.trimmed();
    const qsizetype end = folderEnd(t);
    if (end < 0)
        return baseBeforeDot(t, QStringLiteral("MyCard")) + QStringLiteral(".icf");
    const QString layoutName = QFileInfo(layoutFile.trimmed()).fileName();
    if (!layoutName.isEmpty())
        return layoutName;
    return baseBeforeDot(t.mid(end + 1), QStringLiteral("MyCard")) + QStringLiteral(".icf");
}

QString SuggestedSampleName(const QString& imageField)
{
    // A folder part would make the suggestion a path ("Sample_/home/...")
    // or cut it at a dot of a folder ("Sample_.jpg"): the picture's own name counts.
    const QString t = imageField.trimmed();
    // Without a folder part folderEnd is -1, so mid starts at 0 and keeps the whole name.
    return QStringLiteral("Sample_") + baseBeforeDot(t.mid(folderEnd(t) + 1), QStringLiteral("SampleCard"))
           + QStringLiteral(".jpg");
}

// Chooses the picture name to save when there is no picture file to go by. The order sets the
// priority: a typed name that is found inside the target folder, then the reference of a layout
// that was read, then the bare file name. An empty result means no name could be settled on.
SavedPictureName PictureNameWithoutFile(const QString& imageField, const QString& layoutReference,
                                        bool layoutRead, const QString& targetFolder)
{
    const QString typed = imageField.trimmed();
    if (typed.isEmpty())
        return {};
    if (cardlayout::LocateImage(typed, targetFolder) == cardlayout::ImageLookup::Inside)
        return {typed, false};
    if (layoutRead)
        return {layoutReference, false};
    // The editor's own background: it goes there under the bare name, unless
    // something (a folder, a broken link) already takes that name.
    const QString bare = cardlayout::ImageFileNamePart(typed);
    const cardlayout::ImageLookup where = cardlayout::LocateImage(bare, targetFolder);
    if (where == cardlayout::ImageLookup::Inside)
        return {bare, false};
    const QFileInfo there(QDir(targetFolder).filePath(bare));
    // exists() follows links and is false for a broken one, so isSymLink() is needed to notice
    // that the name is taken.
    if (where == cardlayout::ImageLookup::Missing && !bare.isEmpty() && !there.exists() && !there.isSymLink())
        return {bare, true};
    return {};
}

// Canonical paths resolve links and .. parts, so two spellings of one folder match. A path that
// does not exist yields an empty string, and the empty check stops two missing folders from
// counting as the same.
bool SameFolder(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    return !ca.isEmpty() && ca == cb;
}

namespace {
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Hashing from the open file reads it in pieces, so a large picture is not held in memory
    // whole.
    hash.addData(&f);
    return hash.result();
}
} // namespace

PictureCopy DecidePictureCopy(const QString& picturePath, const QString& targetFolder)
{
    const QFileInfo picture(picturePath);
    if (picturePath.isEmpty() || !picture.isFile())
        return PictureCopy::None;
    // Tested before looking for a file of the same name, because in the same folder that file
    // would be the picture itself and would be reported as Identical.
    if (SameFolder(picture.absolutePath(), targetFolder))
        return PictureCopy::None;
    const QFileInfo there(QDir(targetFolder).filePath(picture.fileName()));
    if (!there.exists())
        return PictureCopy::Copy;
    // The sizes are compared first, so files of different length are told apart without reading
    // either one.
    if (there.size() == picture.size() && fileHash(there.filePath()) == fileHash(picturePath))
        return PictureCopy::Identical;
    return PictureCopy::Conflict;
}

} // namespace editorrules
