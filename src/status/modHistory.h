#pragma once
// The card-sent history "CARDSENT.CSV" in the application-data folder: a
// header line written when the file is created, then one line per card
// event, ten fields joined by "|", appended in UTF-8 with "\n" line ends.
#include <QString>
#include <QStringList>

namespace modHistory {

inline constexpr char kHeader[] = "Call|Date|Time|Band|Mode|Card File|E-Mail|Status|Comment|Timestamp";

// The contact a history line speaks of, as it was when the event happened.
// Date is the eight-digit YYYYMMDD form; Comment has its placeholders
// already replaced.
struct HistoryContact {
    QString Call;
    QString Date;
    QString Time;
    QString Band;
    QString Mode;
    QString CardFile;
    QString Comment;
};

// "CARDSENT.CSV" in the application-data folder, whether or not it exists
// (the folder is created when missing). Throws MissingObjectError without
// an application-data folder.
QString GetCardSentHistoryFile();
// Creates the file with its header line when it does not exist. Throws
// FileError when it cannot be created.
void BuildCardSentHistoryFile();
// Appends one event line (the ten fields in the header's order), creating
// the file with its header first when it is missing. Throws FileError when
// the file cannot be written.
void WriteToCardSentHistoryFile(const QStringList& fields);

// A field as it may stand in a line: "|", CR, LF and CR LF each become one
// blank, so a value from outside can neither split nor forge a line.
QString CleanHistoryField(const QString& value);

// The ten fields of one line of the file (the line is split at every "|";
// missing fields are empty, surplus ones dropped; nothing is trimmed).
QStringList SplitHistoryLine(const QString& line);

} // namespace modHistory
