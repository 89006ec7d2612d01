#include "mainwindow/ContactSortValue.h"

#include "database/RawStatement.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cstring>

namespace {

int CompareBytes(const char* a, size_t aSize, const char* b, size_t bSize)
{
    const int c = std::memcmp(a, b, std::min(aSize, bSize));
    if (c != 0)
        return c < 0 ? -1 : 1;
    return aSize < bSize ? -1 : (aSize > bSize ? 1 : 0);
}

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

// Numbers of either kind, in SQLite's order.
int CompareNumbers(int aType, qint64 aInteger, double aReal, int bType, qint64 bInteger, double bReal)
{
    if (aType == SQLITE_INTEGER && bType == SQLITE_INTEGER)
        return aInteger < bInteger ? -1 : (aInteger > bInteger ? 1 : 0);
    // A long double holds every 64-bit integer exactly.
    const long double x = aType == SQLITE_INTEGER ? (long double)aInteger : (long double)aReal;
    const long double y = bType == SQLITE_INTEGER ? (long double)bInteger : (long double)bReal;
    return x < y ? -1 : (x > y ? 1 : 0);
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
    case SQLITE_BLOB: q.bind(index, bytes.data(), int(bytes.size())); break;
    case SQLITE_TEXT: q.bind(index, bytes); break;
    default: q.bind(index); break;
    }
}

int CompareContactSortValues(const ContactSortValue& a, const ContactSortValue& b)
{
    const int ra = TypeRank(a.type);
    const int rb = TypeRank(b.type);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 0)
        return 0;
    if (ra == 1)
        return CompareNumbers(a.type, a.integer, a.real, b.type, b.integer, b.real);
    return CompareBytes(a.bytes.data(), a.bytes.size(), b.bytes.data(), b.bytes.size());
}

bool ComesBefore(const ContactSortValue& a, qint64 aKey, const ContactSortValue& b, qint64 bKey)
{
    const int order = CompareContactSortValues(a, b);
    return order < 0 || (order == 0 && aKey < bKey);
}

void ContactSortValues::clear()
{
    mTypes.clear();
    mWords.clear();
    mSizes.clear();
    mBytes.clear();
}

void ContactSortValues::reserve(size_t count)
{
    mTypes.reserve(count);
    mWords.reserve(count);
    mSizes.reserve(count);
}

void ContactSortValues::append(const ContactSortValue& value)
{
    mTypes.push_back(std::uint8_t(value.type));
    std::int64_t word = 0;
    std::uint32_t size = 0;
    if (value.type == SQLITE_INTEGER) {
        word = value.integer;
    } else if (value.type == SQLITE_FLOAT) {
        word = BitsOfReal(value.real);
    } else if (value.type != SQLITE_NULL) {
        word = std::int64_t(mBytes.size());
        size = std::uint32_t(value.bytes.size());
        mBytes.append(value.bytes);
    }
    mWords.push_back(word);
    mSizes.push_back(size);
}

void ContactSortValues::append(const ContactSortValues& other, size_t first, size_t last)
{
    for (size_t i = first; i < last; ++i) {
        const int type = other.mTypes[i];
        mTypes.push_back(std::uint8_t(type));
        mSizes.push_back(other.mSizes[i]);
        if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
            mWords.push_back(std::int64_t(mBytes.size()));
            mBytes.append(other.mBytes, size_t(other.mWords[i]), other.mSizes[i]);
        } else {
            mWords.push_back(other.mWords[i]);
        }
    }
}

ContactSortValues ContactSortValues::reversed() const
{
    ContactSortValues values;
    values.reserve(size());
    values.mBytes.reserve(mBytes.size());
    for (size_t i = size(); i > 0; --i)
        values.append(*this, i - 1, i);
    return values;
}

ContactSortValue ContactSortValues::at(size_t index) const
{
    ContactSortValue value;
    value.type = mTypes[index];
    if (value.type == SQLITE_INTEGER)
        value.integer = mWords[index];
    else if (value.type == SQLITE_FLOAT)
        value.real = RealOfBits(mWords[index]);
    else if (value.type != SQLITE_NULL)
        value.bytes.assign(mBytes, size_t(mWords[index]), mSizes[index]);
    return value;
}

int ContactSortValues::compare(size_t index, const ContactSortValue& value) const
{
    const int type = mTypes[index];
    const int ra = TypeRank(type);
    const int rb = TypeRank(value.type);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 0)
        return 0;
    if (ra == 1) {
        const std::int64_t word = mWords[index];
        return CompareNumbers(type, word, type == SQLITE_FLOAT ? RealOfBits(word) : 0, value.type, value.integer,
                              value.real);
    }
    return CompareBytes(mBytes.data() + mWords[index], mSizes[index], value.bytes.data(), value.bytes.size());
}
