// Rebuild of 100,000 generated contacts with the event loop running: whole
// rebuild under 20 s, no copying tick over 50 ms, the start and first tick
// under 500 ms. The last tick, which commits, swaps the files and builds the
// duplicate index on the new file, is shown apart.
#include "BenchSupport.h"

#include "core/modPaths.h"
#include "core/Ui.h"
#include "mainwindow/Window1.h"

#include <QTimer>

int main(int argc, char** argv)
{
    bench::Session session(argc, argv);
    const int n = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const QString file = modPaths::GetDatabaseFile();
    fixture::CreateContactsDb(file);
    fixture::AddGenerated(*fixture::Open(file), n);
    fixture::ConnectApp(file);

    Window1& w = Window1::instance();
    // Time each tick by running the action ourselves.
    QObject::disconnect(w.tmrRebuild, &QTimer::timeout, &w, nullptr);
    QElapsedTimer total;
    double firstTick = -1;
    double longest = 0;
    double finish = 0;
    int ticks = 0;
    QObject::connect(w.tmrRebuild, &QTimer::timeout, &w, [&] {
        QElapsedTimer tick;
        tick.start();
        w.tmrRebuild_Action();
        const double s = bench::Seconds(tick);
        if (++ticks == 1)
            firstTick = bench::Seconds(total);
        if (w.mRebuildInProgress)
            longest = std::max(longest, s);
        else
            finish = s; // the last tick also commits, swaps the files and indexes the new file
        if (!w.mRebuildInProgress)
            QCoreApplication::quit();
    });
    total.start();
    w.StartRebuildDatabase();
    session.app.exec();
    const double all = bench::Seconds(total);

    std::printf("%d contacts, %d ticks; %s\n", n, ticks, qPrintable(session.seam.lastMessage().replace('\n', ' ')));
    bool ok = bench::Report("whole rebuild", all, 20.0, "s");
    ok = bench::Report("start and first tick", firstTick, 0.5, "s") && ok;
    ok = bench::Report("longest copying tick", longest * 1000, 50.0, "ms") && ok;
    std::printf("%-44s %10.3f ms\n", "last tick: commit, swap, duplicate index", finish * 1000);
    return ok ? 0 : 1;
}
