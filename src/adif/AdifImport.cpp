#include "adif/AdifImport.h"

#include "adif/AdifText.h"
#include "core/Errors.h"
#include "core/modLog.h"
#include "core/modSettings.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <cstring>

namespace adif {

namespace {
QString pragmaText(SQLite::Database& db, const char* pragma)
{
    SQLite::Statement q(db, std::string("PRAGMA ") + pragma);
    return q.executeStep() ? QString::fromUtf8(q.getColumn(0).getText()) : QString();
}

int pragmaInt(SQLite::Database& db, const char* pragma)
{
    return pragmaText(db, pragma).toInt();
}
} // namespace

ImportDiskSettings::ImportDiskSettings(SQLite::Database& db)
{
    if (pragmaText(db, "journal_mode").compare(u"wal", Qt::CaseInsensitive) != 0)
        return;
    mSynchronous = pragmaInt(db, "synchronous");
    mAutoCheckpoint = pragmaInt(db, "wal_autocheckpoint");
    db.exec("PRAGMA synchronous=NORMAL");
    db.exec("PRAGMA wal_autocheckpoint=0");
    mApplied = true;
}

void ImportDiskSettings::restore(SQLite::Database& db)
{
    if (!mApplied)
        return;
    mApplied = false;
    db.exec("PRAGMA synchronous=" + std::to_string(mSynchronous));
    db.exec("PRAGMA wal_autocheckpoint=" + std::to_string(mAutoCheckpoint));
    db.exec("PRAGMA wal_checkpoint(PASSIVE)");
}

ImportProfile ImportProfile::FromSettings(bool potaActive)
{
    ImportProfile p;
    p.userCall = modSettings::UserCallsign.trimmed();
    p.userGrid = modSettings::UserGrid.trimmed().toUpper();
    p.potaActive = potaActive;
    p.potaPark = modSettings::POTAMyPark.trimmed().toUpper();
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
QString yesOrEmpty(const QString& value)
{
    return value == u"Y" ? value : QString();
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
    c.qslSent = yesOrEmpty(scan.upper(Field::QSL_SENT));
    c.qslRcvd = yesOrEmpty(scan.upper(Field::QSL_RCVD));
    const QString freq = scan.trimmed(Field::FREQ);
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
    contact.park = reference.trimmed().toUpper();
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

bool isMarkerAt(const char* p, char last)
{
    return (p[1] | 0x20) == 'e' && (p[2] | 0x20) == 'o' && (p[3] | 0x20) == last && p[4] == '>';
}

} // namespace

FileScan ScanFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throwFileError(file);
    FileScan result;
    bool headerFound = false;
    QByteArray carry; // the last four bytes of the previous block
    qint64 carryStart = 0;
    for (;;) {
        const QByteArray block = file.read(1 << 20);
        if (block.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                throwFileError(file);
            break;
        }
        const QByteArray data = carry + block;
        const char* begin = data.constData();
        const qsizetype n = data.size();
        for (const char* p = begin; (p = static_cast<const char*>(
                                         std::memchr(p, '<', n - (p - begin))));
             ++p) {
            if (p + 5 > begin + n)
                break;
            if (isMarkerAt(p, 'r')) {
                ++result.records;
            } else if (!headerFound && isMarkerAt(p, 'h')) {
                headerFound = true;
                result.headerEnd = carryStart + (p - begin) + 5;
            }
        }
        carry = data.right(qMin<qsizetype>(4, data.size()));
        carryStart += data.size() - carry.size();
    }
    return result;
}

RecordStream::RecordStream(const QString& path, qint64 start) : mFile(path)
{
    if (!mFile.open(QIODevice::ReadOnly))
        throwFileError(mFile);
    if (start > 0) {
        if (!mFile.seek(start))
            throwFileError(mFile);
    } else if (mFile.peek(3) == QByteArray("\xEF\xBB\xBF")) {
        mFile.skip(3);
    }
}

std::optional<RecordStream::Record> RecordStream::takeRecord()
{
    const qsizetype eor = FindEOR(mBuf, qMax(mScan, mPos));
    if (eor < 0) {
        mScan = qMax(mPos, mBuf.size() - 4); // a marker may straddle the next piece
        return std::nullopt;
    }
    Record record;
    if (mDiscarding)
        record.oversized = true;
    else
        record.text = mBuf.mid(mPos, eor - mPos);
    mDiscarding = false;
    mPos = mScan = eor + 5;
    return record;
}

bool RecordStream::hasRecord()
{
    const qsizetype eor = FindEOR(mBuf, qMax(mScan, mPos));
    if (eor >= 0)
        return true;
    mScan = qMax(mPos, mBuf.size() - 4);
    return false;
}

bool RecordStream::hasUnfinishedText() const
{
    if (mDiscarding)
        return true;
    for (qsizetype i = mPos; i < mBuf.size(); ++i) {
        if (!mBuf.at(i).isSpace())
            return true;
    }
    return false;
}

bool RecordStream::readMore(qint64* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (mFile.atEnd())
        return false;
    const QByteArray piece = mFile.readLine(kPieceBytes);
    if (piece.isEmpty()) {
        if (mFile.error() != QFileDevice::NoError)
            throwFileError(mFile);
        return false;
    }
    if (bytesRead)
        *bytesRead = piece.size();

    if (mPos >= 64 * 1024 && mPos * 2 >= mBuf.size()) {
        mBuf.remove(0, mPos);
        mScan -= mPos;
        mPos = 0;
    }
    mBuf += mDecoder.decode(piece);

    if (pendingChars() > kMaxRecordChars && FindEOR(mBuf, qMax(mScan, mPos)) < 0) {
        if (!mDiscarding)
            modLog::Write(QStringLiteral("ADIF import: a record grew past %1 characters "
                                         "without <EOR>; it is dropped.")
                              .arg(kMaxRecordChars),
                          true);
        mDiscarding = true;
        mBuf = mBuf.right(4);
        mPos = mScan = 0;
    }
    return true;
}

} // namespace adif
