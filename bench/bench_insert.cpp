// 100,000 contacts through modDBTools::InsertContact in one transaction,
// then the same contacts again as duplicates. Each pass must stay under 3 s.
#include "BenchSupport.h"

#include "core/modPaths.h"
#include "database/modDBTools.h"

int main(int argc, char** argv)
{
    bench::Session session(argc, argv);
    session.seam.warnUnexpected = true;
    const int n = 100000;
    const QString file = modPaths::GetDatabaseFile();
    fixture::CreateContactsDb(file);
    fixture::ConnectApp(file);

    QStringList calls;
    for (int i = 0; i < n; ++i)
        calls << QStringLiteral("K%1ABC").arg(i);
    const QString date = QStringLiteral("2024-03-01"), time = QStringLiteral("12:00"), x = QStringLiteral("x");
    const QString empty;

    bool ok = true;
    for (const char* pass : {"100000 inserts in one transaction", "100000 duplicates in one transaction"}) {
        QElapsedTimer t;
        t.start();
        App().db()->exec("BEGIN");
        for (const QString& call : calls) {
            if (!modDBTools::InsertContact(call, date, time, x, x, x, empty, empty, empty, x, x, x, x,
                                           empty, empty, x, x, x, empty, empty, empty, empty)) {
                std::printf("insert failed\n");
                return 1;
            }
        }
        App().db()->exec("COMMIT");
        ok = bench::Report(pass, bench::Seconds(t), 3.0, "s") && ok;
    }
    std::printf("rows: %lld\n", fixture::Count(file));
    return ok ? 0 : 1;
}
