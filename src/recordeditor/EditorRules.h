#pragma once
// The record editor's rules that need no window: the form as plain values,
// its state text and change test, the status row and flag merge, the field
// checks, the park list and the search text.
#include <QString>
#include <QStringList>
#include <bitset>
#include <optional>

namespace recordeditor {

// The 19 stored values of the form, in the order of the state text.
struct EditorForm {
    QString callsign, date, time, band, mode, status, rstSent, frequency, power, rstRcvd;
    QString yourPark, theirPark, yourGrid, theirGrid, comments, cardFile, cardTimestamp, myCall,
        satName;
};

// The values joined by "|": each trimmed except the comments.
QString EditorStateText(const EditorForm& form);
// The fields of the duplicate rule's key (call, date, time, band, mode, own
// park, other park, one bit each in that order) whose text is exactly the
// text found: a save keeps the stored form of those (letter case, blanks,
// NULL) and writes any other as the operator made it, trimmed and
// upper-cased.
std::bitset<7> KeyFieldsAsFound(const EditorForm& found, const EditorForm& now);
// True when the form differs from the snapshot. A key field differs in any
// character (a change of case or blanks alone is saved); the comments and
// the two card fields in letter case too; any other field only in what the
// save makes of it (trimmed, upper-cased).
bool FormDiffers(const EditorForm& now, const EditorForm& snapshot);

// The status rows: display text and code, row 0 the blank one.
struct StatusRow {
    const char* text;
    const char* code;
};
inline constexpr StatusRow kStatusRows[] = {{"", ""},        {"Mailed", "M"},  {"No Email", "1"},
                                            {"Blacklisted", "2"}, {"Ignored", "3"}, {"VIDIDUR", "4"},
                                            {"Hold-Off", "5"}};
inline constexpr int kStatusRowCount = 7;

// The row a stored flag string selects: the first status code in list order
// found anywhere in it (quotes dropped, case ignored), else 0.
int StatusRowForFlags(const QString& flags);
// A display text's code ("mailed" -> "M"), empty for any other text.
QString QSOFlagToValue(const QString& displayText);
// A row tag made into a status code: trimmed, upper-cased, quotes dropped.
QString CleanStatusCode(const QString& tag);
bool IsStatusCode(const QString& code);
// The flags to store: the code first, then the stored flags without quotes
// and without any status letter (upload letters kept in order).
QString MergeFlags(const QString& code, const QString& storedFlags);

QString UppercaseAndTrim(const QString& text);
// Empty, or dddd-dd-dd naming a real date from 1900 on.
bool IsValidDateISO(const QString& text);
// Empty, or dd:dd from 00:00 to 23:59.
bool IsValidTimeHHMM(const QString& text);
// Ends in M (either case) after a non-zero leading number: 20M, 1.25M, 70CM.
bool IsValidBand(const QString& text);
// The refusal message of the field checks, or empty when all four pass.
QString FieldProblems(const QString& callsign, const QString& date, const QString& time,
                      const QString& band);

// The parks of a comma list: trimmed, upper-cased, blanks and repeats dropped.
QStringList SplitParks(const QString& list);

// A search text that is a number (optional sign, digits, optional fraction)
// gives its value cut toward zero; a call sign gives nothing.
std::optional<qint64> SearchKey(const QString& trimmedText);

// Default reports for a mode: "599" for CW, "59" for SSB, FM and AM, else empty.
QString DefaultReportForMode(const QString& mode);

} // namespace recordeditor
