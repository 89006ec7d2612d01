// After a write, every read of the list equals a plain LIKE / ORDER BY scan
// of the log as it is then: the count, the reloaded page, pages far down,
// the keys of a select-all, the place of a located contact on a page's
// first or last row, and a move of the scroll bar, the wheel or
// JumpToTopRow from rows held before the write. Whatever stands in for the
// query (the search index's terms of a short text, the keys a count read,
// the matches held for a far walk, the count itself, the rows held) was
// made before the write; the reads must not go by it. Each way the list
// reads a search is tried, on a small log and on one over the large-log
// mark, with writes from this connection and from another, read at once
// and after the record editor's reload. A count in slices that a write
// overtakes, or a stream of writes, ends with the scan's total.
#include "ContactListFixture.h"
#include "Deadlines.h"
#include "GeneratedLog.h"
#include "ImportRun.h"
#include "ListScan.h"
#include "RecordingSeam.h"
#include "TestMain.h"

#include "adif/AdifWriter.h"
#include "core/modSettings.h"
#include "database/WriteScope.h"

#include "database/ContactsSchema.h"
#include "database/ListIndexes.h"
#include "database/MatchSet.h"
#include "mainwindow/ContactListQuery.h"

#include <QScopeGuard>
#include <QFile>
#include <QLineEdit>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <functional>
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

    // Deletes these contacts too.
    void remove(const QList<qint64>& keys)
    {
        for (const qint64 key : keys)
            exec("DELETE FROM Contacts WHERE PriKey = ?", {key});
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

// Each contact at a page boundary located from a list that holds no row.
void ExpectLocatedAtBoundaries(Window1& w, const QList<qint64>& expected)
{
    for (qsizetype place : BoundaryPlaces(expected.size(), w.mPageSize)) {
        HoldNoRows(w);
        if (QTest::currentTestFailed())
            return;
        ExpectLocated(w, expected, place);
        if (QTest::currentTestFailed())
            return;
    }
}

// Imports the ADIF file through the window, to its end.
void ImportFile(Window1& w, const QString& adi)
{
    testsupport::RecordingSeam seam;
    w.StartADIFImport(adi);
    QVERIFY(testsupport::RunImportToEnd(w));
}

// A contact the list does not show is not located: the list keeps the
// rows and the place it had.
void ExpectNotLocated(Window1& w, const QList<qint64>& expected)
{
    const QSet<qint64> shown(expected.cbegin(), expected.cend());
    qint64 hidden = 0;
    for (const qint64 key : AllKeys(*App().db())) {
        if (!shown.contains(key)) {
            hidden = key;
            break;
        }
    }
    QVERIFY2(hidden > 0, "the fixture's search shows every contact");
    w.LoadContactPagePreservingSelection(w.mPageSize);
    const QList<qint64> held = listtest::HeldKeys(w);
    const qint64 heldStart = w.mHeldStart;
    QVERIFY(!w.LoadPageContainingPK(hidden));
    QCOMPARE(w.mHeldStart, heldStart);
    QCOMPARE(listtest::HeldKeys(w), held);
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
    // Placed at the end the count found, the list may hold the page after too.
    const QList<qint64> held = listtest::HeldKeys(w);
    QVERIFY(held.size() >= qMin<qsizetype>(w.mPageSize, expected.size() - w.mHeldStart));
    QCOMPARE(held, expected.mid(w.mHeldStart, held.size()));
    w.SelectAllGridRows();
    QCOMPARE(w.SelectedPriKeys(), expected);
    ExpectLocatedAtBoundaries(w, expected);
    if (QTest::currentTestFailed())
        return;
    for (qint64 start = 0; start < expected.size(); start += qMax<qint64>(w.mPageSize, expected.size() / 5)) {
        w.LoadContactPagePreservingSelection(start);
        QCOMPARE(listtest::HeldKeys(w), expected.mid(start, w.mPageSize));
    }
}

// How the list is moved as the first read after a write. The keys, the
// select-all and the locate of a held contact come after the contacts they
// would land on were deleted besides the row's own write.
enum class Move { Bar, BarFar, Jump, JumpFar, Wheel, WheelBack, WheelOn, PageDown, End, SelectAll, LocateHeld };

const std::pair<Move, const char*> kMoves[] = {
    {Move::Bar, "scroll bar among the rows held"}, {Move::BarFar, "scroll bar far down"},
    {Move::Jump, "JumpToTopRow among the rows held"}, {Move::JumpFar, "JumpToTopRow far down"},
    {Move::Wheel, "wheel among the rows held"},       {Move::WheelBack, "wheel to the page before"},
    {Move::WheelOn, "wheel to the page after"},       {Move::PageDown, "PageDown"},
    {Move::End, "End"},                               {Move::SelectAll, "Ctrl+A"},
    {Move::LocateHeld, "locate a contact held before the write"}};

// The keys of the held rows from `first` to `last`.
QList<qint64> HeldKeysOf(const Window1& w, int first, int last)
{
    return listtest::HeldKeys(w).mid(first, last - first + 1);
}

// The list holds rows read after the write, and the current contact (once
// the key's delayed update has run) is the selected row's, a contact the
// scan holds at that place.
void ExpectCurrentFromScan(Window1& w, const QList<qint64>& expected, const char* move)
{
    QTRY_VERIFY_WITH_TIMEOUT(!w.tmrUpdateSelection->isActive(), testsupport::kPeerWaitMs);
    const QList<qint64> held = listtest::HeldKeys(w);
    QVERIFY2(!held.isEmpty() && held == expected.mid(w.mHeldStart, held.size()), move);
    const int row = w.lbContacts->selectedRowIndex();
    QVERIFY2(row >= 0, move);
    QVERIFY2(w.PriKey == expected.value(w.mHeldStart + row),
             qPrintable(QStringLiteral("%1: current %2, the scan's %3")
                            .arg(QLatin1String(move))
                            .arg(w.PriKey)
                            .arg(expected.value(w.mHeldStart + row))));
}

// The list shows `row` at its top, every row it holds read after the
// write, and the bar stands at it (at its end for a last page shown from
// its first row), at once or, after the wheel's step on, when the next
// events have run.
void ExpectShownFrom(Window1& w, const QList<qint64>& expected, qint64 row, const char* move, bool barLater)
{
    const QList<qint64> held = listtest::HeldKeys(w);
    QVERIFY2(!held.isEmpty(), move);
    QVERIFY2(held == expected.mid(w.mHeldStart, held.size()), move);
    QVERIFY2(w.mHeldStart + w.lbContacts->scrollPosition() == row,
             qPrintable(QStringLiteral("%1: top row %2, not %3")
                            .arg(QLatin1String(move))
                            .arg(w.mHeldStart + w.lbContacts->scrollPosition())
                            .arg(row)));
    const int bar = int(qMin<qint64>(row, qMax<qint64>(0, expected.size() - w.VisibleRowCount())));
    if (barLater)
        QTRY_COMPARE_WITH_TIMEOUT(w.sbContacts->value(), bar, testsupport::kPeerWaitMs);
    else
        QCOMPARE(w.sbContacts->value(), bar);
}

// Each move as the first read after a write, from rows read before it:
// page 0 at its top, page 1 at its top for the wheel's step back, page 0
// at its bottom for the wheel's step on. The count of the log before the
// write is known (a write a move finds makes it count again). The
// fixture's list is long enough for every move: each one's precondition
// is checked, never skipped.
void CheckMovesAfterWrites(Scenario& s, qint64 pageSize = 0)
{
    Window1& w = s.w;
    if (pageSize > 0)
        w.mPageSize = pageSize;
    const qint64 visible = w.VisibleRowCount();
    const auto precondition = [&](bool holds, const char* move, const char* what) {
        if (!holds)
            QTest::qFail(qPrintable(QStringLiteral("%1: the fixture does not give %2 (%3 contacts listed)")
                                        .arg(QLatin1String(move), QLatin1String(what))
                                        .arg(s.expected().size())),
                         __FILE__, __LINE__);
        return holds;
    };
    for (const auto& [move, name] : kMoves) {
        QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending, testsupport::kPeerWaitMs);
        w.mAllMatchingSelected = false;
        if (move == Move::WheelBack)
            w.JumpToTopRow(w.mPageSize);
        else
            w.LoadContactPagePreservingSelection(0);
        // Nothing selected but what the move selects.
        w.mSelectedContactPKs.clear();
        w.lbContacts->setSelectedRowIndex(-1);
        if (move == Move::WheelOn)
            w.lbContacts->setScrollPosition(qMax(0, w.lbContacts->rowCount() - int(visible)));
        if (move == Move::PageDown || move == Move::End)
            w.lbContacts->setSelectedRowIndex(0);
        const qint64 heldStart = w.mHeldStart;
        const int heldRows = w.lbContacts->rowCount();
        const bool atTop = w.lbContacts->scrollPosition() == 0;
        const int barMax = w.sbContacts->maximum();
        if (!precondition(heldRows > visible, name, "more than a screen of rows held"))
            return;
        const qint64 moved = listtest::HeldKeys(w).value(int(visible));
        s.writeOnce();
        // The held contacts the move would land on, deleted.
        QList<qint64> landing;
        if (move == Move::PageDown)
            landing = HeldKeysOf(w, 1, qMin(heldRows - 1, int(2 * visible)));
        else if (move == Move::End)
            landing = HeldKeysOf(w, qMax(1, heldRows - int(visible)), heldRows - 1);
        else if (move == Move::SelectAll || move == Move::LocateHeld)
            landing = HeldKeysOf(w, 2, 5);
        s.remove(landing);
        const QList<qint64> expected = s.expected();
        const qint64 lastTop = qMax<qint64>(0, expected.size() - visible);
        qint64 row = 0;
        switch (move) {
        case Move::Bar:
        case Move::BarFar:
            row = qMin<qint64>(qMin<qint64>(move == Move::Bar ? 197 : expected.size() * 2 / 3, lastTop), barMax);
            if (!precondition(row > 0, name, "a row to move the bar to"))
                return;
            w.sbContacts->setValue(int(row));
            break;
        case Move::Jump:
        case Move::JumpFar:
            row = qMin<qint64>(move == Move::Jump ? 150 : expected.size() * 2 / 3, lastTop);
            if (!precondition(row > 0, name, "a row to jump to"))
                return;
            w.JumpToTopRow(row);
            break;
        case Move::Wheel:
            QVERIFY2(!w.lbContacts_MouseWheel(0, 0, 0, 120), name);  // the list scrolls by itself
            break;
        case Move::WheelBack:
            if (!precondition(heldStart > 0 && atTop, name, "a page before the rows held"))
                return;
            row = qMin(heldStart - w.mPageSize, lastTop);
            QVERIFY2(w.lbContacts_MouseWheel(0, 0, 0, -120), name);
            break;
        case Move::WheelOn:
            if (!precondition(heldRows == w.mPageSize && expected.size() > w.mPageSize, name, "a page after the rows held"))
                return;
            row = qMin<qint64>(w.mPageSize, (expected.size() - 1) / w.mPageSize * w.mPageSize);
            QVERIFY2(w.lbContacts_MouseWheel(0, 0, 0, 120), name);
            break;
        case Move::PageDown:
        case Move::End:
            QTest::keyClick(w.lbContacts, move == Move::End ? Qt::Key_End : Qt::Key_PageDown);
            ExpectCurrentFromScan(w, expected, name);
            if (move == Move::End)
                QCOMPARE(w.lbContacts->selectedRowIndex(), w.lbContacts->rowCount() - 1);
            else
                QVERIFY2(w.lbContacts->selectedRowIndex() >= visible / 2,
                         qPrintable(QStringLiteral("PageDown selected row %1").arg(w.lbContacts->selectedRowIndex())));
            if (QTest::currentTestFailed())
                return;
            continue;
        case Move::SelectAll:
            QTest::keyClick(w.lbContacts, Qt::Key_A, Qt::ControlModifier);
            QVERIFY2(w.mAllMatchingSelected, name);
            QCOMPARE(listtest::SelectedOnScreen(w), expected.mid(w.mHeldStart, w.lbContacts->rowCount()));
            QCOMPARE(w.SelectedPriKeys(), expected);
            w.mAllMatchingSelected = false;
            if (QTest::currentTestFailed())
                return;
            continue;
        case Move::LocateHeld: {
            // Deleted: not found, and no row shows it selected. One held
            // further down has moved up: it is shown at its new place.
            QVERIFY2(!w.LoadPageContainingPK(landing.constFirst()), name);
            QVERIFY2(!listtest::SelectedOnScreen(w).contains(landing.constFirst()), name);
            const qsizetype place = expected.indexOf(moved);
            if (!precondition(place >= 0, name, "a held contact left by the write"))
                return;
            ExpectLocated(w, expected, place);
            if (QTest::currentTestFailed())
                return;
            continue;
        }
        }
        ExpectShownFrom(w, expected, row, name, move == Move::WheelOn);
        if (QTest::currentTestFailed())
            return;
    }
}

void AddRows(const QList<Path>& paths, QList<Write> writes = {})
{
    if (writes.isEmpty()) {
        for (const auto& write : kWrites)
            writes << write.first;
    }
    QTest::addColumn<int>("path");
    QTest::addColumn<int>("write");
    QTest::addColumn<bool>("secondConnection");
    for (int p = 0; p < paths.size(); ++p) {
        for (int k = 0; k < int(std::size(kWrites)); ++k) {
            if (!writes.contains(kWrites[k].first))
                continue;
            // Each write comes from either connection on some path.
            const bool second = (p + k) % 2 == 1;
            QTest::newRow(qPrintable(QStringLiteral("%1: %2%3")
                                         .arg(QLatin1String(paths[p].name), QLatin1String(kWrites[k].second),
                                              second ? QStringLiteral(", another connection") : QString())))
                << p << k << second;
        }
    }
}

// The list of the row's path over the open log `file`, and the connection
// its writes come through.
struct Run {
    std::unique_ptr<SQLite::Database> other;
    Window1& w;
    Scenario s;
    Run(const Path& p, Write write, bool secondConnection, const QString& file,
        const std::function<void(Window1&)>& beforeSearch)
        : other(Open(file, secondConnection)), w(listtest::OpenWindow()), s{w, p, write, other ? *other : *App().db()}
    {
        SetExclude(w, p.exclude);
        SetSort(w, p.column, p.ascending);
        if (beforeSearch)
            beforeSearch(w);
        w.ApplySearchFilter(p.text);
        s.scan = ReferenceKeys(p.exclude, p.text, w.mSortExpr);
    }
    ~Run() { Window1::destroyInstance(); }

    static std::unique_ptr<SQLite::Database> Open(const QString& file, bool secondConnection)
    {
        App().db()->exec("PRAGMA journal_mode=WAL");
        if (!secondConnection)
            return nullptr;
        auto db = std::make_unique<SQLite::Database>(file.toStdString(), SQLite::OPEN_READWRITE);
        db->setBusyTimeout(10000);
        return db;
    }
};

// The list's position moved past the change log's start by writes it took
// in; then a trigger dropped by another tool, a contact written unlogged,
// the change log put back as a start does, and more contacts written than
// that position counts.
void PutBackAfterAnUnloggedWrite(Scenario& s)
{
    for (int i = 0; i < 3; ++i) {
        s.writeOnce();
        s.w.LoadContactPagePreservingSelection(0);
    }
    s.exec("DROP TRIGGER ContactsChanges_insert");
    s.writeOnce();
    listindexes::Ensure(s.writer);
    for (int i = 0; i < 5; ++i)
        s.writeOnce();
}

// Every read after writes, and the moves too when `moves`.
void RunPath(const QList<Path>& paths, const QString& file, bool moves)
{
    QFETCH(int, path);
    QFETCH(int, write);
    QFETCH(bool, secondConnection);
    const Path& p = paths[path];
    Run run(p, kWrites[write].first, secondConnection, file, {});
    if (p.way != Way::Any)
        QCOMPARE(WayOf(run.w), p.way);
    QVERIFY(!run.s.scan.isEmpty() || p.text.startsWith(u'~'));
    CheckReadsAfterWrites(run.s);
    // A list that matches nothing has no rows to move among.
    // Pages short enough that every path's list spans several of them.
    if (moves && !p.text.startsWith(u'~') && !QTest::currentTestFailed())
        CheckMovesAfterWrites(run.s, 20);
}

// The count, the "Records:" line and the bar are those of the scan, and so
// is the first page read after them.
void ExpectCounted(Window1& w, const QList<qint64>& expected)
{
    QCOMPARE(w.mTotalRows, expected.size());
    QVERIFY2(listtest::StatusLine(w).startsWith(QStringLiteral("Records: %1 ").arg(expected.size())),
             qPrintable(listtest::StatusLine(w)));
    QCOMPARE(w.sbContacts->maximum(), int(qMax<qint64>(0, expected.size() - w.VisibleRowCount())));
    const qint64 far = qint64(expected.size()) * 3 / 4 / w.mPageSize * w.mPageSize;
    w.LoadContactPagePreservingSelection(far);
    QCOMPARE(listtest::HeldKeys(w), expected.mid(far, w.mPageSize));
}

// Keys counted per slice in the tests of a count in slices: ten slices
// over the large log.
constexpr qint64 kTestSliceKeys = 4000;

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

// Filters counted in slices on the large log.
const QList<Path> kSlicedPaths = {
    {"common text", "FT8", false, 1, true, Way::Any},
    {"band", "20m", false, 0, false, Way::Any},
    {"one character", "q", false, 14, true, Way::Any},
    {"two characters", "1b", false, 2, false, Way::Any},
    {"common word", "grüße", false, 0, true, Way::Any},
    {"exclude with a text", "ft8", true, 0, false, Way::Streamed},
};

// Rows of these filters counted in slices, each with each of `cases` (the
// int column `column`), named "filter: case".
void AddSlicedRows(const QList<int>& paths, const char* column, const QStringList& cases)
{
    QTest::addColumn<int>("path");
    QTest::addColumn<int>(column);
    for (const int p : paths) {
        for (int c = 0; c < cases.size(); ++c)
            QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(kSlicedPaths[p].name), cases[c])))
                << p << c;
    }
}

// The row's filter counted in slices, over a fresh copy of the large log;
// none when the copy could not be made.
std::unique_ptr<Run> SlicedRun(const std::function<void(Window1&)>& beforeSearch)
{
    QFETCH(int, path);
    QFETCH(int, write);
    QFETCH(bool, secondConnection);
    const QString file = testsupport::OpenGeneratedLogCopy(40000);
    if (file.isEmpty())
        return nullptr;
    return std::make_unique<Run>(kSlicedPaths[path], kWrites[write].first, secondConnection, file, beforeSearch);
}

// Likewise, with a position sample read from the first row on, every 64th.
std::unique_ptr<Run> SampledRun()
{
    return SlicedRun([](Window1& w) {
        w.mPositionSampleFrom = 0;
        w.mPositionSampleSpacing = 64;
    });
}

// What the sample of the list's held matches is of.
ContactPositionSample::Source HeldSampleSource(const Window1& w)
{
    return {ContactListQuery::SortColumn(w.mSortExpr), w.mFilter.indexedWhere, w.mFilter.indexedArgs,
            matchset::CurrentSerial()};
}

} // namespace

class TestContactListWrites : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writesOnASmallLog_data() { AddRows(kSmallLogPaths); }

    void writesOnASmallLog()
    {
        const QString file = testsupport::OpenContactsDb(MixedLog(700), QStringLiteral("small.sqlite"));
        listindexes::Ensure(*App().db());
        RunPath(kSmallLogPaths, file, true);
    }

    void writesOnALargeLog_data() { AddRows(kLargeLogPaths); }

    void writesOnALargeLog()
    {
        // Each row writes to a copy of its own.
        const QString file = testsupport::OpenGeneratedLogCopy(40000);
        QVERIFY(!file.isEmpty());
        RunPath(kLargeLogPaths, file, false);
    }

    // The moves after writes on the large log, where the count of each
    // filter runs in slices and a move begins it anew.
    void movesAfterWritesOnALargeLog_data() { AddRows(kSlicedPaths); }

    void movesAfterWritesOnALargeLog()
    {
        const auto run = SlicedRun({});
        QVERIFY(run && run->w.mCountPending);
        CheckMovesAfterWrites(run->s);
    }

    // A write while the count runs in slices, the count then left to end
    // between events with no read of the list: it counts once more and
    // ends with the scan's total.
    void writeWhileCounting_data()
    {
        AddRows(kSlicedPaths, {Write::InsertMatching, Write::EditSearchedColumn, Write::Delete});
    }

    void writeWhileCounting()
    {
        const auto run = SlicedRun([](Window1& w) { w.mCountSliceKeys = kTestSliceKeys; });
        QVERIFY(run);
        Window1& w = run->w;
        QVERIFY(w.mCountPending);
        if (run->s.path.way != Way::Any)
            QCOMPARE(WayOf(w), run->s.path.way);
        // All but the last slice counted: the write falls among the keys counted.
        for (int i = 0; i < 1000 && w.mCountPending && w.mCount.countedThrough + w.mCountSliceKeys < w.mCount.end; ++i)
            w.tmrListCount_Action();
        QVERIFY(w.mCountPending);
        run->s.writeOnce();
        QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending, testsupport::kPeerWaitMs);
        ExpectCounted(w, run->s.expected());
    }

    // A contact written at every tick of the count, the list idle or moved
    // after each write: the count runs to its end and brings what it found
    // up to date from the change log, the total known never falls back
    // meanwhile, and the first read after the last write shows the scan's
    // total. Ticks are run here one by one, a write before each.
    void countDuringAStreamOfWrites_data()
    {
        QTest::addColumn<int>("path");
        QTest::addColumn<bool>("moves");
        QTest::newRow("common text") << 0 << false;
        QTest::newRow("common text, moved") << 0 << true;
        QTest::newRow("one character, moved") << 2 << true;
        QTest::newRow("exclude with a text") << 5 << false;
    }

    void countDuringAStreamOfWrites()
    {
        QFETCH(int, path);
        QFETCH(bool, moves);
        const QString file = testsupport::OpenGeneratedLogCopy(40000);
        QVERIFY(!file.isEmpty());
        Run run(kSlicedPaths[path], Write::InsertMatching, true, file,
                [](Window1& w) { w.mCountSliceKeys = kTestSliceKeys; });
        Window1& w = run.w;
        QVERIFY(w.mCountPending);
        const qint64 slices = (w.mCount.end - w.mCount.countedThrough + kTestSliceKeys - 1) / kTestSliceKeys;
        const qsizetype before = run.s.expected().size();
        for (qint64 i = 0; i < 3 * slices; ++i) {
            run.s.writeOnce();
            if (moves) {
                const qint64 row = i % 2 ? 150 : 0;
                w.JumpToTopRow(row);
                ExpectShownFrom(w, run.s.expected(), row, "JumpToTopRow", false);
                if (QTest::currentTestFailed())
                    return;
            }
            w.tmrListCount_Action();
            if (i < slices)
                continue;
            QVERIFY2(w.mTotalRows >= before,
                     qPrintable(QStringLiteral("tick %1: %2 contacts known, %3 before the writes")
                                    .arg(i)
                                    .arg(w.mTotalRows)
                                    .arg(before)));
            QCOMPARE(w.sbContacts->maximum(), int(qMax<qint64>(0, w.mTotalRows - w.VisibleRowCount())));
        }
        qint64 ticks = 0;
        for (; w.mCountPending && ticks <= 2 * (slices + 1); ++ticks)
            w.tmrListCount_Action();
        QVERIFY2(!w.mCountPending, "still counting two counts after the last write");
        QVERIFY(w.mMatchesHeld);
        w.JumpToTopRow(0);
        QVERIFY(!w.mCountPending);
        ExpectCounted(w, run.s.expected());
    }

    // A tenth of the matches deleted through another connection, then the
    // list moved or reloaded while it counts again: the bar keeps the range
    // and "Records:" the total known before (past the new end there are no
    // rows to show); once the count has ended the list shows the end it
    // found from its top row, with no blank rows below, and the bar there.
    // A far move during a count that reads the search index's keys waits
    // for it instead, and lands on the end the count found at once.
    void recountAfterDeletions_data()
    {
        QTest::addColumn<int>("move");
        QTest::addColumn<int>("path");
        QTest::newRow("bar past the new end") << 0 << 2;
        QTest::newRow("bar onto the new last page") << 1 << 2;
        QTest::newRow("JumpToTopRow onto the new last page") << 2 << 2;
        QTest::newRow("reload after the write") << 3 << 2;
        QTest::newRow("reload after the write, an exact text") << 3 << 0;
        QTest::newRow("JumpToTopRow onto the new last page, waiting for the count") << 2 << 0;
    }

    void recountAfterDeletions()
    {
        QFETCH(int, move);
        QFETCH(int, path);
        const QString file = testsupport::OpenGeneratedLogCopy(40000);
        QVERIFY(!file.isEmpty());
        const Path& p = kSlicedPaths[path];
        Run run(p, Write::Delete, true, file, {});
        Window1& w = run.w;
        QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending, testsupport::kPeerWaitMs);
        const int barMax = w.sbContacts->maximum();
        const qint64 before = w.mTotalRows;
        run.other->exec("DELETE FROM Contacts WHERE PriKey % 10 = 0");
        const QList<qint64> expected = ReferenceKeys(p.exclude, p.text, w.mSortExpr);
        QVERIFY(expected.size() < before);
        const qint64 lastTop = qMax<qint64>(0, expected.size() - w.VisibleRowCount());
        // A top row whose screen reaches past the new end.
        const qint64 onLastPage = expected.size() - 5;
        QVERIFY(onLastPage > lastTop && onLastPage / w.mPageSize * w.mPageSize + w.mPageSize < before);
        switch (move) {
        case 0: w.sbContacts->setValue(barMax); break;
        case 1: w.sbContacts->setValue(int(onLastPage)); break;
        case 2: w.JumpToTopRow(onLastPage); break;
        default: w.ReloadContacts(); break;
        }
        if (move != 3 && path == 0) {
            QVERIFY(!w.mCountPending);
            ExpectShownFrom(w, expected, lastTop, "the end", false);
            return;
        }
        QVERIFY(w.mCountPending);
        QCOMPARE(w.sbContacts->maximum(), barMax);
        QVERIFY2(listtest::StatusLine(w).startsWith(QStringLiteral("Records: %1 ").arg(before)),
                 qPrintable(listtest::StatusLine(w)));
        QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending, testsupport::kPeerWaitMs);
        ExpectShownFrom(w, expected, move == 3 ? 0 : lastTop, "the end", false);
        if (QTest::currentTestFailed())
            return;
        ExpectCounted(w, expected);
    }

    // Once its count in slices has ended, a search's matches are held and a
    // position sample of them is read between events: far pages, located
    // contacts, a far jump and the keys of a select-all go through them.
    // After each write the first read brings the held matches and their
    // sample up to date from the change log, counting nothing, and every
    // read equals the scan. A contact the search does not hold is not
    // located, and the list stays where it was.
    void sampledSearchAfterWrites_data() { AddRows(kSlicedPaths); }

    void sampledSearchAfterWrites()
    {
        const auto run = SampledRun();
        QVERIFY(run);
        Window1& w = run->w;
        for (int round = 0; round < 3; ++round) {
            if (round > 0) {
                run->s.writeOnce();
                w.LoadContactPagePreservingSelection(0);
                QVERIFY2(w.mMatchesHeld && !w.mCountPending, "the first read after the write counted anew");
                QVERIFY2(w.mPositionSample && w.mPositionSample->holds(*App().db(), HeldSampleSource(w)),
                         "the sample of the held matches was not brought up to date");
            }
            QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending && w.mPositionSample && !w.mPositionSample->reading(),
                                     testsupport::kPeerWaitMs);
            QVERIFY(w.mMatchesHeld);
            const ContactPositionSample::Source source = HeldSampleSource(w);
            QVERIFY(w.mPositionSample->holds(*App().db(), source));
            QVERIFY(w.mPositionSample->points() > 2);
            const QList<qint64> expected = run->s.expected();
            ExpectCounted(w, expected);
            ExpectNotLocated(w, expected);
            if (QTest::currentTestFailed())
                return;
            ExpectLocatedAtBoundaries(w, expected);
            if (QTest::currentTestFailed())
                return;
            const qint64 middle = expected.size() / 2;
            w.JumpToTopRow(middle);
            ExpectShownFrom(w, expected, middle, "JumpToTopRow to the middle", false);
            if (QTest::currentTestFailed())
                return;
            w.SelectAllGridRows();
            QCOMPARE(w.SelectedPriKeys(), expected);
            w.mAllMatchingSelected = false;
            // Nothing written meanwhile: the reads went through the sample.
            QVERIFY(w.mPositionSample->holds(*App().db(), source));
        }
    }

    // A reload of the same list while its count runs in slices, with
    // nothing written: Enter in the search box, a click on another column's
    // header and back, the settings saved, an ADIF file imported that adds
    // nothing. The count goes on with the matches it had found: once it has
    // ended, the count, "Records:", page 0, a far page, a located contact
    // the first slices found and the keys of a select-all are the scan's.
    void reloadsDuringACount_data()
    {
        AddSlicedRows({0, 1, 2, 3, 4, 5}, "reload",
                      {"Enter in the search box", "another header and back", "settings saved",
                       "an import that adds nothing"});
    }

    void reloadsDuringACount()
    {
        QFETCH(int, path);
        QFETCH(int, reload);
        const QString file = testsupport::OpenGeneratedLogCopy(40000);
        QVERIFY(!file.isEmpty());
        const Path& p = kSlicedPaths[path];
        // A file whose contact the log holds already.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString adi = folder.filePath(QStringLiteral("again.adi"));
        if (reload == 3) {
            QFile out(adi);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write("<CALL:6>ZZ9IMP <QSO_DATE:8>20300101 <TIME_ON:4>1200 <BAND:3>20m <MODE:3>FT8 "
                      "<COMMENT:8>ft8 20m q <EOR>\n");
            out.close();
            ImportFile(listtest::OpenWindow(), adi);
            QCOMPARE(Window1::instance().mImpInserted, 1);
        }
        Run run(p, Write::InsertMatching, false, file, [](Window1& w) { w.mCountSliceKeys = kTestSliceKeys; });
        Window1& w = run.w;
        w.mInStartup = false;
        QVERIFY(w.mCountPending);
        for (int i = 0; i < 3 && w.mCountPending; ++i)
            w.tmrListCount_Action();
        QVERIFY2(w.mCountPending && w.mCount.found() > 0, "the fixture's count found nothing in its first slices");
        const QList<qint64> expected = run.s.expected();
        const qint64 foundBefore = w.mCount.found();
        switch (reload) {
        case 0:
            w.sfSearch->setText(p.text);
            w.sfSearch_Pressed();
            break;
        case 1:
            QVERIFY(w.lbContacts_HeaderPressed(p.column == 1 ? 2 : 1));
            QVERIFY(w.lbContacts_HeaderPressed(p.column));
            if (!p.ascending)
                QVERIFY(w.lbContacts_HeaderPressed(p.column));
            QCOMPARE(w.mSortAsc, p.ascending);
            break;
        case 2:
            // What saving the settings does to the list.
            modSettings::Exclude = p.exclude;
            w.ApplySettingsToUI();
            w.ResetAndLoadFirstPage();
            break;
        default:
            // The file imported once before the search was entered.
            ImportFile(w, adi);
            QCOMPARE(w.mImpInserted, 0);
            break;
        }
        // Another header may count another way; the same plan goes on.
        if (reload != 1)
            QVERIFY2(w.mCountPending && w.mCount.found() >= foundBefore,
                     qPrintable(QStringLiteral("the count started over: %1 found, %2 before the reload")
                                    .arg(w.mCount.found())
                                    .arg(foundBefore)));
        QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending, testsupport::kPeerWaitMs);
        QCOMPARE(run.s.expected(), expected);
        ExpectCounted(w, expected);
        w.LoadContactPagePreservingSelection(0);
        QCOMPARE(listtest::HeldKeys(w), expected.mid(0, w.mPageSize));
        const qsizetype firstFound = expected.indexOf(*std::min_element(expected.cbegin(), expected.cend()));
        HoldNoRows(w);
        ExpectLocated(w, expected, firstFound);
        w.SelectAllGridRows();
        QCOMPARE(w.SelectedPriKeys(), expected);
    }

    // A contact located far past the count so far of a count that tests
    // each contact: the list shows it, and the bar spans it and stands at
    // the list's top row.
    void locateDuringACount()
    {
        const QString file = testsupport::OpenGeneratedLogCopy(40000);
        QVERIFY(!file.isEmpty());
        Run run(kSlicedPaths[2], Write::InsertMatching, false, file,
                [](Window1& w) { w.mCountSliceKeys = kTestSliceKeys; });
        Window1& w = run.w;
        QVERIFY(w.mCountPending);
        w.tmrListCount_Action();
        QVERIFY(w.mCountPending);
        const QList<qint64> expected = run.s.expected();
        const qsizetype place = expected.size() * 3 / 4;
        QVERIFY2(place > w.mTotalRows + w.mPageSize, "the fixture's count is past the place already");
        QVERIFY(w.LoadPageContainingPK(expected[place]));
        QVERIFY(w.mCountPending);
        const qint64 top = w.mHeldStart + w.lbContacts->scrollPosition();
        QCOMPARE(w.mHeldStart + w.lbContacts->selectedRowIndex(), place);
        QVERIFY(w.mTotalRows >= w.mHeldStart + w.lbContacts->rowCount());
        QCOMPARE(w.sbContacts->maximum(), int(w.mTotalRows - w.VisibleRowCount()));
        QCOMPARE(w.sbContacts->value(), int(top));
    }

    // Where the change log cannot tell what was written since the matches
    // were held (more writes than it looks at, entries missing from it, a
    // read inside a transaction later rolled back, no change log at all,
    // a change log put back by a start after a trigger was gone), the list
    // counts anew: every read still equals the scan.
    void heldMatchesWhenTheChangeLogCannotTell_data()
    {
        AddSlicedRows({0, 5}, "how",
                      {"more writes than it looks at", "an entry missing", "read in a transaction rolled back",
                       "no change log", "a trigger dropped, the change log put back"});
    }

    void heldMatchesWhenTheChangeLogCannotTell()
    {
        QFETCH(int, path);
        QFETCH(int, how);
        const QString file = testsupport::OpenGeneratedLogCopy(40000);
        QVERIFY(!file.isEmpty());
        Run run(kSlicedPaths[path], Write::InsertMatching, true, file, {});
        Window1& w = run.w;
        QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending, testsupport::kPeerWaitMs);
        QVERIFY(w.mMatchesHeld);
        Scenario& s = run.s;
        switch (how) {
        case 0:
            s.exec("UPDATE Contacts SET Comment = Comment || ' FT8' WHERE PriKey % 20 = 0");
            break;
        case 1:
            s.writeOnce();
            s.writeOnce();
            s.exec("DELETE FROM ContactsChanges WHERE Seq = (SELECT MIN(Seq) FROM ContactsChanges WHERE PriKey = "
                   "(SELECT MAX(PriKey) FROM Contacts))");
            break;
        case 2:
            {
                // Read while the write is open, then undone.
                dbwrite::Scope scope(*App().db());
                App().db()->exec("UPDATE Contacts SET Comment = 'ft8 ~rolled back' WHERE PriKey % 7 = 0");
                w.LoadContactPagePreservingSelection(0);
            }
            s.writeOnce();
            break;
        case 3:
            s.exec("DROP TRIGGER ContactsChanges_update");
            s.writeOnce();
            s.exec("UPDATE Contacts SET Comment = 'ft8 ~unlogged' WHERE PriKey % 11 = 0");
            break;
        default:
            PutBackAfterAnUnloggedWrite(s);
            break;
        }
        s.scan = ReferenceKeys(s.path.exclude, s.path.text, w.mSortExpr);
        const QList<qint64> expected = s.expected();
        w.LoadContactPagePreservingSelection(0);
        QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending, testsupport::kPeerWaitMs);
        ExpectCounted(w, expected);
        w.SelectAllGridRows();
        QCOMPARE(w.SelectedPriKeys(), expected);
        w.mAllMatchingSelected = false;
        ExpectLocated(w, expected, expected.size() * 2 / 3);
    }

    // A select-all made before the held matches' sample is read walks their
    // order once and keeps it as the sample: far pages and located contacts
    // then read through it, in the list's order either way, also after a write.
    void selectAllBeforeTheSample_data() { AddRows(kSlicedPaths, {Write::InsertMatching}); }

    void selectAllBeforeTheSample()
    {
        const auto run = SampledRun();
        QVERIFY(run);
        Window1& w = run->w;
        for (int round = 0; round < 2; ++round) {
            if (round > 0) {
                run->s.writeOnce();
                w.LoadContactPagePreservingSelection(0);
            }
            QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending, testsupport::kPeerWaitMs);
            QVERIFY(w.mMatchesHeld);
            w.mPositionSample.reset(); // none read yet
            const QList<qint64> expected = run->s.expected();
            w.SelectAllGridRows();
            QCOMPARE(w.SelectedPriKeys(), expected);
            w.mAllMatchingSelected = false;
            const ContactPositionSample::Source source = HeldSampleSource(w);
            QVERIFY(w.mPositionSample && w.mPositionSample->everyKey());
            QVERIFY(w.mPositionSample->holds(*App().db(), source));
            const qint64 middle = expected.size() / 2;
            w.JumpToTopRow(middle);
            ExpectShownFrom(w, expected, middle, "JumpToTopRow to the middle", false);
            if (QTest::currentTestFailed())
                return;
            ExpectLocatedAtBoundaries(w, expected);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // A write while the position sample is read: the sample is read again,
    // and the first reads after it (the count, a far page through the
    // sample, a located contact) equal the scan.
    void writeWhileSampling_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("exclude");
        QTest::addColumn<int>("write");
        QTest::addColumn<bool>("secondConnection");
        QTest::newRow("Callsign, insert, another connection") << 1 << false << 0 << true;
        QTest::newRow("Band, exclude, delete") << 4 << true << 3 << false;
    }

    void writeWhileSampling()
    {
        QFETCH(int, column);
        QFETCH(bool, exclude);
        QFETCH(int, write);
        QFETCH(bool, secondConnection);
        const QString file = testsupport::OpenGeneratedLogCopy(40000);
        QVERIFY(!file.isEmpty());
        const Path p{"no search", QString(), exclude, column, true, Way::Any};
        Run run(p, kWrites[write].first, secondConnection, file, [](Window1& w) {
            w.mPositionSampleFrom = 0;
            w.mPositionSampleSpacing = 64;
        });
        Window1& w = run.w;
        QList<qint64> expected = run.s.expected();
        QVERIFY(w.LoadPageContainingPK(expected[expected.size() * 3 / 4]));
        QVERIFY(w.mPositionSample && w.mPositionSample->reading());
        run.s.writeOnce();
        QTRY_VERIFY_WITH_TIMEOUT(!w.mPositionSample->reading(), testsupport::kPeerWaitMs);
        // Read again since the write, it serves the reads below.
        QVERIFY(w.mPositionSample->holds(*App().db(), {ContactListQuery::SortColumn(w.mSortExpr), w.mWhereClause,
                                                       w.mWhereArgs}));
        expected = run.s.expected();
        ExpectLocated(w, expected, expected.size() * 2 / 3);
        ExpectCounted(w, expected);
    }
};

ORV_TEST_MAIN(TestContactListWrites)
#include "test_contactlist_writes.moc"
