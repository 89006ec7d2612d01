// 100,000 contacts through modDBTools::InsertContact in one transaction,
// then the same contacts again as duplicates, into a log with the duplicate
// rule in place as a start puts it. Each pass must stay under 3 s. With
// --log N the log already holds N other contacts (the rule's twin search
// must stay a seek however long the log). With --as-started the log also
// gets what a start puts on it before the operator writes (the list's sort
// and search indexes, the change log, the lookup indexes), as in use.
//   build/bench/bench_insert [--log N] [--as-started]
#include "BenchSupport.h"
#include "StartBench.h"

#include "core/modPaths.h"
#include "database/DuplicateRule.h"
#include "database/modDBTools.h"

int main(int argc, char** argv)
{
    qint64 log = 0;
    bool asStarted = false;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--log" && i + 1 < argc)
            log = QByteArray(argv[i + 1]).toLongLong();
        asStarted = asStarted || QByteArray(argv[i]) == "--as-started";
    }
    bench::Session session(argc, argv);
    session.seam.warnUnexpected = true;
    const int n = 100000;
    const QString file = modPaths::GetDatabaseFile();
    if (log > 0)
        bench::MakeLogOfDays(file, int(log));
    else
        fixture::CreateContactsDb(file);
    fixture::ConnectApp(file);
    if (asStarted)
        modDBTools::ApplyLiveConnectionSettings();
    else
        duplicaterule::Ensure(*App().db());
    std::printf("log of %lld contacts%s before the inserts\n", log, asStarted ? " as a start leaves it" : "");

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
