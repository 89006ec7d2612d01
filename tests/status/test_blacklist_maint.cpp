// The blacklist maintenance window and the call-sign input dialog it uses.
#include "StatusFixture.h"
#include "TestFiles.h"
#include "TestMain.h"
#include "TinyFileLimit.h"

#include "core/modPaths.h"
#include "status/wndBlacklistMaint.h"
#include "status/wndInputCallsign.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace statustest;

namespace {

// Drives the blacklist maintenance window and its call-sign dialog through their widgets, with a
// recording seam standing in for the user. A test writes the file before it constructs the window,
// installs an answer for the dialog or queues one for a question, then clicks or calls the slot.
// It then compares two views that may differ: the rows shown, which are sorted, and the bytes on
// disk, where adds stay in the order typed until a delete rewrites the file. The last tests use
// the dialog alone, for its upper-casing, its caret and its ways of closing.
QStringList Rows(const wndBlacklistMaint& w)
{
    QStringList rows;
    for (int i = 0; i < w.lbBlacklist->count(); ++i)
        rows << w.lbBlacklist->item(i)->text();
    return rows;
}

// Answers every call-sign input dialog by typing `text` and pressing OK.
void AnswerInput(testsupport::RecordingSeam& seam, const QString& text)
{
    // The text is captured by value because the handler outlives this call: it stays in place
    // until the next AnswerInput replaces it. The cast is to a reference, so a dialog of another
    // type throws instead of being answered wrongly.
    seam.onDialog = [text](QDialog& d) {
        auto& input = dynamic_cast<wndInputCallsign&>(d);
        input.txtCallsign->setText(text);
        input.btnOK->click();
        return input.result();
    };
}

// Rows count in the sorted order shown, not in file order.
void Select(wndBlacklistMaint& w, int row) { w.lbBlacklist->setCurrentRow(row); }

} // namespace

class TestBlacklistMaint : public QObject {
    Q_OBJECT

private slots:
    // Adds here are appended without looking for repeats, unlike the main window's add, so typing
    // Q1ABC twice leaves two lines in the file and two rows in the list.
    void addToAMissingFileAndRepeats()
    {
        testsupport::FreshUserFolders folders;
        const QString path = modPaths::GetBlacklistFile();
        testsupport::RecordingSeam seam;
        wndBlacklistMaint w;
        QCOMPARE(Rows(w), QStringList());
        QVERIFY(!w.btnDelete->isEnabled());

        AnswerInput(seam, " q1abc ");
        w.btnAdd->click();
        QCOMPARE(ReadBytes(path), QByteArray("Q1ABC\n"));
        AnswerInput(seam, "k2xyz");
        w.btnAdd->click();
        AnswerInput(seam, "Q1ABC");
        w.btnAdd->click();
        QCOMPARE(Rows(w), (QStringList{"K2XYZ", "Q1ABC", "Q1ABC"})); // sorted, repeats shown
        QCOMPARE(ReadBytes(path), QByteArray("Q1ABC\nK2XYZ\nQ1ABC\n"));

        AnswerInput(seam, "   "); // blank: nothing
        w.btnAdd->click();
        QCOMPARE(ReadBytes(path), QByteArray("Q1ABC\nK2XYZ\nQ1ABC\n"));

        // Row 2 is the second Q1ABC. Deletion goes by call sign and not by row, so the copy in row
        // 1 goes too and only K2XYZ is left.
        Select(w, 2);
        QVERIFY(w.btnDelete->isEnabled());
        w.btnDelete->click(); // without a question, every copy
        QCOMPARE(ReadBytes(path), QByteArray("K2XYZ\n"));
        QCOMPARE(Rows(w), QStringList{"K2XYZ"});
        QCOMPARE(seam.questions, QStringList());
        QCOMPARE(seam.messages, QStringList());
    }

    void appendStartsOnANewLine()
    {
        testsupport::FreshUserFolders folders;
        const QString path = modPaths::GetBlacklistFile();
        // Without a final line break, a plain append would run the two calls together as
        // W9ZZQ1ABC.
        testsupport::writeFile(path, "W9ZZ");
        testsupport::RecordingSeam seam;
        wndBlacklistMaint w;
        AnswerInput(seam, "Q1ABC");
        w.btnAdd->click();
        QCOMPARE(ReadBytes(path), QByteArray("W9ZZ\nQ1ABC\n"));
        QCOMPARE(Rows(w), (QStringList{"Q1ABC", "W9ZZ"}));
    }

    // A delete rewrites the whole file from the normalised calls: the blank line goes, the padding
    // goes, and both spellings of Q1ABC count as the same call, including the last one, which has
    // no line break.
    void deleteRewritesNormalisedAndSorted()
    {
        testsupport::FreshUserFolders folders;
        const QString path = modPaths::GetBlacklistFile();
        testsupport::writeFile(path, " w9zz \n\nk2xyz\nQ1ABC\n q1abc");
        testsupport::RecordingSeam seam;
        wndBlacklistMaint w;
        QCOMPARE(Rows(w), (QStringList{"K2XYZ", "Q1ABC", "Q1ABC", "W9ZZ"}));
        Select(w, 1);
        w.DeleteSelectedCallsign();
        QCOMPARE(ReadBytes(path), QByteArray("K2XYZ\nW9ZZ\n"));
    }

    void doublePressAsksFirst()
    {
        testsupport::FreshUserFolders folders;
        const QString path = modPaths::GetBlacklistFile();
        testsupport::writeFile(path, "K2XYZ\nQ1ABC\n");
        testsupport::RecordingSeam seam;
        wndBlacklistMaint w;
        Select(w, 1);
        // Queued before the press, because the question takes its answer while the slot is still
        // running.
        seam.answers << 1; // Cancel
        w.lbBlacklist_DoublePressed();
        QCOMPARE(seam.questions, QStringList{"Remove Q1ABC from the blacklist?\n"});
        QCOMPARE(ReadBytes(path), QByteArray("K2XYZ\nQ1ABC\n"));
        // The cancelled question left row 1 selected, so the second press asks about Q1ABC again
        // without a new Select.
        seam.answers << 0; // Delete
        w.lbBlacklist_DoublePressed();
        QCOMPARE(ReadBytes(path), QByteArray("K2XYZ\n"));
    }

    void deleteWithoutSelection()
    {
        testsupport::FreshUserFolders folders;
        testsupport::writeFile(modPaths::GetBlacklistFile(), "K2XYZ\n");
        testsupport::RecordingSeam seam;
        wndBlacklistMaint w;
        // With nothing selected the two paths differ: the delete tells the user to select a
        // callsign, while the double press returns silently. That is why one message is expected
        // from two calls.
        w.lbBlacklist->clearSelection();
        w.DeleteSelectedCallsign();
        w.lbBlacklist_DoublePressed(); // no row: no question
        QCOMPARE(seam.messages, QStringList{"Select a callsign to delete."});
        QCOMPARE(seam.questions, QStringList());
    }

    void failedRewriteKeepsTheOldFile()
    {
        testsupport::FreshUserFolders folders;
        const QString path = modPaths::GetBlacklistFile();
        testsupport::writeFile(path, "K2XYZ\nQ1ABC\n");
        testsupport::RecordingSeam seam;
        wndBlacklistMaint w;
        Select(w, 0);
        {
            // Removing K2XYZ leaves Q1ABC and its line break, 6 bytes against a limit of 4, so the
            // rewrite cannot finish. The window turns the failure into a message, where the main
            // window's add lets a FileError through, and its rows still match the old file.
            TinyFileLimit limit;
            w.DeleteSelectedCallsign();
        }
        QCOMPARE(seam.messages, QStringList{"Could not update blacklist."});
        QCOMPARE(ReadBytes(path), QByteArray("K2XYZ\nQ1ABC\n"));
        QCOMPARE(Rows(w), (QStringList{"K2XYZ", "Q1ABC"}));
    }

    // This window edits the file only. The contact K1A keeps its 2 after its call is deleted here,
    // whereas the main window's delete would have removed it.
    void nothingTouchesContacts()
    {
        testsupport::FreshUserFolders folders;
        OpenFlagsDb({"2"});
        testsupport::writeFile(modPaths::GetBlacklistFile(), "K1A\n");
        testsupport::RecordingSeam seam;
        wndBlacklistMaint w;
        Select(w, 0);
        w.DeleteSelectedCallsign();
        QCOMPARE(Flags(1), QVariant("2"));
    }

    void inputUpperCasesAndKeepsTheCaret()
    {
        wndInputCallsign input;
        input.show();
        QVERIFY(QTest::qWaitForWindowExposed(&input));
        QTest::keyClicks(input.txtCallsign, "q1bc");
        QCOMPARE(input.txtCallsign->text(), QStringLiteral("Q1BC"));
        QCOMPARE(input.txtCallsign->cursorPosition(), 4);
        // Typing in the middle is the telling case: QLineEdit::setText moves the caret to the end,
        // so upper-casing through it must put the caret back. With the caret at 2, the typed
        // letter has to leave it at 3, not at 5.
        input.txtCallsign->setCursorPosition(2);
        QTest::keyClicks(input.txtCallsign, "a");
        QCOMPARE(input.txtCallsign->text(), QStringLiteral("Q1ABC"));
        QCOMPARE(input.txtCallsign->cursorPosition(), 3);
        // Spaces stay in the field while it is edited; the entered call is trimmed only when OK is
        // pressed.
        input.txtCallsign->setText(" w9zz ");
        QCOMPARE(input.txtCallsign->text(), QStringLiteral(" W9ZZ "));
        input.btnOK->click();
        QVERIFY(input.WasOK);
        QCOMPARE(input.EnteredCallsign, QStringLiteral("W9ZZ"));
    }

    // Return on an empty field counts as OK, so WasOK does not promise a call sign. A caller has
    // to check for a blank one itself, as the maintenance window does when it ignores a blank add.
    void inputKeysAndCloseBox_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("wasOK");
        QTest::newRow("Return, empty field") << "Return" << true;
        QTest::newRow("Escape") << "Escape" << false;
        QTest::newRow("close box") << "close" << false;
    }
    void inputKeysAndCloseBox()
    {
        QFETCH(QString, how);
        QFETCH(bool, wasOK);
        wndInputCallsign input;
        input.show();
        QVERIFY(QTest::qWaitForWindowExposed(&input));
        if (how == "close")
            input.close();
        else
            QTest::keyClick(input.txtCallsign, how == "Return" ? Qt::Key_Return : Qt::Key_Escape);
        QVERIFY(!input.isVisible());
        QCOMPARE(input.WasOK, wasOK);
        // Empty in all three cases, so only WasOK tells a confirmed empty field from a cancelled
        // dialog.
        QCOMPARE(input.EnteredCallsign, QString());
    }
};

ORV_TEST_MAIN(TestBlacklistMaint)
#include "test_blacklist_maint.moc"
