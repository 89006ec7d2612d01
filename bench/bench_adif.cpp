// ADIF speed: reading records, the one-record import inside one
// transaction, and the whole-log ADIF and CSV exports. Run by hand.
#include "AdifBenchData.h"
#include "BenchSupport.h"

#include "mainwindow/Window1.h"

#include <QDir>
#include <QFileInfo>

using namespace adifbench;

int main(int argc, char** argv)
{
    // Comes first, because App() and Window1 below need the application object and the private
    // folders it sets up.
    bench::Session session(argc, argv);
    QTemporaryDir work;

    const int count = 100000;
    const QStringList records = generateRecords(count);
    // The joined text serves only for its size, which turns seconds into MB/s; the parsing below
    // takes the records from the list.
    const qint64 fileBytes = fileText(records).size();
    std::printf("%d records, %.1f MB as a file\n", count, fileBytes / 1e6);

    // Each timing is the best of three rounds (the machine may be busy).
    constexpr int rounds = 3;

    // Reading alone.
    {
        double best = 1e9;
        for (int round = 0; round < rounds; ++round) {
            QString f[10];
            QElapsedTimer t;
            t.start();
            for (const QString& r : records)
                Window1::ParseAdifRecord(r, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9]);
            best = qMin(best, t.nsecsElapsed() / 1e9);
        }
        // MB means a million bytes, header and record ends included: 30 MB in 0.1 s is 300 MB/s.
        report("ParseAdifRecord over every record", fileBytes / 1e6 / best, "MB/s", 250, true);
    }

    // The one-record import, prepared statements kept, one transaction.
    createContactsDb(work.filePath(QStringLiteral("bench.sqlite")));
    Window1& w = Window1::instance();
    {
        double best = 1e9;
        qint64 inserted = 0;
        for (int round = 0; round < rounds; ++round) {
            // Emptied before the clock starts; otherwise later rounds would meet the contacts of
            // the round before and measure duplicates instead of inserts.
            App().db()->exec("DELETE FROM Contacts");
            inserted = 0;
            QElapsedTimer t;
            t.start();
            App().db()->exec("BEGIN");
            for (const QString& r : records)
                inserted += w.ImportOneADIFRecord(r, false, false, QString()) == Window1::ImportOutcome::Inserted;
            App().db()->exec("COMMIT");
            best = qMin(best, t.nsecsElapsed() / 1e9);
        }
        // Counts of the last round; every outcome other than Inserted is shown as a duplicate.
        std::printf("  (%lld inserted, %lld duplicates)\n", inserted, count - inserted);
        // 100,000 records in 2 s give exactly the 50,000 wanted.
        report("ImportOneADIFRecord in one transaction", count / best, "records/s", 50000, true);
    }

    // Whole-log exports.
    {
        // Both exports write the contacts left by the last import round, and each runs once.
        const QString adi = work.filePath(QStringLiteral("all.adi"));
        QElapsedTimer t;
        t.start();
        w.ExportAllRowsToADIF(adi);
        report("Whole-log ADIF export", t.elapsed(), "ms", 2000, false);
        // Prints the third line of the message the export left with the recording seam.
        std::printf("  (%s)\n", qPrintable(session.seam.lastMessage().section(u'\n', 2, 2)));

        const QString csv = work.filePath(QStringLiteral("all.csv"));
        // Restarted so that the CSV time leaves out the ADIF export and the printing.
        t.restart();
        w.ExportAllContactsToCSV(csv);
        report("CSV export", t.elapsed(), "ms", 2000, false);
        std::printf("  (%s)\n", qPrintable(session.seam.lastMessage().section(u'\n', 2, 2)));
    }
    // The window goes while App() still holds the connection.
    Window1::destroyInstance();
    App().takeDb();
    return 0;
}
