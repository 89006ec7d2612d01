// After a write, every read of the list equals a plain LIKE / ORDER BY scan
// of the log as it is then: the count, the reloaded page, pages far down,
// the keys of a select-all and the place of a located contact on a page's
// first or last row. Whatever stands in for the query (the search index's
// terms of a short text, the keys a count read, the matches held for a far
// walk, the count itself) was made before the write; the reads must not
// go by it. Each way the list reads a search is tried, on a small log and
// on one over the large-log mark, with writes from this connection and
// from another, read at once and after the record editor's reload.
#include "ContactListFixture.h"
#include "GeneratedLog.h"
#include "ListScan.h"
#include "TestMain.h"

#include "database/ContactsSchema.h"
#include "database/ListIndexes.h"
#include "mainwindow/ContactListQuery.h"

#include <QScopeGuard>
#include <QSet>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <memory>

namespace {

using namespace listscan;

enum class Write { InsertMatching, EditSearchedColumn, EditSortedColumn, Delete, FlagsToLetter, ChangeKey };

const std::pair<Write, const char*> kWrites[] = {
    {Write::InsertMatching, "insert a matching contact"}, {Write::EditSearchedColumn, "edit a searched column"},
    {Write::EditSortedColumn, "edit the sorted column"},  {Write::Delete, "delete"},
    {Write::FlagsToLetter, "flags NULL to a letter"},      {Write::ChangeKey, "a changed key"}};

// How a count reads a search.
enum class Way { Any, MatchSet, CandidateKeys, Streamed };

struct Path {
    const char* name;
    QString text;
    bool exclude;
    int column;
    bool ascending;
    Way way;
};

// A text holding `text` as LIKE reads it, with terms no contact held before.
QString Matching(const QString& text, int n)
{
    QString literal = text;
    literal.remove(u'%').replace(u'_', u'x');
    return QStringLiteral("~%1~new%2").arg(literal).arg(n);
}

QList<qint64> AllKeys(SQLite::Database& db)
{
    QList<qint64> keys;
    SQLite::Statement q(db, "SELECT PriKey FROM Contacts ORDER BY PriKey");
    while (q.executeStep())
        keys << q.getColumn(0).getInt64();
    return keys;
}

// One list under test and the connection its writes come through.
struct Scenario {
    Window1& w;
    const Path& path;
    Write write;
    SQLite::Database& writer;
    int written = 0;
    // The plain scan of the log as it is now, read again after each write.
    QList<qint64> scan = ReferenceKeys(path.exclude, path.text, w.mSortExpr);

    const QList<qint64>& expected() const { return scan; }

    void exec(const QString& sql, const QVariantList& values = {})
    {
        SQLite::Statement q(writer, sql.toStdString());
        for (int i = 0; i < values.size(); ++i) {
            if (values[i].isNull())
                q.bind(i + 1);
            else if (values[i].typeId() == QMetaType::LongLong)
                q.bind(i + 1, int64_t(values[i].toLongLong()));
            else
                q.bind(i + 1, values[i].toString().toStdString());
        }
        q.exec();
    }

    // A contact the list shows now, a different one for each write.
    qint64 shown(int salt) const { return scan.isEmpty() ? 0 : scan[(written * 131 + salt) % scan.size()]; }

    // Writes once more: each time another contact.
    void writeOnce()
    {
        const int n = written;
        switch (write) {
        case Write::InsertMatching:
            exec("INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, Comment, YOUR_GRID, "
                 "THEIR_GRID, My_Call) VALUES (?, '2031-01-01', '12:00', '20M', 'FT8', ?, ?, ?, 'W1AW')",
                 {QStringLiteral("ZZ%1NEW").arg(n), Matching(path.text, n), n % 2 ? "AA00" : "RR99",
                  n % 3 ? QVariant() : QVariant("ZZ99")});
            break;
        case Write::EditSearchedColumn: {
            // A contact the search does not find gets the text in one of
            // the searched columns (each write another column).
            const QSet<qint64> shownKeys(scan.cbegin(), scan.cend());
            QList<qint64> others;
            for (qint64 key : AllKeys(writer)) {
                if (!shownKeys.contains(key))
                    others << key;
            }
            const qint64 key = others.isEmpty() ? shown(5) : others[(n * 7919) % others.size()];
            const int column = (8 + n + int(path.text.size())) % int(std::size(ContactsSchema::kSearchColumns));
            exec(QStringLiteral("UPDATE Contacts SET %1 = ? WHERE PriKey = ?")
                     .arg(QLatin1String(ContactsSchema::kSearchColumns[column])),
                 {Matching(path.text, n), key});
            break;
        }
        case Write::EditSortedColumn: {
            const QString column = ContactListQuery::SortColumn(w.mSortExpr);
            if (column == QLatin1String("PriKey")) {
                changeKey(n);
                break;
            }
            // To either end of the order, or among the NULLs.
            const QVariant value = n % 3 == 0 ? QVariant("~~~~") : n % 3 == 1 ? QVariant("") : QVariant();
            exec(QStringLiteral("UPDATE Contacts SET %1 = ? WHERE PriKey = ?").arg(column), {value, shown(1)});
            break;
        }
        case Write::Delete:
            exec("DELETE FROM Contacts WHERE PriKey = ?", {shown(7)});
            break;
        case Write::FlagsToLetter: {
            // A contact whose flags are NULL, hidden by the exclude box once marked.
            SQLite::Statement q(writer, "SELECT PriKey FROM Contacts WHERE QSOFlags IS NULL ORDER BY PriKey LIMIT 1 "
                                        "OFFSET ?");
            q.bind(1, int64_t(n * 37));
            const qint64 key = q.executeStep() ? q.getColumn(0).getInt64() : shown(3);
            exec("UPDATE Contacts SET QSOFlags = 'M' WHERE PriKey = ?", {key});
            break;
        }
        case Write::ChangeKey:
            changeKey(n);
            break;
        }
        ++written;
        scan = ReferenceKeys(path.exclude, path.text, w.mSortExpr);
    }

    // A key moved past the last one, or down into the gap an earlier move
    // left (as the key compaction does).
    void changeKey(int n)
    {
        const qint64 key = shown(3);
        if (n % 2 == 0) {
            exec("UPDATE Contacts SET PriKey = (SELECT MAX(PriKey) FROM Contacts) + 1 WHERE PriKey = ?", {key});
        } else {
            exec("UPDATE Contacts SET PriKey = (SELECT MIN(t.PriKey) + 1 FROM Contacts AS t WHERE NOT EXISTS "
                 "(SELECT 1 FROM Contacts AS u WHERE u.PriKey = t.PriKey + 1)) WHERE PriKey = ?",
                 {key});
        }
    }
};

// Places on a page's first and last rows, counted from either end.
QList<qsizetype> BoundaryPlaces(qsizetype size, qint64 pageSize)
{
    QList<qsizetype> places;
    const qsizetype lastPage = (size - 1) / pageSize * pageSize;
    const qsizetype farPage = size * 3 / 4 / pageSize * pageSize;
    for (qsizetype p : {lastPage, lastPage - 1, farPage, farPage - 1, qsizetype(pageSize), qsizetype(pageSize) - 1}) {
        if (p > 0 && p < size && !places.contains(p))
            places << p;
    }
    return places;
}

Way WayOf(const Window1& w)
{
    if (w.mWalkToFarMatches)
        return Way::MatchSet;
    if (w.mStreamedSearch)
        return Way::Streamed;
    if (w.mFilter.indexedWhere.contains(QLatin1String("json_each")))
        return Way::CandidateKeys;
    return Way::Any;
}

// The contact at `place` is located: its own page is read (a page before
// it would have the following rows appended and still show it).
void ExpectLocated(Window1& w, const QList<qint64>& expected, qsizetype place)
{
    QVERIFY2(w.LoadPageContainingPK(expected[place]), qPrintable(QStringLiteral("place %1").arg(place)));
    QCOMPARE(w.mHeldStart, place / w.mPageSize * w.mPageSize);
    QCOMPARE(w.mHeldStart + w.lbContacts->selectedRowIndex(), place);
}

// The list scrolled past its last row.
void HoldNoRows(Window1& w)
{
    QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending, 60000);
    w.LoadContactPagePreservingSelection(w.mTotalRows + w.mPageSize);
    QCOMPARE(w.lbContacts->rowCount(), 0);
}

void CheckReadsAfterWrites(Scenario& s)
{
    Window1& w = s.w;
    // A located contact, the first read after a write. No row is held (a
    // held row is selected where it is held, page 0 or not).
    for (int i = 0;; ++i) {
        HoldNoRows(w);
        if (QTest::currentTestFailed())
            return;
        s.writeOnce();
        const QList<qint64> expected = s.expected();
        const QList<qsizetype> places = BoundaryPlaces(expected.size(), w.mPageSize);
        if (i >= places.size())
            break;
        const qsizetype place = places[i];
        ExpectLocated(w, expected, place);
        if (QTest::currentTestFailed())
            return;
    }

    // The keys of a select-all begun before the write (on a list that
    // shows rows: on an empty one it selects nothing).
    w.LoadContactPagePreservingSelection(0);
    w.SelectAllGridRows();
    s.writeOnce();
    if (w.mAllMatchingSelected)
        QCOMPARE(w.SelectedPriKeys(), s.expected());

    // A page far down, then the count and the last row.
    s.writeOnce();
    QList<qint64> expected = s.expected();
    const qint64 far = qint64(expected.size()) * 3 / 4 / w.mPageSize * w.mPageSize;
    w.LoadContactPagePreservingSelection(far);
    QCOMPARE(listtest::HeldKeys(w), expected.mid(far, w.mPageSize));
    QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending, 60000);
    QCOMPARE(w.mTotalRows, expected.size());
    if (!expected.isEmpty()) {
        w.JumpToTopRow(w.mTotalRows - 1);
        QCOMPARE(listtest::HeldKeys(w).constLast(), expected.constLast());
    }

    // The record editor's reload, twice (it counts again, nothing written
    // in between), then every read.
    s.writeOnce();
    expected = s.expected();
    const qint64 selected = expected.isEmpty() ? 0 : expected[expected.size() / 2];
    w.RefreshContactsAndSelect(selected);
    w.RefreshContactsAndSelect(selected);
    QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending, 60000);
    QCOMPARE(w.mTotalRows, expected.size());
    QVERIFY(listtest::StatusLine(w).startsWith(QStringLiteral("Records: %1 ").arg(expected.size())));
    QCOMPARE(listtest::HeldKeys(w), expected.mid(w.mHeldStart, w.mPageSize));
    w.SelectAllGridRows();
    QCOMPARE(w.SelectedPriKeys(), expected);
    for (qsizetype place : BoundaryPlaces(expected.size(), w.mPageSize)) {
        HoldNoRows(w);
        if (QTest::currentTestFailed())
            return;
        ExpectLocated(w, expected, place);
        if (QTest::currentTestFailed())
            return;
    }
    for (qint64 start = 0; start < expected.size(); start += qMax<qint64>(w.mPageSize, expected.size() / 5)) {
        w.LoadContactPagePreservingSelection(start);
        QCOMPARE(listtest::HeldKeys(w), expected.mid(start, w.mPageSize));
    }
}

void AddRows(const QList<Path>& paths)
{
    QTest::addColumn<int>("path");
    QTest::addColumn<int>("write");
    QTest::addColumn<bool>("secondConnection");
    for (int p = 0; p < paths.size(); ++p) {
        for (int k = 0; k < int(std::size(kWrites)); ++k) {
            // Each write comes from either connection on some path.
            const bool second = (p + k) % 2 == 1;
            QTest::newRow(qPrintable(QStringLiteral("%1: %2%3")
                                         .arg(QLatin1String(paths[p].name), QLatin1String(kWrites[k].second),
                                              second ? QStringLiteral(", another connection") : QString())))
                << p << k << second;
        }
    }
}

void RunPath(const QList<Path>& paths, const QString& file)
{
    QFETCH(int, path);
    QFETCH(int, write);
    QFETCH(bool, secondConnection);
    App().db()->exec("PRAGMA journal_mode=WAL");
    Window1& w = listtest::OpenWindow();
    auto closeWindow = qScopeGuard([] { Window1::destroyInstance(); });
    const Path& p = paths[path];
    SetExclude(w, p.exclude);
    SetSort(w, p.column, p.ascending);
    w.ApplySearchFilter(p.text);
    if (p.way != Way::Any)
        QCOMPARE(WayOf(w), p.way);
    std::unique_ptr<SQLite::Database> other;
    if (secondConnection) {
        other = std::make_unique<SQLite::Database>(file.toStdString(), SQLite::OPEN_READWRITE);
        other->setBusyTimeout(10000);
    }
    Scenario s{w, p, kWrites[write].first, other ? *other : *App().db()};
    QVERIFY(!s.scan.isEmpty() || p.text.startsWith(u'~'));
    CheckReadsAfterWrites(s);
}

const QList<Path> kSmallLogPaths = {
    {"one character", "ü", false, 14, true, Way::Any},
    {"one character, exclude", "q", true, 15, false, Way::Any},
    {"two characters", "ab", false, 1, true, Way::Any},
    {"two characters, one outside 16 bits", "a😀", false, 11, true, Way::Any},
    {"no match", "~q", false, 0, true, Way::Any},
    {"exact text, exclude", "k1abc", true, 14, false, Way::Any},
    {"wildcard", "a_b", false, 15, true, Way::Any},
    {"no search, exclude", "", true, 6, true, Way::Any},
};

const QList<Path> kLargeLogPaths = {
    {"held matches, exact", "MüNCHEN", false, 1, true, Way::MatchSet},
    {"held matches, wildcard", "m_nchen", false, 1, true, Way::MatchSet},
    {"held matches, exclude", "münchen", true, 1, true, Way::MatchSet},
    {"candidate keys, exact", "qso 12", false, 11, true, Way::CandidateKeys},
    {"candidate keys, tested", "tnx_fer%12", true, 15, false, Way::CandidateKeys},
    {"streamed, wildcard", "tnx_fer%1", false, 0, true, Way::Streamed},
    {"streamed, exclude", "ft8", true, 0, false, Way::Streamed},
    {"one character", "q", false, 14, true, Way::Any},
    {"two characters", "1b", false, 15, true, Way::Any},
    {"no match", "~q", false, 4, true, Way::Any},
    {"common text, Your_Grid", "FT8", false, 14, true, Way::Any},
    {"common text, Their Grid", "20M", false, 15, false, Way::Any},
    {"no search, exclude", "", true, 4, true, Way::Any},
};

} // namespace

class TestContactListWrites : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writesOnASmallLog_data() { AddRows(kSmallLogPaths); }

    void writesOnASmallLog()
    {
        const QString file = testsupport::OpenContactsDb(MixedLog(700), QStringLiteral("small.sqlite"));
        listindexes::Ensure(*App().db());
        RunPath(kSmallLogPaths, file);
    }

    void writesOnALargeLog_data() { AddRows(kLargeLogPaths); }

    void writesOnALargeLog()
    {
        // Each row writes to a copy of its own.
        const QString file = testsupport::OpenGeneratedLogCopy(40000);
        QVERIFY(!file.isEmpty());
        RunPath(kLargeLogPaths, file);
    }
};

ORV_TEST_MAIN(TestContactListWrites)
#include "test_contactlist_writes.moc"
