/*
 * Finds the tagged fields of ADIF record text and brings their values into the form a contact row
 * stores. A FieldScan walks the record once and notes where each known field's tag stands; the
 * value itself is cut out only when view() asks for it. ParseRecord and MapQSOFlags both read
 * through such a scan, so one pass over the record serves all of its fields. Views returned here
 * point into the caller's text, which must therefore outlive both the scan and the views. The
 * table of known names is built on first use and only read afterwards.
 */
#include "adif/AdifText.h"

#include "database/KeyFold.h"

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace adif {

namespace {

bool isDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// Position of the first `c` in text[from, end), or -1. A plain loop: the
// characters looked for stand a few characters apart in a record, where a
// library call per search costs more than the search.
inline qsizetype findChar(const char16_t* text, qsizetype from, qsizetype end, char16_t c)
{
    // A `from` at or past `end` finds nothing, so callers may search on from pos + 1 without
    // testing for the end first.
    for (qsizetype i = from; i < end; ++i)
        if (text[i] == c)
            return i;
    return -1;
}


// Reads the leading decimal number of text[from, to), leaving out every
// character for which skip() is true (the tag reader drops blanks and tabs).
template <class Skip>
double parseLeadingNumber(QStringView text, qsizetype from, qsizetype to, Skip skip)
{
    qsizetype i = from;
    // Peeks without consuming: the same character comes back until `i` is moved on. At the end it
    // gives a null QChar, which is no sign, digit or point, so each loop below stops there by
    // itself.
    auto next = [&]() {
        while (i < to && skip(text[i]))
            ++i;
        return i < to ? text[i] : QChar();
    };
    bool negative = false;
    QChar c = next();
    if (c == u'-' || c == u'+') {
        negative = c == u'-';
        ++i;
        c = next();
    }
    // Reading stops at the first character that doesn't fit, with no exponent or comma understood:
    // "14.074 MHz" gives 14 + 0*0.1 + 7*0.01 + 4*0.001, while "14,074" gives 14. A very long run
    // of digits grows to infinity instead of wrapping, which the callers handle.
    double value = 0;
    bool anyDigit = false;
    while (isDigit(c)) {
        value = value * 10 + (c.unicode() - '0');
        anyDigit = true;
        ++i;
        c = next();
    }
    if (c == u'.') {
        ++i;
        c = next();
        double scale = 0.1;
        while (isDigit(c)) {
            value += (c.unicode() - '0') * scale;
            scale /= 10;
            anyDigit = true;
            ++i;
            c = next();
        }
    }
    // Text without a digit, such as "", "-" or ".", counts as 0.
    if (!anyDigit)
        return 0;
    return negative ? -value : value;
}

// Converting a double outside the range of qint64 is undefined in C++, so such values are clamped
// first. The bounds lie a little inside the real limits (about 9.223e18), where a double can't hit
// the limit exactly.
qint64 truncateToInt64(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (v <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(v); // cuts toward zero
}

// True for half of a pair as well. Without surrogates one UTF-16 unit is one character, which lets
// the callers cut by plain index.
bool hasSurrogates(QStringView text)
{
    for (QChar c : text)
        if (c.isSurrogate())
            return true;
    return false;
}

// Up to n Unicode characters of text from position `from`.
QStringView takeChars(QStringView text, qsizetype from, qint64 n)
{
    const qsizetype end = text.size();
    qsizetype i = from;
    // A surrogate pair counts as one character but moves two units, so a pair is never cut in
    // half. A length larger than what is left simply takes the rest of the text.
    for (qint64 count = 0; i < end && count < n; ++count) {
        if (text[i].isHighSurrogate() && i + 1 < end && text[i + 1].isLowSurrogate())
            i += 2;
        else
            ++i;
    }
    return text.sliced(from, i - from);
}

// The value of a field whose search text "<NAME:" (or "<NAME :") starts at
// `hit` and ends before `searchEnd`.
QStringView valueAt(QStringView text, qsizetype hit, qsizetype searchEnd)
{
    // Searching from `hit` rather than `searchEnd` lets one comparison reject two cases: no '>' at
    // all (-1) and a '>' that comes before the length.
    const qsizetype gt = findChar(text.utf16(), hit, text.size(), u'>');
    if (gt < searchEnd)
        return {};
    // Only the number after the colon matters: "<CALL:5:S>" stops at the second colon and gives 5.
    // Blanks are left out even between digits.
    const qint64 length = truncateToInt64(parseLeadingNumber(
        text, searchEnd, gt, [](QChar c) { return c == u' ' || c == u'\t'; }));
    // A length that is missing, zero or negative gives an empty view, the same as a field that
    // isn't there.
    if (length < 1)
        return {};
    return takeChars(text, gt + 1, length);
}

// Upper case of one UTF-16 unit, one for one (so positions stay valid).
inline char16_t upperUnit(char16_t c)
{
    if (c < 128)
        return (c >= 'a' && c <= 'z') ? char16_t(c - 32) : c;
    return QChar(c).toUpper().unicode();
}

// Marker of five characters "<EOR>"/"<EOH>" in any letter case.
qsizetype findMarker(QStringView text, qsizetype from, char16_t third, char16_t fourth)
{
    // `third` and `fourth` must be given in lower case, since the text's letters are lowered by
    // setting bit 0x20 before they are compared. The pos + 5 <= n test keeps p[4] inside the text;
    // a '<' closer to the end can't start a whole marker.
    const qsizetype n = text.size();
    const char16_t* const t = text.utf16();
    for (qsizetype pos = findChar(t, qMax<qsizetype>(from, 0), n, u'<'); pos >= 0 && pos + 5 <= n;
         pos = findChar(t, pos + 1, n, u'<')) {
        const char16_t* p = t + pos;
        if ((p[1] | 0x20) == 'e' && (p[2] | 0x20) == third && (p[3] | 0x20) == fourth
            && p[4] == '>')
            return pos;
    }
    return -1;
}

// ---- the table of known field names ------------------------------------

constexpr std::array<const char*, int(Field::Count)> kFieldNames = {
    "CALL",
    "QSO_DATE",
    "TIME_ON",
    "TIME_OFF",
    "BAND",
    "MODE",
    "SUBMODE",
    "MY_SIG_INFO",
    "SIG_INFO",
    "MY_GRIDSQUARE",
    "GRIDSQUARE",
    "COMMENT",
    "STATION_CALLSIGN",
    "N3FJP_STATIONID",
    "MY_CALL",
    "RST_SENT",
    "RST_RCVD",
    "QSL_SENT",
    "QSL_RCVD",
    "FREQ",
    "TX_PWR",
    "SAT_NAME",
    "APP_ORVANDEL_QSOFLAGS",
    "APP_ORVANDEL_LASTCARDSENTFILE",
    "APP_ORVANDEL_LASTCARDSENTTIMESTAMP",
    "APP_ORVANDEL_POTA_LOGGED",
    "N3FJP_QSLSCB",
    "QSL_VIA",
    "QRZCOM_QSO_UPLOAD_STATUS",
    "QRZCOM_QSO_DOWNLOAD_STATUS",
};

// Must be at least the length of the longest name in kFieldNames (34 at present): find() refuses
// anything longer, and the scan stops looking for the colon soon after it.
constexpr qsizetype kMaxNameLength = 40;

constexpr qsizetype nameLength(const char* name)
{
    qsizetype n = 0;
    while (name[n])
        ++n;
    return n;
}

// Indexed by Field, as kFieldNames is, so the names must stand in the order of the enum. A name
// missing from the end of the list would be a null pointer, which can't be measured at compile
// time, so the build fails; two names in swapped order are not noticed.
constexpr std::array<qsizetype, int(Field::Count)> kFieldNameLengths = [] {
    std::array<qsizetype, int(Field::Count)> lengths{};
    for (size_t i = 0; i < kFieldNames.size(); ++i)
        lengths[i] = nameLength(kFieldNames[i]);
    return lengths;
}();

// Known names by a hash of their upper-case letters, so the scan can look a
// tag's name up with the hash it computes while it looks for the ':'.
struct NameTable {
    static constexpr int kSlots = 256;
    // Index into kFieldNames, or -1 for a free slot. There are far fewer names than slots, so a
    // free one always ends the probing in the constructor and in find().
    std::array<int, kSlots> slot;

    // Letter case folded by clearing one bit: the same hash for "call" and
    // "CALL" without a case test per character. Other characters may share
    // a hash; find() compares the names themselves.
    static quint32 step(quint32 hash, char16_t c) { return hash * 31u + (c & 0xFFDFu); }
    static int home(quint32 hash, qsizetype length) { return int((hash ^ quint32(length) * 2654435761u) % kSlots); }

    // Places each name at its home slot or the next free one, wrapping round at the end. Hash and
    // home must be computed just as FieldScan and find() do, or a name would never be found again.
    NameTable()
    {
        slot.fill(-1);
        for (int i = 0; i < int(kFieldNames.size()); ++i) {
            quint32 hash = 0;
            const qsizetype length = qstrlen(kFieldNames[i]);
            for (qsizetype k = 0; k < length; ++k)
                hash = step(hash, char16_t(kFieldNames[i][k]));
            int s = home(hash, length);
            while (slot[s] >= 0)
                s = (s + 1) % kSlots;
            slot[s] = i;
        }
    }
    // The known field whose name is name[0, length) (case ignored) and whose
    // upper-case letters hash to `hash`, or -1.
    int find(const char16_t* name, qsizetype length, quint32 hash) const
    {
        if (length <= 0 || length > kMaxNameLength)
            return -1;
        // Entries are never removed, so a name can't stand behind a free slot: reaching one means
        // the name is unknown.
        for (int s = home(hash, length); slot[s] >= 0; s = (s + 1) % kSlots) {
            const char* known = kFieldNames[slot[s]];
            if (kFieldNameLengths[slot[s]] != length)
                continue;
            qsizetype i = 0;
            while (i < length && upperUnit(name[i]) == char16_t(known[i]))
                ++i;
            if (i == length)
                return slot[s];
        }
        return -1;
    }
};

const NameTable& names()
{
    // C++ initialises a local static once even when several threads arrive together; the table is
    // constant from then on.
    static const NameTable table;
    return table;
}

} // namespace

// Skips nothing, not even leading blanks: " 7" gives 0, so text should be trimmed before it comes
// here.
double LeadingNumber(QStringView text)
{
    return parseLeadingNumber(text, 0, text.size(), [](QChar) { return false; });
}

qint64 LeadingInteger(QStringView text) { return truncateToInt64(LeadingNumber(text)); }

qsizetype CharCount(QStringView text)
{
    // Each pair is counted by its high half alone: a letter followed by one emoji has 3 units and
    // counts as 2.
    qsizetype count = text.size();
    for (QChar c : text)
        if (c.isLowSurrogate())
            --count;
    return count;
}

// For a name that need not be in the table. The first "<NAME:" wins, even with an empty value and
// even after an earlier "<NAME :"; the spaced form is used only when the whole record has no
// other.
QString TagValue(QStringView record, QStringView name)
{
    if (name.isEmpty())
        return {};
    QString upperName(name.size(), Qt::Uninitialized);
    // Upper-cased unit by unit, not with QString::toUpper(), which can change the length and would
    // then no longer match the record position by position.
    for (qsizetype i = 0; i < name.size(); ++i)
        upperName[i] = QChar(upperUnit(name[i].unicode()));
    const qsizetype n = record.size();
    const qsizetype len = upperName.size();
    auto nameAt = [&](qsizetype at) {
        if (at + len > n)
            return false;
        for (qsizetype i = 0; i < len; ++i)
            if (upperUnit(record[at + i].unicode()) != upperName[i].unicode())
                return false;
        return true;
    };
    qsizetype blankHit = -1;
    for (qsizetype pos = record.indexOf(u'<'); pos >= 0; pos = record.indexOf(u'<', pos + 1)) {
        if (!nameAt(pos + 1))
            continue;
        const qsizetype after = pos + 1 + len;
        if (after < n && record[after] == u':')
            return valueAt(record, pos, after + 1).toString();
        if (blankHit < 0 && after + 1 < n && record[after] == u' ' && record[after + 1] == u':')
            blankHit = pos;
    }
    // The 3 stands for '<', the blank and the colon: in "<CALL :5>" the hit is 0 and the length is
    // read from position 0 + 4 + 3 = 7.
    return blankHit < 0 ? QString() : valueAt(record, blankHit, blankHit + len + 3).toString();
}

FieldScan::FieldScan(QStringView record) : mText(record)
{
    // -1 marks a field not found. mSearchEnd is set only together with mHit, so it may be read
    // only for a field that has a hit.
    constexpr int count = int(Field::Count);
    qsizetype blankHit[count];
    for (int i = 0; i < count; ++i)
        mHit[i] = blankHit[i] = -1;

    const NameTable& table = names();
    const qsizetype n = record.size();
    const char16_t* text = record.utf16();
    for (qsizetype pos = findChar(text, 0, n, u'<'); pos >= 0; pos = findChar(text, pos + 1, n, u'<')) {
        // A known name holds no '<', '>' or ':'; the first ':' ends it.
        const qsizetype limit = qMin(n, pos + kMaxNameLength + 3);
        qsizetype colon = -1;
        quint32 hash = 0, hashBefore = 0; // of the name, and of it less its last letter
        // The limit leaves room for a name of 40 characters, the blank of the spaced form and the
        // colon, which can stand at pos + 42 at the latest.
        for (qsizetype i = pos + 1; i < limit; ++i) {
            const char16_t c = text[i];
            // Characters below ':' wrap round to large values through the cast and fail the test
            // as letters do. ';' and '=' pass it but match neither case inside, and are hashed
            // like the rest.
            if (char16_t(c - u':') <= u'>' - u':') { // ':' to '>': one test for the usual letter
                if (c == ':') {
                    colon = i;
                    break;
                }
                if (c == '<' || c == '>')
                    break;
            }
            hashBefore = hash;
            // The Turkish dotless i, for one, has the upper case 'I'. find() compares upper-cased
            // units, so the hash must be built from them too, or such a name would be sought in
            // the wrong slot.
            hash = NameTable::step(hash, c < 128 ? c : upperUnit(c)); // some letters turn ASCII
        }
        if (colon < 0)
            continue;
        const qsizetype nameLength = colon - pos - 1;
        int field = table.find(text + pos + 1, nameLength, hash);
        if (field >= 0) {
            // The first tag of a name counts; later ones are ignored, whatever their values.
            if (mHit[field] < 0) {
                mHit[field] = pos;
                mSearchEnd[field] = colon + 1;
            }
        } else if (nameLength > 1 && text[colon - 1] == ' ') {
            // For "<BAND :3>" the name read is "BAND " with 5 characters; less the blank it is
            // looked up as 4 characters with the hash taken before the blank. Only a single blank
            // is allowed for.
            field = table.find(text + pos + 1, nameLength - 1, hashBefore);
            if (field >= 0 && blankHit[field] < 0)
                blankHit[field] = pos;
        }
        // Spaced form "<NAME :" counts only where "<NAME:" never occurs.
    }
    for (int i = 0; i < count; ++i) {
        if (mHit[i] < 0 && blankHit[i] >= 0) {
            mHit[i] = blankHit[i];
            mSearchEnd[i] = blankHit[i] + kFieldNameLengths[i] + 3;
        }
    }
}

// Cuts the value out anew on each call; a field that is missing and one that is empty both give an
// empty view.
QStringView FieldScan::view(Field field) const
{
    const int i = int(field);
    return mHit[i] < 0 ? QStringView() : valueAt(mText, mHit[i], mSearchEnd[i]);
}

QString FieldScan::upper(Field field) const { return keyfold::Fold(view(field)); }

ParsedRecord ParseRecord(QStringView record) { return ParseRecord(FieldScan(record)); }

ParsedRecord ParseRecord(const FieldScan& scan)
{
    ParsedRecord r;
    r.callsign = scan.upper(Field::CALL);
    r.date = NormalizeDate(scan.view(Field::QSO_DATE));
    // A TIME_ON that holds only blanks counts as missing, so TIME_OFF takes its place.
    QStringView time = scan.view(Field::TIME_ON).trimmed();
    if (time.isEmpty())
        time = scan.view(Field::TIME_OFF);
    r.time = NormalizeTime(time);
    r.band = scan.upper(Field::BAND);
    // The SUBMODE is the more exact name: MFSK with the submode FT4 is stored as FT4, which the
    // rows of AdifModeRule.h turn back into the pair.
    r.mode = scan.upper(Field::SUBMODE);
    if (r.mode.isEmpty())
        r.mode = scan.upper(Field::MODE);
    r.myPark = scan.trimmed(Field::MY_SIG_INFO);
    r.park = scan.trimmed(Field::SIG_INFO);
    r.myGrid = scan.upper(Field::MY_GRIDSQUARE);
    r.grid = scan.upper(Field::GRIDSQUARE);
    r.comment = scan.trimmed(Field::COMMENT);
    return r;
}

namespace {
// Characters [from, from + count) of a text counted in Unicode characters.
QString charsMid(const QString& text, qsizetype from, qsizetype count)
{
    if (!hasSurrogates(text))
        return text.mid(from, count);
    // With surrogates present, unit positions and character positions differ, so the cut is made
    // on whole code points.
    const QList<uint> ucs4 = text.toUcs4();
    const QList<uint> part = ucs4.mid(from, count);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(part.constData()), part.size());
}
} // namespace

// "20240309" becomes "2024-03-09". Text of any other length, such as a date that already has its
// dashes, is returned trimmed and otherwise unchanged; the characters are not checked to be
// digits.
QString NormalizeDate(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t.size() == 8 && !hasSurrogates(t)) {
        QString date(10, Qt::Uninitialized);
        QChar* d = date.data();
        // A dash goes in before the fifth and the seventh character, so the 8 characters and 2
        // dashes fill the 10 reserved places exactly.
        for (int i = 0, j = 0; i < 8; ++i) {
            if (i == 4 || i == 6)
                d[j++] = u'-';
            d[j++] = t[i];
        }
        return date;
    }
    const QString s = t.toString();
    if (CharCount(s) != 8)
        return s;
    return charsMid(s, 0, 4) + u'-' + charsMid(s, 4, 2) + u'-' + charsMid(s, 6, 2);
}

// Keeps hours and minutes only: "143015" and "14:30:15" both become "14:30". With fewer than four
// characters left besides the colons, the text comes back without them.
QString NormalizeTime(QStringView text)
{
    const QStringView t = text.trimmed();
    // Only the first four characters are used, so only they need to be free of surrogates.
    if (!t.contains(u':') && t.size() >= 4 && !hasSurrogates(t.first(4))) {
        const QChar hhmm[5] = {t[0], t[1], u':', t[2], t[3]};
        return QString(hhmm, 5);
    }
    QString s = t.toString();
    s.remove(u':');
    if (CharCount(s) < 4)
        return s;
    return charsMid(s, 0, 2) + u':' + charsMid(s, 2, 2);
}

QString NormalizeBand(QStringView band)
{
    static const char* const kCommon[] = {"160m", "80m", "60m", "40m", "30m",  "20m",
                                          "17m",  "15m", "12m", "10m", "6m",   "4m",
                                          "2m",   "1.25m", "70cm", "33cm", "23cm"};
    // Made once: every contact of an import shares them.
    static const std::vector<QString> kCommonText = [] {
        std::vector<QString> texts;
        for (const char* common : kCommon)
            texts.push_back(QString::fromLatin1(common));
        return texts;
    }();
    const QStringView t = band.trimmed();
    const auto lower = [](char16_t c) { return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c; };
    for (size_t k = 0; k < std::size(kCommon); ++k) {
        const QLatin1StringView name(kCommon[k]);
        if (name.size() != t.size())
            continue;
        // ASCII letters only, as the duplicate rule folds them.
        qsizetype i = 0;
        while (i < t.size() && lower(t[i].unicode()) == char16_t(name[i].unicode()))
            ++i;
        if (i == t.size())
            return kCommonText[k];
    }
    // A band not in the list keeps its own spelling, trimmed.
    return t.toString();
}

QString NormalizeFreq(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t.isEmpty())
        return {};
    // Rounded to whole thousandths: "14.0741" gives 14074 and then "14.074". Text that isn't empty
    // but starts with no number gives "0.000".
    const double thousandths = std::round(LeadingNumber(t) * 1000);
    double mhz = thousandths / 1000;
    // An endless run of digits ends as infinity and becomes 0 here; `thousandths` stays infinite,
    // so such a value takes the general formatting below. A tiny negative value rounds to -0 and
    // must lose its sign, or the text could read "-0.000".
    if (!std::isfinite(mhz) || mhz == 0)
        mhz = 0; // also turns -0 into 0
    // Below this limit the number fits a qint64 and is exact in a double, and its 15 digits at
    // most, the point and the sign fit the 24 places.
    if (std::abs(thousandths) < 1e15) {
        // Whole thousandths written directly: the same text as the general
        // formatting below gives, without its cost on every record.
        qint64 whole = qint64(std::abs(thousandths));
        char16_t digits[24];
        int at = 24;
        // Written from the back: 7 thousandths give '7', '0', '0', then the point, and the do loop
        // still writes one '0' before it, so the text is "0.007" and not ".007".
        for (int i = 0; i < 3; ++i, whole /= 10)
            digits[--at] = char16_t(u'0' + whole % 10);
        digits[--at] = u'.';
        do {
            digits[--at] = char16_t(u'0' + whole % 10);
            whole /= 10;
        } while (whole > 0);
        if (mhz < 0)
            digits[--at] = u'-';
        return QString(reinterpret_cast<const QChar*>(digits + at), 24 - at);
    }
    return QString::number(mhz, 'f', 3);
}

QString NormalizeQSOFlagValue(QStringView word)
{
    if (word.trimmed().isEmpty())
        return {};
    QString w = word.trimmed().toString().toUpper();
    w.remove(u'"');
    w.remove(u'\'');
    static const char* const kWords[][2] = {
        {"M", "M"},          {"EMAIL", "M"},       {"MAIL", "M"},           {"MAILED", "M"},
        {"SENT", "M"},       {"1", "1"},           {"NO EMAIL", "1"},       {"NOEMAIL", "1"},
        {"2", "2"},          {"BLACKLISTED", "2"}, {"3", "3"},              {"IGNORED", "3"},
        {"IGNORE", "3"},     {"4", "4"},           {"VIDIDUR", "4"},        {"5", "5"},
        {"HOLD-OFF", "5"},   {"HOLDOFF", "5"},     {"SKIPPED RECENT", "5"}, {"SKIPPEDRECENT", "5"},
    };
    // Words are compared whole and come before the letter check, which would turn down "MAILED"
    // for its 'A'.
    for (const auto& row : kWords)
        if (w == QLatin1StringView(row[0]))
            return QString::fromLatin1(row[1]);
    if (w.isEmpty())
        return {};
    static const QString kLetters = QStringLiteral("M12345BCEQL");
    // One character outside the set rejects the whole text, so an ordinary remark isn't taken for
    // flags: "BQ" is kept, "BUREAU" gives nothing because of the 'U'.
    for (QChar c : w)
        if (!kLetters.contains(c))
            return {};
    return w;
}

QString MapQSOFlags(const FieldScan& scan)
{
    QString flags;
    // The first source that yields a flag wins. One whose text can't be mapped counts as empty,
    // and the next is tried.
    for (Field source : {Field::APP_ORVANDEL_QSOFLAGS, Field::N3FJP_QSLSCB, Field::QSL_VIA}) {
        flags = NormalizeQSOFlagValue(scan.upper(source));
        if (!flags.isEmpty())
            break;
    }
    // Added to whatever was found above, and only once: "1" becomes "1Q", while "BQ" stays as it
    // is.
    if ((scan.upper(Field::QRZCOM_QSO_UPLOAD_STATUS) == u"Y"
         || scan.upper(Field::QRZCOM_QSO_DOWNLOAD_STATUS) == u"Y")
        && !flags.contains(u'Q'))
        flags += u'Q';
    return flags;
}

QString MapQSOFlags(QStringView record) { return MapQSOFlags(FieldScan(record)); }

namespace {
// True when the text, upper-cased one character for one, contains `needle`
// (given in upper case).
bool containsUpper(QStringView text, QLatin1StringView needle)
{
    // Negative when the text is shorter than the needle, so the loop doesn't run. The needle must
    // not be empty, as its first character is read at once.
    const qsizetype n = text.size() - needle.size();
    const char16_t first = needle[0].unicode();
    for (qsizetype i = 0; i <= n; ++i) {
        if (upperUnit(text[i].unicode()) != first)
            continue;
        qsizetype k = 1;
        while (k < needle.size() && upperUnit(text[i + k].unicode()) == needle[k].unicode())
            ++k;
        if (k == needle.size())
            return true;
    }
    return false;
}
} // namespace

QString SourceName(QStringView text)
{
    // The order decides for a text that holds both names.
    if (containsUpper(text, QLatin1StringView("SDR CONTROL")))
        return QStringLiteral("SDR Control");
    if (containsUpper(text, QLatin1StringView("WSJT-X")))
        return QStringLiteral("WSJT-X");
    return QStringLiteral("External Source");
}

qsizetype FindEOR(QStringView text, qsizetype from) { return findMarker(text, from, 'o', 'r'); }
qsizetype FindEOH(QStringView text, qsizetype from) { return findMarker(text, from, 'o', 'h'); }

bool HoldsFieldWithValue(QStringView text)
{
    const qsizetype n = text.size();
    const char16_t* const t = text.utf16();
    for (qsizetype open = findChar(t, 0, n, u'<'); open >= 0; open = findChar(t, open + 1, n, u'<')) {
        // The name runs to the colon; a '>' or '<' first makes it no field.
        qsizetype colon = open + 1;
        while (colon < n && t[colon] != u':' && t[colon] != u'>' && t[colon] != u'<')
            ++colon;
        // No colon before the tag ends, as in an end mark, or nothing between '<' and the colon:
        // not a field, so the search goes on at the next '<'.
        if (colon >= n || t[colon] != u':' || colon == open + 1)
            continue;
        const qsizetype gt = findChar(t, colon, n, u'>');
        // Without a '>' from here on, no later tag can be complete either.
        if (gt < 0)
            return false;
        const qint64 length = truncateToInt64(
            parseLeadingNumber(text, colon + 1, gt, [](QChar c) { return c == u' ' || c == u'\t'; }));
        // The announced length is enough: the value itself may be cut off, which is the very case
        // RecordStream::hasUnfinishedText asks about.
        if (length >= 1)
            return true;
    }
    return false;
}

QStringView AfterHeader(QStringView text)
{
    const qsizetype eoh = FindEOH(text);
    // The 5 is the length of "<EOH>". Text without that marker is taken to have no header and is
    // returned whole.
    return eoh < 0 ? text : text.sliced(eoh + 5);
}

} // namespace adif
