#pragma once
// The Contacts table's fixed statements. Header-only so the build-time
// generator of the template database can use them without the libraries.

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

} // namespace ContactsSchema
