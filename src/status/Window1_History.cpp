// The one producer of card-sent history lines.
#include "mainwindow/Window1.h"

#include "core/Errors.h"
#include "core/modLog.h"
#include "core/modSettings.h"
#include "mainwindow/CurrentContact.h"
#include "status/modHistory.h"

#include <QDateTime>

// Gathers the contact from the global variables as they stand at the call, so it must run while
// they still describe the contact meant. The date is joined without separators, year first: 2024,
// 3 and 7 give "20240307".
modHistory::HistoryContact Window1::CurrentHistoryContact(const QString& comment)
{
    using namespace GlobalVariables;
    return {Callsign,
            ContactYear + TwoDigits(ContactMonth) + TwoDigits(ContactDay),
            ContactTime,
            ContactBand,
            ContactMode,
            CurrentCardFileName,
            ParseGlobals(comment)};
}

void Window1::WriteHistory(const QString& status, const QString& email, const QString& comment)
{
    // Tested before the contact is gathered, which spares expanding the comment for a line that
    // would not be written.
    if (modSettings::TestMode || !modSettings::KeepHistory)
        return;
    WriteHistory(CurrentHistoryContact(comment), status, email);
}

void Window1::WriteHistory(const modHistory::HistoryContact& contact, const QString& status,
                           const QString& email)
{
    // Repeated because callers may come here directly with a contact they gathered earlier.
    if (modSettings::TestMode || !modSettings::KeepHistory)
        return;
    const QString cardFile = contact.CardFile.isEmpty() ? QStringLiteral("Unknown") : contact.CardFile;
    // Local time of the writing, not of the contact, whose own date and time are separate fields.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    try {
        modHistory::WriteToCardSentHistoryFile({contact.Call, contact.Date, contact.Time, contact.Band,
                                                contact.Mode, cardFile, email, status, contact.Comment,
                                                stamp});
    } catch (const FileError& e) {
        // A failed write is logged and goes no further, so the caller carries on without its
        // history line.
        modLog::TryWrite(QStringLiteral("Could not write card-sent history: ") + e.message(), true);
    }
}
