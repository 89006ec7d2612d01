// Setting or clearing the status letter of every selected contact, and the
// flag legend.
#include "mainwindow/Window1.h"

#include "core/App.h"
#include "core/Errors.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "database/WriteScope.h"
#include "menus/wndLegendViewer.h"
#include "status/modQSOFlags.h"

#include <QTreeWidget>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace {

const QString kSelectFirst = QStringLiteral("Select one or more contacts first.");

// Keeps the order of the selection and drops keys of zero or below, which name no stored contact
// here: {12, 0, 15} becomes {12, 15}.
QList<qint64> PositiveKeys(const QList<qint64>& keys)
{
    QList<qint64> positive;
    for (const qint64 key : keys)
        if (key > 0)
            positive << key;
    return positive;
}

} // namespace

// Works on all selected contacts in one transaction, where FlagEachSelected runs one per contact.
// When SelectedKeysChecked gives nothing, it ends without a message of its own.
void Window1::ApplyQSOFlagToSelectedRows(const QString& flag)
{
    const std::optional<QList<qint64>> selected = SelectedKeysChecked();
    if (!selected)
        return;
    const QList<qint64> keys = PositiveKeys(*selected);
    // Also reached when rows were selected but none had a positive key.
    if (keys.isEmpty()) {
        ui::Message(kSelectFirst);
        return;
    }
    SQLite::Database* db = App().db();
    if (!db)
        return;
    try {
        // Both statements are prepared once and bound again for each key. They are declared before
        // the scope, so on an exception the scope ends first and they are destroyed after it.
        SQLite::Statement read(*db, "SELECT QSOFlags FROM Contacts WHERE PriKey = ?");
        SQLite::Statement write(*db, "UPDATE Contacts SET QSOFlags = ? WHERE PriKey = ?");
        dbwrite::Scope scope(*db); // rolled back unless committed
        for (const qint64 key : keys) {
            read.bind(1, static_cast<int64_t>(key));
            // A key without a row reads as empty; its UPDATE then matches nothing and the run goes
            // on.
            const QString stored = read.executeStep() ? QString::fromUtf8(read.getColumn(0).getText()) : QString();
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // without this the second key would fail.
            read.reset();
            // The new text is built from the row's own stored letters, since one column holds both
            // status and upload letters.
            write.bind(1, modQSOFlags::WithStatusLetterKeepingCase(stored, flag).toStdString());
            write.bind(2, static_cast<int64_t>(key));
            write.exec();
            write.reset();
        }
        // Reached only when every key went through: if the fifth of ten fails, the four already
        // written are rolled back too.
        scope.commit();
    } catch (const DbError& e) {
        ui::Message(QStringLiteral("Could not update selected flags:\n") + errorText(e));
        return;
    }
    modLog::Debug(QStringLiteral("Applied QSOFlag '") + flag + QStringLiteral("' to selected rows."));
    ReloadContacts();
}

// The uncalled whole-selection forms: one UpdateQSOFlag per key, each
// reporting its own failure, then one reload.
static void FlagEachSelected(Window1& w, const QString& flag)
{
    // The result of UpdateQSOFlag is ignored here, so a failed key does not stop the loop and the
    // keys written before it stay written.
    const QList<qint64> keys = w.SelectedPriKeys();
    if (keys.isEmpty()) {
        ui::Message(kSelectFirst);
        return;
    }
    for (const qint64 key : keys)
        w.UpdateQSOFlag(key, flag);
    w.ReloadContacts();
}

// "3" is the letter that the legend below describes as ignored by the user.
void Window1::BulkSetFlag() { FlagEachSelected(*this, QStringLiteral("3")); }

// An empty flag asks for the status letter to be taken away.
void Window1::BulkClearFlag() { FlagEachSelected(*this, QString()); }

void Window1::ViewQSOFlagLegend()
{
    static const char* const rows[][2] = {
        {"M", "Mail Sent"},
        {"1", "Missing E-Mail Address"},
        {"2", "Callsign on blacklist"},
        {"3", "Ignored by user by Set flag or Bulk set flag"},
        {"4", "Contact opted-out with VIDIDUR or NOEQSL on QRZ"},
        {"5", "Skipped because a card was recently sent to this contact"},
        {"B", "Uploaded to Club Log"},
        {"E", "Uploaded to eQSL"},
        {"Q", "Uploaded to QRZ"},
        {"L", "LoTW QSO processed"},
        {"R", "LoTW return confirmation"},
    };
    wndLegendViewer legend(this);
    legend.setWindowTitle(QStringLiteral("QSO Flag Legend - Flags stored in database"));
    legend.lbLegend->setHeaderLabels({QStringLiteral("Flag"), QStringLiteral("Meaning")});
    for (const auto& row : rows)
        legend.AddLegendRow(QString::fromLatin1(row[0]), QString::fromLatin1(row[1]));
    // Called after the last row is added, so that the text of all rows can count for the widths.
    legend.AutoSizeColumns();
    ui::seam().exec(legend);
}
