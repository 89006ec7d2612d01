#pragma once
// The value a contact is sorted by in the list (the first sort term's
// column), as SQLite orders it, one at a time and many packed in a row.
#include <QtGlobal>
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace SQLite {
class Column;
class Statement;
}

namespace dbraw {
class Statement;
}

// A sort value as read, bound back with its own type.
struct ContactSortValue {
    int type = SQLITE_NULL;
    qint64 integer = 0;
    double real = 0;
    std::string bytes;

    static ContactSortValue read(const SQLite::Column& column);
    static ContactSortValue read(const dbraw::Statement& row, int column);
    void bind(SQLite::Statement& q, int index) const;
    void bind(dbraw::Statement& q, int index) const;
    bool isNull() const { return type == SQLITE_NULL; }
};

// The order SQLite gives two values of a column with the default (binary)
// collation: NULL, then numbers, then texts and blobs byte by byte.
int CompareContactSortValues(const ContactSortValue& a, const ContactSortValue& b);
// Whether (a, aKey) comes before (b, bKey) in ascending order (the key
// breaks ties).
bool ComesBefore(const ContactSortValue& a, qint64 aKey, const ContactSortValue& b, qint64 bKey);

// The sort values of many contacts in order (a million for a search's held
// matches), packed one after the other: each costs its type, where it ends
// and its bytes (a number's eight), where a value object would cost some
// fifty bytes and, for a longer text, an allocation; and a run of them is
// copied whole.
class ContactSortValues {
public:
    size_t size() const { return mTypes.size(); }
    void clear();
    void reserve(size_t count, size_t bytes = 0);
    void append(const ContactSortValue& value);
    // Appends values [first, last) of `other`.
    void append(const ContactSortValues& other, size_t first, size_t last);
    // The same values, last first.
    ContactSortValues reversed() const;
    ContactSortValue at(size_t index) const;
    // CompareContactSortValues(at(index), value), without the copy.
    int compare(size_t index, const ContactSortValue& value) const;
    size_t byteCount() const { return mBytes.size(); }

private:
    size_t begin(size_t index) const { return index == 0 ? 0 : size_t(mEnds[index - 1]); }
    std::int64_t word(size_t index) const;

    std::vector<std::uint8_t> mTypes;
    std::vector<std::uint64_t> mEnds;
    std::string mBytes;
};
