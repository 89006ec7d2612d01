// The import of the logbook records that matched no contact.
#include "mainwindow/Window1.h"

#include "logbooks/ContactMarks.h"

qint64 Window1::ImportQRZADIFRecords(const QStringList& records, const QString& stationCallsign)
{
    const QString call = stationCallsign.trimmed().toUpper();
    if (call.isEmpty())
        return 0;
    qint64 added = 0;
    {
        logbooks::MarkBatch batch; // the inserts in one transaction
        try {
            for (const QString& text : records) {
                const QString record = text.trimmed();
                if (record.isEmpty())
                    continue;
                const qint64 before = SQLiteTotalChanges();
                ImportOneADIFRecord(record, false, false, call);
                if (SQLiteTotalChanges() > before)
                    ++added;
            }
        } catch (...) {
            batch.commit(); // the contacts added before the error stay
            throw;
        }
        batch.commit();
    }
    ReloadContacts();
    return added;
}
