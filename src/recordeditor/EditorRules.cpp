/*
 * Holds the record editor's rules as free functions over plain strings, with no widget and no
 * database access. One group turns a form into a fixed list of values and compares two forms,
 * another maps stored flags to status rows and back, and the rest check, split or interpret typed
 * text. The list made by Values is shared by the state text and the change test, so its order
 * matters to both. The key bits from KeyFieldsAsFound must follow the column order that
 * ContactStore::Update expects.
 */
#include "recordeditor/EditorRules.h"

#include "adif/AdifText.h"
#include "database/KeyFold.h"

#include <QDate>
#include <QRegularExpression>
#include <iterator>

namespace recordeditor {

namespace {

// Slots 14, 15 and 16 are picked out by the position constants below, so inserting or moving a
// value here means adjusting those too.
QStringList Values(const EditorForm& f)
{
    return {f.callsign.trimmed(),  f.date.trimmed(),     f.time.trimmed(),     f.band.trimmed(),
            f.mode.trimmed(),      f.status.trimmed(),   f.rstSent.trimmed(),  f.frequency.trimmed(),
            f.power.trimmed(),     f.rstRcvd.trimmed(),  f.yourPark.trimmed(), f.theirPark.trimmed(),
            f.yourGrid.trimmed(),  f.theirGrid.trimmed(), f.comments,          f.cardFile.trimmed(),
            f.cardTimestamp.trimmed(), f.myCall.trimmed(), f.satName.trimmed()};
}

// Positions of the state text compared with letter case.
constexpr int kComments = 14, kCardFile = 15, kCardTimestamp = 16;

// Compares with '0' to '9' directly, so digits of other scripts fail; an empty view fails as well.
bool AllDigits(QStringView s)
{
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return !s.isEmpty();
}

} // namespace

QString EditorStateText(const EditorForm& form) { return Values(form).join(QLatin1Char('|')); }

std::bitset<7> KeyFieldsAsFound(const EditorForm& found, const EditorForm& now)
{
    // The position in this array is the bit number, which the save also uses by literal index (0
    // callsign to 6 other park).
    const QString EditorForm::*fields[] = {&EditorForm::callsign, &EditorForm::date,     &EditorForm::time,
                                           &EditorForm::band,     &EditorForm::mode,     &EditorForm::yourPark,
                                           &EditorForm::theirPark};
    std::bitset<7> same;
    for (size_t i = 0; i < std::size(fields); ++i)
        same[i] = found.*fields[i] == now.*fields[i];
    return same;
}

bool FormDiffers(const EditorForm& now, const EditorForm& snapshot)
{
    // Key fields are tested raw first: "k1ed" changed to "K1ED" counts as a change here, while the
    // looser loop below would call the two equal.
    if (!KeyFieldsAsFound(snapshot, now).all())
        return true;
    const QStringList a = Values(now), b = Values(snapshot);
    for (int i = 0; i < a.size(); ++i) {
        const bool exact = i == kComments || i == kCardFile || i == kCardTimestamp;
        if (a[i].compare(b[i], exact ? Qt::CaseSensitive : Qt::CaseInsensitive) != 0)
            return true;
    }
    return false;
}

int StatusRowForFlags(const QString& flags)
{
    const QString clean = flags.trimmed().remove(QLatin1Char('"')).toUpper();
    // Starts at row 1 because the blank row's empty code is contained in any string. List order
    // decides, not position in the text: "2M" gives row 1 (M), not row 3.
    for (int row = 1; row < kStatusRowCount; ++row)
        if (clean.contains(QLatin1String(kStatusRows[row].code)))
            return row;
    return 0;
}

QString QSOFlagToValue(const QString& displayText)
{
    for (int row = 1; row < kStatusRowCount; ++row)
        if (displayText.compare(QLatin1String(kStatusRows[row].text), Qt::CaseInsensitive) == 0)
            return QLatin1String(kStatusRows[row].code);
    return {};
}

QString CleanStatusCode(const QString& tag) { return tag.trimmed().toUpper().remove(QLatin1Char('"')); }

bool IsStatusCode(const QString& code)
{
    // Includes row 0, so an empty code is a valid status.
    for (const StatusRow& row : kStatusRows)
        if (code == QLatin1String(row.code))
            return true;
    return false;
}

QString MergeFlags(const QString& code, const QString& storedFlags)
{
    // Removal runs after upper-casing, so a stored "m" goes too: code "2" with stored "mL1" gives
    // "2L".
    static const QRegularExpression statusLetters(QStringLiteral("[\"M1-5]"));
    return code + storedFlags.trimmed().toUpper().remove(statusLetters);
}

QString UppercaseAndTrim(const QString& text) { return keyfold::Fold(text); }

bool IsValidDateISO(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    // The length test comes first, so the fixed positions read here and below exist.
    if (t.size() != 10 || t[4] != u'-' || t[7] != u'-')
        return false;
    const QStringView v(t);
    if (!AllDigits(v.mid(0, 4)) || !AllDigits(v.mid(5, 2)) || !AllDigits(v.mid(8, 2)))
        return false;
    const int year = v.mid(0, 4).toInt(), month = v.mid(5, 2).toInt(), day = v.mid(8, 2).toInt();
    if (year < 1900 || month < 1 || month > 12 || day < 1)
        return false;
    // The month's own length settles leap years: 2023-02-29 is refused since that February has 28
    // days, 2024-02-29 passes.
    return day <= QDate(year, month, 1).daysInMonth();
}

bool IsValidTimeHHMM(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    if (t.size() != 5 || t[2] != u':')
        return false;
    const QStringView v(t);
    if (!AllDigits(v.mid(0, 2)) || !AllDigits(v.mid(3, 2)))
        return false;
    return v.mid(0, 2).toInt() <= 23 && v.mid(3, 2).toInt() <= 59;
}

bool IsValidBand(const QString& text)
{
    const QString t = text.trimmed();
    // Unlike date and time, a blank band is refused.
    if (t.isEmpty() || t.back().toUpper() != u'M')
        return false;
    return adif::LeadingNumber(QStringView(t).chopped(1)) != 0;
}

QString FieldProblems(const QString& callsign, const QString& date, const QString& time,
                      const QString& band)
{
    // Problems are gathered rather than stopping at the first, so one message names them all.
    QStringList lines;
    if (callsign.trimmed().isEmpty())
        lines << QStringLiteral("- Callsign is required");
    if (!IsValidDateISO(date))
        lines << QStringLiteral("- Contact Date must be valid (YYYY-MM-DD)");
    if (!IsValidTimeHHMM(time))
        lines << QStringLiteral("- Contact Time must be HH:MM (24-hour)");
    if (!IsValidBand(band))
        lines << QStringLiteral("- Band must be like 2m, 6m, 10m, etc.");
    if (lines.isEmpty())
        return {};
    return QStringLiteral("Please fix the following issues:\n\n") + lines.join(QLatin1Char('\n'));
}

QStringList SplitParks(const QString& list)
{
    // The first occurrence fixes the order: "k-2, K-1,K-2" gives K-2, K-1.
    QStringList parks;
    for (const QString& item : list.split(QLatin1Char(','))) {
        const QString park = UppercaseAndTrim(item);
        if (!park.isEmpty() && !parks.contains(park))
            parks << park;
    }
    return parks;
}

std::optional<qint64> SearchKey(const QString& trimmedText)
{
    // Anchored at both ends, so a call sign such as "4X1AB" does not pass as the number 4. "12.9"
    // passes and becomes 12; a negative number also passes, and the caller has to refuse it.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    if (!number.match(trimmedText).hasMatch())
        return std::nullopt;
    return adif::LeadingInteger(trimmedText);
}

QString DefaultReportForMode(const QString& mode)
{
    const QString m = UppercaseAndTrim(mode);
    if (m == QLatin1String("CW"))
        return QStringLiteral("599");
    if (m == QLatin1String("SSB") || m == QLatin1String("FM") || m == QLatin1String("AM"))
        return QStringLiteral("59");
    return {};
}

} // namespace recordeditor
