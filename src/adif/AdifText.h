#pragma once
// Reading ADIF text: the tag reader, the record parser and the rules that
// bring dates, times, bands, frequencies and status letters into the forms
// the Contacts table stores. Plain functions without state; nothing here
// reports an error: an absent or ill-formed field reads as empty text.
//
// Value lengths are counted in Unicode characters (code points), exactly as
// the writer (AdifWriter.h) counts them.
#include <QString>
#include <QStringList>
#include <QStringView>

namespace adif {

// The number a text begins with: an optional sign, digits, an optional
// fraction ("12abc" -> 12, "8:D" -> 8, "4.9" -> 4.9); 0 when the text does
// not begin with a number. Nothing is skipped: callers trim first.
double LeadingNumber(QStringView text);
// LeadingNumber cut toward zero to a whole number (saturating).
qint64 LeadingInteger(QStringView text);

// Number of Unicode characters (a surrogate pair counts once).
qsizetype CharCount(QStringView text);

// The value of the first field named `name` (letter case ignored; a name
// matches only whole), or empty text.
QString TagValue(QStringView record, QStringView name);

// The fields the program reads, each found in one pass over a record.
enum class Field : int {
    CALL,
    QSO_DATE,
    TIME_ON,
    TIME_OFF,
    BAND,
    MODE,
    SUBMODE,
    MY_SIG_INFO,
    SIG_INFO,
    MY_GRIDSQUARE,
    GRIDSQUARE,
    COMMENT,
    STATION_CALLSIGN,
    N3FJP_STATIONID,
    MY_CALL,
    RST_SENT,
    RST_RCVD,
    QSL_SENT,
    QSL_RCVD,
    FREQ,
    TX_PWR,
    SAT_NAME,
    APP_ORVANDEL_QSOFLAGS,
    APP_ORVANDEL_LASTCARDSENTFILE,
    APP_ORVANDEL_LASTCARDSENTTIMESTAMP,
    APP_ORVANDEL_POTA_LOGGED,
    N3FJP_QSLSCB,
    QSL_VIA,
    QRZCOM_QSO_UPLOAD_STATUS,
    QRZCOM_QSO_DOWNLOAD_STATUS,
    Count
};

// One scan of a record text that notes where each known field first occurs;
// values are then read on demand. Gives the same value as TagValue for
// every known field. The text must outlive the scan.
class FieldScan {
public:
    explicit FieldScan(QStringView record);
    // The value as it stands in the record (empty when absent).
    QStringView view(Field field) const;
    QString value(Field field) const { return view(field).toString(); }
    QString trimmed(Field field) const { return view(field).trimmed().toString(); }
    // Trimmed, ASCII letters upper-cased (keyfold::Fold, as every writer
    // stores a key field).
    QString upper(Field field) const;

private:
    QStringView mText;
    qsizetype mHit[int(Field::Count)];
    qsizetype mSearchEnd[int(Field::Count)];
};

// The ten values that identify and describe a contact, treated as stored.
struct ParsedRecord {
    QString callsign, date, time, band, mode, myPark, park, myGrid, grid, comment;
};
ParsedRecord ParseRecord(QStringView record);
ParsedRecord ParseRecord(const FieldScan& scan);

// "20240131" -> "2024-01-31"; any other text comes back trimmed.
QString NormalizeDate(QStringView text);
// "1234", "123456", "12:34:56" -> "12:34"; shorter texts come back as they are.
QString NormalizeTime(QStringView text);
// The seventeen common band names in lower case; anything else unchanged.
QString NormalizeBand(QStringView band);
// MHz with exactly three decimals ("14" -> "14.000"); empty stays empty.
QString NormalizeFreq(QStringView text);

// Status and upload letters from one flag word ("MAILED" -> "M"), or empty.
QString NormalizeQSOFlagValue(QStringView word);
// The QSOFlags value of a record (program's own, other logger's, QSL_VIA,
// then "Q" for a logbook upload or download).
QString MapQSOFlags(const FieldScan& scan);
QString MapQSOFlags(QStringView record);

// "SDR Control", "WSJT-X" or "External Source", from the whole text.
QString SourceName(QStringView text);

// True when the text holds a field tag that declares a value of at least one
// character ("<CALL:4>", "<FREQ:6:N>"); a tag without length
// ("<APP_LoTW_EOF>"), a length of 0 and free text are no such field.
bool HoldsFieldWithValue(QStringView text);

// The text after the first "<EOH>" (any case), or the whole text.
QStringView AfterHeader(QStringView text);
// Position of the first "<EOR>"/"<EOH>" (any case) at or after `from`, or -1.
qsizetype FindEOR(QStringView text, qsizetype from = 0);
qsizetype FindEOH(QStringView text, qsizetype from = 0);

} // namespace adif
