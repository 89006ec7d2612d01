// The contact list on a generated log: reloads under every sort, searches,
// the jump to the last page, locating a contact, the keys of a select-all,
// the exclude filter, and WSJT-X intake against the bare insert. One line
// per operation, "name<TAB>median ms<TAB>limit ms", so that runs at two
// sizes compare line by line:
//   build/bench/bench_contactlist --contacts 10000
//   build/bench/bench_contactlist --contacts 1000000
// The first run at a size generates its log (a million contacts: about a
// minute) and keeps it under the temporary folder.
#include "BenchSupport.h"
#include "GeneratedLog.h"
#include "WsjtSender.h"

#include "database/modDBTools.h"
#include "mainwindow/ContactListQuery.h"
#include "mainwindow/ContactListView.h"
#include "mainwindow/Window1.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QHostAddress>
#include <SQLiteCpp/Statement.h>
#include <functional>

namespace {

int gSlow = 0;
constexpr int kRuns = 5;

void Line(const QString& name, double medianMs, double limitMs)
{
    const bool ok = medianMs <= limitMs;
    if (!ok)
        ++gSlow;
    std::printf("%s\t%.2f\t%.2f%s\n", qPrintable(name), medianMs, limitMs, ok ? "" : "\tTOO SLOW");
    std::fflush(stdout);
}

// The median of kRuns runs of work, each after its own untimed setup.
double MedianMs(const std::function<void()>& setup, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        if (setup)
            setup();
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void Measure(const QString& name, double limitMs, const std::function<void()>& setup,
             const std::function<void()>& work)
{
    Line(name, MedianMs(setup, work), limitMs);
}

void SetSort(Window1& w, int column, bool ascending)
{
    w.mSortCol = column;
    w.mSortAsc = ascending;
    w.mSortExpr = ContactListQuery::SortExpression(w.mColumnMap[column], ascending);
}

// The page query's plan must read the sort index, never sort the log.
void CheckPlan(Window1& w, const QString& what)
{
    SQLite::Statement q(*App().db(), ("EXPLAIN QUERY PLAN " + ContactListQuery::PageSql(w.mWhereClause, w.mSortExpr)).toStdString());
    ContactListQuery::BindFilter(q, w.mWhereArgs);
    QStringList plan;
    while (q.executeStep())
        plan << QString::fromUtf8(q.getColumn(3).getText());
    // Only the page's own rows may be sorted, after they are found.
    if (plan.join(u' ').section(QStringLiteral("SCAN page"), 0, 0).contains(QLatin1String("TEMP B-TREE"))) {
        std::printf("# plan of %s sorts: %s\n", qPrintable(what), qPrintable(plan.join(QStringLiteral("; "))));
        ++gSlow;
    }
}

qint64 ArgValue(int argc, char** argv, const char* name, qint64 fallback)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], name) == 0)
            return QByteArray(argv[i + 1]).toLongLong();
    }
    return fallback;
}

void RunUntilIdle(Window1& w)
{
    bench::RunUntil([&] { return !w.mReloadQueued && !w.mCountPending; }, 60000);
}

// Reads the position sample between events as the program does, and tells
// its whole time and its longest turn of the event loop.
void ReadPositionSample(Window1& w)
{
    QElapsedTimer whole;
    whole.start();
    double longest = 0;
    while (w.mPositionSample && w.mPositionSample->reading() && whole.elapsed() < 60000) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents();
        longest = std::max(longest, turn.nsecsElapsed() / 1e6);
    }
    if (w.mPositionSample && w.mPositionSample->points() > 0)
        std::printf("# position sample of %lld points read in %.0f ms, at most %.1f ms per turn of the event loop\n",
                    qlonglong(w.mPositionSample->points()), double(whole.elapsed()), longest);
}

} // namespace

int main(int argc, char** argv)
{
    const qint64 total = ArgValue(argc, argv, "--contacts", 100000);
    bench::Session session(argc, argv);
    session.seam.warnUnexpected = true;
    testsupport::OpenCachedLog(total);
    std::printf("# %lld contacts\n", qlonglong(total));

    Window1& w = Window1::instance();
    w.lbContacts->verticalHeader()->setDefaultSectionSize(18);
    w.lbContacts->setGeometry(0, 0, 700, 18 * 21);
    w.ReloadContacts();

    const QStringList headings = ContactListQuery::Headings();
    for (int column = 0; column < ContactListQuery::kColumnCount; ++column) {
        for (bool ascending : {true, false}) {
            SetSort(w, column, ascending);
            const QString name = QStringLiteral("list sorted on %1 %2").arg(headings[column], ascending ? "ASC" : "DESC");
            CheckPlan(w, name);
            Measure(name, 100, {}, [&] { w.ReloadContacts(); });
        }
    }
    SetSort(w, 0, true);

    const auto search = [&](const QString& name, const QString& text) {
        Measure(QStringLiteral("search %1, first page").arg(name), 100,
                [&] {
                    w.ApplySearchFilter(QString());
                    RunUntilIdle(w);
                },
                [&] { w.ApplySearchFilter(text); });
        // The count that comes later: its whole time, in slices between events.
        QElapsedTimer count;
        count.start();
        RunUntilIdle(w);
        if (count.elapsed() > 1)
            std::printf("# count of %s finished %.0f ms after the first page (%lld matches)\n", qPrintable(name),
                        double(count.elapsed()), qlonglong(w.mTotalRows));
    };
    search(QStringLiteral("for a call sign"), QStringLiteral("ka0aaa"));
    search(QStringLiteral("for a common text"), QStringLiteral("FT8"));
    search(QStringLiteral("for a comment word"), QStringLiteral("münchen"));
    search(QStringLiteral("with a wildcard"), QStringLiteral("tnx_fer%12"));
    search(QStringLiteral("without a match"), QStringLiteral("QQ9QQQ"));
    search(QStringLiteral("for two characters"), QStringLiteral("K1"));
    search(QStringLiteral("for one character"), QStringLiteral("Q"));
    w.ApplySearchFilter(QString());
    RunUntilIdle(w);

    Measure(QStringLiteral("jump to the last page"), 100, [&] { w.ReloadContacts(); },
            [&] { w.JumpToTopRow(w.mTotalRows - 1); });
    SetSort(w, 11, false);
    Measure(QStringLiteral("jump to the last page, Comment DESC"), 100, [&] { w.ReloadContacts(); },
            [&] { w.JumpToTopRow(w.mTotalRows - 1); });

    bool found = true;
    qint64 lastKey = 0, middleKey = 0;
    {
        SQLite::Statement q(*App().db(), "SELECT MAX(PriKey), MAX(PriKey) / 2 FROM Contacts");
        q.executeStep();
        lastKey = q.getColumn(0).getInt64();
        middleKey = q.getColumn(1).getInt64();
    }
    // The first locate in an order counts exactly and starts the reading of
    // the order's position sample; the timed ones place through the sample.
    const auto locate = [&](const QString& name, int column, bool ascending, qint64 key) {
        SetSort(w, column, ascending);
        w.ReloadContacts();
        QElapsedTimer first;
        first.start();
        found = w.LoadPageContainingPK(key) && found;
        std::printf("# %s: first, by the exact count, %.2f ms\n", qPrintable(name), first.nsecsElapsed() / 1e6);
        ReadPositionSample(w);
        Measure(name, 100, [&] { w.ReloadContacts(); }, [&] { found = w.LoadPageContainingPK(key) && found; });
    };
    locate(QStringLiteral("locate the page holding the last contact"), 0, true, lastKey);
    locate(QStringLiteral("locate the page holding a contact, Comment ASC"), 11, true, middleKey);
    locate(QStringLiteral("locate the page holding a contact, Band DESC"), 4, false, middleKey);
    if (!found)
        std::printf("# a contact was not located\n");

    SetSort(w, 2, true);
    // Ctrl+A itself marks every matching contact without reading a key.
    Measure(QStringLiteral("select all (Ctrl+A)"), 50, [&] { w.ReloadContacts(); }, [&] { w.SelectAllGridRows(); });
    QList<qint64> keys;
    Measure(QStringLiteral("keys of a select-all"), 200,
            [&] {
                w.ReloadContacts();
                w.SelectAllGridRows();
            },
            [&] { keys = w.SelectedPriKeys(); });
    if (keys.size() != total)
        std::printf("# unexpected key count %lld\n", qlonglong(keys.size()));
    {
        // Where its time goes: SQLite walking the sort index alone, then
        // handing each key out, against the whole select-all.
        const std::string sql = ContactListQuery::KeysSql(w.mWhereClause, w.mSortExpr).toStdString();
        const double walk = MedianMs({}, [&] {
            SQLite::Statement q(*App().db(), "SELECT COUNT(*) FROM (" + sql + ")");
            q.executeStep();
        });
        const double step = MedianMs({}, [&] {
            SQLite::Statement q(*App().db(), sql);
            qint64 sum = 0;
            while (q.executeStep())
                sum += q.getColumn(0).getInt64();
            if (sum == 0)
                std::printf("# no keys\n");
        });
        std::printf("# select-all: the index walked %.1f ms, its keys stepped out %.1f ms\n", walk, step);
    }

    // The exclude filter: answered from the sort indexes' status letters.
    w.mIgnoreExcludeChange = true;
    w.chkExclude->setChecked(true);
    w.mIgnoreExcludeChange = false;
    Measure(QStringLiteral("exclude, list sorted on Band ASC"), 100, {}, [&] {
        SetSort(w, 4, true);
        w.ReloadContacts();
    });
    Measure(QStringLiteral("exclude, jump to the last page"), 100, [&] { w.ReloadContacts(); },
            [&] { w.JumpToTopRow(w.mTotalRows - 1); });
    w.mIgnoreExcludeChange = true;
    w.chkExclude->setChecked(false);
    w.mIgnoreExcludeChange = false;
    SetSort(w, 0, true);
    w.ReloadContacts();

    // WSJT-X intake: bursts of logged contacts against the bare insert of
    // the same contacts, taken in turns so that a disk whose commits slow
    // down or speed up meanwhile weighs on both alike.
    const int rounds = 10;
    const int burst = 50;
    testsupport::WsjtSender sender;
    double bareMs = 0;
    double intakeMs = 0;
    for (int round = 0; round < rounds; ++round) {
        QList<QByteArray> datagrams;
        for (int i = 0; i < burst; ++i)
            datagrams << sender.loggedAdif(
                testsupport::WsjtSender::record(QStringLiteral("WS%1X%2").arg(round).arg(i), "20300102"));
        QElapsedTimer bare;
        bare.start();
        for (int i = 0; i < burst; ++i) {
            const QString call = QStringLiteral("BA%1X%2").arg(round).arg(i);
            modDBTools::InsertContact(call, "2030-01-01", "12:00", "20M", "FT8", "N0CALL", "", "", "", "-10", "-12",
                                      "14.074", "", "", "", "EM12", "FN42", "", "", "", "", "");
        }
        bareMs += bare.nsecsElapsed() / 1e6;
        QElapsedTimer intake;
        intake.start();
        for (const QByteArray& d : datagrams)
            w.HandleWSJTDatagram(d, QHostAddress::LocalHost, 2237);
        // The burst's one reload belongs to its cost.
        RunUntilIdle(w);
        intakeMs += intake.nsecsElapsed() / 1e6;
    }
    bareMs /= rounds * burst;
    intakeMs /= rounds * burst;
    std::printf("# bare insert %.0f contacts/s, WSJT-X intake %.0f contacts/s (%.2f of the bare rate)\n",
                1000 / bareMs, 1000 / intakeMs, bareMs / intakeMs);
    Line(QStringLiteral("WSJT-X intake, ms per contact (limit: 1.25 x the bare insert)"), intakeMs, bareMs * 1.25);

    Window1::destroyInstance();
    std::printf("# %s\n", gSlow ? "some measurements exceed their limit" : "all within limits");
    return gSlow ? 1 : 0;
}
