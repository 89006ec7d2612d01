// Saving the looked-up grid locator: stored when the current contact has
// none, refined when it holds a shorter beginning of it; never overwritten
// by a different or shorter locator.
#include "mainwindow/Window1.h"

#include "core/App.h"
#include "core/modLog.h"
#include "core/modSettings.h"
#include "database/WriteScope.h"
#include "lookup/LookupText.h"
#include "mainwindow/ContactListView.h"

#include <SQLiteCpp/SQLiteCpp.h>

void Window1::SaveQRZGridToSelectedContact(const modQRZ::QRZRecord& record)
{
    SQLite::Database* db = App().db();
    const qint64 key = CurrentContactKey();
    if (db == nullptr || key < 1)
        return;
    const QString looked = record.Usergrid.trimmed().toUpper();
    if (looked.size() < 6)
        return;
    // Compared with the grid as stored: the row, if held, may have been read
    // before another program changed it.
    QString stored;
    try {
        SQLite::Statement read(*db, "SELECT THEIR_GRID FROM Contacts WHERE PriKey = ?");
        read.bind(1, static_cast<int64_t>(key));
        if (!read.executeStep())
            return;
        stored = QString::fromUtf8(read.getColumn(0).getText()).trimmed().toUpper();
    } catch (const std::exception& e) {
        if (modSettings::TestMode)
            modLog::Write(QStringLiteral("QRZ grid enrichment failed: ") + QString::fromUtf8(e.what()), true);
        return;
    }
    const QString grid = lookuptext::GridToStore(stored, looked);
    if (grid.isEmpty())
        return;
    try {
        SQLite::Statement update(*db, "UPDATE Contacts SET THEIR_GRID = ? WHERE PriKey = ?");
        dbwrite::Scope scope(*db);
        update.bind(1, grid.toStdString());
        update.bind(2, static_cast<int64_t>(key));
        update.exec();
        scope.commit();
    } catch (const std::exception& e) {
        if (modSettings::TestMode)
            modLog::Write(QStringLiteral("QRZ grid enrichment failed: ") + QString::fromUtf8(e.what()), true);
        return;
    }
    if (const int row = ContactRow(); row >= 0)
        lbContacts->setCellText(row, 15, grid);
    if (modSettings::TestMode)
        modLog::Write(QStringLiteral("QRZ grid enrichment: ") + record.UserCall.trimmed().toUpper() + QLatin1Char(' ')
                          + stored + QStringLiteral(" -> ") + grid,
                      true);
}
