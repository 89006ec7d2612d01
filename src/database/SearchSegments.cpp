/*
 * Decodes the structure record of the search index into levels with a page count for each segment,
 * and judges from them whether the next merge may be a large one. ReadLevels fetches the record
 * and ParseLevels decodes it; the LargeMergeDue that takes a connection adds the configured
 * threshold and passes both to the one that works on plain levels. A record that cannot be decoded
 * becomes nullopt, which ends as false there. Nothing is written, and no state is kept between
 * calls.
 */
#include "database/SearchSegments.h"

#include "database/ContactsSchema.h"
#include "database/SchemaObjects.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

namespace searchsegments {
namespace {

// The index's own number for its structure record, and the merge's
// threshold when none is set.
constexpr qint64 kStructureRow = 10;
constexpr int kDefaultUsermerge = 4;
// The second form of the record marks itself after the cookie and keeps
// five more numbers per segment.
constexpr char kSecondForm[] = {char(0xff), 0, 0, 1};
constexpr int kSecondFormExtras = 5;

class Reader {
public:
    // Keeps a reference to the bytes, not a copy, so the record must outlive the reader.
    explicit Reader(const QByteArray& data, qsizetype at) : mData(data), mAt(at) {}

    // SQLite's variable-length integer: seven bits a byte, the ninth whole.
    std::optional<quint64> next()
    {
        quint64 value = 0;
        for (int i = 0; i < 9; ++i) {
            if (mAt >= mData.size())
                return std::nullopt;
            // The ninth byte gives all its eight bits, which fills 64 (8 * 7 + 8). A shorter
            // number ends at the first byte without the high bit: 0x81 0x00 gives (1 << 7) | 0 =
            // 128.
            const auto byte = quint8(mData[mAt++]);
            if (i == 8)
                return (value << 8) | byte;
            value = (value << 7) | (byte & 0x7f);
            if (!(byte & 0x80))
                return value;
        }
        return value;
    }
    bool atEnd() const { return mAt == mData.size(); }

private:
    const QByteArray& mData;
    qsizetype mAt;
};

} // namespace

std::optional<QList<Level>> ParseLevels(const QByteArray& record)
{
    if (record.size() < 4)
        return std::nullopt;
    const bool secondForm = record.size() >= 8 && record.mid(4, 4) == QByteArray(kSecondForm, 4);
    Reader in(record, secondForm ? 8 : 4);
    const auto levelCount = in.next();
    const auto segmentCount = in.next();
    // The limits here and on each level's count keep a damaged record from driving the loops below
    // for long.
    if (!levelCount || !segmentCount || *levelCount > 64 || !in.next()) // the write counter
        return std::nullopt;
    QList<Level> levels;
    quint64 segments = 0;
    for (quint64 l = 0; l < *levelCount; ++l) {
        const auto merging = in.next();
        const auto count = in.next();
        // `merging` may not exceed the count, since LargeMergeDue uses it as a bound when it
        // indexes `pages`.
        if (!merging || !count || *count > 2000 || *merging > *count)
            return std::nullopt;
        Level level;
        level.merging = int(*merging);
        for (quint64 s = 0; s < *count; ++s) {
            const auto id = in.next();
            const auto first = in.next();
            const auto last = in.next();
            // Both ends belong to the segment: pages 5 to 9 make five. A last page just before the
            // first is let through as an empty segment of no pages.
            if (!id || !first || !last || *last + 1 < *first)
                return std::nullopt;
            for (int extra = 0; secondForm && extra < kSecondFormExtras; ++extra) {
                if (!in.next())
                    return std::nullopt;
            }
            level.pages << qint64(*last + 1 - *first);
        }
        segments += *count;
        levels << level;
    }
    // The total from the header must match the segments read and no byte may be left over, so a
    // record misread along the way is refused as a whole.
    if (segments != *segmentCount || !in.atEnd())
        return std::nullopt;
    return levels;
}

std::optional<QList<Level>> ReadLevels(SQLite::Database& db)
{
    if (!dbschema::Has(db, "table", ContactsSchema::kSearchTable))
        return std::nullopt;
    SQLite::Statement q(db, std::string("SELECT block FROM ") + ContactsSchema::kSearchTable
                                + "_data WHERE id = ?");
    q.bind(1, int64_t(kStructureRow));
    if (!q.executeStep() || q.getColumn(0).getType() != SQLITE_BLOB)
        return std::nullopt;
    return ParseLevels(QByteArray(static_cast<const char*>(q.getColumn(0).getBlob()), q.getColumn(0).getBytes()));
}

bool LargeMergeDue(const QList<Level>& levels, int usermerge, qint64 largePages)
{
    usermerge = qMax(usermerge, 2);
    // The level just below is to be merged, or may be in the same step:
    // this one then gets a segment.
    bool belowMerges = false;
    for (const Level& level : levels) {
        const bool merges = level.merging > 0 || level.pages.size() >= usermerge;
        // With a threshold of 4, a level of three segments counts once the level below merges, as
        // 3 + 1 reaches 4. If the three hold 5000 pages together, a limit of 4096 is met.
        const bool nearly = !merges && belowMerges && level.pages.size() + 1 >= usermerge;
        // A merge already begun takes just its first `merging` segments; one still to begin takes
        // the whole level.
        const qsizetype taken = level.merging > 0 ? level.merging : merges || nearly ? level.pages.size() : 0;
        qint64 pages = 0;
        for (qsizetype s = 0; s < taken; ++s)
            pages += level.pages[s];
        if (taken > 0 && pages >= largePages)
            return true;
        belowMerges = merges || nearly;
    }
    return false;
}

bool LargeMergeDue(SQLite::Database& db, qint64 largePages)
{
    const std::optional<QList<Level>> levels = ReadLevels(db);
    if (!levels)
        return false;
    int usermerge = kDefaultUsermerge;
    SQLite::Statement q(db, std::string("SELECT v FROM ") + ContactsSchema::kSearchTable
                                + "_config WHERE k = 'usermerge'");
    if (q.executeStep() && q.getColumn(0).getType() == SQLITE_INTEGER)
        usermerge = q.getColumn(0).getInt();
    return LargeMergeDue(*levels, usermerge, largePages);
}

} // namespace searchsegments
