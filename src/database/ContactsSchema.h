#pragma once
// The Contacts table's fixed statements. Header-only so the build-time
// generator of the template database can use them without the libraries.
#include "adif/AdifModeRule.h"

#include <string>
#include <utility>
#include <vector>

namespace ContactsSchema {

inline constexpr const char* kCreateTable =
    "CREATE TABLE Contacts (PriKey INTEGER PRIMARY KEY AUTOINCREMENT, Callsign TEXT, "
    "ContactDate TEXT, ContactTime TEXT, Band TEXT, Mode TEXT, QSOFlags TEXT, QSL_Sent TEXT, "
    "QSL_Rcvd TEXT, RST_Sent TEXT, RST_Rcvd TEXT, fldFrequency TEXT, fldPower TEXT, Comment TEXT, "
    "My_Sig_Info TEXT, Sig_Info TEXT, YOUR_GRID TEXT, THEIR_GRID TEXT, LastCardSentFile TEXT, "
    "LastCardSentTimestamp TEXT, My_Call VARCHAR(20) Not NULL, POTA_Logged VARCHAR(1), "
    "SAT_NAME VARCHAR(300))";

// The duplicate rule of the live database (applied by database/DuplicateRule).
// A duplicate repeats the seven key columns of a stored contact folded: the
// letter case and the blanks around each value left out, NULL taken for
// empty text, and a date, time or mode taken as the log's own export writes
// it (FoldedKey). The writers store a key trimmed and its ASCII letters
// upper-cased (keyfold::Fold), the import with its bands in lower case
// ("20m"), the POTA logger its mode as typed ("ssb"); a log kept by an older
// version or another program may hold "k1ed", " K5ED " or NULL parks. All of
// them are one contact. The unique index holds the seven columns as stored;
// the triggers look for a contact that repeats a new or changed key folded (a
// seek on an index of the folded leading columns) and refuse with the unique
// index's own words. Contacts stored before the folded rule may repeat each
// other that way: they stay as they are, and each still refuses a new twin.
inline constexpr const char* kCreateDupeKeyIndex =
    "CREATE UNIQUE INDEX IF NOT EXISTS ux_contacts_dupekey ON contacts "
    "(Callsign, ContactDate, ContactTime, Band, Mode, My_Sig_Info, Sig_Info)";
inline constexpr const char* kDuplicateRefusal =
    "UNIQUE constraint failed: Contacts.Callsign, Contacts.ContactDate, Contacts.ContactTime, Contacts.Band, "
    "Contacts.Mode, Contacts.My_Sig_Info, Contacts.Sig_Info";
inline constexpr const char* kDuplicateInsertTrigger = "ContactsDuplicate_insert";
inline constexpr const char* kDuplicateUpdateTrigger = "ContactsDuplicate_update";
inline constexpr const char* kFoldedKeyIndex = "ix_contacts_dupekey_folded";
inline constexpr const char* kDuplicateKeyColumns[] = {"Callsign", "ContactDate", "ContactTime", "Band",
                                                       "Mode",     "My_Sig_Info", "Sig_Info"};

// The blanks the fold drops around a value: exactly the characters
// QString::trimmed() drops (QChar::isSpace), with which every writer trims,
// so that a stored value and the value a writer makes of it fold alike.
inline constexpr unsigned kBlankCodePoints[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,
                                                0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                                0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028,
                                                0x2029, 0x202F, 0x205F, 0x3000};

// The blanks as one SQL text: a blob literal of their UTF-8 cast to text, a
// single constant (char() of 25 code points took 26 registers and a call
// each time a value was folded).
inline std::string BlankText()
{
    static const char* const hex = "0123456789ABCDEF";
    std::string bytes;
    for (const unsigned c : kBlankCodePoints) {
        if (c < 0x80) {
            bytes += char(c);
        } else if (c < 0x800) {
            bytes += char(0xC0 | (c >> 6));
            bytes += char(0x80 | (c & 0x3F));
        } else {
            bytes += char(0xE0 | (c >> 12));
            bytes += char(0x80 | ((c >> 6) & 0x3F));
            bytes += char(0x80 | (c & 0x3F));
        }
    }
    std::string out = "CAST(X'";
    for (const unsigned char b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out + "' AS TEXT)";
}

// A value as the rule compares it: NULL as empty text, the blanks around it
// dropped, ASCII letters upper-cased (SQLite's UPPER, as keyfold::Fold does
// for every writer). Built-in functions only: other programs open the log,
// and the index and triggers must work for them. A value whose first and
// last characters are printable ASCII other than the space (nearly every
// value) has no blank around it and is only upper-cased: the trim with its
// set of 25 blanks costs five times the rest.
inline std::string Folded(const std::string& value)
{
    const std::string plain = " BETWEEN 33 AND 126";
    return "CASE WHEN unicode(" + value + ")" + plain + " AND unicode(substr(" + value + ", -1))" + plain
           + " THEN UPPER(" + value + ") ELSE UPPER(TRIM(COALESCE(" + value + ", ''), " + BlankText() + ")) END";
}

// A date or time as the import stores what the export writes of it. Its
// own stored form (matching `form`, as nearly every value does) is taken as
// it is: a single GLOB, the cheapest test, since the index and the triggers
// fold the date of every contact written. Any other value is folded, every
// `separator` taken out, and given that form as the import gives it
// (`expand` of the SQL of the bare value).
template <class Expand>
std::string AsImported(const std::string& value, const char* form, char separator, Expand expand)
{
    const std::string bare = "UPPER(TRIM(REPLACE(COALESCE(" + value + ", ''), '" + std::string(1, separator)
                             + "', ''), " + BlankText() + "))";
    return "CASE WHEN " + value + " GLOB '" + form + "' THEN " + value + " ELSE " + expand(bare) + " END";
}

// The export writes the date without its "-"; the import makes eight
// characters YYYY-MM-DD again and keeps any other length as it is.
inline std::string FoldedDate(const std::string& value)
{
    return AsImported(value, "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]", '-', [](const std::string& bare) {
        return "CASE WHEN length(" + bare + ") = 8 THEN substr(" + bare + ", 1, 4) || '-' || substr(" + bare
               + ", 5, 2) || '-' || substr(" + bare + ", 7, 2) ELSE " + bare + " END";
    });
}

// The export writes the time without its ":"; the import makes the first
// four characters HH:MM (dropping seconds) and keeps fewer as they are.
inline std::string FoldedTime(const std::string& value)
{
    return AsImported(value, "[0-9][0-9]:[0-9][0-9]", ':', [](const std::string& bare) {
        return "CASE WHEN length(" + bare + ") >= 4 THEN substr(" + bare + ", 1, 2) || ':' || substr(" + bare
               + ", 3, 2) ELSE " + bare + " END";
    });
}

// A key column as the rule compares it: as the log's own export writes it
// and the import reads that back, so that the export imported again repeats
// each contact. The date and time as the import stores them (2024-06-01 and
// 20240601 alike; 10:00, 1000 and 10:00:30 all as 10:00), the mode as the
// SUBMODE the export writes for it (C4FM, YSF and FUSION all as FUSION;
// D-STAR and DSTAR as DSTAR), the other columns folded alone.
inline std::string FoldedKey(const std::string& column, const std::string& value)
{
    if (column == "ContactDate")
        return FoldedDate(value);
    if (column == "ContactTime")
        return FoldedTime(value);
    const std::string folded = Folded(value);
    if (column != "Mode")
        return folded;
    std::string cases;
    for (const adifmode::Row& row : adifmode::kRows) {
        if (std::string(row.stored) != row.submode)
            cases += std::string(" WHEN '") + row.stored + "' THEN '" + row.submode + "'";
    }
    return "CASE " + folded + cases + " ELSE " + folded + " END";
}

// How many of the key's leading columns (call and date) the folded index
// holds: the twin search seeks on them and compares the rest.
inline constexpr int kFoldedIndexColumns = 2;

// The seven key columns of `a` (a prefix such as "twin.") equal folded to
// those of `b` (a prefix such as "new."), or with an empty `b` to the
// parameters ?1 to ?7 in the columns' order. The sides stay in this order:
// the folded index serves the left one. A column past the index's is
// compared exactly first: a twin stored as the writers store it is then
// found without folding either side.
inline std::string SameFoldedKey(const std::string& a, const std::string& b)
{
    std::string out;
    int i = 0;
    for (const char* column : kDuplicateKeyColumns) {
        const std::string left = a + column;
        const std::string right = b.empty() ? "?" + std::to_string(i + 1) : b + column;
        const std::string folded = FoldedKey(column, left) + " = " + FoldedKey(column, right);
        out += (out.empty() ? "" : " AND ")
               + (i++ < kFoldedIndexColumns ? folded : "(" + left + " IS " + right + " OR " + folded + ")");
    }
    return out;
}

// The folded call and date: the twin search's seek. Its text as the schema
// stores it (which tells an index of that name made otherwise).
inline std::string CreateFoldedKeyIndex()
{
    return std::string("CREATE INDEX ") + kFoldedKeyIndex + " ON Contacts (" + FoldedKey("Callsign", "Callsign")
           + ", " + FoldedKey("ContactDate", "ContactDate") + ")";
}

// The two triggers, insert then update, as the schema stores them. An update
// is looked at when it changes any key column at all (a case or blank fix
// too): it is refused when another contact holds the new key folded, so an
// old pair of twins can't be made two exact repeats where the unique index,
// which takes NULLs for distinct, would let them pass. An edit of any other
// column passes even on a contact that has a twin (the row itself, still
// holding its old key, is no twin of its own).
inline std::vector<std::string> CreateDuplicateTriggers()
{
    const std::string refuse = std::string(" BEGIN SELECT RAISE(ABORT, '") + kDuplicateRefusal + "'); END";
    const std::string twin = "SELECT 1 FROM Contacts AS twin WHERE " + SameFoldedKey("twin.", "new.");
    std::string columns, sameKey;
    for (const char* column : kDuplicateKeyColumns) {
        columns += (columns.empty() ? "" : ", ") + std::string(column);
        sameKey += (sameKey.empty() ? "" : " AND ") + std::string("new.") + column + " IS old." + column;
    }
    return {
        std::string("CREATE TRIGGER ") + kDuplicateInsertTrigger + " BEFORE INSERT ON Contacts WHEN EXISTS (" + twin
            + ")" + refuse,
        std::string("CREATE TRIGGER ") + kDuplicateUpdateTrigger + " BEFORE UPDATE OF " + columns
            + " ON Contacts WHEN NOT (" + sameKey + ") AND EXISTS (" + twin + " AND twin.PriKey <> old.PriKey)"
            + refuse,
    };
}

// The whole rule for a new file, in the order it must be made.
inline std::vector<std::string> CreateDuplicateRule()
{
    std::vector<std::string> statements{kCreateDupeKeyIndex, CreateFoldedKeyIndex()};
    for (std::string& trigger : CreateDuplicateTriggers())
        statements.push_back(std::move(trigger));
    return statements;
}

// Serves the reads in date and time order (the exports, the rebuild's copy,
// the import's checkpoint).
inline constexpr const char* kCreateDateTimeIndex =
    "CREATE INDEX IF NOT EXISTS ix_contacts_datetime ON Contacts (ContactDate, ContactTime)";

// Serves the resend hold-off: a call sign's latest send record, read
// newest first straight from the index.
inline constexpr const char* kCreateLastSentIndex =
    "CREATE INDEX IF NOT EXISTS ix_contacts_lastsent ON Contacts (Callsign, LastCardSentTimestamp)";
// Serves the maps' match of a file's record to a stored contact, which
// compares UPPER(Callsign) (SQLite uses an expression index only for the
// very same expression).
inline constexpr const char* kCreateUpperCallIndex =
    "CREATE INDEX IF NOT EXISTS ix_contacts_upper_call ON Contacts (UPPER(Callsign))";

// The indexes a rebuilt file gets before any row (the eight-column rule
// includes My_Call).
inline constexpr const char* kCreateCallIndex = "CREATE INDEX Call ON Contacts (Callsign ASC)";
inline constexpr const char* kCreatePriIndex = "CREATE INDEX Pri ON Contacts (PriKey ASC)";
inline constexpr const char* kCreateDupKeyIndex8 =
    "CREATE UNIQUE INDEX ux_contacts_dupkey ON Contacts "
    "(Callsign, ContactDate, ContactTime, Band, Mode, My_Sig_Info, Sig_Info, My_Call)";

// The two contact inserts. They differ only in where QSL_Sent and QSL_Rcvd
// stand: the live insert has them 8th and 9th, the rebuild's insert last.
inline constexpr const char* kInsertContact =
    "INSERT OR IGNORE INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, My_Call, "
    "QSOFlags, QSL_Sent, QSL_Rcvd, RST_Sent, RST_Rcvd, fldFrequency, fldPower, My_Sig_Info, "
    "Sig_Info, YOUR_GRID, THEIR_GRID, Comment, LastCardSentFile, LastCardSentTimestamp, "
    "POTA_Logged, SAT_NAME) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
inline constexpr const char* kInsertContactIntoDB =
    "INSERT OR IGNORE INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, My_Call, "
    "QSOFlags, RST_Sent, RST_Rcvd, fldFrequency, fldPower, My_Sig_Info, Sig_Info, YOUR_GRID, "
    "THEIR_GRID, Comment, LastCardSentFile, LastCardSentTimestamp, POTA_Logged, SAT_NAME, "
    "QSL_Sent, QSL_Rcvd) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// Legacy status letters were stored between double quotes. The partial index
// holds just the rows the clean-up changes, so that the start finds none
// without reading every contact.
inline constexpr const char* kCreateQuotedFlagsIndex =
    "CREATE INDEX IF NOT EXISTS ix_contacts_quoted_flags ON Contacts (PriKey) "
    "WHERE QSOFlags IS NOT NULL AND INSTR(QSOFlags, '\"') > 0";
inline constexpr const char* kStripQuotesFromFlags =
    "UPDATE Contacts SET QSOFlags = REPLACE(QSOFlags, '\"', '') "
    "WHERE QSOFlags IS NOT NULL AND INSTR(QSOFlags, '\"') > 0";
// The same through that index, where it is there: the planner prefers the
// list's index of the flags, which holds every contact's (a read of all of
// them at each start, 130 ms at 1,000,000 contacts).
inline constexpr const char* kStripQuotesFromFlagsByIndex =
    "UPDATE Contacts INDEXED BY ix_contacts_quoted_flags SET QSOFlags = REPLACE(QSOFlags, '\"', '') "
    "WHERE QSOFlags IS NOT NULL AND INSTR(QSOFlags, '\"') > 0";

inline constexpr const char* kCountContacts = "SELECT COUNT(*) AS C FROM Contacts";

// The contact list's sort orders. One index per sortable column, ordered
// exactly as the list orders (the value, then the key as the tie-break), so
// a page is read straight from the index and the place of a contact is
// counted through it. Each also carries the status letters: the exclude
// filter is then answered from the index without reading the rows.
struct ListIndex {
    const char* name;
    const char* column;
};
// The status letters' index: the key's runs of one status text each are
// the shortest read of every key.
inline constexpr const char* kStatusListIndex = "ix_list_flags";
inline constexpr ListIndex kListIndexes[] = {
    {"ix_list_callsign", "Callsign"},     {"ix_list_date", "ContactDate"},
    {"ix_list_time", "ContactTime"},      {"ix_list_band", "Band"},
    {"ix_list_mode", "Mode"},             {kStatusListIndex, "QSOFlags"},
    {"ix_list_rst_sent", "RST_Sent"},     {"ix_list_rst_rcvd", "RST_Rcvd"},
    {"ix_list_frequency", "fldFrequency"}, {"ix_list_power", "fldPower"},
    {"ix_list_comment", "Comment"},       {"ix_list_my_park", "My_Sig_Info"},
    {"ix_list_park", "Sig_Info"},         {"ix_list_my_grid", "YOUR_GRID"},
    {"ix_list_grid", "THEIR_GRID"},       {"ix_list_card_file", "LastCardSentFile"},
    {"ix_list_card_time", "LastCardSentTimestamp"}, {"ix_list_sat", "SAT_NAME"},
};

inline std::string CreateListIndex(const ListIndex& index)
{
    const std::string column = index.column;
    const std::string tail = column == "QSOFlags" ? ", PriKey)" : ", PriKey, QSOFlags)";
    return "CREATE INDEX IF NOT EXISTS " + std::string(index.name) + " ON Contacts (" + column + tail;
}

// The search index: the nine searched columns with ASCII letters lowered
// (as LIKE compares them), each value followed by two separators
// (kSearchSeparator), cut into trigrams that keep their case. A text of
// three or more characters without wildcards is then found exactly by a
// phrase match. Thanks to the separators every character of a value starts
// a trigram, so the trigrams that begin with a text of one or two
// characters (listed by the terms table, ContactsSearchTerms) are found in
// exactly the contacts that contain it. The triggers keep both in step with
// every write.
inline constexpr const char* kSearchColumns[] = {"Callsign", "Band",      "Mode",       "QSOFlags", "My_Sig_Info",
                                                 "Sig_Info", "YOUR_GRID", "THEIR_GRID", "Comment"};
inline constexpr const char* kSearchTable = "ContactsSearch";
inline constexpr const char* kSearchTermsTable = "ContactsSearchTerms";
inline constexpr char kSearchSeparator = '\x01';

inline std::string SearchValue(const std::string& column) { return "lower(" + column + ") || char(1, 1)"; }

inline std::string SearchValues(const char* row)
{
    std::string out;
    for (const char* column : kSearchColumns)
        out += ", " + SearchValue(row + std::string(column));
    return out;
}

inline std::string SearchColumnList()
{
    std::string out;
    for (const char* column : kSearchColumns)
        out += std::string(", ") + column;
    return out;
}

// The view the search index reads its values from; its text in the schema
// tells whether an existing search index is of this form.
inline std::string SearchTextView()
{
    std::string columns;
    for (const char* column : kSearchColumns)
        columns += ", " + SearchValue(column) + " AS " + column;
    return "CREATE VIEW ContactsSearchText AS SELECT PriKey" + columns + " FROM Contacts";
}

// The search index merges its segments only in small steps between writes
// (kMergeSearchIndexStep: the file import after each slice, the window
// when idle). Left to itself it merges inside whichever insert crosses its
// threshold, a merge that can hold that insert for a tenth of a second.
inline constexpr const char* kSearchAutomergeOff =
    "INSERT INTO ContactsSearch(ContactsSearch, rank) VALUES ('automerge', 0)";
inline constexpr const char* kSearchAutomergeSetting = "SELECT v FROM ContactsSearch_config WHERE k = 'automerge'";
// Merges about "?" pages of the index's segments, if any level has enough of them.
inline constexpr const char* kMergeSearchIndexStep =
    "INSERT INTO ContactsSearch(ContactsSearch, rank) VALUES ('merge', ?)";

// In the order they must run; together they are one step of the upgrade.
inline std::vector<std::string> CreateSearchIndex()
{
    const std::string columns = SearchColumnList();
    const std::string insertNew = "INSERT INTO ContactsSearch(rowid" + columns + ") VALUES (new.PriKey"
                                  + SearchValues("new.") + ");";
    const std::string deleteOld = "INSERT INTO ContactsSearch(ContactsSearch, rowid" + columns
                                  + ") VALUES ('delete', old.PriKey" + SearchValues("old.") + ");";
    return {
        SearchTextView(),
        "CREATE VIRTUAL TABLE ContactsSearch USING fts5(" + columns.substr(2)
            + ", content='ContactsSearchText', content_rowid='PriKey', "
              "tokenize='trigram case_sensitive 1', columnsize=0)",
        kSearchAutomergeOff,
        "CREATE VIRTUAL TABLE ContactsSearchTerms USING fts5vocab(ContactsSearch, row)",
        "CREATE TRIGGER ContactsSearch_insert AFTER INSERT ON Contacts BEGIN " + insertNew + " END",
        "CREATE TRIGGER ContactsSearch_delete AFTER DELETE ON Contacts BEGIN " + deleteOld + " END",
        "CREATE TRIGGER ContactsSearch_update AFTER UPDATE OF PriKey" + columns + " ON Contacts BEGIN "
            + deleteOld + " " + insertNew + " END",
    };
}

// The number of contacts per status text (NULL counted as empty), kept by
// triggers: the whole log's count and the exclude filter's are read from a
// few rows instead of every contact. The column is named as in Contacts so
// that the exclude condition reads it unchanged.
inline constexpr const char* kFlagCountsTable = "ContactsFlagCounts";

// In the order they must run (the second fills it from the log).
inline std::vector<std::string> CreateFlagCounts()
{
    const std::string add = "INSERT INTO ContactsFlagCounts(QSOFlags, Contacts) VALUES (COALESCE(new.QSOFlags, ''), 1) "
                            "ON CONFLICT(QSOFlags) DO UPDATE SET Contacts = Contacts + 1;";
    const std::string remove =
        "UPDATE ContactsFlagCounts SET Contacts = Contacts - 1 WHERE QSOFlags = COALESCE(old.QSOFlags, '');";
    return {
        "CREATE TABLE ContactsFlagCounts (QSOFlags PRIMARY KEY, Contacts INTEGER NOT NULL) WITHOUT ROWID",
        "INSERT INTO ContactsFlagCounts(QSOFlags, Contacts) SELECT COALESCE(QSOFlags, ''), COUNT(*) FROM Contacts "
        "GROUP BY 1",
        "CREATE TRIGGER ContactsFlagCounts_insert AFTER INSERT ON Contacts BEGIN " + add + " END",
        "CREATE TRIGGER ContactsFlagCounts_delete AFTER DELETE ON Contacts BEGIN " + remove + " END",
        "CREATE TRIGGER ContactsFlagCounts_update AFTER UPDATE OF QSOFlags ON Contacts "
        "WHEN old.QSOFlags IS NOT new.QSOFlags BEGIN " + remove + " " + add + " END",
    };
}

// The keys of the contacts written lately, one entry per insert, update or
// delete (an update that moves a key names both keys), numbered in the order
// the writes were committed, whichever connection made them. What the
// contact list holds of a search (its matches, their order) is brought up to
// date from the entries since it was read instead of reading the log again.
// The oldest entries are dropped as new ones come, so the log stays small;
// AUTOINCREMENT never gives a dropped number again.
inline constexpr const char* kChangeLogTable = "ContactsChanges";
inline constexpr const char* kChangeLogTriggers[] = {"ContactsChanges_insert", "ContactsChanges_update",
                                                      "ContactsChanges_delete", "ContactsChanges_trim"};
// Entries kept at least, and how often (in entries) older ones are dropped.
inline constexpr long long kChangeLogKept = 65536;
inline constexpr long long kChangeLogTrimEvery = 1024;

// The table, then its triggers in the order of kChangeLogTriggers.
inline std::vector<std::string> CreateChangeLog()
{
    const std::string add = "INSERT INTO ContactsChanges(PriKey) VALUES ";
    return {
        "CREATE TABLE ContactsChanges (Seq INTEGER PRIMARY KEY AUTOINCREMENT, PriKey INTEGER NOT NULL)",
        "CREATE TRIGGER ContactsChanges_insert AFTER INSERT ON Contacts BEGIN " + add + "(new.PriKey); END",
        "CREATE TRIGGER ContactsChanges_update AFTER UPDATE ON Contacts BEGIN " + add
            + "(old.PriKey); INSERT INTO ContactsChanges(PriKey) SELECT new.PriKey WHERE new.PriKey IS NOT "
              "old.PriKey; END",
        "CREATE TRIGGER ContactsChanges_delete AFTER DELETE ON Contacts BEGIN " + add + "(old.PriKey); END",
        "CREATE TRIGGER ContactsChanges_trim AFTER INSERT ON ContactsChanges WHEN new.Seq % "
            + std::to_string(kChangeLogTrimEvery) + " = 0 BEGIN DELETE FROM ContactsChanges WHERE Seq <= new.Seq - "
            + std::to_string(kChangeLogKept) + "; END",
    };
}

// Fills the search index with the contacts of one key range (lower, upper].
inline std::string FillSearchIndexRange()
{
    return "INSERT INTO ContactsSearch(rowid" + SearchColumnList() + ") SELECT PriKey" + SearchValues("")
           + " FROM Contacts WHERE PriKey > ? AND PriKey <= ?";
}

} // namespace ContactsSchema
