// Reading a QSOFlags value (status text, reason, index, the way back from a
// status text) and the writers of one contact's letters and QSL marks.
#include "StatusFixture.h"
#include "TestFiles.h"
#include "TestMain.h"

#include "status/modQSOFlags.h"

using namespace statustest;

// Checks how a QSOFlags value is read and how the letters and QSL columns of one contact are
// changed. A value mixes status letters (M and 1 to 5) with upload letters such as Q and B;
// readers look for the status letters, and writers must keep the other kind. The database tests
// fill Contacts through OpenFlagsDb, whose values go to keys 1, 2 and so on, call the shared
// Window1 and read the columns back with Flags or Column. TotalChanges shows whether a call wrote
// anything, and RecordingSeam collects the messages it showed.
class TestQSOFlags : public QObject {
    Q_OBJECT

private slots:
    void flagInfo_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("index");
        // Index 0 with empty texts means that no status was found; null and blank values read
        // alike.
        QTest::newRow("null") << QString() << "" << "" << 0;
        QTest::newRow("blanks") << "   " << "" << "" << 0;
        QTest::newRow("lower m") << "m" << "Mailed" << "E-mail already sent" << 1;
        // Case, outer blanks and enclosing quotes do not matter to the reader.
        QTest::newRow("quoted 3, leading blank") << " \"3\"" << "Ignored" << "Manually flagged to skip" << 4;
        QTest::newRow("apostrophes") << "'2'" << "Blacklisted" << "Callsign is blacklisted" << 3;
        // M wins over 1 wherever it stands: "1M" and "M1" both read as Mailed. The order of the
        // status letters decides, not their place in the value.
        QTest::newRow("1M") << "1M" << "Mailed" << "E-mail already sent" << 1;
        QTest::newRow("M1") << "M1" << "Mailed" << "E-mail already sent" << 1;
        QTest::newRow("1L") << "1L" << "No Email" << "No e-mail address available" << 2;
        QTest::newRow("Q3") << "Q3" << "Ignored" << "Manually flagged to skip" << 4;
        QTest::newRow("4") << "4" << "VIDIDUR" << "QRZ indicates no QSO email" << 5;
        QTest::newRow("5Q") << "5Q" << "Skipped Recent" << "Hold-off period active" << 6;
        // Upload letters alone give no status, just as a value without letters does.
        QTest::newRow("upload letters only") << "QB" << "" << "" << 0;
        QTest::newRow("LR") << "LR" << "" << "" << 0;
        QTest::newRow("C alone") << "C" << "" << "" << 0;
    }
    void flagInfo()
    {
        QFETCH(QString, value);
        QFETCH(QString, text);
        QFETCH(QString, reason);
        QFETCH(int, index);
        const modQSOFlags::FlagInfo info = modQSOFlags::GetFlagInfo(value);
        QCOMPARE(info.Text, text);
        QCOMPARE(info.Reason, reason);
        QCOMPARE(info.Index, index);
        Window1& w = Window1::instance();
        QCOMPARE(w.QSOFlagToStatusText(value), text);
        QCOMPARE(w.FlagReason(value), reason);
        // Every status text leads back to the deciding letter.
        const QString letter = index ? QString(QLatin1Char(modQSOFlags::kStatusLetters[index - 1])) : QString();
        // The index counts from 1, so index 4 is kStatusLetters[3], the letter 3. The way back
        // gives only the deciding letter: "1M" becomes "Mailed" and then "M", and the 1 is lost.
        QCOMPARE(w.StatusTextToQSOFlag(w.QSOFlagToStatusText(value)), letter);
    }

    void statusTextToFlag_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("letter");
        // Case and outer blanks are ignored, and this status has several accepted spellings that
        // all lead to 5.
        QTest::newRow("hold-off, lower case, blanks") << " hold-off " << "5";
        QTest::newRow("Skipped Recent") << "Skipped Recent" << "5";
        QTest::newRow("SKIPPEDRECENT") << "SKIPPEDRECENT" << "5";
        QTest::newRow("HOLDOFF") << "holdoff" << "5";
        QTest::newRow("vididur") << "vididur" << "4";
        QTest::newRow("No Email") << "No Email" << "1";
        QTest::newRow("NOEMAIL") << "noemail" << "1";
        QTest::newRow("Ignore") << "Ignore" << "3";
        QTest::newRow("Blacklisted") << "Blacklisted" << "2";
        // The whole text must match a known word; one character more gives no letter.
        QTest::newRow("Mailed plus a character") << "Mailed!" << "";
        QTest::newRow("a letter is not a word") << "M" << "";
        QTest::newRow("NONE") << "none" << "";
        QTest::newRow("BLANK") << "Blank" << "";
    }
    void statusTextToFlag()
    {
        QFETCH(QString, text);
        QFETCH(QString, letter);
        QCOMPARE(modQSOFlags::StatusTextToQSOFlag(text), letter);
    }

    void reasonReadsLettersNotWords()
    {
        Window1& w = Window1::instance();
        QCOMPARE(w.FlagReason("Mailed"), QStringLiteral("E-mail already sent"));
        // The words are searched for status letters like any stored value. "No Email" contains an
        // M and so gets the reason for Mailed, not the one for letter 1; the four words below
        // contain neither an M nor a digit.
        QCOMPARE(w.FlagReason("No Email"), QStringLiteral("E-mail already sent"));
        for (const char* word : {"Blacklisted", "Ignored", "VIDIDUR", "Skipped Recent"})
            QCOMPARE(w.FlagReason(word), QString());
    }

    // The status text as stored, whatever the row read before shows.
    void storedStatusTextReadsTheContact()
    {
        OpenFlagsDb({"MQ", "QB"});
        Window1& w = listtest::OpenWindow();
        QCOMPARE(w.StoredStatusText(1), QStringLiteral("Mailed"));
        QCOMPARE(w.StoredStatusText(2), QString());
        QCOMPARE(w.StoredStatusText(3), QString()); // no such contact
        // Changes the row behind the list's back: the cell still shows the old empty text, while
        // StoredStatusText must read the new value from the database.
        App().db()->exec("UPDATE Contacts SET QSOFlags = '2' WHERE PriKey = 2");
        QCOMPARE(w.lbContacts->cellText(1, 6), QString());
        QCOMPARE(w.StoredStatusText(2), QStringLiteral("Blacklisted"));
    }

    void updateQSOFlag_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("expected");
        // The old status letters are taken out and the new one is put in front of what remains:
        // "QL" with 3 becomes "3QL".
        QTest::newRow("M -> 3") << QVariant("M") << "3" << "3";
        QTest::newRow("MQ -> 3Q") << QVariant("MQ") << "3" << "3Q";
        QTest::newRow("QL -> 3QL") << QVariant("QL") << "3" << "3QL";
        // All status letters go, not just the deciding one, so "M1Q" becomes "3Q".
        QTest::newRow("two status letters") << QVariant("M1Q") << "3" << "3Q";
        QTest::newRow("clear 1B") << QVariant("1B") << "" << "B";
        // C is not stored; it clears the status just as an empty flag does, and the upload letter
        // B stays.
        QTest::newRow("C clears") << QVariant("1B") << "C" << "B";
        QTest::newRow("lower c clears") << QVariant("MB") << " c " << "B";
        // A NULL column ends as empty text and does not stay NULL.
        QTest::newRow("NULL cleared is text") << QVariant() << "" << "";
        QTest::newRow("mq upper-cased") << QVariant("mq") << "1" << "1Q";
        // Only the outer blanks are trimmed: " M Q " becomes "M Q", then " Q" without the M, then
        // "3 Q".
        QTest::newRow("inner blank stays") << QVariant(" M Q ") << "3" << "3 Q";
        // The writer keeps quotes that the reader ignores: only the 3 between them is removed, and
        // M goes in front of the pair.
        QTest::newRow("quotes stay") << QVariant("\"3\"") << "M" << "M\"\"";
        QTest::newRow("flag trimmed, upper case") << QVariant("Q") << " m " << "MQ";
    }
    void updateQSOFlag()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, flag);
        QFETCH(QString, expected);
        // The second contact is there to show that the update is limited to the given key.
        OpenFlagsDb({stored, "M"});
        Window1& w = Window1::instance();
        testsupport::RecordingSeam seam;
        QVERIFY(w.UpdateQSOFlag(1, flag));
        QCOMPARE(Flags(1), QVariant(expected));
        QCOMPARE(Flags(2), QVariant("M")); // one contact only
        QCOMPARE(seam.messages, QStringList());
    }

    void updateQSOFlagShowsItsFailureAndGoesOn()
    {
        OpenFlagsDb({"M"});
        // The trigger aborts any update of Contacts with a known text, so the failure and its
        // wording are the same on each run.
        App().db()->exec("CREATE TRIGGER refuse BEFORE UPDATE ON Contacts "
                         "BEGIN SELECT RAISE(ABORT, 'locked for test'); END");
        testsupport::RecordingSeam seam;
        QVERIFY(!Window1::instance().UpdateQSOFlag(1, "3"));
        QCOMPARE(seam.messages, QStringList{"UpdateQSOFlag failed:\nlocked for test"});
        QCOMPARE(Flags(1), QVariant("M"));
    }

    void guardedFormTouchesNothingBelowKeyOne()
    {
        OpenFlagsDb({"M"});
        Window1& w = Window1::instance();
        const qint64 before = TotalChanges();
        QVERIFY(!w.SetQSOFlagForPriKey(0, "3"));
        QVERIFY(!w.SetQSOFlagForPriKey(-4, "3"));
        // Keys 0 and -4 must change no row at all; 1 is the lowest key accepted.
        QCOMPARE(TotalChanges(), before);
        QVERIFY(w.SetQSOFlagForPriKey(1, "1"));
        QCOMPARE(Flags(1), QVariant("1"));
    }

    void addUploadLetter_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<bool>("written");
        // An upload letter is upper-cased and appended at the end, whereas a status letter goes in
        // front.
        QTest::newRow("q on M") << QVariant("M") << "q" << QVariant("MQ") << true;
        QTest::newRow("B on 3Q") << QVariant("3Q") << "B" << QVariant("3QB") << true;
        QTest::newRow("Q on NULL") << QVariant() << "Q" << QVariant("Q") << true;
        // The stored text is upper-cased only for the comparison. Since Q is found in "mq",
        // nothing is written and the lower case stays.
        QTest::newRow("Q on mq: held once upper-cased") << QVariant("mq") << "Q" << QVariant("mq") << false;
        QTest::newRow("blank letter") << QVariant("M") << "  " << QVariant("M") << false;
    }
    void addUploadLetter()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, letter);
        QFETCH(QVariant, expected);
        QFETCH(bool, written);
        OpenFlagsDb({stored});
        Window1& w = Window1::instance();
        // Taken after OpenFlagsDb, so that the rows it inserts are not counted.
        const qint64 before = TotalChanges();
        w.AddQSOUploadFlag(1, letter);
        QCOMPARE(Flags(1), expected);
        // The count tells a skipped write from one that stores the same text again, which Flags()
        // alone could not show.
        QCOMPARE(TotalChanges() - before, qint64(written ? 1 : 0));
        // A second add writes nothing.
        const qint64 again = TotalChanges();
        w.AddQSOUploadFlag(1, letter);
        QCOMPARE(TotalChanges(), again);
    }

    void addUploadLetterResult()
    {
        OpenFlagsDb({"M"});
        Window1& w = Window1::instance();
        // The result says whether the contact carries the letter afterwards, not whether a write
        // took place, so a repeated call is also true.
        QVERIFY(w.AddQSOUploadFlag(1, "Q"));
        QVERIFY(w.AddQSOUploadFlag(1, "Q"));  // held already: still marked
        QVERIFY(!w.AddQSOUploadFlag(9, "Q")); // no such contact
        QVERIFY(!w.AddQSOUploadFlag(0, "Q"));
        QCOMPARE(Flags(1), QVariant("MQ"));
    }

    void uploadAndQslFailuresAreLoggedAndReported()
    {
        testsupport::FreshUserFolders folders;
        OpenFlagsDb({"M"});
        modSettings::TestMode = false;
        App().db()->exec("CREATE TRIGGER refuse BEFORE UPDATE ON Contacts "
                         "BEGIN SELECT RAISE(ABORT, 'locked for test'); END");
        Window1& w = Window1::instance();
        QVERIFY(!w.AddQSOUploadFlag(1, "B"));
        QVERIFY(!w.MarkQSLStatus(1, true, true));
        const QStringList log = testsupport::logEntries(folders.appData());
        // The whole entry must match, here with the key and SQLite's own text. Both calls return
        // false and leave their reason in the log, where UpdateQSOFlag shows a message.
        QVERIFY(log.contains("AddQSOUploadFlag failed for PriKey 1: locked for test"));
        QVERIFY(log.contains("MarkQSLStatus error: locked for test"));
    }

    void markQslStatus()
    {
        OpenFlagsDb({"M"});
        // One column starts as 'N' and the other as NULL, so that an unwanted write to either can
        // be seen.
        App().db()->exec("UPDATE Contacts SET QSL_Sent = 'N', QSL_Rcvd = NULL");
        Window1& w = Window1::instance();
        const qint64 before = TotalChanges();
        // Nothing to mark counts as success and writes nothing.
        QVERIFY(w.MarkQSLStatus(1, false, false));
        QCOMPARE(TotalChanges(), before);
        QVERIFY(w.MarkQSLStatus(1, false, true));
        // A false argument leaves its column alone: QSL_Sent keeps its 'N' when only the received
        // mark is set.
        QCOMPARE(Column(1, "QSL_Sent"), QVariant("N"));
        QCOMPARE(Column(1, "QSL_Rcvd"), QVariant("Y"));
        QVERIFY(w.MarkQSLStatus(1, true, false));
        QCOMPARE(Column(1, "QSL_Sent"), QVariant("Y"));
        QVERIFY(!w.MarkQSLStatus(0, true, true));
    }

    void resetEmptiesTheFiveColumnsOfTheOneSelectedContact()
    {
        OpenFlagsDb({"MQ", "1B"});
        // Without a WHERE clause this fills both contacts. QSL_Rcvd is left NULL to show that the
        // reset turns it into empty text as well.
        App().db()->exec("UPDATE Contacts SET QSL_Sent = 'Y', QSL_Rcvd = NULL, "
                         "LastCardSentFile = 'card.jpg', LastCardSentTimestamp = '2024-05-06 12:00'");
        Window1& w = listtest::OpenWindow();
        testsupport::RecordingSeam seam;
        // Row indexes start at 0, so this selects the contact with key 1.
        w.lbContacts->setSelectedRowIndex(0);
        w.ResetSelectedUploadStatus();
        QCOMPARE(seam.messages, QStringList());
        for (const char* column : {"QSOFlags", "QSL_Sent", "QSL_Rcvd", "LastCardSentFile", "LastCardSentTimestamp"})
            QCOMPARE(Column(1, column), QVariant(""));
        QCOMPARE(Flags(2), QVariant("1B"));
        QCOMPARE(w.lbContacts->cellTag(0, 6), QString()); // the list was reloaded
    }

    void resetRefusals()
    {
        OpenFlagsDb({"M", "1"});
        Window1& w = listtest::OpenWindow();
        testsupport::RecordingSeam seam;
        // Both the current row and the marked selection are emptied, so that no contact is left
        // for the reset to take.
        w.lbContacts->setSelectedRowIndex(-1);
        w.Selection().clear();
        w.ResetSelectedUploadStatus();
        w.SelectAllGridRows();
        w.ResetSelectedUploadStatus();
        // Both rows are still selected here, yet the message is about the running batch: that
        // check comes before the one for a single contact.
        w.mBatchRunning = true;
        w.ResetSelectedUploadStatus();
        w.ResetSelectedQSLStatus();
        // Put back before the comparisons, because a failing QCOMPARE leaves the function at once
        // and the shared window would keep the flag for the tests that follow.
        w.mBatchRunning = false;
        QCOMPARE(seam.messages, (QStringList{"Please select exactly one contact for this reset.",
                                             "Please select exactly one contact for this reset.",
                                             "Finish or stop card processing before resetting upload status.",
                                             "Finish or stop card processing before resetting a contact."}));
        QCOMPARE(Flags(1), QVariant("M"));
        QCOMPARE(Flags(2), QVariant("1"));
    }

    void transactionalResetSaysSo()
    {
        OpenFlagsDb({"M", "1"});
        Window1& w = listtest::OpenWindow();
        testsupport::RecordingSeam seam;
        w.lbContacts->setSelectedRowIndex(1);
        w.ResetSelectedQSLStatus();
        // The message names the contact's key, 2, not the row index 1. ResetSelectedUploadStatus,
        // by contrast, shows no message when it succeeds.
        QCOMPARE(seam.messages, QStringList{"QSL and upload status reset for record 2."});
        QCOMPARE(Flags(2), QVariant(""));
    }
};

ORV_TEST_MAIN(TestQSOFlags)
#include "test_qso_flags.moc"
