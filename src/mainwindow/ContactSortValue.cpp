/*
 * Reads sort values from SQLite columns, binds them back, orders them and packs many of them into
 * shared arrays. Single values and packed ones are both compared through a borrowed view by one
 * routine, so the two forms can't disagree on order. In the packed form, three arrays move
 * together: a type and an end offset per value, and one run of bytes in which a value starts where
 * the one before it ends.
 */
#include "mainwindow/ContactSortValue.h"

#include "database/RawStatement.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cstring>

namespace {

// The common prefix decides first, then the length: "AB" against "ABC" agrees over two bytes and
// comes first because 2 < 3.
int CompareBytes(const char* a, size_t aSize, const char* b, size_t bSize)
{
    const int c = std::memcmp(a, b, std::min(aSize, bSize));
    if (c != 0)
        return c < 0 ? -1 : 1;
    return aSize < bSize ? -1 : (aSize > bSize ? 1 : 0);
}

// Integers and reals share a rank so that they compare by amount. Text ranks below blob, so the
// bytes of the two are never compared with each other.
int TypeRank(int type)
{
    switch (type) {
    case SQLITE_NULL: return 0;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return 1;
    case SQLITE_TEXT: return 2;
    default: return 3;
    }
}

// A value as compared, wherever its bytes lie.
struct View {
    int type;
    qint64 integer;
    double real;
    const char* bytes;
    size_t size;
};

// The view borrows the value's bytes, so it must not outlive the value or a change to it.
View ViewOf(const ContactSortValue& value)
{
    return {value.type, value.integer, value.real, value.bytes.data(), value.bytes.size()};
}

// SQLite's order of two values under the binary collation.
int Compare(const View& a, const View& b)
{
    const int ra = TypeRank(a.type);
    const int rb = TypeRank(b.type);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 0)
        return 0;
    if (ra == 1) {
        // Two integers are compared as integers, with no conversion.
        if (a.type == SQLITE_INTEGER && b.type == SQLITE_INTEGER)
            return a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
        // A long double holds every 64-bit integer exactly.
        const long double x = a.type == SQLITE_INTEGER ? (long double)a.integer : (long double)a.real;
        const long double y = b.type == SQLITE_INTEGER ? (long double)b.integer : (long double)b.real;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return CompareBytes(a.bytes, a.size, b.bytes, b.size);
}

double RealOfBits(std::int64_t bits)
{
    double real;
    std::memcpy(&real, &bits, sizeof real);
    return real;
}

std::int64_t BitsOfReal(double real)
{
    std::int64_t bits;
    std::memcpy(&bits, &real, sizeof bits);
    return bits;
}

} // namespace

ContactSortValue ContactSortValue::read(const SQLite::Column& c)
{
    ContactSortValue value;
    // The type is asked for before the value is fetched, because SQLite leaves a column's type
    // undefined once a fetch has converted it.
    value.type = c.getType();
    if (value.type == SQLITE_INTEGER)
        value.integer = c.getInt64();
    else if (value.type == SQLITE_FLOAT)
        value.real = c.getDouble();
    else if (value.type != SQLITE_NULL)
        value.bytes.assign(static_cast<const char*>(c.getBlob()), size_t(c.getBytes()));
    return value;
}

ContactSortValue ContactSortValue::read(const dbraw::Statement& row, int column)
{
    ContactSortValue value;
    value.type = row.type(column);
    if (value.type == SQLITE_INTEGER)
        value.integer = row.int64(column);
    else if (value.type == SQLITE_FLOAT)
        value.real = row.real(column);
    else if (value.type != SQLITE_NULL) {
        const QByteArrayView bytes = row.blob(column);
        value.bytes.assign(bytes.data(), size_t(bytes.size()));
    }
    return value;
}

void ContactSortValue::bind(SQLite::Statement& q, int index) const
{
    switch (type) {
    case SQLITE_INTEGER: q.bind(index, int64_t(integer)); break;
    case SQLITE_FLOAT: q.bind(index, real); break;
    // Text and blob are bound differently although both are held in the same string: text bound as
    // a blob would sort after every text in the column.
    case SQLITE_BLOB: q.bind(index, bytes.data(), int(bytes.size())); break;
    case SQLITE_TEXT: q.bind(index, bytes); break;
    default: q.bind(index); break;
    }
}

void ContactSortValue::bind(dbraw::Statement& q, int index) const
{
    switch (type) {
    case SQLITE_INTEGER: q.bind(index, int64_t(integer)); break;
    case SQLITE_FLOAT: q.bind(index, real); break;
    case SQLITE_BLOB: q.bindBlob(index, QByteArrayView(bytes.data(), qsizetype(bytes.size()))); break;
    case SQLITE_TEXT: q.bind(index, QByteArray::fromStdString(bytes)); break;
    default: q.bindNull(index); break;
    }
}

int CompareContactSortValues(const ContactSortValue& a, const ContactSortValue& b)
{
    return Compare(ViewOf(a), ViewOf(b));
}

// This is a strict order: the same value with the same key gives false. An integer 5 with key 3
// comes before a real 5.0 with key 7, since the values tie and 3 < 7.
bool ComesBefore(const ContactSortValue& a, qint64 aKey, const ContactSortValue& b, qint64 bKey)
{
    const int order = CompareContactSortValues(a, b);
    return order < 0 || (order == 0 && aKey < bKey);
}

void ContactSortValues::clear()
{
    mTypes.clear();
    mEnds.clear();
    mBytes.clear();
}

void ContactSortValues::reserve(size_t count, size_t bytes)
{
    // With room to spare when it grows: values built again and again in
    // the same arrays, a few more each time, move seldom.
    if (mTypes.capacity() < count) {
        // For a count of 800 this asks for room for 900.
        mTypes.reserve(count + count / 8);
        mEnds.reserve(count + count / 8);
    }
    if (mBytes.capacity() < bytes)
        mBytes.reserve(bytes + bytes / 8);
}

void ContactSortValues::append(const ContactSortValue& value)
{
    mTypes.push_back(std::uint8_t(value.type));
    // Both kinds of number take eight bytes, a real as its bit pattern, which word() reads back.
    if (value.type == SQLITE_INTEGER || value.type == SQLITE_FLOAT) {
        const std::int64_t bits = value.type == SQLITE_INTEGER ? value.integer : BitsOfReal(value.real);
        mBytes.append(reinterpret_cast<const char*>(&bits), sizeof bits);
    } else if (value.type != SQLITE_NULL) {
        mBytes.append(value.bytes);
    }
    // An end is stored even for NULL, which adds no bytes, so that ends and types stay in step.
    // NULL, an integer and "abc" give the ends 0, 8 and 11.
    mEnds.push_back(mBytes.size());
}

void ContactSortValues::append(const ContactSortValues& other, size_t first, size_t last)
{
    // An empty range must leave here: with a last of 0, the index last - 1 below would wrap
    // around.
    if (first >= last)
        return;
    mTypes.insert(mTypes.end(), other.mTypes.begin() + ptrdiff_t(first), other.mTypes.begin() + ptrdiff_t(last));
    const size_t from = other.begin(first);
    // Taken before the bytes are appended, as this is where the copied run starts here.
    const size_t base = mBytes.size();
    mBytes.append(other.mBytes, from, size_t(other.mEnds[last - 1]) - from);
    const size_t at = mEnds.size();
    mEnds.resize(at + (last - first));
    // Ends are offsets into the other's bytes and are moved to this one's. If the run starts at 8
    // there and at 20 here, an end of 11 becomes 23.
    for (size_t i = first; i < last; ++i)
        mEnds[at + (i - first)] = other.mEnds[i] - from + base;
}

ContactSortValues ContactSortValues::reversed() const
{
    ContactSortValues values;
    values.reserve(size(), mBytes.size());
    // Counts down from size() and uses i - 1, as an unsigned index can't go below 0 to end the
    // loop. Only the order of the values turns; the bytes within each stay as they are.
    for (size_t i = size(); i > 0; --i)
        values.append(*this, i - 1, i);
    return values;
}

// Only for an integer or a real, which have eight bytes to read. They are copied out because a
// number may start at any offset, such as 3 after the text "abc".
std::int64_t ContactSortValues::word(size_t index) const
{
    std::int64_t bits;
    std::memcpy(&bits, mBytes.data() + begin(index), sizeof bits);
    return bits;
}

ContactSortValue ContactSortValues::at(size_t index) const
{
    ContactSortValue value;
    value.type = mTypes[index];
    if (value.type == SQLITE_INTEGER)
        value.integer = word(index);
    else if (value.type == SQLITE_FLOAT)
        value.real = RealOfBits(word(index));
    else if (value.type != SQLITE_NULL)
        value.bytes.assign(mBytes, begin(index), size_t(mEnds[index]) - begin(index));
    return value;
}

int ContactSortValues::compare(size_t index, const ContactSortValue& value) const
{
    const int type = mTypes[index];
    const size_t from = begin(index);
    const bool number = type == SQLITE_INTEGER || type == SQLITE_FLOAT;
    // The word is read for numbers alone: a NULL or a short text at the end has fewer than eight
    // bytes left.
    const std::int64_t bits = number ? word(index) : 0;
    // For a real, the integer field holds its bit pattern, which Compare() doesn't look at for
    // that type.
    const View held{type, bits, type == SQLITE_FLOAT ? RealOfBits(bits) : 0, mBytes.data() + from,
                    size_t(mEnds[index]) - from};
    return Compare(held, ViewOf(value));
}
