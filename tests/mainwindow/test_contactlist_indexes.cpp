// The contact list read through its sort and search indexes gives exactly
// what a plain LIKE scan in the list's order gives: counts, pages (the far
// half read from the end), the keys of a select-all and the place of a
// located contact, on a mixed log (case variants, non-ASCII letters, "%",
// "_", quotes, empty texts and NULLs), with and without the exclude filter.
#include "ContactListFixture.h"
#include "AtStatement.h"
#include "Deadlines.h"
#include "ListScan.h"
#include "TestMain.h"

#include "database/ListIndexes.h"
#include "database/MatchSet.h"
#include "database/ProgressWatch.h"
#include "mainwindow/ContactListQuery.h"
#include "mainwindow/ContactPositionSample.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <map>

namespace {

using listscan::MixedLog;
using listscan::ReferenceKeys;
using listscan::SetExclude;
using listscan::SetSort;

QList<qint64> KeysOf(const QString& where, const QStringList& args, const QString& sortExpr)
{
    SQLite::Statement q(*App().db(), ContactListQuery::KeysSql(where, sortExpr).toStdString());
    ContactListQuery::BindFilter(q, args);
    QList<qint64> keys;
    while (q.executeStep())
        keys << q.getColumn(0).getInt64();
    return keys;
}

const QStringList kSearches = {"k1",  "K1ABC",  "k1abc",  "ä1ö",  "Ä1Ö",   "grüße",    "GRÜSSE", "%",
                               "_",   "50%",    "a_b",    "a%b",  "%%",    "1",        "tnx 100", "x\"y",
                               "'",   "aße",    "14.0_4", "qq9",  "b's",   "k1%/p",    "  ",
                               // one and two characters, whole short values, no match at all
                               "q",   "Q",      "cw",     "CW",   "5",     "59",       "ü",      "Ü",
                               "ß",   "zz",     "w",      "\"",   "s\x01", "\x01",
                               // wildcards between short runs
                               "c_",  "_w",     "k%c",    "5_",   "%9",    "ü%",       "1%b",    "q_q",
                               "%c%w%", "b_",   "m%",
                               // characters outside the 16-bit range count as one
                               "a😀",  "😀b",  "😀",   "a😀b",  "😀%"};

// The search index's terms as the window reads them, with a cap on the
// contacts a short run may hold before it is left out.
ContactListQuery::PrefixLookup Terms(qint64 rowCap)
{
    return [rowCap](const QString& prefix) { return listindexes::TermsWithPrefix(*App().db(), prefix, rowCap); };
}

// The window, showing no card: every contact the list selects would have
// its card drawn on a copy of the 1800 x 1200 background, which none of
// these tests looks at (about a third of the program's time alone, spent
// copying memory: the slower the more other programs copy theirs).
Window1& OpenListWindow()
{
    Window1& w = listtest::OpenWindow();
    w.mBaseCard = QImage();
    return w;
}

// A table row per list column, with and without the exclude filter.
void EverySortColumnWithAndWithoutExclude()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("exclude");
    for (int column = 0; column < ContactListQuery::kColumnCount; ++column) {
        for (bool exclude : {false, true})
            QTest::newRow(qPrintable(QStringLiteral("column %1 exclude %2").arg(column).arg(exclude)))
                << column << exclude;
    }
}

// Matches of the held set thousands of contacts apart, the first far in:
// 6,000 contacts added to the log (taken out again at the scene's end), so
// that they lie many of SQLite's looks at the clock apart.
struct FarMatches {
    SQLite::Database& db = *App().db();
    qint64 last = 0;
    QString ascendingSort;
    QList<qint64> order; // every contact, in the list's order ascending
    std::vector<qint64> matches;
    ContactPositionSample::Source source;

    FarMatches(int column, bool ascending)
    {
        {
            SQLite::Statement q(db, "SELECT MAX(PriKey) FROM Contacts");
            last = q.executeStep() ? q.getColumn(0).getInt64() : 0;
        }
        db.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 5999) "
                "INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, Comment, My_Call) "
                "SELECT 'G' || (i * 7919 % 6000) || 'X', date('2012-01-01', '+' || (i * 37 % 3000) || ' days'), "
                "'10:00', '20M', 'CW', CASE i % 5 WHEN 0 THEN NULL ELSE 'gap ' || (i * 13 % 6000) END, 'W1AW' "
                "FROM n");
        const QString sort = ContactListQuery::SortExpression(ContactListQuery::ColumnMap()[column], ascending);
        ascendingSort = ContactListQuery::SortExpression(ContactListQuery::ColumnMap()[column], true);
        order = KeysOf(QString(), {}, ascendingSort);
        if (order.size() >= 6700)
            matches = {order[2000], order[4300], order[6600]};
        matchset::SetCurrent(matchset::KeySet(matches));
        matchset::Install(db);
        source = {ContactListQuery::SortColumn(sort), ContactListQuery::WithHeldMatches({}).indexedWhere, {},
                  matchset::CurrentSerial()};
    }
    ~FarMatches() { db.exec("DELETE FROM Contacts WHERE PriKey > " + std::to_string(last)); }

    // The matches in the list's order ascending, less `gone`.
    std::vector<qint64> expected(qint64 gone = 0) const
    {
        std::vector<qint64> keys;
        for (qint64 key : order) {
            if (key != gone && std::find(matches.begin(), matches.end(), key) != matches.end())
                keys.push_back(key);
        }
        return keys;
    }
};

// The orders a walk to far matches is tried in: a text and a date, and
// with `all` a column holding NULLs and the key.
void FarMatchOrders(bool all)
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("ascending");
    QTest::newRow("call sign") << 1 << true;
    QTest::newRow("date descending") << 2 << false;
    if (!all)
        return;
    QTest::newRow("comment, NULLs first") << 11 << true;
    QTest::newRow("key") << 0 << true;
}

} // namespace

class TestContactListIndexes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        testsupport::OpenContactsDb(MixedLog(700));
        // Nothing here needs the log on the disk: a commit that waits for
        // the disk (four syncs in the rollback journal's mode) waits as long
        // as what other programs have written is flushed, up to seconds
        // each on a busy machine, and the rows below commit some 150 times.
        App().db()->exec("PRAGMA synchronous=OFF");
        listindexes::Ensure(*App().db());
        QVERIFY(listindexes::HasSearchIndex(*App().db()));
    }

    // Through the search index or by LIKE alone: the same keys in the same
    // order, for every text and sort.
    void indexedFilterEqualsLike_data()
    {
        QTest::addColumn<QString>("text");
        for (const QString& text : kSearches)
            QTest::newRow(qPrintable(QStringLiteral("[%1]").arg(text))) << text.trimmed();
    }

    // Short runs read through their terms (a cap no run reaches), left out
    // (a cap every run passes) or without the terms at all: always LIKE's keys.
    void indexedFilterEqualsLike()
    {
        QFETCH(QString, text);
        if (text.isEmpty())
            return;
        const QString sort = ContactListQuery::SortExpression(QStringLiteral("Comment"), true);
        const bool hasRun = !QString(text).remove(u'%').remove(u'_').isEmpty();
        for (bool exclude : {false, true}) {
            const QList<qint64> like = ReferenceKeys(exclude, text, sort);
            for (const qint64 cap : {qint64(1) << 40, qint64(0), qint64(-1)}) {
                const ContactListQuery::Filter f =
                    ContactListQuery::BuildFilter(exclude, text, true, cap < 0 ? ContactListQuery::PrefixLookup() : Terms(cap));
                const QString where = QStringLiteral("exclude %1 cap %2").arg(exclude).arg(cap);
                QVERIFY2(KeysOf(f.where, f.args, sort) == like, qPrintable(where));
                // With every run's terms, only a text without any literal run
                // (or one holding the index's separator) goes without the index.
                if (cap > 0)
                    QVERIFY2(!f.indexedWhere.isEmpty() || !hasRun || text.contains(u'\x01'), qPrintable(where));
                if (f.indexedWhere.isEmpty())
                    continue;
                QVERIFY2(KeysOf(f.indexedWhere, f.indexedArgs, sort) == like, qPrintable(where));
                // What the index reports as no match, or as exact, is so.
                if (f.noMatch)
                    QVERIFY2(like.isEmpty(), qPrintable(where));
                if (f.exact && !exclude) {
                    SQLite::Statement count(*App().db(), ContactListQuery::CandidateCountSql().toStdString());
                    count.bind(1, f.match.toStdString());
                    QVERIFY2(f.noMatch || (count.executeStep() && count.getColumn(0).getInt64() == like.size()),
                             qPrintable(where));
                }
            }
        }
    }

    // The window's count, pages, select-all keys and located contacts equal
    // the plain scan, whichever way each is read.
    void listEqualsPlainScan_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("exclude");
        const QStringList shortTexts = {"q", "cw", "59", "ü", "zz", "c_", "5%9", "a😀"};
        for (const QString& text : kSearches.mid(0, 14) + shortTexts + QStringList{QString()}) {
            for (bool exclude : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("[%1] exclude %2").arg(text).arg(exclude)))
                    << text << exclude;
        }
    }

    void listEqualsPlainScan()
    {
        QFETCH(QString, text);
        QFETCH(bool, exclude);
        Window1& w = OpenListWindow();
        SetExclude(w, exclude);
        const QList<std::pair<int, bool>> sorts = {{0, true}, {0, false}, {1, true}, {2, false}, {6, true},
                                                    {11, false}, {12, true}, {15, false}, {18, true}};
        for (const auto& [column, ascending] : sorts) {
            SetSort(w, column, ascending);
            w.ApplySearchFilter(text);
            QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending, testsupport::kPeerWaitMs);
            const QList<qint64> expected = ReferenceKeys(exclude, text.trimmed(), w.mSortExpr);
            const QString where = QStringLiteral("sort %1 %2").arg(column).arg(ascending);
            QVERIFY2(w.mTotalRows == expected.size(), qPrintable(where));
            for (qint64 start = 0; start < expected.size(); start += w.mPageSize) {
                w.LoadContactPagePreservingSelection(start);
                QVERIFY2(listtest::HeldKeys(w) == expected.mid(start, w.mPageSize), qPrintable(where));
            }
            w.SelectAllGridRows();
            QVERIFY2(w.SelectedPriKeys() == expected, qPrintable(where));
            w.ReloadContacts();
            for (qint64 i : {qsizetype(0), expected.size() / 2, expected.size() - 1}) {
                if (i < 0 || i >= expected.size())
                    continue;
                w.ReloadContacts();
                QVERIFY2(w.LoadPageContainingPK(expected[i]), qPrintable(where));
                QVERIFY2(w.mHeldStart + w.lbContacts->selectedRowIndex() == i, qPrintable(where));
            }
        }
        // A contact the filter hides is not located.
        SQLite::Statement all(*App().db(), "SELECT PriKey FROM Contacts");
        const QList<qint64> shown = ReferenceKeys(exclude, text.trimmed(), w.mSortExpr);
        while (all.executeStep()) {
            const qint64 key = all.getColumn(0).getInt64();
            if (!shown.contains(key)) {
                QVERIFY(!w.LoadPageContainingPK(key));
                break;
            }
        }
    }

    // Read through a position sample (points three rows apart), pages from
    // any start and located contacts equal the plain scan, for every sort
    // in both directions, with and without the exclude filter.
    void pagesThroughThePositionSample_data()
    {
        EverySortColumnWithAndWithoutExclude();
    }

    void pagesThroughThePositionSample()
    {
        QFETCH(int, column);
        QFETCH(bool, exclude);
        Window1& w = OpenListWindow();
        w.mPositionSampleFrom = 0;
        w.mPositionSampleSpacing = 3;
        SetExclude(w, exclude);
        for (bool ascending : {true, false}) {
            SetSort(w, column, ascending);
            w.ReloadContacts();
            const QList<qint64> expected = ReferenceKeys(exclude, QString(), w.mSortExpr);
            const QString where = QStringLiteral("ascending %1").arg(ascending);
            QVERIFY(w.LoadPageContainingPK(expected.constLast()));  // starts the sample
            QTRY_VERIFY_WITH_TIMEOUT(!w.mPositionSample->reading(), testsupport::kPeerWaitMs);
            QVERIFY(w.mPositionSample->holds(*App().db(), {ContactListQuery::SortColumn(w.mSortExpr),
                                                           w.mWhereClause, w.mWhereArgs}));
            for (qint64 start : {qint64(4), qint64(5), qint64(137), expected.size() / 2 - 1, expected.size() / 2 + 1,
                                 expected.size() - 201, expected.size() - 150, expected.size() - 1}) {
                w.LoadContactPagePreservingSelection(start);
                QVERIFY2(listtest::HeldKeys(w) == expected.mid(start, w.mPageSize),
                         qPrintable(where + QStringLiteral(" page at %1").arg(start)));
            }
            for (qsizetype i = 0; i < expected.size(); i += 29) {
                w.ReloadContacts();
                w.JumpToTopRow(w.mTotalRows - 1);
                QVERIFY2(w.LoadPageContainingPK(expected[i]), qPrintable(where));
                QVERIFY2(w.mHeldStart + w.lbContacts->selectedRowIndex() == i, qPrintable(where));
            }
        }
    }

    // The position sample places every filtered contact where row_number()
    // over the list's ascending order does: every sort column, with and
    // without the filters, a spacing of one, a few and more than the list,
    // and a few blobs among the texts (they sort after every text). Of a
    // held set of keys it holds every one in that order, read in steps that
    // each end after a few keys (on a tie, a NULL, a blob), and hands out a
    // page's keys from any place.
    void positionSampleEqualsRowNumber_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("exclude");
        QTest::addColumn<int>("spacing");
        QTest::addColumn<bool>("held");
        for (int column = 0; column < ContactListQuery::kColumnCount; ++column) {
            for (bool exclude : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("column %1 exclude %2").arg(column).arg(exclude)))
                    << column << QString() << exclude << (column % 3 == 0 ? 1 : column % 3 == 1 ? 7 : 64) << false;
            QTest::newRow(qPrintable(QStringLiteral("column %1, held keys").arg(column)))
                << column << (column % 2 ? QString() : QStringLiteral("1")) << (column % 3 == 1) << (column % 4 + 1)
                << true;
        }
        QTest::newRow("search") << 1 << QStringLiteral("k1") << false << 5 << false;
        QTest::newRow("search and exclude") << 11 << QStringLiteral("ü") << true << 3 << false;
        QTest::newRow("spacing beyond the list") << 4 << QString() << false << 5000 << false;
        QTest::newRow("held keys, read in one step") << 2 << QStringLiteral("a") << false << 5000 << true;
    }

    void positionSampleEqualsRowNumber()
    {
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(bool, exclude);
        QFETCH(int, spacing);
        QFETCH(bool, held);
        SQLite::Database& db = *App().db();
        db.exec("INSERT INTO Contacts (Callsign, Band, Comment, THEIR_GRID, My_Call) VALUES "
                "(x'00', x'ff01', x'', x'4b31', 'W1AW'), (x'4b31', x'', x'ff', NULL, 'W1AW')");
        auto removeBlobs = qScopeGuard([&] { db.exec("DELETE FROM Contacts WHERE typeof(Callsign) = 'blob'"); });
        const ContactListQuery::Filter f = ContactListQuery::BuildFilter(exclude, text);
        const QString sort = ContactListQuery::SortExpression(ContactListQuery::ColumnMap()[column], true);
        ContactPositionSample::Source source{ContactListQuery::SortColumn(sort), f.where, f.args};
        if (held) {
            // The filter's matches held as a search's are.
            const QList<qint64> matches = KeysOf(f.where, f.args, QStringLiteral("PriKey"));
            matchset::SetCurrent(matchset::KeySet(std::vector<qint64>(matches.cbegin(), matches.cend())));
            matchset::Install(db);
            source = {source.column, ContactListQuery::WithHeldMatches(f).indexedWhere, {}, matchset::CurrentSerial()};
        }
        ContactPositionSample sample(spacing);
        sample.start(db, source);
        // A sample that stopped reading before it was done holds nothing.
        // Held keys are read with no time to spare: each step ends at the
        // first look at the clock.
        QVERIFY(testsupport::RunStepsToEnd("the position sample",
                                           [&] { return sample.step(db, held ? 0 : 5) || !sample.reading(); }));
        QVERIFY(sample.holds(db, source));
        QCOMPARE(sample.everyKey(), held);

        SQLite::Statement places(db, ("SELECT PriKey, row_number() OVER (ORDER BY " + sort + ") - 1, "
                                      + source.column + " FROM (SELECT *, My_Sig_Info AS Your_Park, Sig_Info AS "
                                      "Their_Park, YOUR_GRID AS Your_Grid, THEIR_GRID AS Their_Grid FROM Contacts "
                                      "NOT INDEXED " + f.where + ")")
                                         .toStdString());
        ContactListQuery::BindFilter(places, f.args);
        qint64 rows = 0;
        std::map<qint64, qint64> keyAt;
        while (places.executeStep()) {
            const qint64 key = places.getColumn(0).getInt64();
            const qint64 place = sample.ascendingPlace(db, ContactSortValue::read(places.getColumn(2)), key);
            QVERIFY2(place == places.getColumn(1).getInt64(), qPrintable(QStringLiteral("key %1").arg(key)));
            keyAt[places.getColumn(1).getInt64()] = key;
            ++rows;
        }
        QCOMPARE(sample.total(), rows);
        if (!held) {
            QCOMPARE(sample.points(), rows / spacing);
            return;
        }
        std::vector<qint64> order;
        for (const auto& [place, key] : keyAt)
            order.push_back(key);
        QCOMPARE(sample.points(), rows);
        QCOMPARE(sample.keys(), order);
        for (qint64 first : {qint64(0), qint64(1), rows / 2, rows - 7, rows - 1, rows}) {
            const auto page = sample.page(db, first, 5);
            QVERIFY(page.ranges.empty());
            const qint64 from = qMin(first, rows);
            QCOMPARE(page.keys, std::vector<qint64>(order.begin() + from, order.begin() + qMin(rows, from + 5)));
        }
    }

    // A walk to held matches that lie far apart in the order ends its step
    // on time between two of them, wherever the next one lies (a sparse
    // search's next match may lie past most of a large log), and the next
    // step goes on from there: no match missed, none twice. With no time to
    // spare, each step ends at SQLite's first look at the clock.
    void sampleStepEndsBetweenFarMatches_data() { FarMatchOrders(true); }

    void sampleStepEndsBetweenFarMatches()
    {
        QFETCH(int, column);
        QFETCH(bool, ascending);
        const FarMatches scene(column, ascending);
        SQLite::Database& db = scene.db;
        const auto& source = scene.source;
        QCOMPARE(scene.matches.size(), size_t(3));
        // A watch set before (the start-up's quit watch) is set again after the walk.
        int askedBefore = 0;
        const dbprogress::ProgressWatch before(db.getHandle(), 1000, [&] {
            ++askedBefore;
            return false;
        });
        ContactPositionSample sample(5000);
        sample.start(db, source);
        int emptySteps = 0;
        qint64 held = 0, mostInAStep = 0;
        QVERIFY(testsupport::RunStepsToEnd("the position sample", [&] {
            const bool done = sample.step(db, 0) || !sample.reading();
            mostInAStep = std::max(mostInAStep, sample.points() - held);
            emptySteps += sample.points() == held && !done ? 1 : 0;
            held = sample.points();
            return done;
        }));
        QCOMPARE(mostInAStep, 1);
        QVERIFY2(emptySteps > 0, "no step ended between two matches");
        const int askedInTheWalk = askedBefore;
        QVERIFY(KeysOf(QString(), {}, scene.ascendingSort).size() == scene.order.size());
        QVERIFY2(askedBefore > askedInTheWalk, "the watch set before was not set again");
        QVERIFY(sample.holds(db, source));
        QCOMPARE(sample.keys(), scene.expected());
    }

    // Another program deletes the contact a walk stopped at before its sort
    // value is read: the sample is read anew, not dropped as failed, and
    // holds every match still in the log.
    void sampleWalkStoppedAtADeletedContact_data() { FarMatchOrders(false); }

    void sampleWalkStoppedAtADeletedContact()
    {
        QFETCH(int, column);
        QFETCH(bool, ascending);
        const FarMatches scene(column, ascending);
        QCOMPARE(scene.matches.size(), size_t(3));
        SQLite::Database& db = scene.db;
        SQLite::Database other(db.getFilename(), SQLite::OPEN_READWRITE);
        other.setBusyTimeout(5000);
        ContactPositionSample sample(5000);
        sample.start(db, scene.source);
        // The walk's stop reads its contact's sort value by key.
        static const QRegularExpression stopRead(QStringLiteral("^SELECT .* FROM Contacts WHERE PriKey = (\\d+)$"));
        qint64 deleted = 0;
        testsupport::AtStatement hook(
            db,
            [&](const std::string& sql) {
                const QRegularExpressionMatch m = stopRead.match(QString::fromStdString(sql));
                // One of the scene's own contacts: the log's stay for the other tests.
                deleted = m.hasMatch() ? m.captured(1).toLongLong() : 0;
                return deleted > scene.last;
            },
            [&] { other.exec("DELETE FROM Contacts WHERE PriKey = " + std::to_string(deleted)); });
        QString failed;
        QVERIFY(testsupport::RunStepsToEnd("the position sample", [&] {
            try {
                return sample.step(db, 0) || !sample.reading();
            } catch (const std::exception& e) {
                failed = QString::fromUtf8(e.what());
                return true;
            }
        }));
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QVERIFY2(hook.done(), "no walk stopped at a contact another program then deleted");
        QVERIFY(sample.holds(db, scene.source));
        QCOMPARE(sample.keys(), scene.expected(deleted));
    }

    // Every sort reads its index: no page, count or position sorts the log.
    void queriesReadTheSortIndexes_data()
    {
        EverySortColumnWithAndWithoutExclude();
    }

    void queriesReadTheSortIndexes()
    {
        QFETCH(int, column);
        QFETCH(bool, exclude);
        const auto plan = [](const QString& sql) {
            SQLite::Statement q(*App().db(), ("EXPLAIN QUERY PLAN " + sql).toStdString());
            QStringList lines;
            while (q.executeStep())
                lines << QString::fromUtf8(q.getColumn(3).getText());
            return lines.join(QStringLiteral("; "));
        };
        const QString where = ContactListQuery::BuildFilter(exclude, QString()).where;
        for (bool ascending : {true, false}) {
            const QString sort = ContactListQuery::SortExpression(ContactListQuery::ColumnMap()[column], ascending);
            for (bool reversed : {false, true}) {
                // Only the page's own 200 rows may be sorted, after they are found.
                const QString page = plan(ContactListQuery::PageSql(where, sort, reversed));
                const QString finding = page.section(QStringLiteral("SCAN page"), 0, 0);
                QVERIFY2(!finding.contains(QLatin1String("TEMP B-TREE")), qPrintable(page));
                QVERIFY2(column == 0 || finding.contains(QLatin1String("COVERING INDEX ix_list_")), qPrintable(page));
            }
            const QString keys = plan(ContactListQuery::KeysSql(where, sort));
            QVERIFY2(!keys.contains(QLatin1String("TEMP B-TREE")), qPrintable(keys));
            const QString sortColumn = ContactListQuery::SortColumn(sort);
            if (sortColumn == QLatin1String("PriKey"))
                continue;
            for (const auto& part : ContactListQuery::PositionParts(sortColumn, ascending, false)) {
                const QString count = plan(ContactListQuery::CappedCountSql(where, part.condition));
                QVERIFY2(count.contains(QLatin1String("SEARCH")) && count.contains(QLatin1String("INDEX")),
                         qPrintable(count));
            }
        }
    }
};

ORV_TEST_MAIN(TestContactListIndexes)
#include "test_contactlist_indexes.moc"
