#include "adif/AdifImport.h"

#include "adif/AdifText.h"
#include "core/Errors.h"
#include "core/modLog.h"
#include "core/modSettings.h"
#include "database/DbFiles.h"
#include "database/Interrupter.h"
#include "database/KeyFold.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <QDeadlineTimer>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <cstring>
#include <unistd.h>

namespace adif {
namespace {
// How long the copy at the import's end is made again while readers keep
// part of the log from being copied, and how often.
constexpr int kLogCopyRetryMs = 2000;
constexpr int kLogCopyRetryStepMs = 20;
} // namespace

struct ImportDiskSettings::CopyStop {
    std::atomic_bool asked{false};
    dbfiles::Interrupter interrupter;
};

ImportDiskSettings::ImportDiskSettings(SQLite::Database& db) : mCopyStop(std::make_shared<CopyStop>())
{
    if (!dbfiles::InWriteAheadMode(db))
        return;
    mSynchronous = dbfiles::PragmaInt(db, "synchronous");
    mAutoCheckpoint = dbfiles::PragmaInt(db, "wal_autocheckpoint");
    mCacheSize = dbfiles::PragmaInt(db, "cache_size");
    db.exec("PRAGMA synchronous=NORMAL");
    db.exec("PRAGMA wal_autocheckpoint=0");
    db.exec("PRAGMA cache_size=-65536");
    mApplied = true;
}

void ImportDiskSettings::restore(SQLite::Database& db)
{
    if (!mApplied)
        return;
    mApplied = false;
    db.exec("PRAGMA synchronous=" + std::to_string(mSynchronous));
    db.exec("PRAGMA wal_autocheckpoint=" + std::to_string(mAutoCheckpoint));
    db.exec("PRAGMA cache_size=" + std::to_string(mCacheSize));
}

std::future<QString> ImportDiskSettings::saveLogAside(const std::string& path) const
{
    if (!mApplied)
        return {};
    return std::async(std::launch::async, [path, stop = mCopyStop] {
        try {
            // A passive copy waits for no writer: the window's connection
            // may write meanwhile. It copies no further than the oldest
            // snapshot a reader still holds (the list's counts aside): it
            // is made again once those readers have let go, for a while.
            SQLite::Database aside(path, SQLite::OPEN_READWRITE);
            const dbfiles::Interrupter::Scope interruptible(&stop->interrupter, aside.getHandle());
            QDeadlineTimer deadline(kLogCopyRetryMs);
            while (!stop->asked && !dbfiles::CopyLogIntoFile(aside) && !deadline.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(kLogCopyRetryStepMs));
            if (stop->asked)
                return QString();
            // What the disk still owes for the file is written here too: the
            // next commit's wait for the disk on the window's thread took a
            // tenth of a second and more after a large import.
            dbfiles::SyncDatabaseFile(aside);
            return QString();
        } catch (const std::exception& e) {
            return stop->asked ? QString() : QString::fromUtf8(e.what());
        }
    });
}

void ImportDiskSettings::stopSavingLogAside(std::future<QString>& copy) const
{
    if (!copy.valid())
        return;
    mCopyStop->asked = true;
    // An interrupt that comes between two statements is lost: sent again
    // until the copy has ended.
    while (copy.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        mCopyStop->interrupter.interrupt();
    copy.get();
}

ImportProfile ImportProfile::FromSettings(bool potaActive)
{
    ImportProfile p;
    p.userCall = modSettings::UserCallsign.trimmed();
    p.userGrid = modSettings::UserGrid.trimmed().toUpper();
    p.potaActive = potaActive;
    p.potaPark = keyfold::Fold(modSettings::POTAMyPark);
    p.potaGrid = modSettings::POTAMyGrid.trimmed().toUpper();
    p.potaCall = modSettings::POTAMyCall.trimmed().toUpper();
    p.potaPower = modSettings::POTAPower.trimmed();
    return p;
}

bool ContactValues::hasRequired() const
{
    return !callsign.isEmpty() && !date.isEmpty() && !time.isEmpty() && !band.isEmpty()
           && !mode.isEmpty();
}

namespace {
// "Y" for a value that is "Y" in either case, else empty.
QString yesOrEmpty(QStringView value)
{
    static const QString yes = QStringLiteral("Y");
    const QStringView v = value.trimmed();
    return v.size() == 1 && (v[0] == u'Y' || v[0] == u'y') ? yes : QString();
}
} // namespace

ContactValues MapRecord(QStringView record, const QString& stationCallOverride,
                        const ImportProfile& profile)
{
    const FieldScan scan(record);
    ContactValues c;

    for (Field source : {Field::STATION_CALLSIGN, Field::N3FJP_STATIONID, Field::MY_CALL}) {
        c.myCall = scan.upper(source);
        if (!c.myCall.isEmpty())
            break;
    }
    if (!stationCallOverride.trimmed().isEmpty())
        c.myCall = stationCallOverride.trimmed().toUpper();

    c.rstSent = scan.trimmed(Field::RST_SENT);
    c.rstRcvd = scan.trimmed(Field::RST_RCVD);
    c.qslSent = yesOrEmpty(scan.view(Field::QSL_SENT));
    c.qslRcvd = yesOrEmpty(scan.view(Field::QSL_RCVD));
    const QStringView freq = scan.view(Field::FREQ); // NormalizeFreq trims it
    c.power = scan.trimmed(Field::TX_PWR);
    c.satName = scan.trimmed(Field::SAT_NAME);
    c.lastCardSentFile = scan.trimmed(Field::APP_ORVANDEL_LASTCARDSENTFILE);
    c.lastCardSentTimestamp = scan.trimmed(Field::APP_ORVANDEL_LASTCARDSENTTIMESTAMP);
    c.potaLogged = profile.potaActive ? QStringLiteral("Y")
                                      : scan.upper(Field::APP_ORVANDEL_POTA_LOGGED);

    const ParsedRecord parsed = ParseRecord(scan);
    c.callsign = parsed.callsign;
    c.date = parsed.date;
    c.time = parsed.time;
    c.mode = parsed.mode;
    c.myPark = parsed.myPark;
    c.park = parsed.park;
    c.myGrid = parsed.myGrid;
    c.grid = parsed.grid;
    c.comment = parsed.comment;

    c.qsoFlags = MapQSOFlags(scan);
    c.band = NormalizeBand(parsed.band);
    c.frequency = NormalizeFreq(freq);

    if (c.myCall.isEmpty())
        c.myCall = profile.userCall;
    if (c.myCall.isEmpty())
        c.myCall = QStringLiteral("UNKNOWN");

    if (profile.potaActive) {
        c.myPark = profile.potaPark;
        if (c.myGrid.isEmpty())
            c.myGrid = profile.potaGrid;
        if (c.myCall.toUpper() == u"UNKNOWN")
            c.myCall = profile.potaCall;
        if (c.power.isEmpty())
            c.power = profile.potaPower;
    }
    if (c.myGrid.isEmpty())
        c.myGrid = profile.userGrid;
    return c;
}

void ApplySpot(ContactValues& contact, const QString& reference, const QString& grid6)
{
    contact.park = keyfold::Fold(reference);
    const QString spotted = grid6.trimmed().toUpper();
    const QString own = contact.grid.trimmed().toUpper();
    if (own.isEmpty() || (own.size() == 4 && spotted.size() >= 6 && spotted.startsWith(own)))
        contact.grid = spotted;
}

namespace {

[[noreturn]] void throwFileError(const QFile& file)
{
    throw FileError(int(file.error()), file.errorString());
}

// Reads up to `wanted` bytes, fewer only at the end of the file. Straight
// from the open file's descriptor: QIODevice::read asks the system about
// the file on its first call, a system call that costs as much as reading
// a small file. Throws FileError on a read error.
qint64 readFully(QFile& file, char* data, qint64 wanted)
{
    qint64 got = 0;
    while (got < wanted) {
        const ssize_t n = ::read(file.handle(), data + got, size_t(wanted - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw FileError(int(QFileDevice::ReadError), qt_error_string(errno));
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

// Moves the open file's read position, for readFully.
void seekTo(QFile& file, qint64 offset)
{
    if (::lseek(file.handle(), off_t(offset), SEEK_SET) < 0)
        throw FileError(int(QFileDevice::PositionError), qt_error_string(errno));
}

bool isMarkerAt(const char* p, char last)
{
    return (p[1] | 0x20) == 'e' && (p[2] | 0x20) == 'o' && (p[3] | 0x20) == last && p[4] == '>';
}

constexpr qint64 kFirstScanBytes = RecordStream::kPieceBytes;
constexpr qint64 kScanBlockBytes = 1 << 20;
constexpr int kCarry = 4; // a marker straddling two blocks: its first four bytes

// A read buffer no larger than the file needs (small files are common).
qint64 blockSizeFor(const QFile& file, qint64 largest)
{
    return qBound<qint64>(4096, file.size() - file.pos(), largest);
}

// The buffers of the last file read, kept for the next one: fresh memory of
// this size costs a page fault per page on every file, more than reading a
// small file does. At most one of each is kept, and none that a huge record
// made large.
struct SpareBuffers {
    QByteArray scan;
    QByteArray records;
};
thread_local SpareBuffers tSpare;
constexpr qsizetype kLargestSpare = 4 * RecordStream::kPieceBytes;

// The first "<EOR>" (any case) in data[from, end), or -1.
qsizetype findEor(const char* data, qsizetype from, qsizetype end)
{
    for (const char* p = data + from;
         (p = static_cast<const char*>(std::memchr(p, '<', size_t(end - (p - data)))));
         ++p) {
        if (p + 5 > data + end)
            break;
        if (isMarkerAt(p, 'r'))
            return p - data;
    }
    return -1;
}

// Number of UTF-16 units the UTF-8 bytes decode to: one for every byte that
// does not continue a sequence, and one more for each four-byte sequence
// (a surrogate pair). Counted without decoding: only huge records need it.
qsizetype utf16Length(const char* data, qsizetype size)
{
    qsizetype units = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        units += (b & 0xC0) != 0x80;
        units += b >= 0xF0;
    }
    return units;
}

} // namespace

namespace {

// Counts the records of an open file from its start; the file stands at
// its end afterwards. When the whole file fitted in the first block, its
// bytes stay at the front of the scan buffer and `wholeFileBytes` says how
// many there are (else it is -1).
FileScan scanOpenFile(QFile& file, qsizetype* wholeFileBytes = nullptr)
{
    if (wholeFileBytes)
        *wholeFileBytes = -1;
    FileScan result;
    bool headerFound = false;
    // One buffer for the whole file: the carried bytes of the previous block
    // stand in front of the next one.
    // The first block is sized without asking for the file's size (that is
    // one more system call, as dear as reading a small file); only a file
    // that fills it goes on in larger blocks.
    QByteArray& buffer = tSpare.scan;
    buffer.resize(kCarry + kFirstScanBytes);
    char* data = buffer.data();
    qsizetype carried = 0;
    qint64 carryStart = 0; // file offset of data[0]
    for (;;) {
        if (carryStart > 0 && buffer.size() < kCarry + kScanBlockBytes) {
            buffer.resize(kCarry + kScanBlockBytes);
            data = buffer.data();
        }
        const qint64 wanted = buffer.size() - carried;
        const qint64 got = readFully(file, data + carried, wanted);
        if (got == 0)
            break;
        const char* const end = data + carried + got;
        for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '<', end - p))); ++p) {
            if (p + 5 > end)
                break;
            if (isMarkerAt(p, 'r')) {
                ++result.records;
            } else if (!headerFound && isMarkerAt(p, 'h')) {
                headerFound = true;
                result.headerEnd = carryStart + (p - data) + 5;
            }
        }
        const qsizetype total = carried + got;
        if (got < wanted && carryStart == 0 && wholeFileBytes) {
            *wholeFileBytes = total;
            break;
        }
        const qsizetype keep = qMin<qsizetype>(kCarry, total);
        std::memmove(data, end - keep, keep);
        carryStart += total - keep;
        carried = keep;
        if (got < wanted) // a file reads short only at its end
            break;
    }
    return result;
}

void openForReading(QFile& file)
{
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throwFileError(file);
}

} // namespace

FileScan ScanFile(const QString& path)
{
    QFile file(path);
    openForReading(file);
    return scanOpenFile(file);
}

RecordStream::RecordStream(const QString& path) : mFile(path)
{
    openForReading(mFile);
    qsizetype wholeFile = -1;
    mFileScan = scanOpenFile(mFile, &wholeFile);
    if (wholeFile >= 0) {
        useWholeFile(wholeFile);
        return;
    }
    const qint64 start = mFileScan.headerEnd;
    if (start > 0) {
        seekTo(mFile, start);
    } else {
        char bom[3];
        seekTo(mFile, 0);
        if (readFully(mFile, bom, 3) != 3 || std::memcmp(bom, "\xEF\xBB\xBF", 3) != 0)
            seekTo(mFile, 0);
    }
    mBlock = blockSizeFor(mFile, kPieceBytes);
    mBuf = std::move(tSpare.records);
    mBuf.truncate(0); // keeps its memory
    mBuf.reserve(mBlock + 1024);
}

// A file that the opening pass read whole (most files are small) is not
// read a second time: the scan buffer becomes the record buffer, standing
// after the header or the byte order mark.
void RecordStream::useWholeFile(qsizetype bytes)
{
    mBuf = std::move(tSpare.scan);
    tSpare.scan = std::move(tSpare.records);
    mBuf.truncate(bytes);
    qsizetype start = mFileScan.headerEnd;
    if (start == 0 && bytes >= 3 && std::memcmp(mBuf.constData(), "\xEF\xBB\xBF", 3) == 0)
        start = 3;
    mPos = mScan = start;
    mShortRead = true;
}

RecordStream::~RecordStream()
{
    if (mBuf.capacity() <= kLargestSpare)
        tSpare.records = std::move(mBuf);
}

qsizetype RecordStream::nextMarker()
{
    const qsizetype eor = findEor(mBuf.constData(), qMax(mScan, mPos), mBuf.size());
    if (eor < 0)
        mScan = qMax(mPos, mBuf.size() - 4); // a marker may straddle the next block
    return eor;
}

std::optional<RecordStream::Record> RecordStream::takeRecord()
{
    const qsizetype eor = nextMarker();
    if (eor < 0)
        return std::nullopt;
    Record record;
    const char* const start = mBuf.constData() + mPos;
    const qsizetype bytes = eor - mPos;
    // A UTF-8 byte never decodes to more than one UTF-16 unit, so only a
    // record of more bytes than the limit needs its characters counted.
    if (mDiscarding || (bytes > kMaxRecordChars && utf16Length(start, bytes) > kMaxRecordChars)) {
        if (!mDiscarding)
            dropOversized(start, bytes);
        record.oversized = true;
        record.head = std::move(mDroppedHead);
        mDroppedHead.clear();
    } else {
        record.text = QString::fromUtf8(start, bytes);
    }
    mDiscarding = false;
    mPos = mScan = eor + 5;
    return record;
}

bool RecordStream::hasRecord() { return nextMarker() >= 0; }

void RecordStream::dropOversized(const char* start, qsizetype bytes)
{
    mDroppedHead = QString::fromUtf8(start, qMin(bytes, kOversizedHeadBytes));
    modLog::Write(QStringLiteral("ADIF import: a record grew past %1 characters "
                                 "without <EOR>; it is dropped.")
                      .arg(kMaxRecordChars),
                  true);
}

bool RecordStream::hasUnfinishedText() const
{
    if (mDiscarding)
        return true;
    // Only a field with a value was cut off: an end mark such as
    // "<APP_LoTW_EOF>", a comment or blanks lose nothing.
    return HoldsFieldWithValue(QString::fromUtf8(mBuf.constData() + mPos, mBuf.size() - mPos));
}

bool RecordStream::readMore(qint64* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (mShortRead)
        return false;

    // What was handed over leaves the buffer; the rest (part of one record)
    // moves to its front, so the buffer keeps its memory for the whole file.
    // (By hand: QByteArray::remove(0, n) would only move the array's start,
    // and the next read would then need new memory.)
    if (mPos > 0) {
        const qsizetype rest = mBuf.size() - mPos;
        std::memmove(mBuf.data(), mBuf.constData() + mPos, size_t(rest));
        mBuf.truncate(rest);
        mScan = qMax<qsizetype>(0, mScan - mPos);
        mPos = 0;
    }
    const qsizetype kept = mBuf.size();
    mBuf.resize(kept + mBlock);
    qint64 got = 0;
    try {
        got = readFully(mFile, mBuf.data() + kept, mBlock);
    } catch (...) {
        mBuf.truncate(kept);
        throw;
    }
    mBuf.truncate(kept + got);
    mShortRead = got < mBlock; // a file reads short only at its end
    if (got == 0)
        return false;
    if (bytesRead)
        *bytesRead = got;

    if (mBuf.size() > kMaxRecordChars && nextMarker() < 0
        && utf16Length(mBuf.constData(), mBuf.size()) > kMaxRecordChars) {
        if (!mDiscarding)
            dropOversized(mBuf.constData(), mBuf.size());
        mDiscarding = true;
        // Only the last four bytes stay: a marker may straddle the next block.
        std::memmove(mBuf.data(), mBuf.constData() + mBuf.size() - 4, 4);
        mBuf.truncate(4);
        mPos = mScan = 0;
    }
    return true;
}

} // namespace adif
