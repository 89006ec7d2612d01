// Saving the looked-up grid locator: stored when the selected contact has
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

#include <cmath>

void Window1::SaveQRZGridToSelectedContact(const modQRZ::QRZRecord& record)
{
    SQLite::Database* db = App().db();
    const int row = ContactRow();
    if (db == nullptr || row < 0)
        return;
    const QString looked = record.Usergrid.trimmed().toUpper();
    if (looked.size() < 6)
        return;
    bool numeric = false;
    const double value = lbContacts->cellText(row, 0).trimmed().toDouble(&numeric);
    const qint64 key = numeric ? qint64(std::trunc(value)) : 0;
    if (key < 1)
        return;
    const QString stored = lbContacts->cellText(row, 15).trimmed().toUpper();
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
    lbContacts->setCellText(row, 15, grid);
    if (modSettings::TestMode)
        modLog::Write(QStringLiteral("QRZ grid enrichment: ") + record.UserCall.trimmed().toUpper() + QLatin1Char(' ')
                          + stored + QStringLiteral(" -> ") + grid,
                      true);
}
