/*
 * Keeps the list of parks in memory and answers lookups of a park's grid, name and details from
 * it. A list comes from a stored CSV file or from downloaded bytes; both go through one parser,
 * and the result replaces the list in use as a whole. Loading and installing each exist in a
 * direct form and one that works aside. A shared ticket number decides which result may take
 * effect, so work that finishes late can't replace a newer list. Lookups before the first load
 * simply find nothing.
 */
#include "pota/modPOTA.h"

#include "core/Background.h"
#include "core/Errors.h"
#include "core/FileOps.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "core/modPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QSaveFile>
#include <QStringDecoder>

namespace modPOTA {

namespace {

// For a reference listed twice, first with grid EM12 and then with none, info.grid ends up empty
// while grid keeps EM12.
struct Park {
    ParkInfo info;   // the last row of the reference
    QString grid;    // the last non-empty grid of the reference
};
using ParkList = QHash<QString, Park>;

// Absent until a file has been loaded.
std::optional<ParkList> gParks;

// The reference is trimmed and upper-cased just as the parser makes its keys, so " us-0001 " finds
// "US-0001". The pointer leads into the list in use and is good only until that list is replaced;
// callers copy what they need at once.
const Park* findPark(const QString& reference)
{
    if (!gParks)
        return nullptr;
    const auto it = gParks->constFind(reference.trimmed().toUpper());
    return it == gParks->cend() ? nullptr : &*it;
}

// Splits one CSV line into views. Unquoted fields are views into the line;
// a field with quotes is rebuilt in `owned` (its character data stays put
// when the list grows, so the views stay valid until the next call).
void splitFields(QStringView line, QList<QStringView>& fields, QList<QString>& owned)
{
    fields.clear();
    owned.clear();
    qsizetype start = 0;
    bool quoted = false;
    bool rebuilt = false;
    QString text;
    // Closes the field that ends before `end`. A rebuilt field has to be moved into `owned` first,
    // so that its view points at text that outlives `text`.
    const auto endField = [&](qsizetype end) {
        if (rebuilt) {
            owned.append(std::move(text));
            fields.append(owned.last());
            text = QString();
        } else {
            fields.append(line.mid(start, end - start));
        }
        rebuilt = false;
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'"') {
            if (!rebuilt) {
                // The first quote in a field switches it from a view to a copy, starting with
                // whatever stood before the quote. From then on each character is added by hand.
                text = line.mid(start, i - start).toString();
                rebuilt = true;
            }
            // Inside quotes a doubled quote stands for one. The field "Park, ""A""" gives Park,
            // "A": the outer quotes only toggle the state, and the comma between them doesn't
            // split.
            if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                text += u'"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == u',' && !quoted) {
            endField(i);
            start = i + 1;
        } else if (rebuilt) {
            text += c;
        }
    }
    // The last field has no comma after it. An empty line therefore gives one empty field, and
    // "a," gives two.
    endField(line.size());
}

// The next line of the text from `pos` on, without its line break.
bool nextLine(QStringView text, qsizetype& pos, QStringView& line)
{
    if (pos >= text.size())
        return false;
    qsizetype end = text.indexOf(u'\n', pos);
    if (end < 0)
        end = text.size();
    line = text.mid(pos, end - pos);
    if (line.endsWith(u'\r'))
        line.chop(1);
    // Steps past the break. Without a final break this lands beyond the end, and the next call
    // returns false; a text ending in a break gives no extra empty line.
    pos = end + 1;
    return true;
}

// A park list as parsed, before it is put in use.
struct Parsed {
    ParkList parks;
    bool empty = false;     // nothing at all, not even a header
    bool badHeader = false; // no "reference" or no "grid" column
};

// Never throws for bad content: an empty text or a header without the needed columns is flagged
// and leaves the park list empty, and the callers decide what that means.
Parsed parseParkList(const QByteArray& bytes)
{
    Parsed parsed;
    QStringDecoder decode(QStringConverter::Utf8);
    QString content = decode(bytes);
    if (content.startsWith(QChar(0xFEFF)))
        content.remove(0, 1);
    if (content.isEmpty()) {
        parsed.empty = true;
        return parsed;
    }

    const QStringView text(content);
    qsizetype pos = 0;
    QStringView line;
    QList<QStringView> fields;
    QList<QString> owned;
    nextLine(text, pos, line);
    splitFields(line, fields, owned);
    qsizetype refCol = -1, gridCol = -1, nameCol = -1, locCol = -1;
    // Columns are found by name, in whatever order they stand; name and location may be absent and
    // then read as empty.
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QString name = fields[i].trimmed().toString().toLower().remove(u'"');
        if (name == u"reference")
            refCol = i;
        else if (name == u"grid")
            gridCol = i;
        else if (name == u"name")
            nameCol = i;
        else if (name == u"locationdesc")
            locCol = i;
    }
    if (refCol < 0 || gridCol < 0) {
        parsed.badHeader = true;
        return parsed;
    }

    ParkList& parks = parsed.parks;
    // The count of line breaks is about the number of rows, which spares the table repeated
    // growth.
    parks.reserve(text.count(u'\n'));
    // Reads from the current row, since `fields` is held by reference, and copies the text because
    // the views end with the next split.
    const auto at = [&fields](qsizetype col) {
        return col >= 0 && col < fields.size() ? fields[col].trimmed().toString() : QString();
    };
    while (nextLine(text, pos, line)) {
        if (line.trimmed().isEmpty())
            continue;
        splitFields(line, fields, owned);
        if (fields.size() <= refCol || fields.size() <= gridCol)
            continue;
        QString ref = at(refCol).toUpper();
        if (ref.isEmpty())
            continue;
        QString grid = at(gridCol).toUpper();
        Park& park = parks[ref];
        if (!grid.isEmpty())
            park.grid = grid;
        // The row's values are moved out only here, after `ref` has served as the key and `grid`
        // has been copied.
        park.info = {std::move(ref), at(nameCol), at(locCol), std::move(grid)};
    }
    return parsed;
}

// Puts a list in use; the one it replaces is freed aside.
void putInUse(ParkList parks)
{
    if (std::optional<ParkList> old = std::exchange(gParks, std::move(parks)))
        background::Discard(std::move(*old));
}

const QString kBadHeaderMessage = QStringLiteral("POTA park file is missing reference or grid columns.");

// Every load takes the next ticket; a list parsed aside is put in use only
// while its ticket is still the last one, so a later load always wins.
quint64 gLastTicket = 0;
// A count and not a flag, because several loads can overlap; each one takes itself off first thing
// when it finishes, whether or not its result is used.
int gLoadsAside = 0;

QByteArray readWhole(QFile& file)
{
    // readAll gives no sign of failure in its result, so the file's error state tells a failed
    // read from an empty file.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileError(EIO, file.errorString());
    return bytes;
}

// Checks a downloaded list before it replaces the stored one.
ParkList checkedDownload(const QByteArray& content)
{
    // The size is tested before parsing, so an oversized list is never decoded.
    if (content.size() > kMaxParkListBytes)
        throw ParkListError("The list is larger than 64 MB.");
    Parsed parsed = parseParkList(content);
    if (parsed.empty)
        throw ParkListError("The list is empty.");
    if (parsed.badHeader)
        throw ParkListError("The list has no \"reference\" and \"grid\" columns.");
    if (parsed.parks.isEmpty())
        throw ParkListError("The list holds no parks.");
    return std::move(parsed.parks);
}

// The stored list is replaced only by a successful commit; failure at any of the three steps
// throws and leaves it as it was.
void writeList(const QByteArray& content, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw FileError(EIO, file.errorString());
}

} // namespace

QStringList ParseCSVLine(const QString& line)
{
    QList<QStringView> fields;
    QList<QString> owned;
    splitFields(line, fields, owned);
    QStringList result;
    result.reserve(fields.size());
    // The views end with this function, so each field is copied out.
    for (QStringView f : fields)
        result << f.toString();
    return result;
}

// A missing file leaves the current list alone. One with a bad header still replaces it, with an
// empty list, before the message is shown.
void LoadParkCSV(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    QFile file(path);
    fileops::Open(file, QIODevice::ReadOnly);
    Parsed parsed = parseParkList(readWhole(file));
    // The ticket is taken after reading and parsing, so a file that can't be read neither drops
    // the current list nor cancels a load still running aside.
    ++gLastTicket;
    putInUse(std::move(parsed.parks));
    if (parsed.badHeader)
        ui::Message(kBadHeaderMessage);
}

void LoadParkCSVAside(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    {
        QFile file(path);
        fileops::Open(file, QIODevice::ReadOnly); // one that can't be opened fails here, for the caller
    }
    const quint64 ticket = ++gLastTicket;
    ++gLoadsAside;
    struct Outcome {
        Parsed parsed;
        QString readError;
    };
    // The first function works only on its captured path and touches none of the globals, which
    // have no lock; the second one changes them. Errors travel between the two as text in Outcome.
    background::Run(
        QCoreApplication::instance(),
        [path] {
            Outcome outcome;
            try {
                QFile file(path);
                fileops::Open(file, QIODevice::ReadOnly);
                outcome.parsed = parseParkList(readWhole(file));
            } catch (const std::exception& e) {
                outcome.readError = errorText(e);
            }
            return outcome;
        },
        [ticket, path](const Outcome& outcome) {
            --gLoadsAside;
            // If this load has ticket 1 and an install then takes ticket 2, the result of ticket 1
            // is dropped here, along with its messages.
            if (ticket != gLastTicket)
                return; // a later load replaced this one
            if (!outcome.readError.isEmpty()) {
                // The old list stays in use.
                modLog::Write(QStringLiteral("Could not read the park list ") + path + QStringLiteral(": ")
                                  + outcome.readError,
                              true);
                return;
            }
            putInUse(outcome.parsed.parks);
            if (outcome.parsed.badHeader)
                ui::Message(kBadHeaderMessage);
        });
}

bool ParkListLoading() { return gLoadsAside > 0; }

#ifndef ORVANDEL_POTA_WEB_URL
#define ORVANDEL_POTA_WEB_URL ""
#endif
QString WebBaseUrl = QStringLiteral(ORVANDEL_POTA_WEB_URL);

// Trailing slashes are cut so that exactly one stands before the file name. A blank base gives an
// invalid QUrl, which the download tests for before it sends a request.
QUrl ParkListUrl()
{
    QString base = WebBaseUrl.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    return base.isEmpty() ? QUrl() : QUrl(base + QStringLiteral("/all_parks_ext.csv"));
}

// Check, write, put in use: a throw from either of the first two leaves the list in use and the
// ticket untouched.
void InstallParkList(const QByteArray& content, const QString& path)
{
    ParkList parks = checkedDownload(content);
    writeList(content, path);
    ++gLastTicket;
    putInUse(std::move(parks));
}

void InstallParkListAside(QObject* context, const QByteArray& content, const QString& path,
                          std::function<void(const QString& error)> done)
{
    const quint64 ticket = ++gLastTicket;
    ++gLoadsAside;
    struct Outcome {
        ParkList parks;
        QString error;
    };
    // The application object is the context here, not the caller's, so that the count and the list
    // don't depend on the caller still existing.
    background::Run(
        QCoreApplication::instance(),
        [content = QByteArray(content), path]() mutable {
            Outcome outcome;
            try {
                outcome.parks = checkedDownload(content);
                // Handing the bytes over as a temporary lets go of this copy as soon as the file
                // is written, rather than when the function object is destroyed.
                writeList(std::exchange(content, QByteArray()), path);
            } catch (const std::exception& e) {
                outcome.error = errorText(e);
            }
            return outcome;
        },
        [ticket, receiver = QPointer<QObject>(context), done = std::move(done)](const Outcome& outcome) {
            --gLoadsAside;
            // The file is written; its parks are in use unless a later load came first.
            if (outcome.error.isEmpty() && ticket == gLastTicket)
                putInUse(outcome.parks);
            // Only the callback depends on the caller's object: if that is gone, or was null,
            // `done` isn't called. An empty error means the file was written, even if a later load
            // kept its parks out of use.
            if (receiver)
                done(outcome.error);
        });
}

void EnsureInitialParkList()
{
    const QString folder = modPaths::RequireAppDataFolder();
    const QString working = QDir(folder).filePath(QStringLiteral("all_parks_ext.csv"));
    // The seed is copied only when there is no working copy, so a downloaded list is never
    // overwritten by it. With neither file, no list is loaded.
    if (!QFileInfo::exists(working)) {
        const QString seed = modPaths::GetResourceFile(QStringLiteral("all_parks_ext_seed.csv"));
        if (seed.isEmpty() || !QFileInfo::exists(seed))
            return;
        fileops::CopyFile(seed, working);
    }
    LoadParkCSVAside(working);
}

// Gives the last non-empty grid of the reference, which can differ from the grid in
// LookupParkInfo; empty also when the park is unknown.
QString LookupParkGrid(const QString& reference)
{
    const Park* park = findPark(reference);
    return park ? park->grid : QString();
}

std::optional<ParkInfo> LookupParkInfo(const QString& reference)
{
    const Park* park = findPark(reference);
    if (!park)
        return std::nullopt;
    return park->info;
}

// An unknown park and one without a name both give an empty text; LookupParkInfo tells them apart.
QString LookupParkName(const QString& reference)
{
    const Park* park = findPark(reference);
    return park ? park->info.name.trimmed() : QString();
}

} // namespace modPOTA
