// The card comment: the comment in force per comment type, the four types
// chosen in the combo (prompt, cancel, saved comments), and the prompt.
#include "CardTestSupport.h"
#include "RecordingSeam.h"
#include "TestMain.h"

#include "card/wndCustomComments.h"
#include "card/wndInputComment.h"
#include "core/modLog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace cardtest;

// Chooses rows in the comment combo and checks what the window makes of them: its handler opens a
// dialog for the rows other than Default, keeps the text in TempComment and the row in
// CommentType, and returns to row 0 when a prompt is cancelled. RecordingSeam passes each dialog
// to seam.onDialog, where the test types, clicks and returns the result. The dialog runs inside
// choose(), so seam and callback must be in place before it. Window, settings and log file are
// shared, and init() resets what the tests rely on.
class TestCardComment : public QObject {
    Q_OBJECT

    static int logCount(const QString& line)
    {
        QFile f(modLog::GetLogFile());
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        // The separator in front and the line end behind make only whole entries count; a longer
        // entry that merely contains the text is not taken. A log that can't be opened counts as
        // 0, which fits a file init() has removed.
        return int(f.readAll().count((QStringLiteral(" | ") + line + QLatin1Char('\n')).toUtf8()));
    }

    // The operator picks a row: the combo's selection event runs the handler.
    static void choose(int row) { Window1::instance().cbCommentType->setCurrentIndex(row); }

private Q_SLOTS:
    void init()
    {
        Window1& w = freshWindow();
        w.fakereadImageCongfigFile();
        // Has to follow freshWindow(), which empties the default comment.
        modSettings::DefaultCardComment = QStringLiteral("default comment");
        QFile::remove(modLog::GetLogFile());
    }

    // Default and "no row" give the default comment whatever is held. The other rows give the held
    // comment unless it is only blanks; blanks matter for that test alone, so "  held " comes back
    // untrimmed.
    void commentInForce_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Default ignores the held comment") << 0 << "held" << "default comment";
        QTest::newRow("One Time") << 1 << "held" << "held";
        QTest::newRow("Temporary, blanks only") << 2 << "   " << "default comment";
        QTest::newRow("Custom keeps surrounding blanks") << 3 << "  held " << "  held ";
        QTest::newRow("no row selected") << -1 << "held" << "default comment";
    }

    void commentInForce()
    {
        QFETCH(int, row);
        QFETCH(QString, held);
        QFETCH(QString, expected);
        Window1& w = Window1::instance();
        // With signals on, row 1, 2 or 3 would run the handler and open a dialog. Blocked,
        // CommentType stays 0 throughout, so the expected "held" for row 1 also shows that
        // EffectiveCommentForCard() goes by the combo's row.
        w.cbCommentType->blockSignals(true);
        w.cbCommentType->setCurrentIndex(row);
        w.cbCommentType->blockSignals(false);
        w.TempComment = held;
        QCOMPARE(w.EffectiveCommentForCard(), expected);
    }

    void oneTimeCommentIsTypedAndDrawn()
    {
        testsupport::RecordingSeam seam;
        QString prompt;
        QString startText;
        seam.onDialog = [&](QDialog& dialog) {
            // A cast to a reference throws std::bad_cast if some other dialog was opened, so a
            // wrong dialog can't pass unnoticed.
            auto& input = dynamic_cast<wndInputComment&>(dialog);
            prompt = input.lblPrompt->text();
            startText = input.txtComment->text();
            input.txtComment->setText(QStringLiteral("  Tnx <QRZCALL>!  "));
            input.cmdOK->click();
            return input.result();
        };
        Window1& w = Window1::instance();
        // Held text that must not reach the prompt: One Time starts empty, while Temporary, in the
        // next test, starts with the held comment.
        w.TempComment = QStringLiteral("earlier");
        const QImage before = w.mRenderedCard;
        choose(1);
        QCOMPARE(seam.dialogTitles, QStringList{QStringLiteral("Replacing default card comment")});
        QCOMPARE(prompt, QStringLiteral("This comment will only be used once. Please enter your comment below."));
        QCOMPARE(startText, QString());
        // OK trims the outer blanks but leaves <QRZCALL> as typed; placeholders are still
        // unresolved in the held comment.
        QCOMPARE(w.TempComment, QStringLiteral("Tnx <QRZCALL>!"));
        QCOMPARE(w.CommentType, 1);
        QCOMPARE(w.cbCommentType->currentIndex(), 1);
        QVERIFY(!w.mIgnoreCommentTypeChange);
        QVERIFY(!w.mRenderedCard.isNull() && w.mRenderedCard.cacheKey() != before.cacheKey());
    }

    void cancelledPromptReturnsToDefaultOnce()
    {
        testsupport::RecordingSeam seam;
        QString startText;
        seam.onDialog = [&](QDialog& dialog) {
            auto& input = dynamic_cast<wndInputComment&>(dialog);
            startText = input.txtComment->text();
            input.cmdCancel->click();
            return input.result();
        };
        modSettings::TestMode = true;
        Window1& w = Window1::instance();
        w.TempComment = QStringLiteral("held");
        choose(2);
        // Switched off before the first check, because a failing QCOMPARE leaves the function at
        // once.
        modSettings::TestMode = false;
        QCOMPARE(startText, QStringLiteral("held"));
        // Going back to row 0 runs the handler a second time, and that run must not open another
        // dialog.
        QCOMPARE(seam.dialogTitles.size(), 1);
        QCOMPARE(w.cbCommentType->currentIndex(), 0);
        QCOMPARE(w.CommentType, 0);
        QVERIFY(w.TempComment.isEmpty());
        QVERIFY(!w.mIgnoreCommentTypeChange);
        // The operator's choice and the program's own return to Default.
        QCOMPARE(logCount(QStringLiteral("Comment selected.")), 2);
    }

    void confirmingAnEmptyPromptKeepsTheRowWithTheDefault()
    {
        testsupport::RecordingSeam seam;
        seam.onDialog = [](QDialog& dialog) {
            dynamic_cast<wndInputComment&>(dialog).cmdOK->click();
            // Returns Accepted itself, whatever result the dialog holds, so the test fixes what
            // the window does after acceptance: row 1 stays, and the empty comment falls back to
            // the default.
            return int(QDialog::Accepted);
        };
        Window1& w = Window1::instance();
        choose(1);
        QCOMPARE(w.cbCommentType->currentIndex(), 1);
        QCOMPARE(w.EffectiveCommentForCard(), QStringLiteral("default comment"));
    }

    // Closing the dialog changes no held text; that text decides the row. With nothing held the
    // combo goes from 3 back to 0, with "from Temporary" held it stays at 3.
    void customCommentClosedWithoutChoice_data()
    {
        QTest::addColumn<QString>("held");
        QTest::addColumn<int>("row");
        QTest::newRow("nothing held: back to Default") << "" << 0;
        QTest::newRow("held comment stays in force") << "from Temporary" << 3;
    }

    void customCommentClosedWithoutChoice()
    {
        QFETCH(QString, held);
        QFETCH(int, row);
        testsupport::RecordingSeam seam;
        int shown = 0;
        seam.onDialog = [&](QDialog& dialog) {
            ++shown;
            dynamic_cast<wndCustomComments&>(dialog).btnClose->click();
            return int(QDialog::Rejected);
        };
        modSettings::TestMode = true;
        Window1& w = Window1::instance();
        w.TempComment = held;
        choose(3);
        modSettings::TestMode = false;
        // The count also covers the way back to row 0, which must not show the dialog again.
        QCOMPARE(shown, 1);
        QCOMPARE(w.cbCommentType->currentIndex(), row);
        QCOMPARE(w.CommentType, row);
        QCOMPARE(w.TempComment, held);
        QCOMPARE(logCount(QStringLiteral("Opening custom comments.")), 1);
        QCOMPARE(logCount(QStringLiteral("Closing custom comments.")), 1);
    }

    void customCommentChosen()
    {
        testsupport::RecordingSeam seam;
        int limit = 0;
        seam.onDialog = [&](QDialog& dialog) {
            auto& custom = dynamic_cast<wndCustomComments&>(dialog);
            limit = custom.MaxCommentLen;
            custom.txtCommentInput->setText(QStringLiteral("  Typed <BAND>  "));
            custom.btnSelect->click();
            return custom.result();
        };
        // Set before the choice and unlike the usual 80, so finding 44 in the dialog shows that it
        // takes the limit in force when it opens.
        GlobalVariables::MAXCOMMENTLEN = 44;
        Window1& w = Window1::instance();
        choose(3);
        QCOMPARE(limit, 44);
        QCOMPARE(w.TempComment, QStringLiteral("Typed <BAND>"));
        QCOMPARE(w.cbCommentType->currentIndex(), 3);
        QCOMPARE(w.CommentType, 3);

        // Default empties the held comment.
        choose(0);
        QVERIFY(w.TempComment.isEmpty());
        QCOMPARE(w.CommentType, 0);
    }

    void promptDialogOnItsOwn()
    {
        GlobalVariables::MAXCOMMENTLEN = 80;
        wndInputComment dialog;
        QCOMPARE(dialog.lblPrompt->text(), QStringLiteral("Max Input Length: 80 characters."));
        QCOMPARE(dialog.width(), 788);
        // After trimming, 20 characters and 100 x's remain, 120 in all. The label states a limit
        // of 80, but the text set here comes back whole.
        dialog.txtComment->setText(QStringLiteral("  inner  blanks stay  ") + QString(100, QLatin1Char('x')));
        dialog.show();
        // A QDialog normally closes on Escape and may press its default button on Return. Here
        // neither key may close the prompt or select anything; only the buttons do.
        QTest::keyClick(dialog.txtComment, Qt::Key_Return);
        QTest::keyClick(dialog.txtComment, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.WasSelected);
        dialog.cmdOK->click();
        QVERIFY(dialog.WasSelected);
        QCOMPARE(dialog.SelectedComment, QStringLiteral("inner  blanks stay  ") + QString(100, QLatin1Char('x')));
        // Cancel after OK takes the choice back: both the flag and the text are cleared.
        dialog.cmdCancel->click();
        QVERIFY(!dialog.WasSelected);
        QVERIFY(dialog.SelectedComment.isEmpty());
    }

    void consumingResolverTakesTheOneTimeComment()
    {
        Window1& w = Window1::instance();
        GlobalVariables::ContactBand = QStringLiteral("20m");
        // The combo still stands at row 0, so unlike EffectiveCommentForCard() this resolver goes
        // by CommentType. It fills in <BAND> and uses the comment up: the type returns to 0 and
        // the held text becomes the default comment.
        w.CommentType = 1;
        w.TempComment = QStringLiteral("once on <BAND>");
        QCOMPARE(w.ResolveCardComment(), QStringLiteral("once on 20m"));
        QCOMPARE(w.CommentType, 0);
        QCOMPARE(w.TempComment, QStringLiteral("default comment"));
    }
};

ORV_TEST_MAIN(TestCardComment)
#include "test_card_comment.moc"
