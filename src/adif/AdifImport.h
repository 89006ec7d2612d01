#pragma once
// The import side without the database: one ADIF record mapped to the 22
// values of a contact row, the spot rule, and the reader that hands a file's
// records over one at a time for the timed import.
#include <QFile>
#include <QString>
#include <QStringView>
#include <future>
#include <memory>
#include <optional>
#include <string>

namespace SQLite {
class Database;
}

namespace adif {

// Disk settings for the length of a file import on a WAL database: batches
// are committed without waiting for the disk (an interrupted import is
// simply run again; its duplicates are ignored), and the log is not copied
// into the database file while the import runs: copying it waits for the
// disk, longer than a slice may take. At the end, saveLogAside() copies it
// on a connection of its own off the calling thread; left to SQLite's own
// automatic copy, the next change after the import would copy the whole
// import (a gigabyte and two seconds after 100,000 contacts into a million)
// on the window's thread. The pages' cache is made large enough for a
// batch's and the search index's merging between two writings out of the
// batch (Window1::ImportAfterSlice): a small one spills pages one at a time
// inside a merge step. Nothing changes on a database in another journal
// mode.
class ImportDiskSettings {
public:
    explicit ImportDiskSettings(SQLite::Database& db);
    // Puts the previous settings back. Once the copy started by
    // saveLogAside() has ended: until then no change copies the log.
    void restore(SQLite::Database& db);
    // Starts copying the write-ahead log of the database file `path` into
    // it; the future holds the failure's text, empty when it was copied
    // (or when readers holding older snapshots kept part of it from being
    // copied for two seconds: SQLite's own copy takes the rest later).
    // No future (not valid()) when the settings were not applied.
    std::future<QString> saveLogAside(const std::string& path) const;
    // Stops that copy (a quit signal) and waits for it: what it did not
    // copy stays in the log, copied later. Nothing for no future.
    void stopSavingLogAside(std::future<QString>& copy) const;

private:
    struct CopyStop;
    std::shared_ptr<CopyStop> mCopyStop;
    bool mApplied = false;
    int mSynchronous = 2;
    int mAutoCheckpoint = 1000;
    int mCacheSize = -2000;
};

// The settings the mapping reads. The POTA activation profile counts only
// when `potaActive` is set (a live contact while the POTA logger is open).
struct ImportProfile {
    QString userCall;
    QString userGrid;
    bool potaActive = false;
    QString potaPark, potaGrid, potaCall, potaPower;

    // From the settings; `potaActive` as given.
    static ImportProfile FromSettings(bool potaActive);
};

// One contact row, in the column order of modDBTools::InsertContact.
struct ContactValues {
    QString callsign, date, time, band, mode, myCall, qsoFlags, qslSent, qslRcvd, rstSent,
        rstRcvd, frequency, power, myPark, park, myGrid, grid, comment, lastCardSentFile,
        lastCardSentTimestamp, potaLogged, satName;

    // Call sign, date, time, band and mode are all present.
    bool hasRequired() const;
};

// Maps a record text (header already cut off) to a contact row.
ContactValues MapRecord(QStringView record, const QString& stationCallOverride,
                        const ImportProfile& profile);

// The spot rule: the spotted park, and the spotted grid where the record has
// none or only its first four characters.
void ApplySpot(ContactValues& contact, const QString& reference, const QString& grid6);

// A file's "<EOR>" markers and where its header ends, read in one pass of
// the raw bytes (markers are ASCII, so no decoding is needed).
struct FileScan {
    qint64 records = 0;
    qint64 headerEnd = 0; // byte just after the first "<EOH>", 0 without one
};
// Throws FileError when the file cannot be opened or read.
FileScan ScanFile(const QString& path);

// Reads an ADIF file for the timed import: starts after the header, keeps
// every line with its own line end, and hands records over in file order.
// Reads blocks of at most kPieceBytes into one byte buffer that is reused
// for the whole file (and the next), finds each "<EOR>" in the raw bytes
// (markers are ASCII, and a UTF-8 sequence never holds a '<') and decodes
// each record once; so a huge line never stalls a slice and reading costs
// no allocation but the record's own text. Drops a record that grows past
// `kMaxRecordChars` characters (UTF-16 units) without "<EOR>".
class RecordStream {
public:
    static constexpr qsizetype kMaxRecordChars = 4 * 1024 * 1024;
    static constexpr qint64 kPieceBytes = 256 * 1024;

    // What an oversized record keeps of itself: its first characters,
    // enough to name the contact in the import log.
    static constexpr qsizetype kOversizedHeadBytes = 64 * 1024;

    struct Record {
        QString text;
        bool oversized = false; // dropped for its size; text is empty
        QString head;           // oversized: the start of its text
    };

    // Opens the file once: counts its records and finds its header's end
    // (as ScanFile does), then stands after the header (or at the first
    // line, past a UTF-8 byte order mark). Throws FileError when it cannot
    // be opened or read.
    explicit RecordStream(const QString& path);
    ~RecordStream();
    RecordStream(const RecordStream&) = delete;
    RecordStream& operator=(const RecordStream&) = delete;

    // What the opening pass found.
    const FileScan& fileScan() const { return mFileScan; }

    // The next complete record, if the buffer holds one.
    std::optional<Record> takeRecord();
    // True when the buffer holds a complete record (nothing is taken).
    bool hasRecord();
    // Reads one more block; false at the end of the file. Returns the number
    // of bytes read through `bytesRead`. Throws FileError on a read error.
    bool readMore(qint64* bytesRead = nullptr);
    bool atEnd() const { return mShortRead; }
    // Whether a field with a value was read and not handed over: at the end
    // of the file, a record cut off before its "<EOR>".
    bool hasUnfinishedText() const;

private:
    // Position of the next "<EOR>" in the buffer, or -1 (remembers how far
    // it looked, so a record that arrives block by block is scanned once).
    qsizetype nextMarker();
    // Logs the drop of the record that starts at `start` and keeps its head.
    void dropOversized(const char* start, qsizetype bytes);
    void useWholeFile(qsizetype bytes);

    QFile mFile;
    FileScan mFileScan;
    QByteArray mBuf;     // raw bytes; the front part is handed over
    qsizetype mPos = 0;  // start of the bytes not yet handed over
    qsizetype mScan = 0; // no "<EOR>" starts before this position
    qsizetype mBlock = 0; // bytes read at a time
    bool mDiscarding = false;
    QString mDroppedHead; // of the record being discarded
    bool mShortRead = false; // the last block ended the file
};

} // namespace adif
