/*
 * Reads and rewrites the flag string of a contact purely as text, returning new values and leaving
 * the storing to the caller. Reading cleans the value and looks its letters up in kStatus; writing
 * strips the old status letters before putting the new one in front, so upload letters survive a
 * change of status.
 */
#include "status/modQSOFlags.h"

namespace modQSOFlags {

namespace {

struct StatusEntry {
    QChar letter;
    const char* text;
    const char* reason;
};

// The row order decides which letter wins and must match kStatusLetters. Each row's position plus
// one is also the Index that GetFlagInfo returns.
const StatusEntry kStatus[] = {
    {QLatin1Char('M'), "Mailed", "E-mail already sent"},
    {QLatin1Char('1'), "No Email", "No e-mail address available"},
    {QLatin1Char('2'), "Blacklisted", "Callsign is blacklisted"},
    {QLatin1Char('3'), "Ignored", "Manually flagged to skip"},
    {QLatin1Char('4'), "VIDIDUR", "QRZ indicates no QSO email"},
    {QLatin1Char('5'), "Skipped Recent", "Hold-off period active"},
};

bool IsClearingFlag(const QString& flag)
{
    // The flag is not trimmed here; WithStatusLetter trims it before the call.
    return flag.isEmpty() || flag.compare(QLatin1String("C"), Qt::CaseInsensitive) == 0;
}

QString WithoutStatusLetters(QString value)
{
    for (const char letter : kStatusLetters)
        value.remove(QLatin1Char(letter), Qt::CaseInsensitive);
    return value;
}

} // namespace

QString CleanQSOFlag(const QString& value)
{
    QString cleaned = value.trimmed().toUpper();
    cleaned.remove(QLatin1Char('"'));
    cleaned.remove(QLatin1Char('\''));
    // Removing quotes can expose inner blanks, hence the second trim: "' m '" becomes " M " and
    // then "M".
    return cleaned.trimmed();
}

FlagInfo GetFlagInfo(const QString& value)
{
    const QString cleaned = CleanQSOFlag(value);
    for (int i = 0; i < int(std::size(kStatus)); ++i) {
        // The table is searched, not the value, so "2M" gives "Mailed" with Index 1 although "2"
        // stands first.
        if (cleaned.contains(kStatus[i].letter))
            return {QString::fromLatin1(kStatus[i].text), QString::fromLatin1(kStatus[i].reason), i + 1};
    }
    return {};
}

QString StatusTextToQSOFlag(const QString& text)
{
    static const struct {
        const char* word;
        const char* letter;
    } kWords[] = {
        {"MAILED", "M"},         {"NO EMAIL", "1"},      {"NOEMAIL", "1"},  {"BLACKLISTED", "2"},
        {"IGNORED", "3"},        {"IGNORE", "3"},        {"VIDIDUR", "4"},  {"SKIPPED RECENT", "5"},
        {"SKIPPEDRECENT", "5"},  {"HOLD-OFF", "5"},      {"HOLDOFF", "5"},
    };
    const QString word = text.trimmed().toUpper();
    for (const auto& entry : kWords) {
        // The whole word must match; a longer text that merely contains "MAILED" gives "".
        if (word == QLatin1String(entry.word))
            return QString::fromLatin1(entry.letter);
    }
    return {}; // "", "NONE", "BLANK" and anything unknown
}

QString WithStatusLetter(const QString& stored, const QString& flag)
{
    const QString letter = flag.trimmed().toUpper();
    QString rest = stored.trimmed().toUpper();
    for (const char l : kStatusLetters)
        rest.remove(QLatin1Char(l));
    // Stored "bm1" with flag "2" is reduced to "B" and becomes "2B"; with flag "C" it stays "B".
    return IsClearingFlag(letter) ? rest : letter + rest;
}

QString WithStatusLetterKeepingCase(const QString& stored, const QString& flag)
{
    // Stored "bmE" with flag "3" becomes "3bE".
    const QString rest = WithoutStatusLetters(stored.trimmed());
    return IsClearingFlag(flag) ? rest : flag + rest;
}

std::optional<QString> WithUploadLetter(const QString& stored, const QString& letter)
{
    const QString add = letter.trimmed().toUpper();
    const QString current = stored.trimmed().toUpper();
    // nullopt tells the caller that there is nothing to write. Stored "be" with letter "q" gives
    // "BEQ", while letter "e" gives nullopt.
    if (add.isEmpty() || current.contains(add))
        return std::nullopt;
    return current + add;
}

} // namespace modQSOFlags
