#pragma once
// The QSOFlags value of a contact: at most one status letter (M, 1-5) and
// any upload letters (B, E, Q, L, R). Readers work on the cleaned value and
// decide by containment in a fixed order; writers replace the status letter
// and leave every other character where it stands. Nothing here touches the
// database.
#include <QString>
#include <optional>

namespace modQSOFlags {

// The status letters in deciding order: the first one a value holds wins.
inline constexpr char kStatusLetters[] = {'M', '1', '2', '3', '4', '5'};

// What a value's deciding status letter means; empty texts and 0 when the
// value holds none.
struct FlagInfo {
    QString Text;
    QString Reason;
    int Index = 0;
};

// Trimmed, upper case, without double quotes and apostrophes, trimmed again.
QString CleanQSOFlag(const QString& value);
FlagInfo GetFlagInfo(const QString& value);
// The status letter a status text names ("Mailed" -> "M"), or "".
QString StatusTextToQSOFlag(const QString& text);

// The status-letter rule of the single-contact writer: the stored value is
// trimmed and upper-cased, every status letter removed, and the flag
// (trimmed, upper case) put in front unless it is "" or "C".
QString WithStatusLetter(const QString& stored, const QString& flag);
// The rule of flagging the selection: the stored value is trimmed but keeps
// its case, every status letter ("m" too) is removed, and the flag is put in
// front as given unless it is "" or "C"/"c".
QString WithStatusLetterKeepingCase(const QString& stored, const QString& flag);
// The value with the upload letter appended (trimmed, upper case), or
// nothing when the value already holds the letter or the letter is blank.
std::optional<QString> WithUploadLetter(const QString& stored, const QString& letter);

} // namespace modQSOFlags
