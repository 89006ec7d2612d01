#pragma once
// The Contacts table's fixed statements. Header-only so the build-time
// generator of the template database can use them without the libraries.
#include <string>
#include <vector>

namespace ContactsSchema {

inline constexpr const char* kCreateTable =
    "CREATE TABLE Contacts (PriKey INTEGER PRIMARY KEY AUTOINCREMENT, Callsign TEXT, "
    "ContactDate TEXT, ContactTime TEXT, Band TEXT, Mode TEXT, QSOFlags TEXT, QSL_Sent TEXT, "
    "QSL_Rcvd TEXT, RST_Sent TEXT, RST_Rcvd TEXT, fldFrequency TEXT, fldPower TEXT, Comment TEXT, "
    "My_Sig_Info TEXT, Sig_Info TEXT, YOUR_GRID TEXT, THEIR_GRID TEXT, LastCardSentFile TEXT, "
    "LastCardSentTimestamp TEXT, My_Call VARCHAR(20) Not NULL, POTA_Logged VARCHAR(1), "
    "SAT_NAME VARCHAR(300))";

// The seven-column duplicate rule of the live database.
inline constexpr const char* kCreateDupeKeyIndex =
    "CREATE UNIQUE INDEX IF NOT EXISTS ux_contacts_dupekey ON contacts "
    "(Callsign, ContactDate, ContactTime, Band, Mode, My_Sig_Info, Sig_Info)";

// Serves the logbooks' match queries, which compare date and time as stored
// and every other column through UPPER(TRIM(...)).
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
inline constexpr ListIndex kListIndexes[] = {
    {"ix_list_callsign", "Callsign"},     {"ix_list_date", "ContactDate"},
    {"ix_list_time", "ContactTime"},      {"ix_list_band", "Band"},
    {"ix_list_mode", "Mode"},             {"ix_list_flags", "QSOFlags"},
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
// (as LIKE compares them), cut into trigrams that keep their case. A text
// of three or more characters without wildcards is then found exactly by a
// phrase match; the triggers keep it in step with every write.
inline constexpr const char* kSearchColumns[] = {"Callsign", "Band",      "Mode",       "QSOFlags", "My_Sig_Info",
                                                 "Sig_Info", "YOUR_GRID", "THEIR_GRID", "Comment"};
inline constexpr const char* kSearchTable = "ContactsSearch";

inline std::string SearchValues(const char* row)
{
    std::string out;
    for (const char* column : kSearchColumns)
        out += std::string(", lower(") + row + column + ")";
    return out;
}

inline std::string SearchColumnList()
{
    std::string out;
    for (const char* column : kSearchColumns)
        out += std::string(", ") + column;
    return out;
}

// In the order they must run; together they are one step of the upgrade.
inline std::vector<std::string> CreateSearchIndex()
{
    const std::string columns = SearchColumnList();
    const std::string insertNew = "INSERT INTO ContactsSearch(rowid" + columns + ") VALUES (new.PriKey"
                                  + SearchValues("new.") + ");";
    const std::string deleteOld = "INSERT INTO ContactsSearch(ContactsSearch, rowid" + columns
                                  + ") VALUES ('delete', old.PriKey" + SearchValues("old.") + ");";
    std::string viewColumns;
    for (const char* column : kSearchColumns)
        viewColumns += std::string(", lower(") + column + ") AS " + column;
    return {
        "CREATE VIEW IF NOT EXISTS ContactsSearchText AS SELECT PriKey" + viewColumns + " FROM Contacts",
        "CREATE VIRTUAL TABLE IF NOT EXISTS ContactsSearch USING fts5(" + columns.substr(2)
            + ", content='ContactsSearchText', content_rowid='PriKey', "
              "tokenize='trigram case_sensitive 1', columnsize=0)",
        "CREATE TRIGGER IF NOT EXISTS ContactsSearch_insert AFTER INSERT ON Contacts BEGIN " + insertNew
            + " END",
        "CREATE TRIGGER IF NOT EXISTS ContactsSearch_delete AFTER DELETE ON Contacts BEGIN " + deleteOld
            + " END",
        "CREATE TRIGGER IF NOT EXISTS ContactsSearch_update AFTER UPDATE OF PriKey" + columns
            + " ON Contacts BEGIN " + deleteOld + " " + insertNew + " END",
    };
}

// Fills the search index with the contacts of one key range (lower, upper].
inline std::string FillSearchIndexRange()
{
    return "INSERT INTO ContactsSearch(rowid" + SearchColumnList() + ") SELECT PriKey" + SearchValues("")
           + " FROM Contacts WHERE PriKey > ? AND PriKey <= ?";
}

} // namespace ContactsSchema
