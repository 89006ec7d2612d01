#pragma once
// The list over a search of several pages of a 40,000-contact log, shown
// and settled, its writes coming from another connection; and the check
// that every way the program tells the selection agrees with a plain scan.
#include "ListWritesFixture.h"

namespace selectiontest {

using namespace listwrites;

enum class Selection { TwoRows, Every };
inline const std::pair<Selection, const char*> kSelections[] = {
    {Selection::TwoRows, "two rows clicked"},
    {Selection::Every, "every match (Ctrl+A)"},
};

// Searches of several pages: counted on a reader of their own, in a date
// order (descending) and in the key's order.
inline const QList<Path> kPaths = {
    {"exclude, date order descending", "qso", true, 2, false, Way::Any},
    {"key order", "qso", false, 0, true, Way::Any},
};

inline std::unique_ptr<Run> ShownRun(const Path& p)
{
    const QString file = testsupport::OpenGeneratedLogCopy(40000);
    if (file.isEmpty())
        return nullptr;
    auto run = std::make_unique<Run>(p, Write::Delete, true, file, std::function<void(Window1&)>());
    Window1& w = run->w;
    w.show();
    w.lbContacts->setFocus();
    if (!QTest::qWaitFor([&] { return !w.mCountPending && !w.SettlesAside(); }, testsupport::kPeerWaitMs))
        return nullptr;
    return run;
}

inline void SettleList(const Window1& w)
{
    QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending && !w.SettlesAside() && w.lbContacts->note().isEmpty(),
                             testsupport::kPeerWaitMs);
}

// Rows 1 and 4 of the first page clicked (the second with Ctrl), or Ctrl+A;
// the keys selected (the scan's for every match).
inline QList<qint64> MakeSelection(Window1& w, Scenario& s, Selection selection)
{
    w.JumpToTopRow(0);
    if (selection == Selection::Every) {
        QTest::keyClick(w.lbContacts, Qt::Key_A, Qt::ControlModifier);
        return s.expected();
    }
    listtest::Click(w, 1);
    listtest::Click(w, 4, Qt::ControlModifier);
    return {listtest::HeldKeys(w)[1], listtest::HeldKeys(w)[4]};
}

// Every way the program tells the selection says `selected` (the scan's
// order for every match), and the rows shown selected are exactly those
// of them the list holds.
inline void ExpectSelection(Window1& w, const QList<qint64>& selected, bool every, qint64 records, const char* when)
{
    QCOMPARE(w.Selection().every(), every);
    QVERIFY2(w.SelectedPriKeys() == selected,
             qPrintable(QStringLiteral("%1: %2 keys handed out, %3 selected")
                            .arg(QLatin1String(when))
                            .arg(w.SelectedPriKeys().size())
                            .arg(selected.size())));
    QCOMPARE(w.SelectedContactCount(), qint64(selected.size()));
    QCOMPARE(listtest::StatusLine(w), QStringLiteral("Records: %1   Selected: %2").arg(records).arg(selected.size()));
    // Rows shown are selected as they are handed out: not a row read
    // before a write elsewhere whose contact the search no longer keeps.
    QList<qint64> shownSelected;
    for (const qint64 key : listtest::HeldKeys(w)) {
        if (selected.contains(key))
            shownSelected << key;
    }
    QVERIFY2(listtest::SelectedOnScreen(w) == shownSelected,
             qPrintable(QStringLiteral("%1: %2 rows shown selected, %3 expected")
                            .arg(QLatin1String(when))
                            .arg(listtest::SelectedOnScreen(w).size())
                            .arg(shownSelected.size())));
}

} // namespace selectiontest
