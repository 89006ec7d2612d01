// The contact list on a generated log: reloads under every sort, searches,
// the jump to the last page, locating a contact, the keys of a select-all,
// the exclude filter, a Shift range across pages, and WSJT-X intake against
// the bare insert. One line
// per operation, "name<TAB>median ms<TAB>limit ms", so that runs at two
// sizes compare line by line:
//   build/bench/bench_contactlist --contacts 10000
//   build/bench/bench_contactlist --contacts 1000000
// "--only list", "--only far", "--only writes", "--only edits", "--only
// recount" or "--only intake" runs one of the parts ("far": the far moves in
// every kind of search, settled and as the first read after a write;
// "--first-reads" adds the search's own first read; "writes": the same moves
// as the first read after a large insert, "edits" after a bulk edit;
// "recount": the first move after a write that makes
// the list count anew, with the longest turn of the event loop meanwhile;
// "--search FT8" measures that search's moves alone). "--help" prints this.
// The far moves' limits hold at a million contacts and grow with the log
// beyond it:
//   build/bench/bench_contactlist --contacts 3000000 --only far
// The first run at a size generates its log (a million contacts: about a
// minute) and keeps it under the temporary folder.
#include "BenchSupport.h"
#include "GeneratedLog.h"
#include "WsjtSender.h"

#include "adif/AdifImport.h"
#include "database/WriteScope.h"
#include "database/modDBTools.h"
#include "mainwindow/ContactListQuery.h"
#include "mainwindow/ContactListView.h"
#include "mainwindow/Window1.h"

#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QHostAddress>
#include <QScrollBar>
#include <SQLiteCpp/Statement.h>
#include <functional>
#include <optional>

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

// The median of `runs` runs of work, each between its own untimed setup
// and untimed `after`.
double MedianMs(const std::function<void()>& setup, const std::function<void()>& work, int runs = kRuns,
                const std::function<void(double ms)>& after = {})
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (setup)
            setup();
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(t.nsecsElapsed() / 1e6);
        if (after)
            after(times.back());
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

QByteArray ArgText(int argc, char** argv, const char* name)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], name) == 0)
            return QByteArray(argv[i + 1]);
    }
    return {};
}

qint64 ArgValue(int argc, char** argv, const char* name, qint64 fallback)
{
    const QByteArray text = ArgText(argc, argv, name);
    return text.isEmpty() ? fallback : text.toLongLong();
}

// Whether the list has nothing left to do between events. The position
// sample read between events after a count belongs to it.
bool ListIdle(Window1& w)
{
    // The held matches brought up to date aside too: a write's taking in
    // left for the next move would be timed with it.
    return !w.mReloadQueued && !w.mCountPending && !w.mHeldUpdate
           && !(w.mPositionSample && w.mPositionSample->reading());
}

void RunUntilIdle(Window1& w)
{
    bench::RunUntil([&] { return ListIdle(w); }, 600000);
}

// Runs the event loop a pass at a time until `done` (at most a minute), and
// returns its longest pass in ms.
double LongestPassUntil(const std::function<bool()>& done)
{
    QElapsedTimer whole;
    whole.start();
    double longest = 0;
    while (!done() && whole.elapsed() < 60000) {
        QElapsedTimer pass;
        pass.start();
        QCoreApplication::processEvents();
        longest = std::max(longest, pass.nsecsElapsed() / 1e6);
    }
    return longest;
}

// Sets the exclude box without the reload its handler would start.
void SetExclude(Window1& w, bool exclude)
{
    w.mIgnoreExcludeChange = true;
    w.chkExclude->setChecked(exclude);
    w.mIgnoreExcludeChange = false;
}

// The whole log in the key's order, counted, as the next measure expects.
void ResetList(Window1& w)
{
    SetExclude(w, false);
    w.ApplySearchFilter(QString());
    SetSort(w, 0, true);
    w.ReloadContacts();
    RunUntilIdle(w);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// WSJT-X intake against the bare insert: bursts of "Logged ADIF" datagrams
// handled by the window, list update included, and the same rows written
// by the program's own insert, each in a write of its own as the intake
// does, so both legs commit (and wait for the disk) once per contact on the
// same table with the same indexes and triggers. Both rows come from the
// same record mapped once, untimed, so the floor holds no parsing. The legs
// take turns, each going first in every other round, so that a disk whose
// commits slow down or speed up meanwhile weighs on both alike; the figure
// is the median round.
void MeasureIntake(Window1& w)
{
    const int rounds = 15;
    const int burst = 50;
    const adif::ImportProfile profile = adif::ImportProfile::FromSettings(false);
    testsupport::WsjtSender sender;
    std::vector<double> bareMs, intakeMs;
    for (int round = 0; round < rounds; ++round) {
        QList<QByteArray> datagrams;
        std::vector<adif::ContactValues> rows;
        for (int i = 0; i < burst; ++i) {
            const QString when =
                QStringLiteral("12%1%2").arg(round, 2, 10, QLatin1Char('0')).arg(i, 2, 10, QLatin1Char('0'));
            const auto record = [&](const char* prefix) {
                return testsupport::WsjtSender::record(QStringLiteral("%1%2X%3").arg(prefix).arg(round).arg(i),
                                                       "20300102", when);
            };
            datagrams << sender.loggedAdif(record("WS"));
            rows.push_back(adif::MapRecord(QString::fromUtf8(record("BA")), QString(), profile));
        }
        const auto bare = [&] {
            QElapsedTimer t;
            t.start();
            for (const adif::ContactValues& c : rows) {
                dbwrite::Scope scope(*App().db());
                modDBTools::InsertContact(c.callsign, c.date, c.time, c.band, c.mode, c.myCall, c.qsoFlags,
                                          c.qslSent, c.qslRcvd, c.rstSent, c.rstRcvd, c.frequency, c.power,
                                          c.myPark, c.park, c.myGrid, c.grid, c.comment, c.lastCardSentFile,
                                          c.lastCardSentTimestamp, c.potaLogged, c.satName);
                scope.commit();
            }
            bareMs.push_back(t.nsecsElapsed() / 1e6 / burst);
        };
        const auto intake = [&] {
            QElapsedTimer t;
            t.start();
            for (const QByteArray& d : datagrams)
                w.HandleWSJTDatagram(d, QHostAddress::LocalHost, 2237);
            // The burst's list update belongs to its cost. It is due at the
            // event loop's next pass; waiting in ticks would add their delay.
            QCoreApplication::processEvents();
            RunUntilIdle(w);
            intakeMs.push_back(t.nsecsElapsed() / 1e6 / burst);
        };
        if (round % 2) {
            intake();
            bare();
        } else {
            bare();
            intake();
        }
    }
    const double bareMedian = Median(bareMs);
    const double intakeMedian = Median(intakeMs);
    std::printf("# bare insert %.2f ms, WSJT-X intake %.2f ms per contact: %.0f and %.0f contacts/s (%.2f of the "
                "bare rate; median of %d rounds of %d)\n",
                bareMedian, intakeMedian, 1000 / bareMedian, 1000 / intakeMedian, bareMedian / intakeMedian, rounds,
                burst);
    Line(QStringLiteral("WSJT-X intake, ms per contact (limit: 1.25 x the bare insert)"), intakeMedian,
         bareMedian * 1.25);
}

// Reads the position sample between events as the program does, and tells
// its whole time and its longest turn of the event loop.
void ReadPositionSample(Window1& w)
{
    QElapsedTimer whole;
    whole.start();
    const double longest = LongestPassUntil([&] { return !(w.mPositionSample && w.mPositionSample->reading()); });
    if (w.mPositionSample && w.mPositionSample->points() > 0)
        std::printf("# position sample of %lld points read in %.0f ms, at most %.1f ms per turn of the event loop\n",
                    qlonglong(w.mPositionSample->points()), double(whole.elapsed()), longest);
}

// The kinds of search the far moves are measured in, each outside the key's
// order.
struct FarCase {
    const char* kind;
    const char* text;
    bool exclude;
    int column;
    bool ascending;
    bool timedFirstRead;
};
const FarCase kFarCases[] = {{"exact word", "qso", false, 1, true, true},
                             {"common word", "FT8", false, 2, false, true},
                             {"exact word with Exclude", "qso", true, 1, true, false},
                             {"wildcard", "fer_qso", false, 1, true, false},
                             {"one character", "q", false, 2, true, false},
                             {"two characters", "1b", false, 1, false, false},
                             // A few thousand matches, all at the far end of the order.
                             {"two characters, sparse", "7z", false, 1, false, false},
                             {"almost every contact", "fn3", false, 4, true, false}};

// Enters the case's search and order, and waits for its count; returns the
// name its lines begin with.
QString EnterFarCase(Window1& w, const FarCase& c)
{
    SetExclude(w, c.exclude);
    SetSort(w, c.column, c.ascending);
    w.ApplySearchFilter(QString::fromLatin1(c.text));
    RunUntilIdle(w);
    const QString order =
        QStringLiteral("%1 %2").arg(ContactListQuery::Headings()[c.column], c.ascending ? "ASC" : "DESC");
    return QStringLiteral("search %1 (%2%3), %4")
        .arg(QLatin1String(c.text), QLatin1String(c.kind), c.exclude ? ", exclude" : "", order);
}

// The plain scan's count of the search's matches in the log as it is, or
// of those with a key above `above` alone.
qint64 ScannedCount(SQLite::Database& db, const Window1& w, qint64 above = -1)
{
    QString where = w.mBuiltFilter.where;
    if (above >= 0)
        where = QStringLiteral("WHERE PriKey > %1").arg(above)
                + (where.isEmpty() ? QString() : QStringLiteral(" AND (%1)").arg(where.mid(where.indexOf(u' ') + 1)));
    SQLite::Statement q(db, ContactListQuery::CountSql(where, QStringLiteral("C")).toStdString());
    ContactListQuery::BindFilter(q, w.mBuiltFilter.args);
    return q.executeStep() ? q.getColumn(0).getInt64() : 0;
}

// A connection of another program that writes much at once. Its own speed
// is not measured: a page cache that holds the indexes it writes to makes
// the runs' writes and their undoing about twice as fast.
void WritesInBulk(SQLite::Database& other)
{
    other.exec("PRAGMA cache_size = -400000");
}

// The list's top row.
qint64 TopRow(Window1& w) { return w.mHeldStart + w.lbContacts->scrollPosition(); }

// The list's last screen: its last row at the bottom.
qint64 LastTop(Window1& w, qint64 total) { return qMax<qint64>(0, total - w.VisibleRowCount()); }

// The four far moves, each checked against the list of `total` matches it
// is made in: whether it got where it was aimed (a move clamped to the
// count so far did not).
struct FarMoves {
    Window1& w;
    qint64 total = 0;
    qint64 farKey = 0;
    QList<qint64> keys;

    qint64 middle() const { return LastTop(w, total) / 2; }

    bool lastRow()
    {
        w.JumpToTopRow(total - 1);
        return TopRow(w) == LastTop(w, total) && w.mHeldStart + w.lbContacts->rowCount() == total;
    }
    bool barToMiddle()
    {
        if (w.sbContacts->maximum() >= middle() && w.sbContacts->value() != middle())
            w.sbContacts->setValue(int(middle()));
        else
            w.JumpToTopRow(middle());
        return TopRow(w) == middle();
    }
    bool locate() { return w.LoadPageContainingPK(farKey) && w.CurrentContactKey() == farKey; }
    bool selectAll()
    {
        w.Selection().clear();
        w.SelectAllGridRows();
        keys = w.SelectedPriKeys();
        w.Selection().clear();
        return keys.size() == total;
    }

    using Move = bool (FarMoves::*)();
    static constexpr std::pair<const char*, Move> kMoves[] = {{"JumpToTopRow(last)", &FarMoves::lastRow},
                                                              {"bar drag to the middle", &FarMoves::barToMiddle},
                                                              {"locate a far contact", &FarMoves::locate},
                                                              {"select-all + its keys", &FarMoves::selectAll}};
};

// The far moves of a search outside the key's order, for every kind of
// search: the last row, the middle of the bar, a far contact located and the
// keys of a select-all, each on the settled list (counted, its matches held
// and read in order) and as the first read after one contact inserted by
// another connection (nothing read before the write may stand in unchecked).
// A move stays within 100 ms and the keys of a select-all within 200 ms, at a
// million contacts; a larger log is given as much more time as it holds
// contacts. The first two searches are also timed as the search's first read
// (it counts first); the others count row by row for seconds, which
// "--first-reads" times once each, without a limit. A move of a search's
// first read that the count so far would cut short waits for the count and
// is made again: its time holds the wait, and its line says so.
void MeasureFarMoves(Window1& w, const QString& file, qint64 total, bool firstReads, const QByteArray& only)
{
    SQLite::Database other(file.toStdString(), SQLite::OPEN_READWRITE);
    other.setBusyTimeout(10000);
    int inserted = 0;
    const auto insert = [&](const QString& text) {
        SQLite::Statement q(other, "INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, Comment, "
                                   "My_Call) VALUES (?, '2031-01-01', '12:00', '20M', 'SSB', ?, 'W1AW')");
        q.bind(1, QStringLiteral("ZZ%1BN").arg(++inserted).toStdString());
        q.bind(2, QStringLiteral("bench %1").arg(text).toStdString());
        q.exec();
    };
    const double scale = std::max(1.0, double(total) / 1e6);
    for (const FarCase& c : kFarCases) {
        if (!only.isEmpty() && only != c.text)
            continue;
        const QString text = QString::fromLatin1(c.text);
        const QString search = EnterFarCase(w, c);
        std::printf("# %s: %lld matches\n", qPrintable(search), qlonglong(w.mTotalRows));
        FarMoves moves{w, w.mTotalRows, 0, {}};
        moves.selectAll();
        moves.farKey = moves.keys.value(moves.keys.size() * 3 / 4);
        for (const auto& [move, made] : FarMoves::kMoves) {
            const bool keysRead = made == &FarMoves::selectAll;
            const double limit = (keysRead ? 200 : 100) * scale;
            const QString name = search + QStringLiteral(": ") + QLatin1String(move);
            int missed = 0;
            const auto work = [&, made = made] {
                if (!(moves.*made)())
                    ++missed;
            };
            const auto missedNote = [&](const QString& line) {
                if (missed > 0)
                    std::printf("# %s: %d of %d moves did not get where they were aimed\n", qPrintable(line),
                                missed, kRuns);
                missed = 0;
            };
            // From page 0, everything counted and read between events.
            const auto atTop = [&] {
                RunUntilIdle(w);
                w.Selection().clear();
                w.LoadContactPagePreservingSelection(0);
                RunUntilIdle(w);
            };
            Line(name + QStringLiteral(", settled list"), MedianMs(atTop, work), limit);
            missedNote(name + QStringLiteral(", settled list"));
            // The search entered anew: its first page shown, nothing since.
            const auto enteredAnew = [&] {
                w.Selection().clear();
                w.ApplySearchFilter(QString());
                RunUntilIdle(w);
                w.ApplySearchFilter(text);
            };
            // A move the count so far cuts short waits for it, and is made again.
            int waited = 0;
            const auto firstRead = [&, made = made] {
                if ((moves.*made)())
                    return;
                if (!w.mCountPending) {
                    ++missed;
                    return;
                }
                ++waited;
                bench::RunUntil([&] { return !w.mCountPending; }, 600000);
                work();
            };
            const auto firstReadName = [&] {
                return name + QStringLiteral(", first read of the search")
                       + (waited > 0 ? QStringLiteral(" (waited for the count)") : QString());
            };
            if (c.timedFirstRead) {
                const double ms = MedianMs(enteredAnew, firstRead);
                Line(firstReadName(), ms, limit);
                missedNote(firstReadName());
            } else if (firstReads) {
                enteredAnew();
                QElapsedTimer once;
                once.start();
                firstRead();
                std::printf("# %s: %.2f ms (one run)\n", qPrintable(firstReadName()), once.nsecsElapsed() / 1e6);
                missedNote(firstReadName());
            }
            const qsizetype before = moves.keys.size();
            const double afterWrite = MedianMs(
                [&] {
                    atTop();
                    insert(text);  // a contact the search finds
                    ++moves.total;
                },
                work);
            Line(name + QStringLiteral(", first read after a write by another connection"), afterWrite, limit);
            missedNote(name + QStringLiteral(", first read after a write by another connection"));
            if (keysRead && moves.keys.size() != before + kRuns)
                std::printf("# %lld keys after %d inserts, %lld before them\n", qlonglong(moves.keys.size()), kRuns,
                            qlonglong(before));
        }
        w.Selection().clear();
    }
    ResetList(w);
}

// Contacts inserted in one statement (one transaction), as an import of a
// file or another program writes them: call signs, dates and bands spread
// over the log's, every second one holding `text` as LIKE reads it. Their
// keys come after `above`.
const char* const kInsertSpread = R"SQL(
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ? - 1)
INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, QSOFlags, Comment, YOUR_GRID, THEIR_GRID,
  My_Call)
SELECT
  substr('KWNADGFJVO', (i * 3) % 10 + 1, 1) || substr('ABCDEFGHIJKLMNOPQRSTUVWXYZ', (i * 7) % 26 + 1, 1)
    || ((i * 7) % 10) || substr('ABCDEFGHIJKLMNOPQRSTUVWXYZ', (i / 3) % 26 + 1, 1)
    || substr('ABCDEFGHIJKLMNOPQRSTUVWXYZ', (i / 97) % 26 + 1, 1) || 'X',
  date('2010-01-01', '+' || (i * 5003 % 5000) || ' days'),
  printf('%02d:%02d:%02d', (i * 5) % 24, (i * 11) % 60, 1 + i % 59),
  CASE i % 4 WHEN 0 THEN '20M' WHEN 1 THEN '40M' WHEN 2 THEN '30M' ELSE '2m' END,
  CASE i % 3 WHEN 0 THEN 'SSB' ELSE 'FT8' END,
  CASE i % 5 WHEN 0 THEN NULL WHEN 1 THEN 'M' WHEN 2 THEN 'B' ELSE '' END,
  CASE i % 2 WHEN 0 THEN 'imported ' || ? || ' ' || i ELSE 'imported ' || i END,
  'EM' || (10 + i % 80), 'DN' || (i % 100), 'W1AW'
FROM n
)SQL";

// A move made from the event loop, timed until it has landed where it was
// aimed (a move that waits for the count lands once it has ended; the keys
// of a select-all are read at once), with the longest turn of the event
// loop meanwhile, the move's own included.
struct Landing {
    double ms = 0;
    double turn = 0;
    bool landed = false;
};

Landing MoveAndLand(Window1& w, FarMoves& moves, FarMoves::Move made, bench::TurnWatch& watch)
{
    Landing l;
    bool done = false;
    QElapsedTimer clock;
    watch.start();
    clock.start();
    QTimer::singleShot(0, [&] {
        l.landed = (moves.*made)();
        done = true;
    });
    const auto check = [&] {
        if (!l.landed && done && made != &FarMoves::selectAll) {
            if (made == &FarMoves::lastRow)
                l.landed = TopRow(w) == LastTop(w, moves.total) && w.mHeldStart + w.lbContacts->rowCount() == moves.total;
            else if (made == &FarMoves::barToMiddle)
                l.landed = TopRow(w) == moves.middle();
            else
                l.landed = w.CurrentContactKey() == moves.farKey;
        }
        if (l.landed && l.ms == 0)
            l.ms = clock.nsecsElapsed() / 1e6;
        return l.landed;
    };
    bench::RunUntil([&] { return check() || (done && !w.mCountPending); }, 600000);
    bench::RunUntil(check, 2000);
    l.turn = watch.stop();
    if (!l.landed)
        l.ms = clock.nsecsElapsed() / 1e6;
    return l;
}

// The far moves as the first read after one large write by another
// connection, for every kind of search: contacts inserted in one
// transaction (10,000 and 40,000, as an import: "--only writes"), or a bulk
// edit of 20,000 contacts spread over the log (a comment added, holding the
// search's text every second time: "--only edits"). Each run writes anew:
// the contacts inserted before are deleted and the list read once before
// the write. A run of the 40,000 costs some four seconds (written and
// deleted), one of the 10,000 one and a half, one of the edit three: two
// runs of each insert, three of the edit, and the edits a part of their
// own, so that each part ends within ten minutes at a million. Each
// move is made from the event loop and timed until it has landed where it
// was aimed; the median (of two, the slower) stays within 150 ms at a
// million contacts, and the longest turn of the event loop from the move
// on until the list has nothing left to do
// (the move itself, the sample of the held matches' order read anew, a
// count), in the worst of the runs, within 100 ms; a larger log is given as
// much more time as it holds contacts.
void MeasureLargeWrites(Window1& w, const QString& file, qint64 total, const QByteArray& only, bool bulkEdit)
{
    SQLite::Database other(file.toStdString(), SQLite::OPEN_READWRITE);
    other.setBusyTimeout(10000);
    WritesInBulk(other);
    qint64 above = 0;
    {
        SQLite::Statement q(other, "SELECT MAX(PriKey) FROM Contacts");
        above = q.executeStep() ? q.getColumn(0).getInt64() : 0;
    }
    const double scale = std::max(1.0, double(total) / 1e6);
    int edits = 0;
    struct Write {
        const char* name;
        qint64 contacts;
        bool insert;
        int runs;
    };
    bench::TurnWatch watch;
    const std::vector<Write> writes =
        bulkEdit ? std::vector<Write>{{"a bulk edit of 20,000 contacts", 20000, false, 3}}
              : std::vector<Write>{{"10,000 contacts inserted", 10000, true, 2}, {"40,000 contacts inserted", 40000, true, 2}};
    for (const FarCase& c : kFarCases) {
        if (!only.isEmpty() && only != c.text)
            continue;
        const QString search = EnterFarCase(w, c);
        QString literal = QString::fromLatin1(c.text);
        literal.remove(u'%');
        for (const Write& write : writes) {
            // The log each run starts from is the same for an insert (the
            // one before deleted): its matches are counted once, and those
            // the insert adds.
            std::optional<qint64> before;
            const auto scanned = [&] {
                if (!write.insert)
                    return ScannedCount(other, w);
                return *before + ScannedCount(other, w, above);
            };
            const auto undo = [&] {
                SQLite::Statement q(other, "DELETE FROM Contacts WHERE PriKey > ?");
                q.bind(1, int64_t(above));
                q.exec();
            };
            const auto make = [&] {
                if (write.insert) {
                    SQLite::Statement q(other, kInsertSpread);
                    q.bind(1, int64_t(write.contacts));
                    q.bind(2, literal.toStdString());
                    q.exec();
                    return;
                }
                // Every 50th contact of a million, another set each time.
                SQLite::Statement q(other, "UPDATE Contacts SET Comment = COALESCE(Comment, '') || ? WHERE PriKey "
                                           "% ? = ? AND PriKey <= ?");
                const int n = edits++;
                q.bind(1, (n % 2 ? QStringLiteral(" edited") : QStringLiteral(" edited ") + literal).toStdString());
                q.bind(2, int64_t(qMax<qint64>(1, above / write.contacts)));
                q.bind(3, int64_t(n % qMax<qint64>(1, above / write.contacts)));
                q.bind(4, int64_t(above));
                q.exec();
            };
            for (const auto& [move, made] : FarMoves::kMoves) {
                const QString name = search + QStringLiteral(": ") + QLatin1String(move)
                                     + QStringLiteral(", first read after ") + QLatin1String(write.name);
                FarMoves moves{w, 0, 0, {}};
                int missed = 0;
                double longestTurn = 0;
                std::vector<double> times;
                for (int run = 0; run < write.runs; ++run) {
                    undo();
                    if (!before)
                        before = ScannedCount(other, w);
                    RunUntilIdle(w);
                    w.Selection().clear();
                    w.LoadContactPagePreservingSelection(0);
                    RunUntilIdle(w);
                    // A far contact the write leaves in the list (its keys
                    // read for the move that needs one alone: a million keys
                    // cost a second).
                    moves.total = w.mTotalRows;
                    if (made == &FarMoves::locate) {
                        moves.selectAll();
                        moves.farKey = moves.keys.value(moves.keys.size() * 3 / 4);
                        w.LoadContactPagePreservingSelection(0);
                        RunUntilIdle(w);
                    }
                    make();
                    moves.total = scanned();
                    const Landing l = MoveAndLand(w, moves, made, watch);
                    if (!l.landed)
                        ++missed;
                    times.push_back(l.ms);
                    // And on until the list is idle: the sample of the held
                    // matches' order read anew, a count.
                    longestTurn = std::max({longestTurn, l.turn, LongestPassUntil([&] { return ListIdle(w); })});
                }
                std::sort(times.begin(), times.end());
                const double ms = times[times.size() / 2];
                Line(name, ms, 150 * scale);
                Line(name + QStringLiteral(", longest turn of the event loop"), longestTurn, 100 * scale);
                if (missed > 0)
                    std::printf("# %s: %d of %d moves did not get where they were aimed\n", qPrintable(name), missed,
                                write.runs);
            }
        }
        {
            SQLite::Statement q(other, "DELETE FROM Contacts WHERE PriKey > ?");
            q.bind(1, int64_t(above));
            q.exec();
        }
        w.Selection().clear();
    }
    ResetList(w);
}


// The first move after one write that the change log cannot tell (more
// contacts written than it keeps) or that changes the schema, in the
// searches a count tests row by row: the list counts anew. Each move is
// made from the event loop, the write just made by another connection, and
// timed until it has landed where it was aimed (the middle of the bar; the
// real last row; the located contact selected; every match's keys handed
// out, as a batch gets them). Its line: the name, the time to land (ms),
// the longest turn of the event loop until then and until the list is idle
// again (its count ended, its order's sample read), and the limit of the
// turns: 100 ms at a million contacts, a larger log given as much more as
// it holds contacts. One run each: every run writes, counts anew and puts
// the log back.
void MeasureRecountMoves(Window1& w, const QString& file, qint64 total, const QByteArray& only)
{
    SQLite::Database other(file.toStdString(), SQLite::OPEN_READWRITE);
    other.setBusyTimeout(60000);
    WritesInBulk(other);
    qint64 above = 0;
    {
        SQLite::Statement q(other, "SELECT MAX(PriKey) FROM Contacts");
        above = q.executeStep() ? q.getColumn(0).getInt64() : 0;
    }
    const double limit = 100 * std::max(1.0, double(total) / 1e6);
    struct Write {
        const char* name;
        std::function<void(const QString& literal)> make;
        std::function<void()> undo;
    };
    int edits = 0;
    int tables = 0;
    const Write writes[] = {
        {"70,000 contacts inserted by another connection",
         [&](const QString& literal) {
             SQLite::Statement q(other, kInsertSpread);
             q.bind(1, int64_t(70000));
             q.bind(2, literal.toStdString());
             q.exec();
         },
         [&] {
             SQLite::Statement q(other, "DELETE FROM Contacts WHERE PriKey > ?");
             q.bind(1, int64_t(above));
             q.exec();
         }},
        {"a bulk edit of 100,000 contacts by another connection",
         [&](const QString& literal) {
             // Every tenth contact of a million, another set each time.
             const qint64 every = qMax<qint64>(1, above / 100000);
             const int n = edits++;
             SQLite::Statement q(other, "UPDATE Contacts SET Comment = COALESCE(Comment, '') || ? WHERE PriKey % ? = ?");
             q.bind(1, (n % 2 ? QStringLiteral(" edited") : QStringLiteral(" edited ") + literal).toStdString());
             q.bind(2, int64_t(every));
             q.bind(3, int64_t(n % every));
             q.exec();
         },
         {}},
        {"a table made by another connection",
         [&](const QString&) { other.exec(QStringLiteral("CREATE TABLE BenchMade%1 (x)").arg(++tables).toStdString()); },
         [&] { other.exec(QStringLiteral("DROP TABLE BenchMade%1").arg(tables).toStdString()); }},
    };
    const char* const searches[] = {"1b", "7z", "qso", "fer_qso", "q"};
    bench::TurnWatch watch;
    for (const FarCase& c : kFarCases) {
        if (!only.isEmpty() ? only != c.text
                            : std::find_if(std::begin(searches), std::end(searches),
                                           [&](const char* t) { return qstrcmp(t, c.text) == 0; })
                                  == std::end(searches))
            continue;
        if (qstrcmp(c.text, "qso") == 0 && !c.exclude)
            continue;  // the exact word is held, never counted row by row
        const QString search = EnterFarCase(w, c);
        QString literal = QString::fromLatin1(c.text);
        literal.remove(u'%');
        const auto scanned = [&] { return ScannedCount(other, w); };
        std::printf("# %s: %lld matches\n", qPrintable(search), qlonglong(w.mTotalRows));
        FarMoves moves{w, w.mTotalRows, 0, {}};
        moves.selectAll();
        moves.farKey = moves.keys.value(moves.keys.size() * 3 / 4);
        w.Selection().clear();
        for (const Write& write : writes) {
            for (const auto& [move, made] : FarMoves::kMoves) {
                const QString name = search + QStringLiteral(": ") + QLatin1String(move)
                                     + QStringLiteral(", first move after ") + QLatin1String(write.name);
                // From the top of the settled list.
                RunUntilIdle(w);
                w.Selection().clear();
                w.LoadContactPagePreservingSelection(0);
                RunUntilIdle(w);
                write.make(literal);
                moves.total = scanned();
                const Landing l = MoveAndLand(w, moves, made, watch);
                // And on until the list is idle: the count ended, the order's
                // sample read between events.
                watch.start();
                RunUntilIdle(w);
                const double idleTurn = std::max(l.turn, watch.stop());
                std::printf("%s\t%.0f\t%.1f\t%.1f\t%.0f%s\n", qPrintable(name), l.ms, l.turn, idleTurn, limit,
                            idleTurn <= limit ? "" : "\tTURN TOO LONG");
                if (idleTurn > limit)
                    ++gSlow;
                if (!l.landed)
                    std::printf("# %s: did not land where it was aimed\n", qPrintable(name));
                std::fflush(stdout);
                w.Selection().clear();
                if (write.undo)
                    write.undo();
            }
        }
        w.Selection().clear();
    }
    ResetList(w);
}

} // namespace

int main(int argc, char** argv)
{
    const qint64 total = ArgValue(argc, argv, "--contacts", 100000);
    const QByteArray only = ArgText(argc, argv, "--only");
    bool firstReads = false;
    for (int i = 1; i < argc; ++i) {
        firstReads = firstReads || qstrcmp(argv[i], "--first-reads") == 0;
        if (qstrcmp(argv[i], "--help") == 0 || qstrcmp(argv[i], "-h") == 0) {
            std::printf("bench_contactlist [--contacts N] [--only list|far|writes|edits|recount|intake] [--search TEXT] "
                        "[--first-reads]\n"
                        "  --contacts N   the generated log's size (100000; made once and kept in the "
                        "temporary folder)\n"
                        "  --only PART    one part: the list's reads; the far moves settled and after a write; "
                        "after a large\n"
                        "                 insert; after a bulk edit; the first move while the list counts anew (with the longest "
                        "turn of the\n"
                        "                 event loop); WSJT-X intake\n"
                        "  --search TEXT  that search's moves alone (far, writes, edits, recount)\n"
                        "  --first-reads  the far moves also as a search's first read\n");
            return 0;
        }
    }
    const QList<QByteArray> parts = {"list", "far", "writes", "edits", "recount", "intake"};
    if (!only.isEmpty() && !parts.contains(only)) {
        std::fprintf(stderr, "--only takes \"list\", \"far\", \"writes\", \"edits\", \"recount\" or \"intake\"\n");
        return 2;
    }
    bench::Session session(argc, argv);
    session.seam.warnUnexpected = true;
    const QString file = testsupport::OpenCachedLog(total);
    std::printf("# %lld contacts\n", qlonglong(total));

    Window1& w = Window1::instance();
    w.lbContacts->verticalHeader()->setDefaultSectionSize(18);
    w.lbContacts->setGeometry(0, 0, 700, 18 * 21);
    w.ReloadContacts();

    if (only.isEmpty() || only == "list") {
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
        // Outside the key's order every match is found and sorted first.
        SetSort(w, 1, true);
        search(QStringLiteral("with a wildcard, Callsign order"), QStringLiteral("tnx_fer%12"));
        search(QStringLiteral("for a comment word, Callsign order"), QStringLiteral("münchen"));
        SetSort(w, 0, true);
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

        // A Shift+click ranging from a row clicked on another page: the
        // contacts between are read along the sort index. Timed from the
        // click until the range is selected, with the longest turn of the
        // event loop meanwhile (the click's own included).
        SetSort(w, 2, true);
        bench::TurnWatch turns;
        const auto shiftRange = [&](const QString& name, double limitMs, qint64 top) {
            std::vector<double> longest;
            std::vector<double> whole;
            qint64 selected = 0;
            for (int run = 0; run < kRuns; ++run) {
                w.ReloadContacts();
                // Another row each time: nothing read for the last one serves.
                const qint64 anchorPlace = 3 + run;
                w.lbContacts_RowPressed(int(anchorPlace), Qt::NoModifier);
                w.JumpToTopRow(top);
                RunUntilIdle(w);
                const int row = w.lbContacts->scrollPosition() + 5;
                const qint64 expected = w.mHeldStart + row - anchorPlace + 1;
                bool pressed = false;
                QElapsedTimer clock;
                turns.start();
                clock.start();
                QTimer::singleShot(0, [&] {
                    w.lbContacts_RowPressed(row, Qt::ShiftModifier);
                    pressed = true;
                });
                bench::RunUntil([&] { return pressed && w.Selection().keyCount() == expected; }, 60000);
                whole.push_back(clock.nsecsElapsed() / 1e6);
                longest.push_back(turns.stop());
                selected = w.Selection().keyCount();
            }
            Line(name + QStringLiteral(", longest turn"), Median(longest), 50);
            Line(name + QStringLiteral(", until selected"), Median(whole), limitMs);
            std::printf("# %s: %lld contacts selected\n", qPrintable(name), qlonglong(selected));
        };
        shiftRange(QStringLiteral("Shift+click on the next page from a row clicked"), 100, w.mPageSize);
        shiftRange(QStringLiteral("Shift+click half the log from a row clicked"), 200, total / 2);
        // Every key of the log held as a select-all's are read: as long.
        shiftRange(QStringLiteral("Shift+click the whole log from a row clicked"), 400, total - 20);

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
        SetSort(w, 0, true);
        Measure(QStringLiteral("keys of a select-all, key order"), 200,
                [&] {
                    w.ReloadContacts();
                    w.SelectAllGridRows();
                },
                [&] { keys = w.SelectedPriKeys(); });
        SetSort(w, 2, true);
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
        SetExclude(w, true);
        Measure(QStringLiteral("exclude, list sorted on Band ASC"), 100, {}, [&] {
            SetSort(w, 4, true);
            w.ReloadContacts();
        });
        Measure(QStringLiteral("exclude, jump to the last page"), 100, [&] { w.ReloadContacts(); },
                [&] { w.JumpToTopRow(w.mTotalRows - 1); });
        SetSort(w, 0, true);
        search(QStringLiteral("for a common text, exclude"), QStringLiteral("FT8"));
        ResetList(w);
    }
    if (only.isEmpty() || only == "far")
        MeasureFarMoves(w, file, total, firstReads, ArgText(argc, argv, "--search"));
    // A select-all's keys wait in a box for the count, or for the held
    // matches brought up to date aside, as a batch's do.
    const auto waitingInABox = [&](const std::function<void()>& part) {
        session.seam.onDialog = [](QDialog& box) { return box.exec(); };
        session.seam.warnUnexpected = false;
        part();
        session.seam.warnUnexpected = true;
        session.seam.onDialog = nullptr;
    };
    for (const bool edits : {false, true}) {
        if (only.isEmpty() || only == (edits ? "edits" : "writes"))
            waitingInABox([&] { MeasureLargeWrites(w, file, total, ArgText(argc, argv, "--search"), edits); });
    }
    if (only.isEmpty() || only == "recount")
        waitingInABox([&] { MeasureRecountMoves(w, file, total, ArgText(argc, argv, "--search")); });
    if (only.isEmpty() || only == "intake")
        MeasureIntake(w);

    Window1::destroyInstance();
    std::printf("# %s\n", gSlow ? "some measurements exceed their limit" : "all within limits");
    return gSlow ? 1 : 0;
}
