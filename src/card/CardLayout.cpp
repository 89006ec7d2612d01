/*
 * Reads, applies and writes card layouts as "KEY:value" lines. One table ties each key name to a
 * global variable and its default, and the loading, resetting and listing functions all work from
 * it. Loading goes from ReadLayoutEntries, which splits a file into entries, to ApplyKeyValue,
 * which stores one entry in its global; the lines for WriteLayoutFile come from the listing
 * functions. The layout itself lives in those shared globals, so applying a key takes effect for
 * everything that reads them. Image names are checked separately and must lie directly in the
 * given folder.
 */
#include "card/CardLayout.h"

#include "core/Errors.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QFileInfo>
#include <algorithm>
#include <limits>

namespace cardlayout {
namespace {

using namespace GlobalVariables;

// One table row. key.type decides which default counts; the other one is just a filler (0 or
// nullptr).
struct KeyWithDefault {
    Key key;
    qint64 defaultInteger;
    const char* defaultText;
};

// The name serves both as the text of the key and as the variable whose address is stored, so
// renaming a global also changes the key in layout files.
#define ORV_INT(name, def) {{#name, KeyType::Integer, &name, nullptr}, def, nullptr}
#define ORV_TEXT(name, def) {{#name, KeyType::Text, nullptr, &name}, 0, def}

// In the writer's order; the defaults are the main window's default layout.
const std::vector<KeyWithDefault>& table()
{
    // Built once, on the first call. The rows hold addresses of the globals, not copies, so later
    // changes to a global are seen through them. Moving a row changes the order of the written
    // lines.
    static const std::vector<KeyWithDefault> keys = {
        ORV_TEXT(IMAGEFILE, "ZIZEdudaz.jpg"),
        ORV_INT(CALLSIGN_PAD, 12),
        ORV_INT(MONTH_PAD, 2),
        ORV_INT(DAY_PAD, 2),
        ORV_INT(YEAR_PAD, 4),
        ORV_INT(TIME_PAD, 5),
        ORV_INT(BAND_PAD, 5),
        ORV_INT(MODE_PAD, 12),
        ORV_INT(RST_PAD, 4),
        ORV_TEXT(INFOFONT, "Calibri"),
        ORV_INT(INFOFONTSIZE, 5),
        ORV_TEXT(INFOFONTSTYLE, "BOLD"),
        ORV_TEXT(INFOFONTCOLOR, "WHITE"),
        ORV_INT(CALLSIGN_X, 200),
        ORV_INT(CALLSIGN_Y, 1035),
        ORV_INT(MONTH_X, 570),
        ORV_INT(MONTH_Y, 1035),
        ORV_INT(DAY_X, 655),
        ORV_INT(DAY_Y, 1035),
        ORV_INT(YEAR_X, 475),
        ORV_INT(YEAR_Y, 1035),
        ORV_INT(TIME_X, 760),
        ORV_INT(TIME_Y, 1035),
        ORV_INT(BAND_X, 920),
        ORV_INT(BAND_Y, 1035),
        ORV_INT(MODE_X, 1200),
        ORV_INT(MODE_Y, 1035),
        ORV_INT(RST_X, 1090),
        ORV_INT(RST_Y, 1035),
        ORV_INT(COMMENT_X, 125),
        ORV_INT(COMMENT_Y, 1075),
        ORV_TEXT(FST1, ""),
        ORV_INT(FST1_X, 0),
        ORV_INT(FST1_Y, 0),
        ORV_TEXT(FST1FONT, "Calibri"),
        ORV_INT(FST1FONTSIZE, 18),
        ORV_TEXT(FST1FONTSTYLE, "BOLD"),
        ORV_TEXT(FST1FONTCOLOR, "WHITE"),
        ORV_TEXT(FST2, ""),
        ORV_INT(FST2_X, 0),
        ORV_INT(FST2_Y, 0),
        ORV_TEXT(FST2FONT, "Calibri"),
        ORV_INT(FST2FONTSIZE, 18),
        ORV_TEXT(FST2FONTSTYLE, "BOLD"),
        ORV_TEXT(FST2FONTCOLOR, "WHITE"),
        ORV_TEXT(FST3, ""),
        ORV_INT(FST3_X, 0),
        ORV_INT(FST3_Y, 0),
        ORV_TEXT(FST3FONT, "Calibri"),
        ORV_INT(FST3FONTSIZE, 18),
        ORV_TEXT(FST3FONTSTYLE, "BOLD"),
        ORV_TEXT(FST3FONTCOLOR, "WHITE"),
        ORV_INT(FREQ_X, 0),
        ORV_INT(FREQ_Y, 0),
        ORV_INT(PWR_X, 0),
        ORV_INT(PWR_Y, 0),
        ORV_INT(RSTR_X, 0),
        ORV_INT(RSTR_Y, 0),
        ORV_INT(THEIR_PARK_X, 0),
        ORV_INT(THEIR_PARK_Y, 0),
        ORV_INT(YOUR_PARK_X, 0),
        ORV_INT(YOUR_PARK_Y, 0),
        ORV_INT(THEIR_GRID_X, 0),
        ORV_INT(THEIR_GRID_Y, 0),
        ORV_INT(YOUR_GRID_X, 0),
        ORV_INT(YOUR_GRID_Y, 0),
        ORV_INT(SAT_NAME_X, 0),
        ORV_INT(SAT_NAME_Y, 0),
        ORV_INT(MAXCOMMENTLEN, 200),
    };
    return keys;
}

#undef ORV_INT
#undef ORV_TEXT

} // namespace

// The public view of the table, without the defaults. The list is built once and never changed, so
// pointers into it, such as those from FindKey, stay valid.
const std::vector<Key>& Keys()
{
    static const std::vector<Key> keys = [] {
        std::vector<Key> out;
        for (const auto& k : table())
            out.push_back(k.key);
        return out;
    }();
    return keys;
}

// The comparison is exact, so the name must already be in upper case, as SplitEntryLine delivers
// it. An unknown name gives nullptr.
const Key* FindKey(const QString& upperName)
{
    for (const Key& k : Keys()) {
        if (upperName == QLatin1String(k.name))
            return &k;
    }
    return nullptr;
}

// Reads a number as text, without floating point, so large values lose no digits. It collects the
// significant digits and the count of those before the point, then lets the exponent shift that
// count. "12.9px" gives digits "129" with 2 whole digits, so 12; "1.5e3" gives "15" with 1 + 3 =
// 4, so 1500. Text without a leading number gives 0.
qint64 ReadLayoutInteger(const QString& value)
{
    // The longest leading decimal number: sign, digits, fraction, exponent.
    const QString s = value.trimmed();
    const auto digitAt = [&s](qsizetype at) { return at < s.size() && s[at] >= u'0' && s[at] <= u'9'; };
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        negative = s[i++] == u'-';
    // The significant digits and how many of them stand before the point.
    QString digits;
    qint64 wholeDigits = 0;
    bool seenPoint = false;
    bool any = false;
    for (; i < s.size(); ++i) {
        if (digitAt(i)) {
            any = true;
            // Leading zeros are not stored, but those after the point still count: "0.05e2" keeps
            // "5" with -1 whole digits, and the exponent lifts that to 1, so the result is 5.
            if (digits.isEmpty() && s[i] == u'0') {
                if (seenPoint)
                    --wholeDigits; // 0.05: the 5 stands one place lower
                continue;
            }
            digits += s[i];
            if (!seenPoint)
                ++wholeDigits;
        } else if (s[i] == u'.' && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    // A lone sign, a lone point or plain text ends here.
    if (!any)
        return 0;
    // An exponent counts only when digits follow the "e".
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        qsizetype j = i + 1;
        bool expNegative = false;
        if (j < s.size() && (s[j] == u'-' || s[j] == u'+'))
            expNegative = s[j++] == u'-';
        if (digitAt(j)) {
            qint64 exponent = 0;
            // Capped at 1,000,000 so that a very long exponent can't overflow; a shift of that
            // size runs into a limit or to 0 anyway.
            for (; digitAt(j); ++j)
                exponent = std::min<qint64>(exponent * 10 + (s[j].unicode() - '0'), 1000000);
            wholeDigits += expNegative ? -exponent : exponent;
        }
    }
    // All zeros, or a value below 1 such as 0.5, has no whole part.
    if (digits.isEmpty() || wholeDigits <= 0)
        return 0;
    // The whole part, cut toward zero; beyond 64 bits it stays at the limit.
    constexpr qint64 limit = std::numeric_limits<qint64>::max();
    qint64 whole = 0;
    for (qint64 d = 0; d < wholeDigits; ++d) {
        // Places beyond the stored digits count as zeros, which turns "15" with 4 whole digits
        // into 1500.
        const int digit = d < digits.size() ? digits[d].unicode() - '0' : 0;
        // Tested before the multiplication, since signed overflow is undefined in C++. The
        // smallest 64-bit number also leaves here, with its correct value.
        if (whole > (limit - digit) / 10)
            return negative ? std::numeric_limits<qint64>::min() : limit;
        whole = whole * 10 + digit;
    }
    return negative ? -whole : whole;
}

// Splits at the first colon, so a value may contain more of them: "fst1: QSL: TNX" gives "FST1"
// and "QSL: TNX". Blank lines, lines that start with an apostrophe and lines without a colon
// return false and leave key and value untouched.
bool SplitEntryLine(const QString& line, QString& key, QString& value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char('\'')))
        return false;
    const int colon = t.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    key = t.left(colon).trimmed().toUpper();
    value = t.mid(colon + 1).trimmed();
    return true;
}

// Writes straight into the global behind the key. An unknown key returns false and changes
// nothing; a number that can't be read is stored as 0, not refused.
bool ApplyKeyValue(const QString& upperKey, const QString& value)
{
    const Key* k = FindKey(upperKey);
    if (!k)
        return false;
    if (k->type == KeyType::Integer)
        *k->integer = ReadLayoutInteger(value);
    else
        *k->text = value;
    return true;
}

// Resets every key in the table, so nothing from an earlier layout remains.
void ApplyDefaultLayout()
{
    for (const auto& k : table()) {
        if (k.key.type == KeyType::Integer)
            *k.key.integer = k.defaultInteger;
        else
            *k.key.text = QString::fromLatin1(k.defaultText);
    }
}

// Cuts at the last slash of either kind, so a Windows path works on any platform: "C:\cards\a.jpg"
// gives "a.jpg". Without a slash both searches return -1 and the whole name is kept.
QString ImageFileNamePart(const QString& value)
{
    const QString v = value.trimmed();
    const int cut = std::max(v.lastIndexOf(QLatin1Char('/')), v.lastIndexOf(QLatin1Char('\\')));
    return v.mid(cut + 1);
}

// Tells apart a name that leads out of the folder (Outside), one with no usable file (Missing) and
// a file directly in the folder (Inside). path is written only for Inside and may be null.
ImageLookup LocateImage(const QString& value, const QString& folder, QString* path)
{
    const QString name = value.trimmed();
    // Any slash is refused before the disk is touched, even when the path would point back into
    // the folder.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String(".")
        || name == QLatin1String(".."))
        return ImageLookup::Outside;
    if (name.isEmpty() || folder.isEmpty())
        return ImageLookup::Missing;
    const QFileInfo file(QDir(folder).filePath(name));
    if (!file.exists())
        return ImageLookup::Missing;
    // A link inside the folder must not lead out of it.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalFile = file.canonicalFilePath();
    // Both sides are compared with their links resolved. If a.jpg links to /other/b.jpg, its real
    // parent is /other, not the folder, and the answer is Outside.
    if (canonicalFolder.isEmpty() || QFileInfo(canonicalFile).absolutePath() != canonicalFolder)
        return ImageLookup::Outside;
    // A directory with the right name exists but is no image file.
    if (!file.isFile())
        return ImageLookup::Missing;
    if (path)
        *path = file.absoluteFilePath();
    return ImageLookup::Inside;
}

// For callers that need no reason: Outside and Missing both become an empty string.
QString ResolveImageInsideFolder(const QString& value, const QString& folder)
{
    QString path;
    return LocateImage(value, folder, &path) == ImageLookup::Inside ? path : QString();
}

// Lists the current values in table order but leaves out the two satellite-name positions, which
// EditorLayoutLines includes.
QStringList SavedLayoutLines()
{
    QStringList lines;
    for (const Key& k : Keys()) {
        const QLatin1String name(k.name);
        if (name == QLatin1String("SAT_NAME_X") || name == QLatin1String("SAT_NAME_Y"))
            continue;
        const QString value =
            k.type == KeyType::Integer ? QString::number(*k.integer) : *k.text;
        lines << QString(name) + QLatin1Char(':') + value;
    }
    return lines;
}

// Returns the entries in file order and applies none of them. Unknown and repeated keys are kept,
// so if the caller applies them in turn, the last one wins. A file that can't be opened or read
// throws FileError.
std::vector<Entry> ReadLayoutEntries(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(int(file.error()), file.errorString());
    const QByteArray bytes = file.readAll();
    // readAll() has no failure result of its own, so the error state must be checked or a partial
    // read would pass for a short layout.
    if (file.error() != QFileDevice::NoError)
        throw FileError(int(file.error()), file.errorString());
    QString text = QString::fromUtf8(bytes);
    // A byte order mark left in place would become part of the first key, which FindKey would then
    // not match.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // The pair comes first in the pattern, so a CR LF counts as one line end and not two.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    std::vector<Entry> entries;
    for (const QString& line : text.split(lineEnd)) {
        Entry e;
        if (SplitEntryLine(line, e.key, e.value))
            entries.push_back(std::move(e));
    }
    return entries;
}

namespace {
// One "KEY:value" line; a line break inside a text becomes a blank, so a
// value can never start a line of its own.
QString entryLine(const Key& k, const QString& value)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QString v = value;
    if (k.type == KeyType::Text)
        v.replace(lineBreak, QStringLiteral(" "));
    return QLatin1String(k.name) + QLatin1Char(':') + v;
}
} // namespace

// Lists the current values of all keys, read from the globals at the time of the call.
QStringList EditorLayoutLines()
{
    QStringList lines;
    for (const Key& k : Keys())
        lines << entryLine(k, k.type == KeyType::Integer ? QString::number(*k.integer) : *k.text);
    return lines;
}

// Takes the values from the table's defaults and leaves the globals alone, unlike
// ApplyDefaultLayout.
QStringList DefaultLayoutLines()
{
    QStringList lines;
    for (const auto& k : table()) {
        lines << entryLine(k.key, k.key.type == KeyType::Integer ? QString::number(k.defaultInteger)
                                                                 : QString::fromLatin1(k.defaultText));
    }
    return lines;
}

// Ends each line with "\n", the last one too. QSaveFile puts the new file in place only on
// commit(), so when this throws, the earlier layout file is still there.
void WriteLayoutFile(const QString& path, const QStringList& lines)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw FileError(int(out.error()), out.errorString());
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + '\n';
    if (out.write(bytes) != bytes.size() || !out.commit())
        throw FileError(int(out.error()), out.errorString());
}

} // namespace cardlayout
