// The duplicate rule on a log that already holds case twins (contacts that
// differ from an earlier one only in the letter case of band or mode, as
// logs kept before the rule hold them), against a log of as many contacts
// without twins: the start to the main window (the first, a later one, and
// one after a kept twin was deleted), 5,000 mode edits and the rebuild.
// Each line of the log with twins is held to 1.5 times the same line
// without them. Run by hand:
//   build/bench/bench_duplicate_rule [--contacts N] [--twins T] [--only plain|twins]
// (default 20,000 contacts and 10,000 twins; the log without twins holds
// N + T contacts; --only measures one of the two logs). Lines are printed as
// each operation ends, so a run cut short still shows what it measured.
#include "BenchSupport.h"
#include "StartBench.h"

#include "core/App.h"
#include "mainwindow/Window1.h"
#include "status/BulkEdit.h"

#include <QFile>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <cstdio>

namespace {

constexpr int kEdits = 5000;
constexpr double kFactor = 1.5;

// One start as the program makes it: the start-up stages, the main window
// shown and painted. The startup backup then ends before anything else runs.
double startMs()
{
    QElapsedTimer clock;
    clock.start();
    bench::ShowMainWindow(App().Event_Opening());
    const double ms = clock.nsecsElapsed() / 1e6;
    bench::RunUntil([] { return !App().StartupBackupRunning(); }, 600000);
    return ms;
}

void stop()
{
    bench::EndStart();
    // A backup is named by the second it is taken in: the next start is in a new one.
    QThread::msleep(1000 - QTime::currentTime().msec() + 5);
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

void print(const char* log, const QString& what, double ms)
{
    std::printf("%-11s %-52s %10.1f ms\n", log, qPrintable(what), ms);
    std::fflush(stdout);
}

struct Figures {
    double firstStart = 0;
    double laterStart = 0;
    double startAfterDelete = 0;
    double edits = 0;
    double rebuild = 0;
};

Figures measure(const char* name, const QString& database, int distinct, int twins,
                testsupport::RecordingSeam& seam)
{
    Figures f;
    QElapsedTimer made;
    made.start();
    bench::MakeLogOfDays(database, distinct, twins);
    std::printf("# %s: %d contacts (%d of them twins) generated in %.0f ms\n", name, distinct + twins, twins,
                made.nsecsElapsed() / 1e6);

    f.firstStart = startMs();
    print(name, QStringLiteral("first start to the main window"), f.firstStart);
    stop();

    QList<double> later;
    for (int i = 0; i < 3; ++i) {
        later << startMs();
        stop();
    }
    f.laterStart = median(later);
    print(name, QStringLiteral("later start to the main window (median of 3)"), f.laterStart);

    // The contact the first twin repeats (the same key in the log without twins).
    {
        SQLite::Database db(database.toStdString(), SQLite::OPEN_READWRITE);
        db.exec("DELETE FROM Contacts WHERE PriKey = 1");
    }
    f.startAfterDelete = startMs();
    print(name, QStringLiteral("start after a kept twin was deleted"), f.startAfterDelete);

    // Mode edits of contacts spread over the earlier ones, two rounds.
    QList<qint64> keys;
    for (int i = 0; i < kEdits; ++i)
        keys << 2 + qint64(i) * (distinct - 2) / kEdits;
    QList<double> edits;
    for (const char* mode : {"MFSK", "PSK31", "MFSK"}) {
        QElapsedTimer t;
        t.start();
        bulkedit::Apply(*App().db(), 1, keys, QString(), QString::fromLatin1(mode), false);
        edits << t.nsecsElapsed() / 1e6;
    }
    f.edits = median(edits);
    print(name, QStringLiteral("%1 mode edits (median of 3)").arg(kEdits), f.edits);

    Window1& w = Window1::instance();
    QElapsedTimer t;
    t.start();
    w.StartRebuildDatabase();
    bench::RunUntil([&w] { return !w.mRebuildInProgress; }, 3600000);
    f.rebuild = t.nsecsElapsed() / 1e6;
    print(name, QStringLiteral("rebuild"), f.rebuild);
    std::printf("# %s: %s\n", name, qPrintable(seam.lastMessage().replace(u'\n', u' ')));
    stop();
    QFile::remove(QFileInfo(database).dir().filePath(QStringLiteral("backup_before_rebuild.sqlite")));
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    int contacts = 20000;
    int twins = 10000;
    QByteArray only;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--only")
            only = argv[i + 1];
        else if (QByteArray(argv[i]) == "--contacts")
            contacts = QByteArray(argv[i + 1]).toInt();
        else if (QByteArray(argv[i]) == "--twins")
            twins = QByteArray(argv[i + 1]).toInt();
    }
    bench::Session session(argc, argv);
    session.seam.warnUnexpected = true;
    const bench::StartSettings start;
    const QString& database = start.database;

    // What the first start of a process does once (fonts, the first window)
    // is left out of both logs' figures.
    bench::MakeLogOfDays(database, 100);
    startMs();
    stop();

    if (!only.isEmpty()) {
        if (only == "plain")
            measure("no twins", database, contacts + twins, 0, session.seam);
        else
            measure("twins", database, contacts, twins, session.seam);
        return 0;
    }
    const Figures plain = measure("no twins", database, contacts + twins, 0, session.seam);
    const Figures twinned = measure("twins", database, contacts, twins, session.seam);

    bool ok = true;
    const auto compare = [&ok](const char* what, double with, double without) {
        const double limit = kFactor * without;
        ok = bench::Report(what, with, limit, "ms") && ok;
    };
    std::printf("# with twins, against %.1f times the log without them:\n", kFactor);
    compare("first start to the main window", twinned.firstStart, plain.firstStart);
    compare("later start to the main window", twinned.laterStart, plain.laterStart);
    compare("start after a kept twin was deleted", twinned.startAfterDelete, plain.startAfterDelete);
    compare("5,000 mode edits", twinned.edits, plain.edits);
    compare("rebuild", twinned.rebuild, plain.rebuild);
    return ok ? 0 : 1;
}
