#pragma once
// The import side without the database: one ADIF record mapped to the 22
// values of a contact row, the spot rule, and the reader that hands a file's
// records over one at a time for the timed import.
#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <QStringView>
#include <optional>

namespace SQLite {
class Database;
}

namespace adif {

// Disk settings for the length of a file import on a WAL database: batches
// are committed without waiting for the disk (an interrupted import is
// simply run again; its duplicates are ignored) and the log is copied into
// the database file once at the end rather than in the middle of a slice.
// Nothing changes on a database in another journal mode.
class ImportDiskSettings {
public:
    explicit ImportDiskSettings(SQLite::Database& db);
    // Puts the previous settings back and copies the log into the file.
    void restore(SQLite::Database& db);

private:
    bool mApplied = false;
    int mSynchronous = 2;
    int mAutoCheckpoint = 1000;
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
// Reads in bounded pieces, so a huge line never stalls a slice, and drops a
// record that grows past `kMaxRecordChars` without "<EOR>".
class RecordStream {
public:
    static constexpr qsizetype kMaxRecordChars = 4 * 1024 * 1024;
    static constexpr qint64 kPieceBytes = 64 * 1024;

    struct Record {
        QString text;
        bool oversized = false; // dropped for its size; text is empty
    };

    // Opens the file at `start` (a header end, or 0 for the first line).
    // Throws FileError when it cannot be opened.
    RecordStream(const QString& path, qint64 start);

    // The next complete record, if the buffer holds one.
    std::optional<Record> takeRecord();
    // True when the buffer holds a complete record (nothing is taken).
    bool hasRecord();
    // Reads one more piece; false at the end of the file. Returns the number
    // of bytes read through `bytesRead`. Throws FileError on a read error.
    bool readMore(qint64* bytesRead = nullptr);
    bool atEnd() const { return mFile.atEnd(); }
    // Text read but not yet handed over (what is dropped at the end).
    qsizetype pendingChars() const { return mBuf.size() - mPos; }
    // Whether text other than white space was read and not handed over: at
    // the end of the file, a record without its "<EOR>".
    bool hasUnfinishedText() const;

private:
    QFile mFile;
    QStringDecoder mDecoder{QStringDecoder::Utf8};
    QString mBuf;
    qsizetype mPos = 0;  // start of the text not yet handed over
    qsizetype mScan = 0; // no "<EOR>" starts before this position
    bool mDiscarding = false;
};

} // namespace adif
