#pragma once
// The list after writes: the writes a test makes (from this connection or
// another), the paths a search is read by, and the checks that every read
// of the list (the count, pages near and far, a select-all's keys, a
// located contact, the moves) equals a plain LIKE / ORDER BY scan of the
// log as it is then. Whatever stands in for the query was made before the
// write; the reads must not go by it.
#include "ContactListFixture.h"
#include "Deadlines.h"
#include "GeneratedLog.h"
#include "ImportRun.h"
#include "ListScan.h"
#include "RecordingSeam.h"

#include "adif/AdifWriter.h"
#include "core/modSettings.h"
#include "database/WriteScope.h"

#include "database/ContactsSchema.h"
#include "database/ListIndexes.h"
#include "database/MatchSet.h"
#include "mainwindow/ContactListQuery.h"
#include "mainwindow/ListCountReader.h"
#include "mainwindow/WrittenMatchReader.h"

#include <QDeadlineTimer>
#include <QDialog>
#include <QScopeGuard>
#include <QFile>
#include <QLineEdit>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <stdexcept>

namespace listwrites {

using namespace listscan;

enum class Write { InsertMatching, EditSearchedColumn, EditSortedColumn, Delete, FlagsToLetter, ChangeKey };

inline const std::pair<Write, const char*> kWrites[] = {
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
inline QString Matching(const QString& text, int n)
{
    QString literal = text;
    literal.remove(u'%').replace(u'_', u'x');
    return QStringLiteral("~%1~new%2").arg(literal).arg(n);
}

inline QList<qint64> AllKeys(SQLite::Database& db)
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

// Every contact written as often as it takes for more entries than the
// change log keeps: it can no longer tell what was written since.
inline void WriteBeyondTheChangeLog(SQLite::Database& db)
{
    SQLite::Statement count(db, "SELECT COUNT(*) FROM Contacts");
    const qint64 contacts = count.executeStep() ? count.getColumn(0).getInt64() : 0;
    for (qint64 entries = 0; contacts > 0 && entries <= ContactsSchema::kChangeLogKept; entries += contacts)
        db.exec("UPDATE Contacts SET RST_Sent = RST_Sent");
}

// Places on a page's first and last rows, counted from either end.
inline QList<qsizetype> BoundaryPlaces(qsizetype size, qint64 pageSize)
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

inline Way WayOf(const Window1& w)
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
inline void ExpectLocated(Window1& w, const QList<qint64>& expected, qsizetype place)
{
    QVERIFY2(w.LoadPageContainingPK(expected[place]), qPrintable(QStringLiteral("place %1").arg(place)));
    QCOMPARE(w.mHeldStart, place / w.mPageSize * w.mPageSize);
    QCOMPARE(w.mHeldStart + w.lbContacts->selectedRowIndex(), place);
}

// The list scrolled past its last row.
inline void HoldNoRows(Window1& w)
{
    QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending, 60000);
    w.LoadContactPagePreservingSelection(w.mTotalRows + w.mPageSize);
    QCOMPARE(w.lbContacts->rowCount(), 0);
}

// Each contact at a page boundary located from a list that holds no row.
inline void ExpectLocatedAtBoundaries(Window1& w, const QList<qint64>& expected)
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
inline void ImportFile(Window1& w, const QString& adi)
{
    testsupport::RecordingSeam seam;
    w.StartADIFImport(adi);
    QVERIFY(testsupport::RunImportToEnd(w));
}

// A contact the list does not show is not located: the list keeps the
// rows and the place it had.
inline void ExpectNotLocated(Window1& w, const QList<qint64>& expected)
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

inline void CheckReadsAfterWrites(Scenario& s)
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

    // The keys of a select-all begun before the write: every match now. On
    // a list that shows no row it selects nothing, and nothing is handed
    // out after the write either.
    w.LoadContactPagePreservingSelection(0);
    const bool rowsShown = w.lbContacts->rowCount() > 0;
    w.SelectAllGridRows();
    QCOMPARE(w.Selection().every(), rowsShown);
    s.writeOnce();
    QCOMPARE(w.SelectedPriKeys(), rowsShown ? s.expected() : QList<qint64>());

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

inline const std::pair<Move, const char*> kMoves[] = {
    {Move::Bar, "scroll bar among the rows held"}, {Move::BarFar, "scroll bar far down"},
    {Move::Jump, "JumpToTopRow among the rows held"}, {Move::JumpFar, "JumpToTopRow far down"},
    {Move::Wheel, "wheel among the rows held"},       {Move::WheelBack, "wheel to the page before"},
    {Move::WheelOn, "wheel to the page after"},       {Move::PageDown, "PageDown"},
    {Move::End, "End"},                               {Move::SelectAll, "Ctrl+A"},
    {Move::LocateHeld, "locate a contact held before the write"}};

// The keys of the held rows from `first` to `last`.
inline QList<qint64> HeldKeysOf(const Window1& w, int first, int last)
{
    return listtest::HeldKeys(w).mid(first, last - first + 1);
}

// The list holds rows read after the write, and the current contact (once
// the key's delayed update has run) is the selected row's, a contact the
// scan holds at that place.
inline void ExpectCurrentFromScan(Window1& w, const QList<qint64>& expected, const char* move)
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
inline void ExpectShownFrom(Window1& w, const QList<qint64>& expected, qint64 row, const char* move, bool barLater)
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
inline void CheckMovesAfterWrites(Scenario& s, qint64 pageSize = 0)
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
        w.Selection().clear();
        if (move == Move::WheelBack)
            w.JumpToTopRow(w.mPageSize);
        else
            w.LoadContactPagePreservingSelection(0);
        // Nothing selected but what the move selects.
        w.Selection().clear();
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
        // PageDown moves the current row a screen down: from the top row,
        // onto the row the screen's height below it.
        const int screenDown = w.lbContacts->rowAt(w.lbContacts->viewport()->height());
        const qint64 current = listtest::HeldKeys(w).value(0);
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
                // From the current contact's row as read again (its place
                // when the write deleted it).
                QCOMPARE(w.lbContacts->selectedRowIndex(),
                         int(qMax<qint64>(0, expected.indexOf(current) - w.mHeldStart)) + screenDown);
            if (QTest::currentTestFailed())
                return;
            continue;
        case Move::SelectAll:
            QTest::keyClick(w.lbContacts, Qt::Key_A, Qt::ControlModifier);
            QVERIFY2(w.Selection().every(), name);
            QCOMPARE(listtest::SelectedOnScreen(w), expected.mid(w.mHeldStart, w.lbContacts->rowCount()));
            QCOMPARE(w.SelectedPriKeys(), expected);
            w.Selection().clear();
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

// A row for each path with each write named in `writes` (its index the
// int column `column`: "write" for an index into kWrites, a name of its
// own for another table of writes), except those `skip` leaves out; each
// write comes from either connection on some path.
inline void AddPathWriteRows(const QList<Path>& paths, const QStringList& writes,
                             const std::function<bool(int write)>& skip = {}, const char* column = "write")
{
    QTest::addColumn<int>("path");
    QTest::addColumn<int>(column);
    QTest::addColumn<bool>("secondConnection");
    for (int p = 0; p < paths.size(); ++p) {
        for (int k = 0; k < writes.size(); ++k) {
            if (skip && skip(k))
                continue;
            const bool second = (p + k) % 2 == 1;
            QTest::newRow(qPrintable(QStringLiteral("%1: %2%3")
                                         .arg(QLatin1String(paths[p].name), writes[k],
                                              second ? QStringLiteral(", another connection") : QString())))
                << p << k << second;
        }
    }
}

// The names of a table of writes: pairs of a write and its name.
template <typename Pairs>
QStringList WriteNames(const Pairs& writes)
{
    QStringList names;
    for (const auto& write : writes)
        names << QLatin1String(write.second);
    return names;
}

// Rows of the paths with these of kWrites (all when none are named).
inline void AddRows(const QList<Path>& paths, const QList<Write>& writes = {})
{
    AddPathWriteRows(paths, WriteNames(kWrites),
                     [&](int k) { return !writes.isEmpty() && !writes.contains(kWrites[k].first); });
}

// Counts every slice of the list's running count but the last: a write
// made now falls among the keys it has counted.
inline void CountAllButTheLastSlice(Window1& w)
{
    for (int i = 0; i < 1000 && w.mCountPending && w.mCount.countedThrough + w.mCountSliceKeys < w.mCount.end; ++i)
        w.tmrListCount_Action();
}

// Once none of the list's readers runs (the count's, the held matches'
// update), the window takes in what they found, reads the sample of the
// matches in a few steps and makes the move that waited, on its own
// events: well under a second on a loaded machine. A wait past the readers
// is this much shorter than theirs, so that a hand-over or a move that is
// lost fails its row at once.
inline constexpr int kTakenInMs = 5000;

inline bool ReadersRunning(const Window1& w)
{
    return (w.mCount.reader && !w.mCount.reader->finished())
           || (w.mHeldUpdate && w.mHeldUpdate->reader && !w.mHeldUpdate->reader->finished());
}

// Runs the window's events until `done` holds: while a reader of the list
// runs (within the shared deadline), then kTakenInMs after the last one
// ended. False, with a warning naming `what` and the wait that ran out,
// when it does not hold by then.
inline bool WaitPastReaders(const Window1& w, const std::function<bool()>& done, const char* what)
{
    QDeadlineTimer afterReaders(kTakenInMs);
    const bool reached = QTest::qWaitFor(
        [&] {
            if (ReadersRunning(w))
                afterReaders.setRemainingTime(kTakenInMs);
            return done() || afterReaders.hasExpired();
        },
        testsupport::kPeerWaitMs);
    if (reached && done())
        return true;
    if (ReadersRunning(w))
        qWarning("Waited for %s: a reader of the list still runs after %d s", what, testsupport::kPeerWaitMs / 1000);
    else
        qWarning("Waited for %s: not within %d s after the list's readers ended", what, kTakenInMs / 1000);
    return false;
}

// The box a read waits for the list's readers in ("Counting contacts"),
// waited out as the operator would: it closes by itself once they have
// ended and the window has taken in what they found. When it does not
// within the times of WaitPastReaders, it is closed as cancelled, with a
// warning, so the row fails instead of hanging.
inline int WaitOutCountingBox(const Window1& w, QDialog& box)
{
    const QDeadlineTimer readers(testsupport::kPeerWaitMs);
    QDeadlineTimer afterReaders(kTakenInMs);
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, &box, [&] {
        if (ReadersRunning(w))
            afterReaders.setRemainingTime(kTakenInMs);
        if (!afterReaders.hasExpired() && !readers.hasExpired())
            return;
        qWarning("The box \"%s\" did not close by itself: %s", qPrintable(box.windowTitle()),
                 ReadersRunning(w) ? "a reader of the list still runs" : "the readers' end was not taken in");
        box.reject();
    });
    watch.start();
    return box.exec();
}

// The list's count ended (a move that waited for it may still be due).
inline void WaitUntilCounted(const Window1& w)
{
    QVERIFY2(WaitPastReaders(w, [&] { return !w.mCountPending; }, "the count"), "the count did not end");
}

// The list's count, and the move that waited for it, ended: nothing is
// counted or brought up to date aside, and the note over the list is gone.
inline void WaitForTheCount(const Window1& w)
{
    const char* what = "the count and the move that waited for it";
    QVERIFY2(WaitPastReaders(
                 w, [&] { return !w.mCountPending && !w.SettlesAside() && w.lbContacts->note().isEmpty(); }, what),
             what);
}

// The list of the row's path over the open log `file`, and the connection
// its writes come through. A read that needs the count running aside (the
// keys of a select-all) waits for it in its box, as the operator would.
struct Run {
    testsupport::RecordingSeam seam;
    std::unique_ptr<SQLite::Database> other;
    Window1& w;
    Scenario s;
    Run(const Path& p, Write write, bool secondConnection, const QString& file,
        const std::function<void(Window1&)>& beforeSearch)
        : other(Open(file, secondConnection)), w(listtest::OpenWindow()), s{w, p, write, other ? *other : *App().db()}
    {
        seam.onDialog = [this](QDialog& box) { return WaitOutCountingBox(w, box); };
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

// Every read after writes, and the moves too when `moves`.
inline void RunPath(const QList<Path>& paths, const QString& file, bool moves)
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
inline void ExpectCounted(Window1& w, const QList<qint64>& expected)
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
inline constexpr qint64 kTestSliceKeys = 4000;

// The count in slices on the window's thread between events (where no
// reader of its own can serve), in ten slices, for the tests that run its
// ticks one by one or look at the list between them.
inline void CountBetweenEvents(Window1& w)
{
    w.mCountOnReader = false;
    w.mCountSliceKeys = kTestSliceKeys;
}

inline const QList<Path> kSmallLogPaths = {
    {"one character", "ü", false, 14, true, Way::Any},
    {"one character, exclude", "q", true, 15, false, Way::Any},
    {"two characters", "ab", false, 1, true, Way::Any},
    {"two characters, one outside 16 bits", "a😀", false, 11, true, Way::Any},
    {"no match", "~q", false, 0, true, Way::Any},
    {"exact text, exclude", "k1abc", true, 14, false, Way::Any},
    {"wildcard", "a_b", false, 15, true, Way::Any},
    {"no search, exclude", "", true, 6, true, Way::Any},
};

inline const QList<Path> kLargeLogPaths = {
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
inline const QList<Path> kSlicedPaths = {
    {"common text", "FT8", false, 1, true, Way::Any},
    {"band", "20m", false, 0, false, Way::Any},
    {"one character", "q", false, 14, true, Way::Any},
    {"two characters", "1b", false, 2, false, Way::Any},
    {"common word", "grüße", false, 0, true, Way::Any},
    {"exclude with a text", "ft8", true, 0, false, Way::Streamed},
};

// Searches counted row by row on the large log.
inline const QList<Path> kCountedRowByRow = {
    {"exclude, Callsign order", "qso", true, 1, true, Way::Any},
    {"wildcard, key order", "fer_qso", false, 0, true, Way::Streamed},
    {"one character, Callsign order", "5", false, 1, false, Way::Any},
    {"exclude, key order", "qso", true, 0, false, Way::Streamed},
    {"wildcard, Band order", "fer_qso", false, 4, true, Way::Any},
};

// One write of many contacts, in one transaction: within the change log's
// reach (1,379 of 40,000: the list brings its matches up to date from it),
// or past it (the list counts anew). `round` picks other contacts each time.
enum class BigWrite { DeleteWithinReach, Delete, Insert, Update };

inline const std::pair<BigWrite, const char*> kBigWrites[] = {
    {BigWrite::DeleteWithinReach, "1,379 deleted, within the change log's reach"},
    {BigWrite::Delete, "deleted past the change log"},
    {BigWrite::Insert, "inserted past the change log"},
    {BigWrite::Update, "edited past the change log"},
};

inline void WriteMany(SQLite::Database& db, BigWrite write, int round = 0)
{
    SQLite::Transaction transaction(db);
    if (write != BigWrite::DeleteWithinReach)
        WriteBeyondTheChangeLog(db);
    SQLite::Statement q(db, [write] {
        switch (write) {
        case BigWrite::DeleteWithinReach:
        case BigWrite::Delete:
            return "DELETE FROM Contacts WHERE PriKey % 29 = ?";
        case BigWrite::Insert:
            return "INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, QSOFlags, Comment, "
                   "My_Sig_Info, Sig_Info, YOUR_GRID, THEIR_GRID, My_Call) SELECT Callsign || 'N', ContactDate, "
                   "ContactTime, Band, Mode, QSOFlags, Comment, My_Sig_Info, Sig_Info, YOUR_GRID, THEIR_GRID, My_Call "
                   "FROM Contacts WHERE PriKey % 7 = ? AND Callsign NOT LIKE '%N'";
        default:
            return "UPDATE Contacts SET Comment = NULL WHERE PriKey % 23 = ?";
        }
    }());
    q.bind(1, round);
    q.exec();
    transaction.commit();
}

// Holds the reader of the list's count at one of its parts (-1: before it
// opens its connection, 0: its snapshot taken, then after each part), or
// inside the statement that counts a part (InStatement: as it begins to
// run), or the reader of contacts written (WrittenReader: before it reads),
// until released, or until it is asked to stop. Released, a reader held
// at a part may be made to fail there (FailsThere), as a reader that meets
// an error does. Gone, it lets every reader on.
class ReaderGate {
public:
    enum Release { GoesOn, FailsThere };
    explicit ReaderGate(int part, Release released = GoesOn) : mState(std::make_shared<State>())
    {
        ListCountReader::gPartCountedForTesting = [state = mState, part, released](int at, sqlite3*,
                                                                                   const std::atomic_bool& stopping) {
            if (at != part)
                return;
            state->hold(stopping);
            if (released == FailsThere && !stopping.load())
                throw std::runtime_error("the reader made to fail by the test");
        };
    }
    struct InStatement {
        int part;
    };
    explicit ReaderGate(InStatement in) : mState(std::make_shared<State>())
    {
        ListCountReader::gPartCountedForTesting = [state = mState, part = in.part](int at, sqlite3* db,
                                                                                   const std::atomic_bool& stopping) {
            if (at == part - 1 && db) {
                state->stopping = &stopping;
                sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &State::onStatement, state.get());
            } else if (at >= part) {
                state->readAfterHold();
            }
        };
    }
    struct WrittenReader {};
    explicit ReaderGate(WrittenReader) : mState(std::make_shared<State>())
    {
        WrittenMatchReader::gBeforeReadForTesting = [state = mState](const std::atomic_bool& stopping) {
            state->hold(stopping);
        };
    }
    ~ReaderGate()
    {
        release();
        // No reader may be left to call the hook as it goes.
        if (Window1* w = Window1::existing())
            w->StopCountAside();
        ListCountReader::gPartCountedForTesting = nullptr;
        WrittenMatchReader::gBeforeReadForTesting = nullptr;
    }
    ReaderGate(const ReaderGate&) = delete;
    ReaderGate& operator=(const ReaderGate&) = delete;

    // Whether a reader has reached the part (within the shared deadline).
    bool held()
    {
        std::unique_lock lock(mState->mutex);
        return mState->changed.wait_for(lock, std::chrono::milliseconds(testsupport::kPeerWaitMs),
                                        [&] { return mState->held; });
    }
    // Whether the reader held was asked to stop (within the shared deadline).
    bool stopped()
    {
        std::unique_lock lock(mState->mutex);
        return mState->changed.wait_for(lock, std::chrono::milliseconds(testsupport::kPeerWaitMs),
                                        [&] { return mState->stopped; });
    }
    // Held in a statement and stopped: whether the reader went on to read
    // (the statement not interrupted: its part counted to its end).
    bool readAfterStop()
    {
        const std::lock_guard lock(mState->mutex);
        return mState->readAfterStop;
    }
    void release()
    {
        const std::lock_guard lock(mState->mutex);
        mState->released = true;
        mState->changed.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false;
        bool released = false;
        bool stopped = false;
        bool readAfterStop = false;
        // The reader's, once it holds a statement.
        const std::atomic_bool* stopping = nullptr;

        void hold(const std::atomic_bool& stop)
        {
            std::unique_lock lock(mutex);
            held = true;
            changed.notify_all();
            while (!released && !stop.load())
                changed.wait_for(lock, std::chrono::milliseconds(5));
            stopped = stop.load();
            changed.notify_all();
        }
        void readAfterHold()
        {
            const std::lock_guard lock(mutex);
            readAfterStop = readAfterStop || stopped;
        }
        // The reader's statements as they begin to run: the first is held
        // (those the search index runs inside it, and a trigger's, begin
        // later).
        static int onStatement(unsigned, void* self, void*, void*)
        {
            auto* state = static_cast<State*>(self);
            bool first = false;
            {
                const std::lock_guard lock(state->mutex);
                first = !state->held;
            }
            if (first)
                state->hold(*state->stopping);
            return 0;
        }
    };
    std::shared_ptr<State> mState;
};

// Rows of these paths of `table` (the int column "path"), each with each
// of `cases` (the int column `column`), named "path: case".
inline void AddPathCaseRows(const QList<Path>& table, const QList<int>& paths, const char* column,
                            const QStringList& cases)
{
    QTest::addColumn<int>("path");
    QTest::addColumn<int>(column);
    for (const int p : paths) {
        for (int c = 0; c < cases.size(); ++c)
            QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(table[p].name), cases[c]))) << p << c;
    }
}

// Likewise, of the filters counted in slices.
inline void AddSlicedRows(const QList<int>& paths, const char* column, const QStringList& cases)
{
    AddPathCaseRows(kSlicedPaths, paths, column, cases);
}

// The write of a row of AddRows: its index into kWrites.
inline Write RowWrite()
{
    QFETCH(int, write);
    return kWrites[write].first;
}

// The row's filter counted in slices, over a fresh copy of the large log,
// its scenario writing `write`; none when the copy could not be made.
inline std::unique_ptr<Run> SlicedRun(Write write, const std::function<void(Window1&)>& beforeSearch = {})
{
    QFETCH(int, path);
    QFETCH(bool, secondConnection);
    const QString file = testsupport::OpenGeneratedLogCopy(40000);
    if (file.isEmpty())
        return nullptr;
    return std::make_unique<Run>(kSlicedPaths[path], write, secondConnection, file, beforeSearch);
}

// Likewise, with a position sample read from the first row on, every 64th.
inline std::unique_ptr<Run> SampledRun(Write write)
{
    return SlicedRun(write, [](Window1& w) {
        w.mPositionSampleFrom = 0;
        w.mPositionSampleSpacing = 64;
    });
}

// What the sample of the list's held matches is of.
inline ContactPositionSample::Source HeldSampleSource(const Window1& w)
{
    return {ContactListQuery::SortColumn(w.mSortExpr), w.mFilter.indexedWhere, w.mFilter.indexedArgs,
            matchset::CurrentSerial()};
}

} // namespace listwrites
