// The saved card comments: the file "DefComments.txt" and the dialog that
// adds, deletes, reloads and chooses them.
#include "CardTestSupport.h"
#include "RecordingSeam.h"
#include "TestMain.h"

#include "card/SavedComments.h"
#include "card/wndCustomComments.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace cardtest;

// Drives the saved comments dialog through its widgets and compares three things: the rows listed,
// the exact bytes on disk and the comment handed back. The dialog reads the file while it is being
// constructed, so a test prepares the file, the length limit and any message recorder first.
// Adding and deleting write the whole list back, while choosing a comment leaves the file alone.
// The file path is shared by the tests, so it is cleared before each of them.
class TestSavedComments : public QObject {
    Q_OBJECT

    static QString file() { return savedcomments::CommentsFile(); }

    static QByteArray fileBytes()
    {
        // The marker text keeps "no file" apart from "an empty file"; deleting the last comment
        // must leave the second, not the first. A folder at this path also reads as missing.
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    static QStringList listed(const wndCustomComments& d)
    {
        QStringList rows;
        for (int i = 0; i < d.lbCommentList->topLevelItemCount(); ++i)
            rows << d.lbCommentList->topLevelItem(i)->text(0);
        return rows;
    }

    static void selectRow(wndCustomComments& d, int row)
    {
        d.lbCommentList->setCurrentItem(d.lbCommentList->topLevelItem(row));
    }

private Q_SLOTS:
    void init()
    {
        freshWindow();
        // Two steps, because the path may hold either kind of entry: the first removes a plain
        // file, the second the folder that fileFailuresAreReported puts there. Whichever does not
        // apply has no effect.
        QFile::remove(file());
        QDir(file()).removeRecursively();
        GlobalVariables::MAXCOMMENTLEN = 80;
    }

    void firstAddCreatesTheFile()
    {
        testsupport::RecordingSeam seam;
        wndCustomComments d(80);
        QCOMPARE(listed(d), QStringList());
        // Opening the dialog must not create the file; the first Add does that.
        QCOMPARE(fileBytes(), QByteArray("<missing>"));
        d.txtCommentInput->setText(QStringLiteral("  73 de <MYCALL>  "));
        d.btnAdd->click();
        QCOMPARE(fileBytes(), QByteArray("73 de <MYCALL>\r\n"));
        QCOMPARE(listed(d), QStringList{QStringLiteral("73 de <MYCALL>")});
        // Add trims what it stores but leaves the input field as typed, and it does not select the
        // new row.
        QCOMPARE(d.txtCommentInput->text(), QStringLiteral("  73 de <MYCALL>  "));
        QVERIFY(d.lbCommentList->selectedItems().isEmpty());

        // A blank comment is ignored without a message, so the list stays at one row.
        d.txtCommentInput->setText(QStringLiteral("   "));
        d.btnAdd->click();
        QCOMPARE(listed(d).size(), 1);
        QCOMPARE(seam.messages, QStringList());
    }

    void readsAnyLineEndAndRewritesTrimmed()
    {
        // The text mixes CR LF, LF and a lone CR, starts with a byte order mark and has no line
        // end at the end. Blank lines are dropped and the others trimmed, but the duplicate "first
        // comment" is kept, which gives four comments.
        writeText(file(), "\xEF\xBB\xBF  first comment  \r\n\n   \rsecond\r\nfirst comment\nümlaut ✓");
        wndCustomComments d(80);
        const QStringList expected{QStringLiteral("first comment"), QStringLiteral("second"),
                                   QStringLiteral("first comment"), QStringLiteral("ümlaut ✓")};
        QCOMPARE(d.mComments, expected);
        QCOMPARE(listed(d), expected);

        // Row 1 is "second". Deleting it rewrites the rest with CR LF after each line and without
        // the byte order mark, and both equal comments stay.
        selectRow(d, 1);
        d.btnDelete->click();
        QCOMPARE(fileBytes(), QStringLiteral("first comment\r\nfirst comment\r\nümlaut ✓\r\n").toUtf8());

        // Reload shows what the file holds now.
        writeText(file(), "only\n");
        d.btnReload->click();
        QCOMPARE(listed(d), QStringList{QStringLiteral("only")});
        selectRow(d, 0);
        d.btnDelete->click();
        QCOMPARE(fileBytes(), QByteArray());
        d.btnDelete->click(); // nothing selected any more
        QCOMPARE(fileBytes(), QByteArray());
    }

    void inputIsCutToTheLimit_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<qint64>("layoutLimit");
        QTest::addColumn<int>("effective");
        // A limit of 80 wins over the layout's 50. With 0 the layout's 50 applies, and when that
        // is no usable number either, as with -3, the limit is 90.
        QTest::newRow("limit given") << 80 << qint64(50) << 80;
        QTest::newRow("from the layout") << 0 << qint64(50) << 50;
        QTest::newRow("none anywhere") << 0 << qint64(-3) << 90;
    }

    void inputIsCutToTheLimit()
    {
        QFETCH(int, limit);
        QFETCH(qint64, layoutLimit);
        QFETCH(int, effective);
        // Replaces the 80 from init and has to come before the dialog is built, since the prompt
        // already shows the limit right after construction.
        GlobalVariables::MAXCOMMENTLEN = layoutLimit;
        wndCustomComments d(limit);
        QCOMPARE(d.lblPrompt->text(), QStringLiteral("Max Input Length: %1 characters.").arg(effective));
        // 100 characters exceed all three limits in the table, so each row sees a cut. The cursor
        // must end up behind the last character that is kept.
        d.txtCommentInput->setText(QString(100, QLatin1Char('a')));
        QCOMPARE(d.txtCommentInput->text(), QString(effective, QLatin1Char('a')));
        QCOMPARE(d.txtCommentInput->cursorPosition(), effective);
        QCOMPARE(d.lblCurLen->text(), QStringLiteral("Current Length: %1").arg(effective));
        d.txtCommentInput->setText(QString(effective, QLatin1Char('b')));
        QCOMPARE(d.txtCommentInput->text().size(), effective);
    }

    void selectReturnsTheListedCommentWhole()
    {
        const QString longComment = QString(120, QLatin1Char('c'));
        writeText(file(), longComment.toUtf8() + "\r\nshort\r\n");
        wndCustomComments d(80);
        // Selecting a row copies its comment into the input field, where the limit cuts 120
        // characters to 80. Select then returns the listed text of 120, not the field, even after
        // the field was edited.
        selectRow(d, 0);
        QCOMPARE(d.txtCommentInput->text(), QString(80, QLatin1Char('c')));
        d.txtCommentInput->setText(QStringLiteral("edited"));
        d.btnSelect->click();
        QVERIFY(d.WasSelected);
        QCOMPARE(d.SelectedComment, longComment);
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }

    void selectWithoutRowTakesTheTypedText()
    {
        wndCustomComments d(80);
        // Shown first, so that the visibility checks can tell a dialog that stays open on blank
        // text from one that closes on real text.
        d.show();
        d.txtCommentInput->setText(QStringLiteral("   "));
        d.btnSelect->click();
        QVERIFY(d.isVisible());
        QVERIFY(!d.WasSelected);
        d.txtCommentInput->setText(QStringLiteral("  typed here "));
        d.btnSelect->click();
        QVERIFY(!d.isVisible());
        QCOMPARE(d.SelectedComment, QStringLiteral("typed here"));
        QCOMPARE(fileBytes(), QByteArray("<missing>")); // not saved
    }

    void doubleClickChoosesAndCloseChoosesNothing()
    {
        writeText(file(), "one\r\ntwo\r\n");
        {
            wndCustomComments d(80);
            d.lbCommentList_DoublePressed(); // no row: nothing
            QVERIFY(!d.WasSelected);
            selectRow(d, 1);
            d.lbCommentList_DoublePressed();
            QCOMPARE(d.SelectedComment, QStringLiteral("two"));
        }
        wndCustomComments d(80);
        d.show();
        // A row is selected here, so the empty result at the end shows that Return closed the
        // dialog without choosing that row.
        selectRow(d, 0);
        QTest::keyClick(d.txtCommentInput, Qt::Key_Return); // Close is the default button
        QVERIFY(!d.isVisible());
        QVERIFY(d.SelectedComment.isEmpty());
    }

    void fileFailuresAreReported()
    {
        // Created before the dialog, because the first message already comes from its constructor.
        // The failed save after Add gives the second message, yet the new comment stays in the
        // list.
        testsupport::RecordingSeam seam;
        QDir().mkpath(file()); // a folder where the file should be
        wndCustomComments d(80);
        QCOMPARE(seam.messages.size(), 1);
        QVERIFY(seam.messages[0].startsWith(QStringLiteral("LoadCommentsFromDisk ERROR: ")));
        d.txtCommentInput->setText(QStringLiteral("kept in the list"));
        d.btnAdd->click();
        QCOMPARE(seam.messages.size(), 2);
        QVERIFY(seam.messages[1].startsWith(QStringLiteral("SaveCommentsToDisk ERROR: ")));
        QCOMPARE(listed(d), QStringList{QStringLiteral("kept in the list")});
    }
};

ORV_TEST_MAIN(TestSavedComments)
#include "test_saved_comments.moc"
