// The main window's blacklist operations on "Blacklist.txt" and the status
// letter "2" of the current contact.
#include "mainwindow/Window1.h"

#include "core/App.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "core/modPaths.h"
#include "status/modBlacklist.h"
#include "status/modQSOFlags.h"

#include <QFileInfo>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace {

constexpr int kBlacklistedIndex = 3; // GetFlagInfo's index of status letter "2"

// Key and call sign are taken together before anything else runs: the key addresses the database
// row, the call sign the entry in the file.
struct SelectedContact {
    qint64 key;
    QString call;
};

// The current contact's key and call sign, or nothing (and the message)
// when there is none.
std::optional<SelectedContact> ContactToList(Window1& w)
{
    SelectedContact selected{w.CurrentContactKey(), w.CurrentCallsign()};
    // Either half missing is enough to stop, so callers can rely on a key of at least 1 and a call
    // sign that is not empty.
    if (selected.key < 1 || selected.call.isEmpty()) {
        ui::Message(QStringLiteral("Please select a contact first."));
        return std::nullopt;
    }
    return selected;
}

} // namespace

QString Window1::GetBlacklistFile() { return modPaths::GetBlacklistFile(); }

QSet<QString> Window1::LoadBlacklist() { return modBlacklist::ReadSet(GetBlacklistFile()); }

void Window1::SaveBlacklist(const QSet<QString>& callsigns)
{
    // A QSet iterates in no fixed order, so the order of the lines is left to WriteSorted.
    modBlacklist::WriteSorted(GetBlacklistFile(), QStringList(callsigns.begin(), callsigns.end()));
}

void Window1::AddSelectedToBlacklist()
{
    const std::optional<SelectedContact> selected = ContactToList(*this);
    if (!selected)
        return;
    const auto& [key, call] = *selected;
    QSet<QString> list = LoadBlacklist();
    // The file is rewritten only for a new call sign. The letter below is set either way, so a
    // second contact with a listed call sign gets its "2" too.
    if (!list.contains(call)) {
        list.insert(call);
        SaveBlacklist(list);
    }
    UpdateQSOFlag(key, QStringLiteral("2"));
    ResetAndLoadFirstPage();
}

void Window1::DeleteSelectedFromBlacklist()
{
    const std::optional<SelectedContact> selected = ContactToList(*this);
    if (!selected)
        return;
    const auto& [key, call] = *selected;
    QSet<QString> list = LoadBlacklist();
    // remove() is false for a call sign not in the set; the file is then left alone, but the
    // contact's letter is still examined.
    if (list.remove(call))
        SaveBlacklist(list);
    // Stays empty without a database or a matching row as well, and then counts as a contact with
    // no letters.
    QString flags;
    try {
        if (SQLite::Database* db = App().db()) {
            SQLite::Statement q(*db, "SELECT QSOFlags FROM Contacts WHERE PriKey = ?");
            q.bind(1, static_cast<int64_t>(key));
            if (q.executeStep())
                flags = QString::fromUtf8(q.getColumn(0).getText());
        }
    } catch (const DbError&) {
        // An unreadable value counts as empty: the letter stays.
    }
    // The letter goes whenever "2" is the deciding one; upload letters stay.
    if (modQSOFlags::GetFlagInfo(flags).Index == kBlacklistedIndex)
        UpdateQSOFlag(key, QString());
    ResetAndLoadFirstPage();
}

// A list that cannot be read gives false and a line in the log, so callers need not handle
// FileError.
bool Window1::IsBlacklisted(const QString& callsign)
{
    // A call sign with nothing left after normalizing is answered without touching the file.
    if (modBlacklist::Normalize(callsign).isEmpty())
        return false;
    const QString path = modPaths::GetBlacklistFile();
    try {
        return modBlacklist::Contains(path, callsign);
    } catch (const FileError& e) {
        modLog::TryWrite(QStringLiteral("Blacklist read error: ") + e.message());
        return false;
    }
}

void Window1::ViewBlacklist()
{
    const QString path = GetBlacklistFile();
    // Only a missing file brings the message; a file that exists is opened even if it holds no
    // entries.
    if (!QFileInfo::exists(path)) {
        ui::Message(QStringLiteral("Blacklist is empty."));
        return;
    }
    ui::OpenPath(path);
}
