// The record editor over a real contacts table: loading, saving (update,
// insert, refusals), unsaved-changes questions, navigation, search, delete
// and park expansion (each field's own column and input rules:
// test_editor_fields).
#include "EditorFixture.h"
#include "GeneratedLog.h"
#include "ListScan.h"
#include "ParkList.h"
#include "TestMain.h"

#include "mainwindow/ContactListModel.h"
#include "menus/mnuOrvandel.h"

#include <QPushButton>

using namespace editortest;

// Drives the record editor window against a SQLite contacts table and checks both what the form
// shows and what the table stores. A case seeds its log first, opens the main window next and the
// editor last, then sets fields and calls the button handlers directly. Questions and messages go
// to the seam: an answer must be queued there before the handler that asks is called, and what was
// recorded is compared afterwards. Table-driven cases take their rows from the slot of the same
// name ending in _data. The editor pointer is shared with cleanup, so a case that lets the window
// delete itself has to null it.
class TestRecordEditor : public QObject {
    Q_OBJECT

    testsupport::RecordingSeam* seam = nullptr;
    // The editor of the running case, which cleanup hands to EndCase. Closing the window deletes
    // it later, so after a successful close this must go back to nullptr or cleanup would work on
    // a dangling pointer.
    wndADIFDBEditor* ed = nullptr;

    // Makes the form unsaved through the comment, which is free text and not part of the duplicate
    // key, so a save is not refused because of it. A failing QVERIFY returns from this helper
    // only; the calling test carries on.
    void dirtyFields()
    {
        ed->txtComments->setPlainText(QStringLiteral("edited"));
        QVERIFY(ed->mIsDirty);
    }

private Q_SLOTS:
    void initTestCase() { PointRigAtNothing(); }
    // Qt Test runs init and cleanup round every test function and, for a table-driven one, round
    // every data row. The seam pointer is null until BeginCase fills it in.
    void init() { BeginCase(seam); }
    // Runs even when a check failed and the test returned early, so the editor may still be open
    // with unsaved edits, or may never have been opened.
    void cleanup() { EndCase(ed, seam); }

    void loadShowsTheRowClean()
    {
        OpenDbWithKeys({41, 42});
        // Has to run before the editor opens, since the form is filled at load time. The stored
        // own call carries blanks and lower case: the form shows it trimmed, but its letter case
        // stays as stored.
        SQLite::Statement(*App().db(), "UPDATE Contacts SET QSOFlags='1B', My_Call=' w1xyz ' WHERE PriKey=42")
            .exec();
        Window1& w = OpenMain();
        ed = OpenEditor(42);
        QCOMPARE(ed->size(), QSize(800, 600));
        QCOMPARE(ed->windowTitle(), QString("ADIF DB Editor"));
        QCOMPARE(ed->txtPriKey->text(), QString("42"));
        QCOMPARE(ed->txtCallsign->text(), QString("K42AB"));
        QCOMPARE(ed->cmbQSOFlags->currentText(), QString("No Email"));
        QCOMPARE(ed->txtMyCall->text(), QString("w1xyz"));
        QCOMPARE(ed->lblTitle->text(), QString("Contact Data"));
        // Loading sets the same controls the operator types in. Had that counted as editing, each
        // contact merely looked at would bring up the unsaved-changes question.
        QVERIFY(!ed->mIsDirty && !ed->mLoading);
        QCOMPARE(w.mADIFEditorOpen, 1);
        // A key nobody has shows the first contact; a failed load changes nothing.
        QVERIFY(!ed->LoadRecordByPriKey(99));
        QCOMPARE(ed->mCurrentPK, qint64(42));
    }

    // Edit Current Record opens the current contact, the row clicked last,
    // and leaves the selection as it is.
    void editCurrentRecordOpensTheCurrentContact()
    {
        OpenDbWithKeys({41, 42, 43});
        Window1& w = OpenMain();
        w.SelectContactByPK(41);
        // Control adds the row of 43 to the selection instead of replacing 41, so selection and
        // current contact differ: the selection is 41 and 43, the current key 43. An editor that
        // opened the first selected contact would show 41 and fail here.
        w.lbContacts_RowPressed(w.lbContacts->contactModel()->findKey(43), Qt::ControlModifier);
        QVERIFY(mnuOrvandel::instance().Dispatch("mnuItemDatabaseEditor"));
        // The menu command creates the editor itself, so it is looked up among the main window's
        // children. Storing it in the member lets cleanup close it like an editor opened by the
        // fixture.
        const QList<wndADIFDBEditor*> editors = w.findChildren<wndADIFDBEditor*>();
        QCOMPARE(editors.size(), 1);
        ed = editors.first();
        // Being a child of the main window, it would be embedded there without a window flag;
        // isWindow proves that it stands on its own.
        QVERIFY(ed->isVisible() && ed->isWindow());
        QCOMPARE(ed->mCurrentPK, qint64(43));
        QCOMPARE(w.SelectedPriKeys(), (QList<qint64>{41, 43}));
        QCOMPARE(w.PriKey, qint64(43));
        QCOMPARE(w.mADIFEditorOpen, 1);
        // The rebuild would renumber the key the editor holds.
        w.StartRebuildDatabase();
        QCOMPARE(seam->messages, QStringList({"Please close the Log Editor first."}));
    }

    // One save with three kinds of input: the call sign is trimmed and upper-cased, the flag
    // choice is turned into its stored code, and the comment goes in untouched, blanks included.
    // The form must then show the stored call, not the typed one.
    void updateStoresNormalisedValuesAndMergedFlags()
    {
        OpenDbWithKeys({1, 2, 3});
        Window1& w = OpenMain();
        ed = OpenEditor(2);
        ed->txtCallsign->setText(QStringLiteral(" k1abc "));
        ed->cmbQSOFlags->setCurrentIndex(1); // Mailed
        QVERIFY(ed->mIsDirty);
        // The filled circle in front of the title is the visible sign of unsaved edits; a clean
        // form shows the bare title.
        QCOMPARE(ed->lblTitle->text(), QString("\u25CF Contact Data"));
        ed->txtComments->setPlainText(QStringLiteral(" keep blanks "));
        ed->btnSave_Pressed();
        QCOMPARE(seam->messages, QStringList({"Record updated."}));
        QCOMPARE(Column(2, "Callsign"), QString("K1ABC"));
        QCOMPARE(Column(2, "QSOFlags"), QString("ML"));
        QCOMPARE(Column(2, "Comment"), QString(" keep blanks "));
        QCOMPARE(Column(2, "My_Call"), QString("N0CALL"));
        QCOMPARE(ed->txtCallsign->text(), QString("K1ABC"));
        QVERIFY(!ed->mIsDirty);
        // A save also moves the main list's selection to the saved contact.
        QCOMPARE(SelectedKey(w), qint64(2));
    }

    // All faults must come in one message, in form order, instead of stopping at the first. 2023
    // is no leap year, so 29 February fails though it has the right shape; 9:30 lacks the leading
    // zero; 20 lacks its unit. Nothing is written: the stored call is still K1AB and the form
    // stays unsaved.
    void refusalsNameEveryProblem()
    {
        OpenDbWithKeys({1});
        OpenMain();
        ed = OpenEditor(1);
        ed->txtCallsign->clear();
        ed->txtContactDate->setText(QStringLiteral("2023-02-29"));
        ed->txtContactTime->setText(QStringLiteral("9:30"));
        ed->cbBand->setEditText(QStringLiteral("20"));
        QVERIFY(!ed->SaveCurrent());
        QCOMPARE(seam->messages.value(0),
                 QString("Please fix the following issues:\n\n- Callsign is required\n"
                         "- Contact Date must be valid (YYYY-MM-DD)\n- Contact Time must be HH:MM (24-hour)\n"
                         "- Band must be like 2m, 6m, 10m, etc."));
        QCOMPARE(Column(1, "Callsign"), QString("K1AB"));
        QVERIFY(ed->mIsDirty);
    }

    // Key 0 opens the form as a new entry. The insert gets key 2, the one after the seeded
    // contact, and the form then holds that key as an ordinary contact. Entering the same contact
    // again must fail and leave the form a new entry with key 0, so that a corrected retry inserts
    // and does not update.
    void insertThenDuplicateInsert()
    {
        OpenDbWithKeys({1});
        OpenMain();
        ed = OpenEditor(0);
        QVERIFY(ed->mIsNewRecord);
        ed->txtCallsign->setText(QStringLiteral("dl1xyz"));
        ed->txtContactDate->setText(QStringLiteral("2024-05-06"));
        ed->txtContactTime->setText(QStringLiteral("12:00"));
        // The index in the list is not the stored code: entry 6 is stored as 5.
        ed->cmbQSOFlags->setCurrentIndex(6);
        QVERIFY(ed->SaveCurrent());
        QCOMPARE(ed->mCurrentPK, qint64(2));
        QCOMPARE(ed->txtPriKey->text(), QString("2"));
        QCOMPARE(Column(2, "QSOFlags"), QString("5"));
        QCOMPARE(Column(2, "My_Call"), QString("N0CALL")); // the log's latest own call

        ed->PrepareNewLogEntry();
        ed->txtCallsign->setText(QStringLiteral("DL1XYZ"));
        ed->txtContactDate->setText(QStringLiteral("2024-05-06"));
        ed->txtContactTime->setText(QStringLiteral("12:00"));
        QVERIFY(!ed->SaveCurrent());
        // The failure is the first message recorded although a save succeeded before it:
        // SaveCurrent is silent on success, and the confirmation appears only in cases that go
        // through btnSave_Pressed.
        QVERIFY(seam->messages.value(0).startsWith("Save failed: "));
        QVERIFY(seam->messages.value(0).contains("UNIQUE"));
        QVERIFY(ed->mIsNewRecord);
        QCOMPARE(ed->mCurrentPK, qint64(0));
        QCOMPARE(Count(), qint64(2));
    }

    // A log stored before this version, or by another program, holding old
    // pairs that are twins under the duplicate rule (letter case, blanks
    // around, NULL for empty), beside K1AB (key 1), with the rule in place,
    // and every field outside the key set on every contact. A key field the
    // operator left exactly as the editor found it keeps its stored form; one
    // changed, if only in letter case or blanks, is upper-cased and trimmed,
    // and refused where it repeats a contact, the stored contact named. The
    // whole row is compared: exactly the columns the row names change. Keys:
    //  2, 3   W1TWN 2024-05-06 12:00  20M FT8 / 20m ft8
    //  4      W4TWN 2024-03-03 13:00  20M CW (the call's contact an hour before)
    //  5, 6   W3TWN 14:00 20M CW, Their Park K-1234 / k-1234 (22: "K-1234 ")
    //  7, 8   W5TWN 14:00 20M CW, My Park K-1234 / k-1234
    //  9, 10  W4TWN / w4twn 14:00 20M CW
    //  11, 12 W6TWN 14:00 20M CW, empty parks / 20m CW, NULL parks
    //  13, 14 W7TWN 14:00 20M FT8 / 20m ft8, My Park K-0001, Their Park K-1234
    //  15     w4twn 15:00 20M CW (no twin)
    //  16     k4abc 14:00 20M CW (no twin)
    //  17     " W8TWN " 14:00 20M CW (no twin)
    //  18, 19 " W9TWN" / W9TWN 14:00 20M CW
    //  20, 21 W2TWN 14:00 20M CW, Their Park us-0001 / " US-0002 " (no twins)
    //  23     W1ONE 14:00 20m ft8 (no twin)
    void oldTwinSaves_data()
    {
        QTest::addColumn<qint64>("key");
        QTest::addColumn<QStringList>("typed"); // control=text
        QTest::addColumn<QString>("message");
        // Columns not named here must keep their stored value, so an empty list means that the row
        // may not change at all, as for each refusal below.
        QTest::addColumn<QStringList>("changed"); // column=value stored
        // The common start of a refusal. A row appends the stored contact as call, date, time,
        // band and mode, then the park if that contact has one.
        const QString refused = "Save failed: " + QString(ContactsSchema::kDuplicateRefusal)
                                + "\n\nThe log already holds this contact: ";
        const QString updated = QStringLiteral("Record updated.");
        // Key 3 already repeats key 2 under the rule. As no key field is touched, the save must
        // still go through; otherwise old twins could never be edited again.
        QTest::newRow("band and mode twin, RST Sent only")
            << qint64(3) << QStringList{"txtRSTSent=57"} << updated << QStringList{"RST_Sent=57"};
        QTest::newRow("band and mode twin, comment only")
            << qint64(3) << QStringList{"txtComments=fixed"} << updated << QStringList{"Comment=fixed"};
        // Both typed values differ from the stored 20m and ft8, so they are normalised to 20M and
        // FT8, which is exactly key 2. The refusal covers the whole row: the RST typed along with
        // them is not stored either.
        QTest::newRow("band and mode twin, band and mode fixed onto its twin")
            << qint64(3) << QStringList{"cbBand= 20M", "cbMode=FT8", "txtRSTSent=55"}
            << refused + "W1TWN 2024-05-06 12:00 20M FT8." << QStringList();
        // Normalising goes field by field. The typed ft4 becomes FT4, while the untouched band
        // stays 20m in lower case.
        QTest::newRow("band and mode twin to another mode: the band as stored")
            << qint64(3) << QStringList{"cbMode=ft4"} << updated << QStringList{"Mode=FT4"};
        // Only call and mode are typed, so this relies on the seeded contact 1 sharing date, time
        // and band with keys 2 and 3.
        QTest::newRow("another contact onto the band and mode pair")
            << qint64(1) << QStringList{"txtCallsign=w1twn", "cbMode=ft8"}
            << refused + "W1TWN 2024-05-06 12:00 20M FT8." << QStringList();
        QTest::newRow("Their Park's case twin, RST Sent only")
            << qint64(6) << QStringList{"txtRSTSent=57"} << updated << QStringList{"RST_Sent=57"};
        QTest::newRow("My Park's case twin, park fixed onto its twin")
            << qint64(8) << QStringList{"txtYourPark=K-1234 ", "txtRSTSent=57"}
            << refused + "W5TWN 2024-03-03 14:00 20M CW, My Park K-1234." << QStringList();
        QTest::newRow("the call's case twin, RST Sent only")
            << qint64(10) << QStringList{"txtRSTSent=57"} << updated << QStringList{"RST_Sent=57"};
        // The form shows NULL as empty text. That must not count as a change, and the save must
        // leave NULL in both park columns instead of writing empty strings.
        QTest::newRow("NULL parks beside a case twin with empty ones, RST Sent only")
            << qint64(12) << QStringList{"txtRSTSent=57"} << updated << QStringList{"RST_Sent=57"};
        QTest::newRow("band and mode twin holding parks, RST Sent only")
            << qint64(14) << QStringList{"txtRSTSent=57"} << updated << QStringList{"RST_Sent=57"};
        QTest::newRow("the call's case twin, call changed: upper-cased")
            << qint64(10) << QStringList{"txtCallsign=w4twz"} << updated << QStringList{"Callsign=W4TWZ"};
        QTest::newRow("a lower-case call repeating no contact, RST Sent only: kept as stored")
            << qint64(15) << QStringList{"txtRSTSent=57"} << updated << QStringList{"RST_Sent=57"};
        // The call W4TWN is stored at 13:00 (key 4) and at 14:00 (key 9). Key 16 is a 14:00
        // contact, so the message must name the one at 14:00, not the first contact with that
        // call.
        QTest::newRow("a lower-case call changed onto a contact: refused, naming it at its time")
            << qint64(16) << QStringList{"txtCallsign=w4twn"} << refused + "W4TWN 2024-03-03 14:00 20M CW."
            << QStringList();
        // A change of letter case or blanks alone is a change.
        QTest::newRow("the call's case fixed, no twin")
            << qint64(15) << QStringList{"txtCallsign=W4TWN", "txtRSTSent=57"} << updated
            << QStringList{"Callsign=W4TWN", "RST_Sent=57"};
        QTest::newRow("the call's blanks dropped, no twin")
            << qint64(17) << QStringList{"txtCallsign=W8TWN"} << updated << QStringList{"Callsign=W8TWN"};
        // W4TWN in place of w4twn looks harmless, but it is a change to a key field, so the rule
        // applies and finds key 9. Compare the untouched w4twn of the same contact above, which
        // saves.
        QTest::newRow("the call's case fixed onto its twin")
            << qint64(10) << QStringList{"txtCallsign=W4TWN"} << refused + "W4TWN 2024-03-03 14:00 20M CW."
            << QStringList();
        QTest::newRow("the call's blanks dropped onto its twin")
            << qint64(18) << QStringList{"txtCallsign=W9TWN"} << refused + "W9TWN 2024-03-03 14:00 20M CW."
            << QStringList();
        QTest::newRow("Their Park's case fixed, no twin")
            << qint64(20) << QStringList{"txtTheirPark=US-0001"} << updated << QStringList{"Sig_Info=US-0001"};
        QTest::newRow("Their Park's blanks dropped, no twin")
            << qint64(21) << QStringList{"txtTheirPark=US-0002"} << updated << QStringList{"Sig_Info=US-0002"};
        QTest::newRow("Their Park's case fixed onto its twin")
            << qint64(6) << QStringList{"txtTheirPark=K-1234"}
            << refused + "W3TWN 2024-03-03 14:00 20M CW, Their Park K-1234." << QStringList();
        QTest::newRow("Their Park's blanks dropped onto its twin")
            << qint64(22) << QStringList{"txtTheirPark=K-1234"}
            << refused + "W3TWN 2024-03-03 14:00 20M CW, Their Park K-1234." << QStringList();
        // The typed 20M is stored although it differs from 20m in case alone, and the mode beside
        // it remains ft8.
        QTest::newRow("the band's case fixed, the mode as stored")
            << qint64(23) << QStringList{"cbBand=20M"} << updated << QStringList{"Band=20M"};
        QTest::newRow("Their Park changed, the rest of the key as found")
            << qint64(15) << QStringList{"txtTheirPark=k-0009"} << updated << QStringList{"Sig_Info=K-0009"};
        // Fields outside the key have their own forms: grids, satellite name and own call are
        // upper-cased, the file name keeps its lower case. The key's call w4twn must come through
        // unchanged beside all these edits.
        QTest::newRow("the key as found, every other field changed")
            << qint64(15)
            << QStringList{"txtFrequency=7.030", "txtPower=5", "txtYourGrid=fn42", "txtTheirGrid=em13",
                           "txtSATName=iss", "txtLastCardSentFile=card2.jpg",
                           "txtLastCardSentTimestamp=2024-03-05 01:02:03", "txtRSTRcvd=55", "txtMyCall=w9own"}
            << updated
            << QStringList{"fldFrequency=7.030", "fldPower=5", "YOUR_GRID=FN42", "THEIR_GRID=EM13", "SAT_NAME=ISS",
                           "LastCardSentFile=card2.jpg", "LastCardSentTimestamp=2024-03-05 01:02:03",
                           "RST_Rcvd=55", "My_Call=W9OWN"};
    }
    void oldTwinSaves()
    {
        QFETCH(qint64, key);
        QFETCH(QStringList, typed);
        QFETCH(QString, message);
        QFETCH(QStringList, changed);
        OpenDbWithKeys({1});
        // The order of these rows matters. No PriKey is given, so SQLite numbers the 22 rows on
        // from the seeded contact as 2 to 23, and the data table addresses them by those numbers.
        // A new row belongs at the end, and the two uses of 23 below must follow it.
        App().db()->exec(
            "INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, RST_Sent, My_Sig_Info, "
            "Sig_Info, My_Call) VALUES "
            "('W1TWN', '2024-05-06', '12:00', '20M', 'FT8', '59', '', '', 'N0CALL'), "
            "('W1TWN', '2024-05-06', '12:00', '20m', 'ft8', '59', '', '', 'N0CALL'), "
            "('W4TWN', '2024-03-03', '13:00', '20M', 'CW', '59', '', '', 'N0CALL'), "
            "('W3TWN', '2024-03-03', '14:00', '20M', 'CW', '59', '', 'K-1234', 'N0CALL'), "
            "('W3TWN', '2024-03-03', '14:00', '20M', 'CW', '59', '', 'k-1234', 'N0CALL'), "
            "('W5TWN', '2024-03-03', '14:00', '20M', 'CW', '59', 'K-1234', '', 'N0CALL'), "
            "('W5TWN', '2024-03-03', '14:00', '20M', 'CW', '59', 'k-1234', '', 'N0CALL'), "
            "('W4TWN', '2024-03-03', '14:00', '20M', 'CW', '59', '', '', 'N0CALL'), "
            "('w4twn', '2024-03-03', '14:00', '20M', 'CW', '59', '', '', 'N0CALL'), "
            "('W6TWN', '2024-03-03', '14:00', '20M', 'CW', '59', '', '', 'N0CALL'), "
            "('W6TWN', '2024-03-03', '14:00', '20m', 'CW', '59', NULL, NULL, 'N0CALL'), "
            "('W7TWN', '2024-03-03', '14:00', '20M', 'FT8', '59', 'K-0001', 'K-1234', 'N0CALL'), "
            "('W7TWN', '2024-03-03', '14:00', '20m', 'ft8', '59', 'K-0001', 'K-1234', 'N0CALL'), "
            "('w4twn', '2024-03-03', '15:00', '20M', 'CW', '59', '', '', 'N0CALL'), "
            "('k4abc', '2024-03-03', '14:00', '20M', 'CW', '59', '', '', 'N0CALL'), "
            "(' W8TWN ', '2024-03-03', '14:00', '20M', 'CW', '59', '', '', 'N0CALL'), "
            "(' W9TWN', '2024-03-03', '14:00', '20M', 'CW', '59', '', '', 'N0CALL'), "
            "('W9TWN', '2024-03-03', '14:00', '20M', 'CW', '59', '', '', 'N0CALL'), "
            "('W2TWN', '2024-03-03', '14:00', '20M', 'CW', '59', '', 'us-0001', 'N0CALL'), "
            "('W2TWN', '2024-03-03', '14:00', '20M', 'CW', '59', '', ' US-0002 ', 'N0CALL'), "
            "('W3TWN', '2024-03-03', '14:00', '20M', 'CW', '59', '', 'K-1234 ', 'N0CALL'), "
            "('W1ONE', '2024-03-03', '14:00', '20m', 'ft8', '59', '', '', 'N0CALL')");
        // Every field outside the key holds a value of its own, in the form a save keeps.
        App().db()->exec("UPDATE Contacts SET QSOFlags = 'L', RST_Rcvd = '57', fldFrequency = '14.025', "
                         "fldPower = '100', Comment = 'tnx', YOUR_GRID = 'FN31', THEIR_GRID = 'EM12', "
                         "LastCardSentFile = 'card.jpg', LastCardSentTimestamp = '2024-03-04 10:11:12', "
                         "SAT_NAME = 'AO-91', My_Call = 'N0CALL'");
        // Created only once the twins are stored, so that they can exist beside it, as in a log
        // older than the rule.
        for (const std::string& statement : ContactsSchema::CreateDuplicateRule())
            App().db()->exec(statement);
        // A picture of all 23 rows before the save. It gives both the expected result for the
        // edited contact and the proof that no other contact was touched.
        QMap<qint64, QMap<QString, QString>> before;
        for (qint64 other = 1; other <= 23; ++other)
            before.insert(other, StoredRow(other));
        OpenMain();
        ed = OpenEditor(key);
        // Lower case, blanks and NULL in the stored key must load without counting as edits.
        QVERIFY(!ed->mIsDirty);
        // An entry is split at its first equals sign, and the rest is taken as typed: "cbBand=
        // 20M" sets cbBand to " 20M" with its leading blank.
        for (const QString& entry : typed) {
            const QString control = entry.section(u'=', 0, 0);
            const QString text = entry.section(u'=', 1);
            // The lookup goes by object name, so the names in the table must match the form's
            // exactly. What is neither combo box nor line edit is taken to be a plain text box.
            QWidget* field = ed->findChild<QWidget*>(control);
            if (auto* combo = qobject_cast<QComboBox*>(field))
                combo->setEditText(text);
            else if (auto* line = qobject_cast<QLineEdit*>(field))
                line->setText(text);
            else
                qobject_cast<QPlainTextEdit*>(field)->setPlainText(text);
        }
        // Every change shows, one of letter case or blanks alone too.
        QVERIFY(ed->mIsDirty);
        QVERIFY(ed->lblTitle->text().startsWith(QChar(0x25CF)));
        ed->btnSave_Pressed();
        QCOMPARE(seam->messages, QStringList{message});
        // Starts from the row as it was and applies just the listed changes. For a refusal the
        // list is empty, so the same comparison demands an unchanged row.
        QMap<QString, QString> expected = before.value(key);
        for (const QString& change : changed)
            expected[change.section(u'=', 0, 0)] = change.section(u'=', 1);
        QCOMPARE(StoredRow(key), expected);
        if (message == "Record updated.") {
            // The form shows what is stored (NULL as empty), with nothing left unsaved.
            const QStringList shown{ed->txtCallsign->text(), ed->cbBand->currentText(), ed->cbMode->currentText(),
                                    ed->txtYourPark->text(), ed->txtTheirPark->text()};
            const QStringList keyColumns{expected["Callsign"], expected["Band"], expected["Mode"],
                                         expected["My_Sig_Info"], expected["Sig_Info"]};
            // StoredRow marks NULL as <null> while the form shows nothing. The replacement works
            // on a copy because replaceInStrings alters the list it is called on.
            QCOMPARE(shown, QStringList(keyColumns).replaceInStrings("<null>", ""));
            QVERIFY(!ed->mIsDirty);
        }
        for (auto other = before.cbegin(); other != before.cend(); ++other) {
            if (other.key() != key)
                QCOMPARE(StoredRow(other.key()), other.value());
        }
        QCOMPARE(Count(), qint64(23));
    }

    // The row goes away behind the open editor, which still holds key 2. The save must report this
    // and must not bring the contact back as a new row, so the count stays at 1.
    void contactDeletedElsewhere()
    {
        OpenDbWithKeys({1, 2});
        OpenMain();
        ed = OpenEditor(2);
        App().db()->exec("DELETE FROM Contacts WHERE PriKey=2");
        dirtyFields();
        QVERIFY(!ed->SaveCurrent());
        QCOMPARE(seam->messages, QStringList({"The contact no longer exists."}));
        QCOMPARE(Count(), qint64(1));
    }

    void emptyOwnCallStoresTheSettingOrUnknown()
    {
        OpenDbWithKeys({1, 2});
        OpenMain();
        ed = OpenEditor(1);
        ed->txtMyCall->clear();
        QVERIFY(ed->SaveCurrent());
        QCOMPARE(Column(1, "My_Call"), QString("UNKNOWN"));
        QCOMPARE(ed->txtMyCall->text(), QString("UNKNOWN"));
        // The setting is read at save time, so the open editor picks up the change. It is trimmed
        // but not upper-cased, unlike an own call typed into the form. With no setting, the save
        // above fell back to UNKNOWN.
        modSettings::UserCallsign = QStringLiteral(" k9zz ");
        ed->txtMyCall->clear();
        QVERIFY(ed->SaveCurrent());
        QCOMPARE(Column(1, "My_Call"), QString("k9zz"));
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        // The editor starts on key 7, so 7 in this column means that the search left the shown
        // contact alone.
        QTest::addColumn<qint64>("shown");
        QTest::addColumn<QString>("message");
        QTest::newRow("key with blanks") << " 42 " << qint64(42) << "";
        QTest::newRow("leading zeros") << "0042" << qint64(42) << "";
        // Numeric text is looked up as a key with its fraction cut off, not rounded: 42.9 finds
        // 42.
        QTest::newRow("fraction") << "42.9" << qint64(42) << "";
        // Still a number, hence the message about the key and not the one about call signs.
        QTest::newRow("negative") << "-5" << qint64(7) << "PriKey not found.";
        QTest::newRow("call sign with digits") << "2e0abc" << qint64(50) << "";
        QTest::newRow("apostrophe") << "O'BRIEN" << qint64(7) << "No match found.";
        // 2E0 could be read as a number in exponent form, yet it must be searched as a call sign,
        // as the message shows. Call signs match as a whole, ignoring case: 2E0ABC is in the log
        // but is not found by its beginning.
        QTest::newRow("prefix finds nothing") << "2E0" << qint64(7) << "No match found.";
        QTest::newRow("blanks only") << "   " << qint64(7) << "";
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(qint64, shown);
        QFETCH(QString, message);
        OpenDbWithKeys({7, 42, 50});
        App().db()->exec("UPDATE Contacts SET Callsign='2E0ABC' WHERE PriKey=50");
        OpenMain();
        ed = OpenEditor(7);
        ed->txtSearch->setText(text);
        ed->btnSearch_Pressed();
        QCOMPARE(ed->mCurrentPK, shown);
        // Joining gives an empty string when nothing was shown, so one comparison covers rows with
        // and without a message.
        QCOMPARE(seam->messages.join('|'), message);
    }

    void navigationPassesOverGaps()
    {
        OpenDbWithKeys({10, 15, 20});
        OpenMain();
        ed = OpenEditor(10);
        // Stepping must look for the nearest existing key: from 10 the next is 15, and 10 + 1
        // would find nothing. At either end the shown contact stays, without a message.
        ed->btnNext_Pressed();
        QCOMPARE(ed->mCurrentPK, qint64(15));
        ed->btnLast_Pressed();
        QCOMPARE(ed->mCurrentPK, qint64(20));
        ed->btnNext_Pressed();
        QCOMPARE(ed->mCurrentPK, qint64(20));
        ed->btnPrev_Pressed();
        QCOMPARE(ed->mCurrentPK, qint64(15));
        ed->btnFirst_Pressed();
        QCOMPARE(ed->mCurrentPK, qint64(10));
        ed->btnPrev_Pressed();
        QCOMPARE(ed->mCurrentPK, qint64(10));
        // From a new entry Next gives the lowest key and Prev nothing.
        ed->PrepareNewLogEntry();
        ed->btnPrev_Pressed();
        QCOMPARE(ed->mCurrentPK, qint64(0));
        ed->btnNext_Pressed();
        QCOMPARE(ed->mCurrentPK, qint64(10));
        QVERIFY(seam->messages.isEmpty() && seam->questions.isEmpty());
    }

    // Key 5 does not exist and there is no first contact to fall back on, so the form must stay
    // empty with key 0 and no move may complain.
    void emptyTableIsSilent()
    {
        OpenDbWithKeys({});
        OpenMain();
        ed = OpenEditor(5);
        for (auto press : {&wndADIFDBEditor::btnFirst_Pressed, &wndADIFDBEditor::btnPrev_Pressed,
                           &wndADIFDBEditor::btnNext_Pressed, &wndADIFDBEditor::btnLast_Pressed})
            (ed->*press)();
        QCOMPARE(ed->mCurrentPK, qint64(0));
        QVERIFY(ed->txtCallsign->text().isEmpty());
        QVERIFY(seam->messages.isEmpty());
    }

    // Next with unsaved edits: Save refused, Save, Don't Save, Cancel.
    void nextAsks_data()
    {
        // The answer is the button's position: 0 Save, 1 Don't Save, 2 Cancel.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("validEdit");
        QTest::addColumn<qint64>("shown");
        QTest::addColumn<QString>("stored");
        QTest::newRow("save refused") << 0 << false << qint64(1) << "K1AB";
        QTest::newRow("save") << 0 << true << qint64(2) << "W9NEW";
        QTest::newRow("don't save") << 1 << true << qint64(2) << "K1AB";
        QTest::newRow("cancel") << 2 << true << qint64(1) << "K1AB";
    }
    void nextAsks()
    {
        QFETCH(int, answer);
        QFETCH(bool, validEdit);
        QFETCH(qint64, shown);
        QFETCH(QString, stored);
        OpenDbWithKeys({1, 2});
        OpenMain();
        ed = OpenEditor(1);
        // Clearing the call sign is the invalid edit, since a save requires one.
        ed->txtCallsign->setText(validEdit ? QStringLiteral("W9NEW") : QString());
        seam->answers << answer;
        ed->btnNext_Pressed();
        QCOMPARE(seam->questions, QStringList({"Save changes to this record?\n"}));
        QCOMPARE(seam->questionIcons, QList<ui::Icon>{ui::Icon::Caution});
        QCOMPARE(seam->questionDefaults, QList<int>{0}); // Save
        QCOMPARE(ed->mCurrentPK, shown);
        QCOMPARE(Column(1, "Callsign"), stored);
        // The form is still unsaved exactly when it stayed on contact 1, that is after a refused
        // save or a cancel. Having moved to contact 2, it holds a freshly loaded, clean row.
        QCOMPARE(ed->mIsDirty, shown == 1);
    }

    void firstSearchAndNewAskToo()
    {
        OpenDbWithKeys({1, 2});
        OpenMain();
        ed = OpenEditor(2);
        dirtyFields();
        // No answer is queued here, and the seam then acts as Cancel. All three moves must
        // therefore ask once and leave contact 2 shown, which makes three questions in total.
        ed->btnFirst_Pressed(); // cancelled
        ed->btnAddNew_Pressed();
        ed->txtSearch->setText(QStringLiteral("1"));
        ed->btnSearch_Pressed();
        QCOMPARE(seam->questions.size(), 3);
        QCOMPARE(ed->mCurrentPK, qint64(2));
        ed->btnRefesh_Pressed(); // a deliberate revert, no question
        QCOMPARE(seam->questions.size(), 3);
        QVERIFY(!ed->mIsDirty);
        QCOMPARE(ed->txtComments->toPlainText(), QString());
    }

    // The editor saved and closed while the list shows a search of a large
    // log (its matches held for a walk far down the order, read as candidate
    // keys, or walked to along the list's order): the list it reloads is the
    // plain scan's, and so is the one a second reload gives.
    void closeDuringASearchOnALargeLog_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("exclude");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("ascending");
        QTest::newRow("held matches") << QStringLiteral("MüNCHEN") << false << 1 << true;
        QTest::newRow("held matches, exclude") << QStringLiteral("münchen") << true << 1 << true;
        QTest::newRow("held matches, wildcard") << QStringLiteral("m_nchen") << false << 1 << true;
        QTest::newRow("candidate keys") << QStringLiteral("tnx_fer%12") << false << 11 << true;
        QTest::newRow("common text, Your_Grid") << QStringLiteral("FT8") << false << 14 << false;
    }
    void closeDuringASearchOnALargeLog()
    {
        QFETCH(QString, text);
        QFETCH(bool, exclude);
        QFETCH(int, column);
        QFETCH(bool, ascending);
        QVERIFY(!testsupport::OpenGeneratedLogCopy(40000).isEmpty());
        Window1& w = OpenMain();
        listscan::SetExclude(w, exclude);
        listscan::SetSort(w, column, ascending);
        w.ApplySearchFilter(text);
        // Scans again at each call on purpose: the save in between changes a row, so a list
        // computed once up front could be out of date.
        const auto expected = [&] { return listscan::ReferenceKeys(exclude, text, w.mSortExpr); };
        const auto heldKeys = [&] {
            QList<qint64> keys;
            for (int r = 0; r < w.lbContacts->rowCount(); ++r)
                keys << w.lbContacts->rowTag(r);
            return keys;
        };
        // Takes a match from the middle of the order, so the list has to reload far from its
        // start. With no match, value returns 0 and the next check fails instead of opening a new
        // entry.
        const qint64 key = expected().value(expected().size() / 2);
        QVERIFY(key > 0);
        ed = OpenEditor(key);
        // Appends instead of replacing, so a comment that matched the search text still contains
        // it after the save.
        ed->txtComments->setPlainText(ed->txtComments->toPlainText() + QStringLiteral(" edited"));
        seam->answers << 0;  // save
        // QPointer turns null when the editor is destroyed, which makes the later deletion visible
        // to the test.
        QPointer<wndADIFDBEditor> guard(ed);
        ed->btnClose_Pressed();
        QCOMPARE(w.mADIFEditorOpen, 0);
        // Deferred deletion normally waits for the event loop, which a test body does not return
        // to, so it is carried out here explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guard.isNull());
        ed = nullptr;
        // The first pass checks the list as closing the editor left it, the second after an
        // explicit refresh.
        for (int reload = 0; reload < 2; ++reload) {
            if (reload == 1)
                w.RefreshContactsAndSelect(key);
            // The count of matches finishes after the reload itself. The macro keeps processing
            // events until it is done, for at most a minute; reading the total earlier could catch
            // an unfinished value.
            QTRY_VERIFY_WITH_TIMEOUT(!w.mCountPending, 60000);
            QCOMPARE(w.mTotalRows, expected().size());
            // The list holds only a stretch of the matches, so it is compared with the same
            // stretch of the full scan, starting at mHeldStart.
            QCOMPARE(heldKeys(), expected().mid(w.mHeldStart, w.mPageSize));
        }
        QVERIFY2(seam->messages.isEmpty(), qPrintable(seam->messages.join(QStringLiteral(" | "))));
    }

    // Closing with unsaved edits.
    void closeAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("newEntry");
        QTest::addColumn<bool>("closes");
        QTest::newRow("save") << 0 << false << true;
        QTest::newRow("save refused") << 0 << true << false;
        QTest::newRow("save new entry") << 0 << true << true;
        QTest::newRow("don't save") << 1 << false << true;
        QTest::newRow("cancel") << 2 << false << false;
    }
    void closeAsks()
    {
        QFETCH(int, answer);
        QFETCH(bool, newEntry);
        QFETCH(bool, closes);
        OpenDbWithKeys({1, 2, 3});
        Window1& w = OpenMain();
        // Selects a contact other than the one to be edited, so that a list following the save and
        // a list keeping its selection give different keys.
        w.SelectContactByPK(3);
        ed = OpenEditor(newEntry ? 0 : 2);
        // The rows "save refused" and "save new entry" carry the same answer and newEntry values,
        // so the row's name decides whether the bad date is typed. Renaming that row would change
        // what it tests.
        const bool refused = QString(QTest::currentDataTag()) == "save refused";
        // For a new entry this is all that is typed in the row that saves, so the other required
        // fields must already be filled with valid values.
        ed->txtCallsign->setText(QStringLiteral("W9NEW"));
        if (refused)
            ed->txtContactDate->setText(QStringLiteral("2023-02-29"));
        seam->answers << answer;
        QPointer<wndADIFDBEditor> guard(ed);
        ed->btnClose_Pressed();
        QCOMPARE(seam->questions.value(0), QString("Save changes to this record before closing?\n"));
        QCOMPARE(seam->questionIcons.value(0), ui::Icon::Caution);
        QCOMPARE(seam->questionDefaults.value(0), 0); // Save
        QCOMPARE(guard.isNull(), false); // WA_DeleteOnClose deletes later
        QCOMPARE(w.mADIFEditorOpen, closes ? 0 : 1);
        if (closes) {
            // Saved, the main list follows: the shown or new contact is
            // selected. Closed without a save, the list keeps the selection
            // it had (the contact selected before the editor opened).
            const bool saved = answer == 0;
            // Contacts 1 to 3 exist, so a saved new entry gets key 4; a saved edit selects 2, and
            // closing without a save leaves 3 selected.
            const qint64 key = !saved ? 3 : newEntry ? 4 : 2;
            QCOMPARE(SelectedKey(w), key);
            QCOMPARE(w.SelectedPriKeys(), QList<qint64>{key});
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(guard.isNull());
            ed = nullptr;
        }
    }

    void deleteMovesToTheNeighbour_data()
    {
        QTest::addColumn<qint64>("deleted");
        QTest::addColumn<int>("answer");
        QTest::addColumn<qint64>("shown");
        QTest::addColumn<qint64>("left");
        // After deleting 15 the next higher key, 20, is shown. With nothing above 20, the row
        // below falls back to the next lower key, 15.
        QTest::newRow("middle") << qint64(15) << 0 << qint64(20) << qint64(2);
        QTest::newRow("highest") << qint64(20) << 0 << qint64(15) << qint64(2);
        // This question has Cancel at position 1, not at 2 as in the save questions.
        QTest::newRow("cancel") << qint64(15) << 1 << qint64(15) << qint64(3);
    }
    void deleteMovesToTheNeighbour()
    {
        QFETCH(qint64, deleted);
        QFETCH(int, answer);
        QFETCH(qint64, shown);
        QFETCH(qint64, left);
        OpenDbWithKeys({10, 15, 20});
        Window1& w = OpenMain();
        ed = OpenEditor(deleted);
        // Unsaved edits are there on purpose: deleting must ask its own question only, not the one
        // about saving a contact that is about to go.
        dirtyFields();
        seam->answers << answer;
        ed->btnDelete_Pressed();
        QCOMPARE(seam->questions, QStringList({"Delete this record?\n"}));
        QCOMPARE(seam->questionIcons, QList<ui::Icon>{ui::Icon::None});
        QCOMPARE(ed->mCurrentPK, shown);
        QCOMPARE(Count(), left);
        if (answer == 0) {
            QVERIFY(!ed->mIsDirty);
            QCOMPARE(SelectedKey(w), shown);
        }
    }

    // With no neighbour on either side, the editor turns into a clean new entry and does not keep
    // showing the deleted contact.
    void deleteTheOnlyContactGivesANewEntry()
    {
        OpenDbWithKeys({10});
        OpenMain();
        ed = OpenEditor(10);
        seam->answers << 0;
        ed->btnDelete_Pressed();
        QCOMPARE(Count(), qint64(0));
        QVERIFY(ed->mIsNewRecord);
        QCOMPARE(ed->mCurrentPK, qint64(0));
        QVERIFY(ed->txtPriKey->text().isEmpty());
        QVERIFY(!ed->mIsDirty);
    }

    void failingDeleteChangesNothing()
    {
        OpenDbWithKeys({10, 15});
        // The trigger makes SQLite abort the delete with this text, which must reach the operator.
        // The contact stays shown with its unsaved comment, so nothing typed is lost.
        App().db()->exec("CREATE TRIGGER keep BEFORE DELETE ON Contacts BEGIN "
                         "SELECT RAISE(ABORT, 'kept by trigger'); END");
        OpenMain();
        ed = OpenEditor(10);
        dirtyFields();
        seam->answers << 0;
        ed->btnDelete_Pressed();
        QCOMPARE(seam->messages, QStringList({"Delete failed: kept by trigger"}));
        QCOMPARE(ed->mCurrentPK, qint64(10));
        QVERIFY(ed->mIsDirty);
        QCOMPARE(ed->txtComments->toPlainText(), QString("edited"));
    }

    // Several parks of a new contact: one row each, all or none.
    void parkExpansion_data()
    {
        QTest::addColumn<QString>("parks");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("message");
        // Blank items and the trailing comma are dropped, and the parks are upper-cased and kept
        // in typed order. Each row takes its grid from the park list, replacing the typed AA00.
        QTest::newRow("two parks in order") << "k-0001, ,K-0002,"
                                            << QStringList({"K-0001 FN31", "K-0002 EM12"}) << "Record added.";
        // Repeats are recognised after upper-casing, so k-0001 adds no second row that would break
        // the duplicate rule.
        QTest::newRow("repeated park") << "K-0001,k-0001" << QStringList({"K-0001 FN31"}) << "Record added.";
        QTest::newRow("unknown second park keeps the typed grid")
            << "K-0001,K-9999" << QStringList({"K-0001 FN31", "K-9999 AA00"}) << "Record added.";
        // K-0001 alone could be stored, but K-0003 repeats the contact inserted by the test, so
        // the row for K-0001 must be taken back too.
        QTest::newRow("failure rolls back") << "K-0001,K-0003" << QStringList() << "Save failed: ";
        // A list without a single park stores nothing and shows no message.
        QTest::newRow("lone comma") << "," << QStringList() << "";
    }
    void parkExpansion()
    {
        QFETCH(QString, parks);
        QFETCH(QStringList, rows);
        QFETCH(QString, message);
        OpenDbWithKeys({1});
        // A contact the second row of the failing list duplicates.
        App().db()->exec("INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, My_Sig_Info, "
                         "Sig_Info, My_Call) VALUES ('K1NEW', '2024-05-06', '12:00', '20M', 'SSB', '', 'K-0003', "
                         "'N0CALL')");
        OpenMain(); // its opening loads the working park list: the test's list comes after
        testsupport::UseParks({{"K-0001", "FN31"}, {"K-0002", "EM12"}, {"K-0003", "DM79"}});
        ed = OpenEditor(0);
        ed->txtCallsign->setText(QStringLiteral("k1new"));
        ed->txtContactDate->setText(QStringLiteral("2024-05-06"));
        ed->txtContactTime->setText(QStringLiteral("12:00"));
        ed->cbBand->setEditText(QStringLiteral("20M"));
        ed->cbMode->setEditText(QStringLiteral("SSB"));
        ed->txtTheirGrid->setText(QStringLiteral("AA00"));
        ed->txtTheirPark->setText(parks);
        ed->btnSave_Pressed();
        // Keys 1 and 2 exist before the save, so larger keys are the rows this save added.
        QCOMPARE(Texts("SELECT Sig_Info || ' ' || THEIR_GRID FROM Contacts WHERE PriKey > 2 ORDER BY PriKey"),
                 rows);
        QCOMPARE(seam->messages.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QVERIFY(seam->messages.value(0).startsWith(message));
        // After a save that stored nothing, the form must still be a new entry with the list as
        // typed, ready to be corrected and saved again.
        if (rows.isEmpty()) {
            QCOMPARE(ed->txtTheirPark->text(), parks);
            QVERIFY(ed->mIsNewRecord);
            QVERIFY(ed->txtPriKey->text().isEmpty());
        }
    }

    void leavingAParkFillsItsGrid()
    {
        OpenDbWithKeys({1});
        OpenMain();
        testsupport::UseParks({{"K-0001", "FN31"}});
        ed = OpenEditor(1);
        ed->txtTheirPark->setText(QStringLiteral("k-0001 "));
        // Called directly, as no focus change takes place here. The typed "k-0001 " must match
        // K-0001 in the list despite its case and blank, and the filled grid counts as an edit.
        ed->FillGridFromPark(ed->txtTheirPark, ed->txtTheirGrid);
        QCOMPARE(ed->txtTheirGrid->text(), QString("FN31"));
        QCOMPARE(ed->lblTitle->text(), QString("\u25CF Contact Data"));
        ed->txtYourGrid->setText(QStringLiteral(" fn31"));
        // A list of parks has no single grid, so the typed one must stay. Its leading blank and
        // lower case tell it apart from the FN31 of K-0001, which would otherwise hide an
        // overwrite.
        ed->txtYourPark->setText(QStringLiteral("K-0001,K-0002"));
        ed->FillGridFromPark(ed->txtYourPark, ed->txtYourGrid);
        QCOMPARE(ed->txtYourGrid->text(), QString(" fn31"));
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the meta-object code Qt generates for it has to
// be included at the end, after the class is defined.
ORV_TEST_MAIN(TestRecordEditor)
#include "test_record_editor.moc"
