#pragma once
// The card layout: one program-wide value per key of a card layout file
// (".icf"), named exactly as the key. The main window's reader, the renderer
// and the card layout editor all work on these same values.
#include <QString>
#include <QStringList>
#include <vector>

class QPainter;

namespace GlobalVariables {

inline QString IMAGEFILE;
inline qint64 CALLSIGN_PAD = 0;
inline qint64 MONTH_PAD = 0;
inline qint64 DAY_PAD = 0;
inline qint64 YEAR_PAD = 0;
inline qint64 TIME_PAD = 0;
inline qint64 BAND_PAD = 0;
inline qint64 MODE_PAD = 0;
inline qint64 RST_PAD = 0;
inline QString INFOFONT;
inline qint64 INFOFONTSIZE = 0;
inline QString INFOFONTSTYLE;
inline QString INFOFONTCOLOR;
inline qint64 CALLSIGN_X = 0;
inline qint64 CALLSIGN_Y = 0;
inline qint64 MONTH_X = 0;
inline qint64 MONTH_Y = 0;
inline qint64 DAY_X = 0;
inline qint64 DAY_Y = 0;
inline qint64 YEAR_X = 0;
inline qint64 YEAR_Y = 0;
inline qint64 TIME_X = 0;
inline qint64 TIME_Y = 0;
inline qint64 BAND_X = 0;
inline qint64 BAND_Y = 0;
inline qint64 MODE_X = 0;
inline qint64 MODE_Y = 0;
inline qint64 RST_X = 0;
inline qint64 RST_Y = 0;
inline qint64 COMMENT_X = 0;
inline qint64 COMMENT_Y = 0;
inline QString FST1;
inline qint64 FST1_X = 0;
inline qint64 FST1_Y = 0;
inline QString FST1FONT;
inline qint64 FST1FONTSIZE = 0;
inline QString FST1FONTSTYLE;
inline QString FST1FONTCOLOR;
inline QString FST2;
inline qint64 FST2_X = 0;
inline qint64 FST2_Y = 0;
inline QString FST2FONT;
inline qint64 FST2FONTSIZE = 0;
inline QString FST2FONTSTYLE;
inline QString FST2FONTCOLOR;
inline QString FST3;
inline qint64 FST3_X = 0;
inline qint64 FST3_Y = 0;
inline QString FST3FONT;
inline qint64 FST3FONTSIZE = 0;
inline QString FST3FONTSTYLE;
inline QString FST3FONTCOLOR;
inline qint64 FREQ_X = 0;
inline qint64 FREQ_Y = 0;
inline qint64 PWR_X = 0;
inline qint64 PWR_Y = 0;
inline qint64 RSTR_X = 0;
inline qint64 RSTR_Y = 0;
inline qint64 THEIR_PARK_X = 0;
inline qint64 THEIR_PARK_Y = 0;
inline qint64 YOUR_PARK_X = 0;
inline qint64 YOUR_PARK_Y = 0;
inline qint64 THEIR_GRID_X = 0;
inline qint64 THEIR_GRID_Y = 0;
inline qint64 YOUR_GRID_X = 0;
inline qint64 YOUR_GRID_Y = 0;
inline qint64 MAXCOMMENTLEN = 80;
inline qint64 SAT_NAME_X = 0;
inline qint64 SAT_NAME_Y = 0;

// The folder against which a bare picture name is resolved when it names no
// existing file (the program's folder once the renderer has run).
inline QString ICFDirLocation;

// The satellite name the card layout editor's preview draws (a live preview
// copies the main window's; a test preview keeps what is there).
inline QString SAT_NAME;

// Width of a box of `pad` "0" characters in the painter's current font; 0
// when pad is below 1.
double PadBoxWidthPx(QPainter& g, qint64 pad);
// Draws text centred in the pad box whose left edge is x; y is the text's top.
void DrawTextCenteredByPad(QPainter& g, const QString& text, qint64 x, qint64 y, qint64 pad);

} // namespace GlobalVariables

namespace cardlayout {

enum class KeyType { Integer, Text };

struct Key {
    const char* name;
    KeyType type;
    qint64* integer; // set for integer keys
    QString* text;   // set for text keys
};

// The 69 keys in the order the editor's writer puts them into a file.
const std::vector<Key>& Keys();
// The key of that upper-case name, or nullptr.
const Key* FindKey(const QString& upperName);

// A layout integer: the leading decimal number (sign, fraction and exponent
// allowed, as in "-1.5e2") truncated toward zero; 0 when the text starts
// with no number; beyond 64 bits the nearest limit.
qint64 ReadLayoutInteger(const QString& value);

// Splits one file line into its key (trimmed, upper-cased) and value
// (trimmed). False for blank lines, comment lines and lines without a colon.
bool SplitEntryLine(const QString& line, QString& key, QString& value);

// Stores one value by the key table; false when the key matches none.
bool ApplyKeyValue(const QString& upperKey, const QString& value);

// The main window's default layout: every key set to its default.
void ApplyDefaultLayout();

// The file-name part of an IMAGEFILE value: its last path component (either
// separator), or empty when it names no file.
QString ImageFileNamePart(const QString& value);

// Where an IMAGEFILE value points, seen from the layout's folder: a file
// inside it (path set), somewhere outside it (a separator, "." or "..", or
// a link leading out), or nothing there.
enum class ImageLookup { Inside, Outside, Missing };
ImageLookup LocateImage(const QString& value, const QString& folder, QString* path = nullptr);

// The picture an IMAGEFILE value names inside folder, or empty when the value
// leaves the folder or no such file exists.
QString ResolveImageInsideFolder(const QString& value, const QString& folder);

// The 67 lines of the writer that nothing calls (no satellite-name keys).
QStringList SavedLayoutLines();

// One "KEY:value" entry of a layout file, split as SplitEntryLine does.
struct Entry {
    QString key;
    QString value;
};

// Reads a whole layout file (UTF-8, a byte-order mark dropped, lines ending
// in CR LF, LF or a lone CR) into its entries, in file order. Nothing is
// applied, so a read error leaves every value as it was. Throws FileError.
std::vector<Entry> ReadLayoutEntries(const QString& path);

// The 69 lines of the editor's writer, in key-table order, integers in plain
// decimal and texts as held, except that a line break inside a text becomes
// a blank (a value can never start a line of its own).
QStringList EditorLayoutLines();
// The same 69 lines for the default layout, leaving the values alone.
QStringList DefaultLayoutLines();

// Replaces the file by the lines, each ended by "\n", in one piece
// (QSaveFile). Throws FileError.
void WriteLayoutFile(const QString& path, const QStringList& lines);

} // namespace cardlayout
