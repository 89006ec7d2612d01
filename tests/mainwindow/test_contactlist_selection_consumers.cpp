// Whatever acts on the selection gets the one selection, after whatever
// happened since it was made: two rows clicked or every match, then a far
// move, another program's write that deletes the rows on screen, edits
// them out of the search or deletes contacts past the change log, a batch
// stopped, or the record editor closed without a save while two pages are
// held. Send's queue, the logbook windows, Export Selected, Edit Selected
// QSOs, the status line and the flag dialog each agree with
// SelectedPriKeys() and with a plain scan of the log (the flag dialog acts
// on the contact pressed, by its key); the rows shown selected are the
// ones handed out. The commands on one contact (Edit Current Record, Set
// Sent Flag) act on the current contact, whose card is shown, and leave
// the selection as it is. Shift ranges run from the row last clicked,
// across pages, never from a row a page read chose.
#include "AtStatement.h"
#include "SelectionFixture.h"
#include "TestMain.h"

#include "logbooks/LogbookWindow.h"
#include "menus/mnuOrvandel.h"
#include "recordeditor/wndADIFDBEditor.h"
#include "status/wndEditSelectedQSOs.h"
#include "status/wndQSOFlag.h"

#include <QDialog>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <limits>
#include <optional>

using namespace selectiontest;

namespace {

enum class Event { FarMove, DeleteShown, EditShownOut, WritePastChangeLog, BatchStopped, EditorClosed };
const std::pair<Event, const char*> kEvents[] = {
    {Event::FarMove, "a far move"},
    {Event::DeleteShown, "another program deletes the rows on screen"},
    {Event::EditShownOut, "another program edits the rows on screen out of the search"},
    {Event::WritePastChangeLog, "another program deletes contacts past the change log"},
    {Event::BatchStopped, "a batch stopped"},
    {Event::EditorClosed, "the record editor closed without a save, two pages held"},
};

// The rows on screen, deleted or edited out of the search by the run's
// other connection.
void WriteOverShown(Run& run, bool deletes)
{
    Window1& w = run.w;
    Scenario& s = run.s;
    const QList<qint64> shown = listtest::HeldKeys(w).mid(w.lbContacts->scrollPosition(), w.VisibleRowCount());
    SQLite::Transaction transaction(s.writer);
    for (const qint64 key : shown) {
        if (deletes)
            s.exec("DELETE FROM Contacts WHERE PriKey = ?", {key});
        else
            s.exec(QStringLiteral("UPDATE Contacts SET %1 WHERE PriKey = ?")
                       .arg(s.path.exclude ? QStringLiteral("QSOFlags = 'M'")
                                           : QStringLiteral("Callsign = 'K0GONE', Band = '20M', Mode = 'CW', "
                                                            "QSOFlags = NULL, My_Sig_Info = NULL, Sig_Info = NULL, "
                                                            "YOUR_GRID = NULL, THEIR_GRID = NULL, Comment = NULL")),
                   {key});
    }
    transaction.commit();
    s.scan = ReferenceKeys(s.path.exclude, s.path.text, w.mSortExpr);
}

// Send starts a batch whose lookups never answer; it shows its first
// contact as the current one, the selection untouched; Stop ends it.
void StopABatch(Window1& w, const QList<qint64>& selected, bool every)
{
    Window1::sBatchLookupForTests = [](Window1&) {};
    auto forget = qScopeGuard([] { Window1::sBatchLookupForTests = nullptr; });
    const QList<qint64> shownBefore = listtest::SelectedOnScreen(w);
    w.btnSendEmail_Pressed();
    QVERIFY(w.mBatchRunning);
    QTRY_VERIFY_WITH_TIMEOUT(w.mBatchWaitingForQRZ, testsupport::kPeerWaitMs);
    QCOMPARE(w.PriKey, w.mBatchQueue.value(0));
    QCOMPARE(listtest::SelectedOnScreen(w), shownBefore);
    QCOMPARE(w.mBatchQueue.size(), every ? listtest::HeldKeys(w).size() : selected.size());
    w.btnSendEmail_Pressed();
    QVERIFY(!w.mBatchRunning);
    QCOMPARE(listtest::StatusLine(w), QStringLiteral("Batch aborted by user."));
    // The line tells the counts again at the next change; asked now.
    w.UpdateProcessStatus();
}

// Two pages held (the screen reaches into the second); an editor opened
// on a contact of the first and closed without a change: the list stays
// where it was.
void CloseAnEditor(Window1& w)
{
    w.JumpToTopRow(w.mPageSize - w.VisibleRowCount() / 2);
    QVERIFY2(w.lbContacts->rowCount() > w.mPageSize, "two pages are not held");
    const QList<qint64> held = listtest::HeldKeys(w);
    const qint64 start = w.mHeldStart;
    const int top = w.lbContacts->scrollPosition();
    auto* editor = new wndADIFDBEditor(&w);
    editor->OpenAtPriKey(held[7]);
    QPointer<wndADIFDBEditor> guard(editor);
    editor->btnClose_Pressed();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard.isNull());
    QCOMPARE(listtest::HeldKeys(w), held);
    QCOMPARE(w.mHeldStart, start);
    QCOMPARE(w.lbContacts->scrollPosition(), top);
}

// The calls of the contacts of an ADIF file, and of these keys in the
// log, upper case, sorted.
QStringList CallsInFile(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(f.readAll());
    QStringList calls;
    static const QRegularExpression call(QStringLiteral("<CALL:(\\d+)>"), QRegularExpression::CaseInsensitiveOption);
    for (auto it = call.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        calls << text.mid(m.capturedEnd(), m.captured(1).toInt()).trimmed().toUpper();
    }
    calls.sort();
    return calls;
}

// Every contact's QSOFlags, as stored.
QMap<qint64, QString> StoredFlags()
{
    QMap<qint64, QString> flags;
    SQLite::Statement q(*App().db(), "SELECT PriKey, COALESCE(QSOFlags, '') FROM Contacts");
    while (q.executeStep())
        flags.insert(q.getColumn(0).getInt64(), QString::fromStdString(q.getColumn(1).getString()));
    return flags;
}

// The contacts whose flags differ between two reads.
QList<qint64> FlagsChanged(const QMap<qint64, QString>& before, const QMap<qint64, QString>& after)
{
    QList<qint64> changed;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (before.value(it.key()) != it.value())
            changed << it.key();
    }
    return changed;
}

QStringList CallsOf(const QList<qint64>& keys)
{
    QStringList calls;
    SQLite::Statement q(*App().db(), "SELECT Callsign FROM Contacts WHERE PriKey = ?");
    for (const qint64 key : keys) {
        q.reset();
        q.bind(1, int64_t(key));
        if (q.executeStep())
            calls << QString::fromStdString(q.getColumn(0).getString()).trimmed().toUpper();
    }
    calls.sort();
    return calls;
}

// Every consumer of the selection, each against the keys handed out and
// the scan: `selected` is what must be selected now.
void ExpectEveryConsumer(Run& run, const QList<qint64>& selected, bool every, const char* when)
{
    Window1& w = run.w;
    const QList<qint64> scan = run.s.expected();
    const QList<qint64> held = listtest::HeldKeys(w);

    // Send's queue: the selected rows held that the search keeps now, in
    // the list's order. Asked first, before anything read the log again.
    QList<qint64> queue;
    for (const qint64 key : held) {
        if ((every || selected.contains(key)) && scan.contains(key))
            queue << key;
    }
    w.BuildBatchQueue();
    QVERIFY2(w.mBatchQueue == queue, qPrintable(QStringLiteral("%1: %2 queued, %3 expected")
                                                    .arg(QLatin1String(when))
                                                    .arg(w.mBatchQueue.size())
                                                    .arg(queue.size())));
    // The logbook windows offer "Selected Contacts" for the same rows.
    QCOMPARE(logbooks::MainListPageHasSelection(), !queue.isEmpty());
    // Having noticed a write, the list counts the log as it is: once it has,
    // "Records:" tells it (before any move).
    SettleList(w);
    QCOMPARE(listtest::StatusLine(w).section(QStringLiteral("   "), 0, 0),
             QStringLiteral("Records: %1").arg(scan.size()));

    // Export Selected writes exactly the contacts selected.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("selected.adi"));
    run.seam.messages.clear();
    run.seam.fileAnswers = {file};
    w.RunExportADIFSelectedRecords();
    if (selected.isEmpty()) {
        QCOMPARE(run.seam.messages, QStringList{QStringLiteral("No records are selected.")});
    } else {
        QCOMPARE(run.seam.messages.size(), 1);
        QVERIFY2(run.seam.messages[0].startsWith(
                     QStringLiteral("ADIF export complete.\n\nRecords exported: %1\n").arg(selected.size())),
                 qPrintable(run.seam.messages[0]));
        QCOMPARE(CallsInFile(file), CallsOf(selected));
    }

    // Edit Selected QSOs gets the keys, in the order handed out.
    const auto waitOut = run.seam.onDialog;
    QList<qint64> edited;
    run.seam.onDialog = [&](QDialog& d) {
        if (auto* editor = qobject_cast<wndEditSelectedQSOs*>(&d)) {
            edited = editor->SelectedPKs;
            return int(QDialog::Rejected);
        }
        return waitOut(d);
    };
    run.seam.messages.clear();
    w.OpenEditSelectedQSOs();
    run.seam.onDialog = waitOut;
    if (selected.size() < 2)
        QCOMPARE(run.seam.messages, QStringList{QStringLiteral("Please select two or more QSOs.")});
    else
        QCOMPARE(edited, selected);

    // What every one of them asked, the status line and the rows shown.
    ExpectSelection(w, selected, every, scan.size(), when);
    if (QTest::currentTestFailed())
        return;

    // Edit > Edit Current Record, as the menu opens it: the current contact,
    // whose card is shown, wherever its row is; the selection stays.
    const qint64 current = w.PriKey;
    QVERIFY(current > 0);
    const bool currentExists = StoredFlags().contains(current);
    run.seam.messages.clear();
    QVERIFY(mnuOrvandel::instance().Dispatch("mnuItemDatabaseEditor"));
    const QList<wndADIFDBEditor*> editors = w.findChildren<wndADIFDBEditor*>();
    if (currentExists) {
        QVERIFY2(editors.size() == 1 && editors.first()->mCurrentPK == current,
                 qPrintable(QStringLiteral("%1: the editor did not open on the current contact").arg(QLatin1String(when))));
        QCOMPARE(run.seam.messages, QStringList());
    } else {
        QVERIFY(editors.isEmpty());
        QCOMPARE(run.seam.messages, QStringList{QStringLiteral("Unable to locate record %1").arg(current)});
    }
    for (wndADIFDBEditor* editor : editors) {
        editor->btnClose_Pressed();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QCOMPARE(w.PriKey, current);
    ExpectSelection(w, selected, every, scan.size(), when);
    if (QTest::currentTestFailed())
        return;

    // The Cards menu's flag command flags the current contact alone, held
    // or not: none changed where it held the flag already or is gone. It
    // writes: the scan is taken again after it.
    const QMap<qint64, QString> before = StoredFlags();
    w.ApplyQSOFlagToCurrentRow(QStringLiteral("3"));
    const QMap<qint64, QString> after = StoredFlags();
    const QList<qint64> changed = FlagsChanged(before, after);
    QVERIFY2(changed == QList<qint64>{current}
                 || (changed.isEmpty() && (!currentExists || before.value(current).contains(u'3'))),
             qPrintable(QStringLiteral("%1: the flag did not go to %2 alone").arg(QLatin1String(when)).arg(current)));
    run.s.scan = ReferenceKeys(run.s.path.exclude, run.s.path.text, w.mSortExpr);
    // A write of its own noticed: the status line counts the log as it is.
    QCOMPARE(listtest::StatusLine(w).section(QStringLiteral("   "), 0, 0),
             QStringLiteral("Records: %1").arg(run.s.expected().size()));

    // The flag dialog's contact, the one pressed, is the selection, alone,
    // and the current contact while it is open, and the one flagged (a row
    // held past the screen, which no write here touched; the rows may be
    // read again before the dialog opens, and the row then shows another
    // contact).
    const int row = w.VisibleRowCount() + 2;
    const qint64 pressed = listtest::HeldKeys(w).value(row);
    QVERIFY(run.s.expected().contains(pressed));
    bool opened = false;
    QList<qint64> whileOpen;
    QList<qint64> shownWhileOpen;
    qint64 currentWhileOpen = 0;
    QMap<qint64, QString> beforeDialog;
    run.seam.onDialog = [&](QDialog& d) {
        auto* dialog = qobject_cast<wndQSOFlag*>(&d);
        if (!dialog)
            return waitOut(d);
        opened = true;
        whileOpen = w.SelectedPriKeys();
        shownWhileOpen = listtest::SelectedOnScreen(w);
        currentWhileOpen = w.PriKey;
        beforeDialog = StoredFlags();
        dialog->SelectedFlag = beforeDialog.value(pressed).contains(u'5') ? QStringLiteral("4") : QStringLiteral("5");
        return int(QDialog::Accepted);
    };
    QVERIFY(w.lbContacts_CellPressed(row, 6, 0, 0));
    QTRY_VERIFY_WITH_TIMEOUT(opened && !w.mQSOFlagDialogOpen, testsupport::kPeerWaitMs);
    run.seam.onDialog = waitOut;
    QCOMPARE(whileOpen, QList<qint64>{pressed});
    QCOMPARE(shownWhileOpen, QList<qint64>{pressed});
    QCOMPARE(currentWhileOpen, pressed);
    QCOMPARE(FlagsChanged(beforeDialog, StoredFlags()), QList<qint64>{pressed});
}

// What happens while a long Shift range is being made.
enum class Meanwhile {
    Nothing,
    OnTime,
    AnchorBelow,
    ShiftKey,
    ShiftAgain,
    PlainClick,
    CtrlClick,
    SelectAll,
    FarMove,
    Write,
    WritesKeepComing,
    Consumers
};
const std::pair<Meanwhile, const char*> kMeanwhile[] = {
    {Meanwhile::Nothing, "nothing"},
    {Meanwhile::OnTime, "nothing, its slices ended on time alone"},
    {Meanwhile::AnchorBelow, "nothing, the anchor below the rows held"},
    {Meanwhile::ShiftKey, "nothing, Shift+Down made it"},
    {Meanwhile::ShiftAgain, "a second Shift+click replaces it"},
    {Meanwhile::PlainClick, "a plain click ends it"},
    {Meanwhile::CtrlClick, "a Ctrl+click follows it"},
    {Meanwhile::SelectAll, "Ctrl+A ends it"},
    {Meanwhile::FarMove, "a far move"},
    {Meanwhile::Write, "another program deletes contacts of it"},
    {Meanwhile::WritesKeepComing, "another program's writes keep coming"},
    {Meanwhile::Consumers, "every consumer asks"},
};

// Keys a slice of a range may read and select in the tests of ranges made
// between events: a range across the list takes tens of slices.
constexpr qint64 kRangeSliceKeys = 300;

// Whether `sql` is one of the statements that read the keys of a range.
bool ReadsRangeKeys(const std::string& sql, const Window1& w)
{
    const std::string column = ContactListQuery::SortColumn(w.mSortExpr).toStdString();
    return sql.rfind("SELECT PriKey, " + column + " FROM Contacts", 0) == 0;
}

// The keys a range from `anchor` to `target` selects: the anchor, then the
// others between, in the scan's order.
QList<qint64> RangeOf(const QList<qint64>& scan, qint64 anchor, qint64 target)
{
    const qsizetype a = scan.indexOf(anchor);
    const qsizetype t = scan.indexOf(target);
    QList<qint64> keys = scan.mid(std::min(a, t), std::abs(t - a) + 1);
    keys.removeOne(anchor);
    return QList<qint64>{anchor} + keys;
}

} // namespace

class TestContactListSelectionConsumers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { Window1::destroyInstance(); }

    void everyConsumerGetsTheOneSelection_data()
    {
        QTest::addColumn<int>("path");
        QTest::addColumn<int>("selection");
        QTest::addColumn<int>("event");
        for (int p = 0; p < kPaths.size(); ++p) {
            for (int s = 0; s < int(std::size(kSelections)); ++s) {
                for (int e = 0; e < int(std::size(kEvents)); ++e)
                    QTest::newRow(qPrintable(QStringLiteral("%1: %2, %3")
                                                 .arg(QLatin1String(kPaths[p].name), QLatin1String(kSelections[s].second),
                                                      QLatin1String(kEvents[e].second))))
                        << p << s << e;
            }
        }
    }

    void everyConsumerGetsTheOneSelection()
    {
        QFETCH(int, path);
        QFETCH(int, selection);
        QFETCH(int, event);
        const auto run = ShownRun(kPaths[path]);
        QVERIFY2(run, "the list did not settle");
        Window1& w = run->w;
        Scenario& s = run->s;
        const bool every = kSelections[selection].first == Selection::Every;
        const char* name = kEvents[event].second;
        QVERIFY2(s.expected().size() > 6 * w.mPageSize, "the search spans too few pages");
        QList<qint64> selected = MakeSelection(w, s, kSelections[selection].first);
        ExpectSelection(w, selected, every, s.expected().size(), "selected");
        if (QTest::currentTestFailed())
            return;

        switch (kEvents[event].first) {
        case Event::FarMove:
            w.sbContacts->setValue(int(s.expected().size() / 2));
            SettleList(w);
            break;
        case Event::DeleteShown:
        case Event::EditShownOut:
            WriteOverShown(*run, kEvents[event].first == Event::DeleteShown);
            break;
        case Event::WritePastChangeLog:
            WriteMany(s.writer, BigWrite::Delete, 1);
            s.scan = ReferenceKeys(s.path.exclude, s.path.text, w.mSortExpr);
            break;
        case Event::BatchStopped:
            StopABatch(w, selected, every);
            break;
        case Event::EditorClosed:
            CloseAnEditor(w);
            break;
        }
        if (QTest::currentTestFailed())
            return;
        // What must be selected now: the rows clicked the search still
        // keeps, or every match of the log as it is.
        if (every) {
            selected = s.expected();
        } else {
            selected.removeIf([&](qint64 key) { return !s.expected().contains(key); });
        }
        ExpectEveryConsumer(*run, selected, every, name);
    }

    // Shift+click (or Shift+Down) ranges from the row last clicked, every
    // match between as the list's order has them, across pages where that
    // row is no longer held, and keeps what was selected when that row was
    // clicked; where that row is gone, the row clicked alone joins. Never
    // from the row a page read made the keyboard's.
    void shiftRangesFromTheRowLastClicked_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("after a far move: from the row last clicked, across pages") << "far";
        QTest::newRow("after a far move and back: from the row last clicked") << "back";
        QTest::newRow("Shift+Down after a far move: across pages") << "key";
        QTest::newRow("over two pages held") << "pages";
        QTest::newRow("the row last clicked deleted elsewhere: the row alone") << "gone";
    }

    void shiftRangesFromTheRowLastClicked()
    {
        QFETCH(QString, how);
        const auto run = ShownRun(kPaths[0]);
        QVERIFY2(run, "the list did not settle");
        Window1& w = run->w;
        Scenario& s = run->s;
        const qint64 total = s.expected().size();
        const auto shown = [&](int n) { return w.lbContacts->scrollPosition() + n; };
        w.JumpToTopRow(how == "pages" ? 185 : 0);
        listtest::Click(w, shown(1));
        listtest::Click(w, shown(4), Qt::ControlModifier);
        const qint64 firstClicked = w.mHeldStart + shown(1);
        const qint64 lastClicked = w.mHeldStart + shown(4);
        // The places in the scan expected selected, in the order selected.
        QList<qint64> places = {firstClicked, lastClicked};
        const auto through = [&](qint64 place) {
            for (qint64 p = lastClicked + 1; p <= place; ++p)
                places << p;
        };
        if (how == "far") {
            w.sbContacts->setValue(int(total / 2));
            SettleList(w);
            listtest::Click(w, shown(3), Qt::ShiftModifier);
            through(w.mHeldStart + shown(3));
        } else if (how == "back") {
            w.sbContacts->setValue(int(total / 2));
            SettleList(w);
            w.sbContacts->setValue(0);
            SettleList(w);
            listtest::Click(w, shown(8), Qt::ShiftModifier);
            through(w.mHeldStart + shown(8));
        } else if (how == "key") {
            w.sbContacts->setValue(int(total / 2));
            SettleList(w);
            QTest::keyClick(w.lbContacts, Qt::Key_Down, Qt::ShiftModifier);
            through(w.mHeldStart + w.lbContacts->currentRow());
        } else if (how == "pages") {
            w.JumpToTopRow(195);
            QVERIFY2(w.lbContacts->rowCount() > w.mPageSize, "two pages are not held");
            listtest::Click(w, shown(8), Qt::ShiftModifier);
            through(w.mHeldStart + shown(8));
        } else {
            const qint64 gone = s.expected()[lastClicked];
            s.remove({gone});
            places = {firstClicked};
            // Read again with the log as it is (the row gone).
            w.JumpToTopRow(w.mHeldStart + w.lbContacts->scrollPosition());
            QVERIFY(!listtest::HeldKeys(w).contains(gone));
            listtest::Click(w, shown(6), Qt::ShiftModifier);
            places << w.mHeldStart + shown(6);
        }
        QList<qint64> selected;
        for (const qint64 p : places)
            selected << s.expected()[p];
        QCOMPARE(w.SelectedPriKeys(), selected);
        QList<qint64> selectedShown;
        for (const qint64 key : listtest::HeldKeys(w)) {
            if (selected.contains(key))
                selectedShown << key;
        }
        QCOMPARE(listtest::SelectedOnScreen(w), selectedShown);
        QCOMPARE(listtest::StatusLine(w), QStringLiteral("Records: %1   Selected: %2").arg(s.expected().size()).arg(selected.size()));
    }

    // A Shift+click far from the row last clicked (over a thousand matches
    // between) where a slice may read and select only a few hundred: the
    // click returns with nothing of the range selected (the keys, the rows
    // shown, "Selected:"), a note over the list saying it is selected, and
    // the range is made in many slices between events, then selected whole:
    // every match between, as the scan has them. Meanwhile a second range
    // from the anchor replaces it, a plain click or Ctrl+A ends it, a
    // Ctrl+click waits for it and follows, a far move leaves it as it was
    // asked for; another program's write begins it again on the log as it
    // is (nothing deleted is selected), and writes that keep coming end in
    // the rest made at once. Every consumer waits for it and gets it whole.
    void aLongRangeIsMadeBetweenEvents_data()
    {
        QTest::addColumn<int>("path");
        QTest::addColumn<int>("meanwhile");
        for (int p = 0; p < kPaths.size(); ++p) {
            for (int m = 0; m < int(std::size(kMeanwhile)); ++m)
                QTest::newRow(qPrintable(
                    QStringLiteral("%1: %2").arg(QLatin1String(kPaths[p].name), QLatin1String(kMeanwhile[m].second))))
                    << p << m;
        }
    }

    void aLongRangeIsMadeBetweenEvents()
    {
        QFETCH(int, path);
        QFETCH(int, meanwhile);
        const Meanwhile m = kMeanwhile[meanwhile].first;
        const char* name = kMeanwhile[meanwhile].second;
        const auto run = ShownRun(kPaths[path]);
        QVERIFY2(run, "the list did not settle");
        Window1& w = run->w;
        Scenario& s = run->s;
        const qint64 total = s.expected().size();
        const auto shown = [&](int n) { return w.lbContacts->scrollPosition() + n; };
        const auto keyAt = [&](int row) { return listtest::HeldKeys(w).value(row); };
        const bool below = m == Meanwhile::AnchorBelow;
        w.JumpToTopRow(below ? total / 2 : 0);
        SettleList(w);
        listtest::Click(w, shown(1));
        const qint64 anchor = keyAt(shown(1));
        w.sbContacts->setValue(int(below ? 0 : total / 2));
        SettleList(w);
        QVERIFY(!listtest::HeldKeys(w).contains(anchor));
        // Slices of so many keys alone, whatever the machine's pace; or
        // each ended as soon as the clock is read.
        const bool onTime = m == Meanwhile::OnTime;
        w.mRangeSliceKeys = onTime ? std::numeric_limits<qint64>::max() : kRangeSliceKeys;
        w.mRangeSliceMs = onTime ? 0 : testsupport::kPeerWaitMs;
        w.mRangeSlices = 0;

        // Another program deletes a contact of the range read in an earlier
        // slice and one still to read, as the third slice begins to read.
        QList<qint64> deleted;
        int reads = 0;
        std::optional<testsupport::AtStatement> atThirdSlice;
        if (m == Meanwhile::Write)
            atThirdSlice.emplace(
                *App().db(), [&](const std::string& sql) { return ReadsRangeKeys(sql, w) && ++reads == 3; },
                [&] {
                    for (const qint64 key : deleted)
                        s.exec("DELETE FROM Contacts WHERE PriKey = ?", {key});
                });
        qint64 target = 0;
        if (m == Meanwhile::ShiftKey) {
            QTest::keyClick(w.lbContacts, Qt::Key_Down, Qt::ShiftModifier);
            target = keyAt(w.lbContacts->currentRow());
        } else {
            target = keyAt(shown(3));
            // Of the contacts read between, one read first and one read last.
            QList<qint64> between = RangeOf(s.expected(), anchor, target).mid(1);
            between.removeIf([&](qint64 key) { return listtest::HeldKeys(w).contains(key); });
            deleted = {between[2], between[between.size() - 3]};
            listtest::Click(w, shown(3), Qt::ShiftModifier);
        }
        QVERIFY2(w.mRange, "the range was made at once");
        QCOMPARE(w.Selection().keys(), QList<qint64>{anchor});
        QCOMPARE(listtest::SelectedOnScreen(w), QList<qint64>());
        QVERIFY2(listtest::StatusLine(w).endsWith(QStringLiteral("Selected: 1")), qPrintable(listtest::StatusLine(w)));
        QVERIFY2(w.lbContacts->note().contains(QLatin1String("Selecting")), qPrintable(w.lbContacts->note()));

        QList<qint64> extra;
        bool every = false;
        std::optional<QList<qint64>> alone;
        QTimer writer;
        switch (m) {
        case Meanwhile::ShiftAgain:
            target = keyAt(shown(6));
            listtest::Click(w, shown(6), Qt::ShiftModifier);
            QVERIFY(w.mRange);
            break;
        case Meanwhile::PlainClick:
            alone = QList<qint64>{keyAt(shown(8))};
            listtest::Click(w, shown(8));
            QVERIFY(!w.mRange);
            break;
        case Meanwhile::CtrlClick:
            extra = {keyAt(shown(8))};
            listtest::Click(w, shown(8), Qt::ControlModifier);
            QVERIFY(w.mRange && w.lbContacts->note().contains(QLatin1String("follow")));
            QCOMPARE(w.Selection().keys(), QList<qint64>{anchor});
            break;
        case Meanwhile::SelectAll:
            QTest::keyClick(w.lbContacts, Qt::Key_A, Qt::ControlModifier);
            every = true;
            break;
        case Meanwhile::FarMove:
            w.sbContacts->setValue(int(total * 3 / 4));
            break;
        case Meanwhile::WritesKeepComing: {
            // A contact outside the range and the search's columns, written
            // at every turn of the event loop until the range is selected.
            const qint64 written = s.expected().constLast();
            QObject::connect(&writer, &QTimer::timeout, [&] {
                s.exec("UPDATE Contacts SET My_Call = CASE My_Call WHEN 'W1AW' THEN 'W1AX' ELSE 'W1AW' END "
                       "WHERE PriKey = ?",
                       {written});
                if (!w.mRange)
                    writer.stop();
            });
            writer.start(0);
            break;
        }
        case Meanwhile::Consumers:
            ExpectEveryConsumer(*run, RangeOf(s.expected(), anchor, target), false, name);
            return;
        default:
            break;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!w.mRange && !writer.isActive(), testsupport::kPeerWaitMs);
        if (m == Meanwhile::Write) {
            QVERIFY(atThirdSlice->done());
            s.scan = ReferenceKeys(s.path.exclude, s.path.text, w.mSortExpr);
            QVERIFY(!s.expected().contains(deleted[0]) && !s.expected().contains(deleted[1]));
        }
        // The clock is read every 1,024 keys, and a walk to held matches
        // ends on time between two of them too.
        const qsizetype between = std::abs(s.expected().indexOf(target) - s.expected().indexOf(anchor));
        const bool walksToHeld = w.mRangeKeys->where == ContactListQuery::WithHeldMatches({}).indexedWhere;
        const qint64 perSlice = onTime ? (walksToHeld ? 128 : 1024) : kRangeSliceKeys;
        if (m == Meanwhile::Nothing || m == Meanwhile::AnchorBelow || onTime)
            QVERIFY2(w.mRangeSlices > between / perSlice,
                     qPrintable(QStringLiteral("%1 slices over %2 contacts").arg(w.mRangeSlices).arg(between)));
        const QList<qint64> selected = every ? s.expected() : alone ? *alone : RangeOf(s.expected(), anchor, target) + extra;
        // As made, before any read takes in a write it met.
        QCOMPARE(w.Selection().every(), every);
        if (!every)
            QCOMPARE(w.Selection().keys(), selected);
        SettleList(w);
        ExpectSelection(w, selected, every, s.expected().size(), name);
        // Keyed, the row is the current contact once the range is selected.
        if (m == Meanwhile::ShiftKey)
            QTRY_COMPARE_WITH_TIMEOUT(w.PriKey, target, testsupport::kPeerWaitMs);
    }

    // Under Exclude a flag set on a row while other pages' contacts are
    // selected too (two rows on the first page, then a Ctrl+click far
    // down): the flag dialog, opened by a Ctrl+click on a Status cell,
    // selects its contact alone while it is open; set (there or by "Set
    // Sent Flag"), the contact leaves the list and its neighbour is the
    // selection, alone.
    void flagUnderExcludeSelectsItsContactAlone_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::newRow("the flag dialog") << true;
        QTest::newRow("Set Sent Flag") << false;
    }

    void flagUnderExcludeSelectsItsContactAlone()
    {
        QFETCH(bool, dialog);
        const auto run = ShownRun(kPaths[0]);
        QVERIFY2(run, "the list did not settle");
        Window1& w = run->w;
        Scenario& s = run->s;
        QVERIFY(w.chkExclude->isChecked());
        const QList<qint64> firstPage = MakeSelection(w, s, Selection::TwoRows);
        w.sbContacts->setValue(int(s.expected().size() / 2));
        SettleList(w);
        const int row = w.lbContacts->scrollPosition() + 3;
        listtest::Click(w, row, Qt::ControlModifier);
        const QList<qint64> held = listtest::HeldKeys(w);
        QCOMPARE(w.SelectedPriKeys(), firstPage + QList<qint64>{held[row]});
        const qint64 flagged = held[row];
        if (dialog) {
            QList<qint64> whileOpen;
            QList<qint64> shownWhileOpen;
            const auto waitOut = run->seam.onDialog;
            run->seam.onDialog = [&](QDialog& d) {
                auto* flagDialog = qobject_cast<wndQSOFlag*>(&d);
                if (!flagDialog)
                    return waitOut(d);
                whileOpen = w.SelectedPriKeys();
                shownWhileOpen = listtest::SelectedOnScreen(w);
                flagDialog->SelectedFlag = QStringLiteral("M");
                return int(QDialog::Accepted);
            };
            listtest::Click(w, row, Qt::ControlModifier, 6);
            QTRY_VERIFY_WITH_TIMEOUT(!whileOpen.isEmpty() && !w.mQSOFlagDialogOpen, testsupport::kPeerWaitMs);
            run->seam.onDialog = waitOut;
            QCOMPARE(whileOpen, QList<qint64>{flagged});
            QCOMPARE(shownWhileOpen, QList<qint64>{flagged});
        } else {
            w.ApplyQSOFlagToCurrentRow(QStringLiteral("3"));
        }
        s.scan = ReferenceKeys(s.path.exclude, s.path.text, w.mSortExpr);
        QVERIFY(!s.expected().contains(flagged));
        const qint64 neighbour = held[row + 1];
        QCOMPARE(listtest::HeldKeys(w).value(row), neighbour);
        QCOMPARE(w.SelectedPriKeys(), QList<qint64>{neighbour});
        QCOMPARE(listtest::SelectedOnScreen(w), QList<qint64>{neighbour});
        QCOMPARE(w.PriKey, neighbour);
    }

    // The flag dialog flags the contact pressed, by its key, whatever
    // another program wrote since the press: the rows read again (a contact
    // above it deleted and the list reloaded) before the dialog opens or
    // while it is up, or the contact itself deleted or edited out of the
    // search while it is up (nothing flagged then). No other contact's
    // flag changes; the selection is the contact pressed alone.
    void flagDialogActsOnTheContactPressed_data()
    {
        QTest::addColumn<int>("when");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("rows read again before the dialog opens") << 0 << true;
        QTest::newRow("rows read again while it is up") << 1 << true;
        QTest::newRow("the contact deleted while it is up") << 2 << false;
        QTest::newRow("the contact edited out of the search while it is up") << 3 << false;
    }

    void flagDialogActsOnTheContactPressed()
    {
        QFETCH(int, when);
        QFETCH(bool, flagged);
        const auto run = ShownRun(kPaths[1]);
        QVERIFY2(run, "the list did not settle");
        Window1& w = run->w;
        Scenario& s = run->s;
        const int row = w.lbContacts->scrollPosition() + 5;
        const QList<qint64> held = listtest::HeldKeys(w);
        const qint64 pressed = held[row];
        const auto flags = [&] {
            QMap<qint64, QString> all;
            SQLite::Statement q(s.writer, "SELECT PriKey, COALESCE(QSOFlags, '') FROM Contacts");
            while (q.executeStep())
                all.insert(q.getColumn(0).getInt64(), QString::fromUtf8(q.getColumn(1).getText()));
            return all;
        };
        // Another program's write; the list read again as an intake's reload reads it.
        const auto meanwhile = [&] {
            if (when <= 1) {
                s.exec("DELETE FROM Contacts WHERE PriKey = ?", {held[row - 2]});
                w.ReloadContacts();
                SettleList(w);
                QVERIFY(listtest::HeldKeys(w).value(row) != pressed);
            } else if (when == 2) {
                s.exec("DELETE FROM Contacts WHERE PriKey = ?", {pressed});
            } else {
                s.exec("UPDATE Contacts SET Callsign = 'K0GONE', Comment = NULL, My_Sig_Info = NULL, "
                       "Sig_Info = NULL, YOUR_GRID = NULL, THEIR_GRID = NULL WHERE PriKey = ?",
                       {pressed});
            }
        };
        QMap<qint64, QString> before;
        QString chosen;
        bool opened = false;
        const auto waitOut = run->seam.onDialog;
        run->seam.onDialog = [&](QDialog& d) {
            auto* flagDialog = qobject_cast<wndQSOFlag*>(&d);
            if (!flagDialog)
                return waitOut(d);
            opened = true;
            if (when >= 1)
                meanwhile();
            before = flags();
            chosen = before.value(pressed).contains(u'3') ? QStringLiteral("M") : QStringLiteral("3");
            flagDialog->SelectedFlag = chosen;
            return int(QDialog::Accepted);
        };
        auto restore = qScopeGuard([&] { run->seam.onDialog = waitOut; });
        QVERIFY(w.lbContacts_CellPressed(row, 6, 0, 0));
        if (when == 0)
            meanwhile();
        QTRY_VERIFY_WITH_TIMEOUT(opened && !w.mQSOFlagDialogOpen, testsupport::kPeerWaitMs);
        QMap<qint64, QString> after = flags();
        QVERIFY(after.value(pressed).contains(chosen) == flagged);
        after.remove(pressed);
        before.remove(pressed);
        QCOMPARE(after, before);
        // Its selection alone, which the search may no longer keep.
        QCOMPARE(w.Selection().keys(), QList<qint64>{pressed});
        QCOMPARE(w.SelectedPriKeys(), flagged ? QList<qint64>{pressed} : QList<qint64>{});
    }
};

ORV_TEST_MAIN(TestContactListSelectionConsumers)
#include "test_contactlist_selection_consumers.moc"
