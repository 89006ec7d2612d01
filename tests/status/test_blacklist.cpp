// The blacklist file and the main window's add, delete and test on it.
#include "StatusFixture.h"
#include "TestFiles.h"
#include "TestMain.h"
#include "TinyFileLimit.h"

#include "core/Errors.h"
#include "core/modPaths.h"
#include "status/modBlacklist.h"

#include <QFile>

using namespace statustest;


// Checks that the main window keeps the blacklist file and the current contact's QSOFlags in step,
// and that a hand-edited file is still understood. Each test makes its own user folders, so no
// list carries over from one to the next. Where a contact is involved, the file and the contacts
// database are set up first, the window is opened, a row is pressed to make its contact current,
// and only then is the add or delete called. The results are read back as raw file bytes and as
// column values straight from the database, not through the window's own state.
class TestBlacklist : public QObject {
    Q_OBJECT

private slots:
    // Both readers trim, upper-case and skip blank lines. They differ on repeats: LoadBlacklist
    // returns a set, while ReadLines keeps file order and every copy, so the five lines written
    // here give two calls in one and three in the other.
    void handEditedFileReadsAsASet()
    {
        testsupport::FreshUserFolders folders;
        Window1& w = Window1::instance();
        const QString path = modPaths::GetBlacklistFile();
        QCOMPARE(w.LoadBlacklist(), QSet<QString>());
        QVERIFY(!w.IsBlacklisted("Q1ABC"));
        QVERIFY(!QFile::exists(path)); // no reader creates it

        testsupport::writeFile(path, "\n   \n  q1abc \nQ1ABC\nk2xyz");
        QCOMPARE(w.LoadBlacklist(), (QSet<QString>{"Q1ABC", "K2XYZ"}));
        QCOMPARE(modBlacklist::ReadLines(path), (QStringList{"Q1ABC", "Q1ABC", "K2XYZ"}));
        // The call asked about is normalised like the lines of the file, so padding and lower case
        // still match. The match is on the whole call: Q1AB is not found although Q1ABC is listed.
        QVERIFY(w.IsBlacklisted(" q1abc "));
        QVERIFY(w.IsBlacklisted("K2XYZ")); // the last line lacks its line break
        QVERIFY(!w.IsBlacklisted("Q1AB"));
        QVERIFY(!w.IsBlacklisted("   "));

        // Windows line ends and letters beyond ASCII, as an editor may leave them.
        testsupport::writeFile(path, "k2xyz\r\n  dl1\xc3\xa4" "bc \r\n");
        QVERIFY(w.IsBlacklisted("K2XYZ"));
        // The literal is split because B and C are hex digits: joined, they would be read as part
        // of the \x84 escape. The expected bytes c3 84 are the upper-case form of the c3 a4 in the
        // file, so upper-casing has to work on decoded text, not on single bytes.
        QVERIFY(w.IsBlacklisted(QString::fromUtf8("DL1\xc3\x84" "BC")));
        QCOMPARE(w.LoadBlacklist(), (QSet<QString>{"K2XYZ", QString::fromUtf8("DL1\xc3\x84" "BC")}));
    }

    // A list that exists but cannot be read answers "not blacklisted" instead of throwing, and the
    // failure shows up only as a log entry.
    void unreadableFileIsNotBlacklisted()
    {
        testsupport::FreshUserFolders folders;
        modSettings::TestMode = true;
        QDir().mkpath(modPaths::GetBlacklistFile()); // a folder in the file's place
        QVERIFY(!Window1::instance().IsBlacklisted("Q1ABC"));
        modSettings::TestMode = false;
        const QStringList log = testsupport::logEntries(folders.appData());
        QVERIFY(!log.filter("Blacklist read error: ").isEmpty());
    }

    // The rows fix what happens to the flags: an add puts 2 in front, replacing an M but keeping a
    // Q, and a delete takes only the 2 away. So 2Q stays 2Q on add and becomes Q on delete. A NULL
    // does not come back: it ends as an empty string, like the row that began empty.
    void addAndDelete_data()
    {
        QTest::addColumn<QVariant>("flags");
        QTest::addColumn<QString>("afterAdd");
        QTest::addColumn<QString>("afterDelete");
        QTest::newRow("none") << QVariant("") << "2" << "";
        QTest::newRow("NULL") << QVariant() << "2" << "";
        QTest::newRow("2") << QVariant("2") << "2" << "";
        QTest::newRow("2Q keeps its upload letter") << QVariant("2Q") << "2Q" << "Q";
        QTest::newRow("M replaced on add") << QVariant("M") << "2" << "";
    }
    void addAndDelete()
    {
        QFETCH(QVariant, flags);
        QFETCH(QString, afterAdd);
        QFETCH(QString, afterDelete);
        testsupport::FreshUserFolders folders;
        const QString path = modPaths::GetBlacklistFile();
        // Unsorted, padded and in lower case, so the comparison after the add shows that the whole
        // file is rewritten in normal form, not just extended by one line.
        testsupport::writeFile(path, "w9zz\n k2xyz \n");
        testsupport::OpenContactsDb({Contact("q1abc", flags, 0), Contact("K1TTT", "M", 1)});
        Window1& w = listtest::OpenWindow();
        testsupport::RecordingSeam seam;

        w.lbContacts_RowPressed(0, Qt::NoModifier); // clicked
        w.AddSelectedToBlacklist();
        QCOMPARE(ReadBytes(path), QByteArray("K2XYZ\nQ1ABC\nW9ZZ\n")); // sorted, upper case, once each
        QCOMPARE(Flags(1), QVariant(afterAdd));
        QCOMPARE(w.lbContacts->cellText(0, 6), QStringLiteral("Blacklisted")); // reloaded

        // The add has reloaded the list, so the contact is made current again before the delete.
        w.lbContacts_RowPressed(0, Qt::NoModifier); // clicked
        w.DeleteSelectedFromBlacklist();
        QCOMPARE(ReadBytes(path), QByteArray("K2XYZ\nW9ZZ\n"));
        QCOMPARE(Flags(1), QVariant(afterDelete));
        // The second contact is there as a control: neither action may touch the flags of a row
        // that was not pressed.
        QCOMPARE(Flags(2), QVariant("M"));
        QCOMPARE(seam.messages, QStringList());
    }

    // The contact listed is the current one, the row clicked last, whatever
    // else is selected.
    void addsTheCurrentContact()
    {
        testsupport::FreshUserFolders folders;
        testsupport::OpenContactsDb({Contact("Q1ABC", "", 0), Contact("Q2DEF", "", 1), Contact("Q3GHI", "", 2)});
        Window1& w = listtest::OpenWindow();
        w.lbContacts_RowPressed(0, Qt::NoModifier);
        // The Control press extends the selection to keys 1 and 3 and also makes key 3 the current
        // contact, so the two notions differ from here on.
        w.lbContacts_RowPressed(2, Qt::ControlModifier);
        QCOMPARE(w.SelectedPriKeys(), (QList<qint64>{1, 3}));
        w.AddSelectedToBlacklist();
        QCOMPARE(ReadBytes(modPaths::GetBlacklistFile()), QByteArray("Q3GHI\n"));
        QCOMPARE(Flags(1), QVariant(""));
        QCOMPARE(Flags(3), QVariant("2"));
    }

    // Taking a call off the list must not clear a status that has nothing to do with the
    // blacklist. An add would replace this M; a delete leaves it.
    void deleteKeepsOtherStatusLetters()
    {
        testsupport::FreshUserFolders folders;
        testsupport::OpenContactsDb({Contact("Q1ABC", "M", 0)});
        Window1& w = listtest::OpenWindow();
        w.lbContacts_RowPressed(0, Qt::NoModifier); // clicked
        w.DeleteSelectedFromBlacklist(); // not listed, no file: nothing to rewrite
        QVERIFY(!QFile::exists(modPaths::GetBlacklistFile()));
        QCOMPARE(Flags(1), QVariant("M"));
    }

    // When the call is already listed, the file is not rewritten, not even to tidy its padding and
    // repeats. The contact is still marked: in 1B the 1 gives way to 2 and the B stays, giving 2B.
    void addingAListedCallLeavesTheFileAlone()
    {
        testsupport::FreshUserFolders folders;
        const QString path = modPaths::GetBlacklistFile();
        testsupport::writeFile(path, " q1abc\nQ1ABC\n");
        testsupport::OpenContactsDb({Contact("Q1ABC", "1B", 0)});
        Window1& w = listtest::OpenWindow();
        w.lbContacts_RowPressed(0, Qt::NoModifier); // clicked
        w.AddSelectedToBlacklist();
        QCOMPARE(ReadBytes(path), QByteArray(" q1abc\nQ1ABC\n"));
        QCOMPARE(Flags(1), QVariant("2B"));
    }

    void noContactCurrent()
    {
        testsupport::FreshUserFolders folders;
        testsupport::OpenContactsDb({Contact("Q1ABC", "", 0)});
        Window1& w = listtest::OpenWindow();
        testsupport::RecordingSeam seam;
        // Must come after the window is open and before the two calls. Each of them then gives its
        // message and returns before touching the file or the flags.
        w.SetSampleGlobals(); // no contact current
        w.AddSelectedToBlacklist();
        w.DeleteSelectedFromBlacklist();
        QCOMPARE(seam.messages, (QStringList{"Please select a contact first.", "Please select a contact first."}));
        QVERIFY(!QFile::exists(modPaths::GetBlacklistFile()));
        QCOMPARE(Flags(1), QVariant(""));
    }

    void failedRewriteKeepsTheOldList()
    {
        testsupport::FreshUserFolders folders;
        const QString path = modPaths::GetBlacklistFile();
        testsupport::writeFile(path, "K2XYZ\nW9ZZ\n");
        testsupport::OpenContactsDb({Contact("Q1ABC", "M", 0)});
        Window1& w = listtest::OpenWindow();
        w.lbContacts_RowPressed(0, Qt::NoModifier); // clicked
        {
            // The new list would take 17 bytes and the limit is 4, so the write fails part-way.
            // The inner block lifts the limit again before the checks, since it holds for every
            // file the process writes, not just this one.
            TinyFileLimit limit;
            QVERIFY_THROWS_EXCEPTION(FileError, w.AddSelectedToBlacklist());
        }
        QCOMPARE(ReadBytes(path), QByteArray("K2XYZ\nW9ZZ\n"));
        QCOMPARE(Flags(1), QVariant("M")); // the add ended before the letter
    }

    // Whether the file exists decides, not what it holds: a missing file gives the message, a file
    // of zero bytes is opened. The single URL at the end also shows that the first call opened
    // nothing.
    void viewOpensTheFileInTheDesktopEditor()
    {
        testsupport::FreshUserFolders folders;
        Window1& w = Window1::instance();
        testsupport::RecordingSeam seam;
        w.ViewBlacklist();
        QCOMPARE(seam.messages, QStringList{"Blacklist is empty."});
        testsupport::writeFile(modPaths::GetBlacklistFile(), "");
        w.ViewBlacklist();
        QCOMPARE(seam.openedUrls, QList<QUrl>{QUrl::fromLocalFile(modPaths::GetBlacklistFile())});
    }
};

ORV_TEST_MAIN(TestBlacklist)
#include "test_blacklist.moc"
