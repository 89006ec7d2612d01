// The flag dialog opened from a Status-cell press, and the one-row apply
// behind it and behind the Cards menu's set and clear commands.
#include "StatusFixture.h"
#include "Deadlines.h"
#include "TestMain.h"

#include "menus/mnuOrvandel.h"
#include "status/wndQSOFlag.h"

#include <QComboBox>
#include <QPushButton>
#include <QTimer>

using namespace statustest;

namespace {

// Presses the Status cell of a row and waits until the timer's dialog has
// come and gone.
void PressStatus(Window1& w, int row)
{
    QVERIFY(w.lbContacts_CellPressed(row, 6, 0, 0));
    QTRY_VERIFY_WITH_TIMEOUT(!w.tmrShowQSOFlag->isActive() && !w.mQSOFlagDialogOpen, testsupport::kPeerWaitMs);
}

// Answers the flag dialog: remembers the row it opened on, picks `choice`
// (-1: leave it) and leaves by `how` ("OK", "Cancel" or "close").
struct FlagAnswer {
    int openedOn = -2;
    int choice = -1;
    QString how = "OK";
    std::function<void()> whileOpen;

    void install(testsupport::RecordingSeam& seam)
    {
        seam.onDialog = [this](QDialog& d) {
            auto& dialog = dynamic_cast<wndQSOFlag&>(d);
            openedOn = dialog.cbFlag->currentIndex();
            if (whileOpen)
                whileOpen();
            if (choice >= 0)
                dialog.cbFlag->setCurrentIndex(choice);
            if (how == "OK")
                dialog.btnOK->click();
            else if (how == "Cancel")
                dialog.btnCancel->click();
            else
                dialog.close();
            return dialog.result();
        };
    }
};

void SetExclude(Window1& w, bool on, bool reload)
{
    w.mIgnoreExcludeChange = !reload;
    w.chkExclude->setChecked(on);
    w.mIgnoreExcludeChange = false;
}

QStringList StatusColumn(const Window1& w)
{
    QStringList texts;
    for (int r = 0; r < w.lbContacts->rowCount(); ++r)
        texts << w.lbContacts->cellText(r, 6);
    return texts;
}

} // namespace

class TestFlagDialog : public QObject {
    Q_OBJECT

private slots:
    void statusColumnAndFlaggingFromTheCell()
    {
        OpenFlagsDb({"", "Q", "MQ", "5B", "1L"});
        Window1& w = listtest::OpenWindow();
        QCOMPARE(StatusColumn(w), (QStringList{"", "", "Mailed", "Skipped Recent", "No Email"}));

        testsupport::RecordingSeam seam;
        FlagAnswer answer;
        answer.choice = 4; // Ignored
        answer.install(seam);
        PressStatus(w, 1);
        QCOMPARE(seam.dialogTitles, QStringList{"Flag"});
        QCOMPARE(answer.openedOn, 0); // Clear
        QCOMPARE(Flags(2), QVariant("3Q"));
        QCOMPARE(w.lbContacts->cellText(1, 6), QStringLiteral("Ignored"));
        QCOMPARE(w.lbContacts->selectedRowIndex(), 1);
        QCOMPARE(w.PriKey, qint64(2));
        QCOMPARE(w.mPendingQSOFlagRow, -1);

        // "Clear" on MQ leaves the upload letter and an empty cell.
        answer.choice = 0;
        PressStatus(w, 2);
        QCOMPARE(answer.openedOn, 1); // Mailed
        QCOMPARE(Flags(3), QVariant("Q"));
        QCOMPARE(w.lbContacts->cellText(2, 6), QString());
    }

    void leavingWithoutAChangeWritesNothing_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("how");
        QTest::newRow("same flag, OK") << 1 << "OK";
        QTest::newRow("other flag, Cancel") << 4 << "Cancel";
        QTest::newRow("other flag, close box") << 4 << "close";
    }
    void leavingWithoutAChangeWritesNothing()
    {
        QFETCH(int, choice);
        QFETCH(QString, how);
        OpenFlagsDb({"", "MB"});
        Window1& w = listtest::OpenWindow();
        testsupport::RecordingSeam seam;
        FlagAnswer answer;
        answer.choice = choice;
        answer.how = how;
        answer.install(seam);
        const qint64 before = TotalChanges();
        PressStatus(w, 1);
        QCOMPARE(answer.openedOn, 1);
        QCOMPARE(TotalChanges(), before);
        QCOMPARE(Flags(2), QVariant("MB"));
        QCOMPARE(w.lbContacts->cellText(1, 6), QStringLiteral("Mailed"));
    }

    void pressWhileOpenIsSwallowed()
    {
        OpenFlagsDb({"", "", ""});
        Window1& w = listtest::OpenWindow();
        testsupport::RecordingSeam seam;
        FlagAnswer answer;
        bool handled = false;
        answer.whileOpen = [&] {
            handled = w.lbContacts_CellPressed(2, 6, 0, 0);
            QCOMPARE(w.mPendingQSOFlagRow, 0);
            QVERIFY(!w.tmrShowQSOFlag->isActive());
        };
        answer.install(seam);
        PressStatus(w, 0);
        QVERIFY(handled);
        QCOMPARE(seam.dialogTitles.size(), 1);
        // The dialog opens from its timer only, for a row left pending.
        QVERIFY(!w.tmrShowQSOFlag->isActive());
        QCOMPARE(w.mPendingQSOFlagRow, -1);
        QCOMPARE(seam.dialogTitles.size(), 1);
    }

    void pendingRowThatIsGoneOpensNothing()
    {
        OpenFlagsDb({"", ""});
        Window1& w = listtest::OpenWindow();
        testsupport::RecordingSeam seam;
        w.mPendingQSOFlagRow = 5;
        w.tmrShowQSOFlag_Action();
        QCOMPARE(w.mPendingQSOFlagRow, -1);
        QCOMPARE(seam.dialogTitles, QStringList());
    }

    void excludeSentMovesToTheNeighbour()
    {
        OpenFlagsDb({"", "Q", "", "B"});
        Window1& w = listtest::OpenWindow();
        SetExclude(w, true, true);
        QCOMPARE(listtest::HeldKeys(w), (QList<qint64>{1, 2, 3, 4}));
        testsupport::RecordingSeam seam;
        FlagAnswer answer;
        answer.choice = 4;
        answer.install(seam);

        PressStatus(w, 1); // the middle row: the next one takes its place
        QCOMPARE(listtest::HeldKeys(w), (QList<qint64>{1, 3, 4}));
        QCOMPARE(w.lbContacts->selectedRowIndex(), 1);
        QCOMPARE(w.PriKey, qint64(3));

        PressStatus(w, 2); // the last row: the new last one
        QCOMPARE(listtest::HeldKeys(w), (QList<qint64>{1, 3}));
        QCOMPARE(w.lbContacts->selectedRowIndex(), 1);
        QCOMPARE(w.PriKey, qint64(3));

        w.lbContacts_RowPressed(0, Qt::NoModifier); // clicked
        w.ApplyQSOFlagToCurrentRow("3");
        PressStatus(w, 0); // the only row: nothing is current
        QCOMPARE(w.lbContacts->rowCount(), 0);
        QCOMPARE(w.PriKey, qint64(0));
        const QStringList stored{Flags(1).toString(), Flags(2).toString(), Flags(3).toString(), Flags(4).toString()};
        QCOMPARE(stored, (QStringList{"3", "3Q", "3", "3B"}));
    }

    void clearingUnderExcludeSentKeepsTheRow()
    {
        OpenFlagsDb({"M", "1B"});
        Window1& w = listtest::OpenWindow();
        SetExclude(w, true, false); // ticked, the loaded rows kept
        w.lbContacts_RowPressed(1, Qt::NoModifier); // clicked
        w.ApplyQSOFlagToCurrentRow("");
        QCOMPARE(w.lbContacts->rowCount(), 2);
        QCOMPARE(w.lbContacts->cellText(1, 6), QString());
        QCOMPARE(Flags(2), QVariant("B"));
    }

    void menuSetAndClearOnTheCurrentContact()
    {
        OpenFlagsDb({"3", ""});
        Window1& w = listtest::OpenWindow();
        testsupport::RecordingSeam seam;
        const qint64 before = TotalChanges();
        w.lbContacts_RowPressed(0, Qt::NoModifier); // clicked
        QVERIFY(mnuOrvandel::instance().Dispatch("mnuItemSetSentFlag")); // already "Ignored"
        QCOMPARE(TotalChanges(), before);
        w.SetSampleGlobals(); // no contact current
        QVERIFY(mnuOrvandel::instance().Dispatch("mnuItemClearFlag"));
        QCOMPARE(TotalChanges(), before);
        w.lbContacts_RowPressed(1, Qt::NoModifier); // clicked
        QVERIFY(mnuOrvandel::instance().Dispatch("mnuItemSetSentFlag"));
        QCOMPARE(Flags(2), QVariant("3"));
        w.lbContacts_RowPressed(0, Qt::NoModifier); // clicked
        QVERIFY(mnuOrvandel::instance().Dispatch("mnuItemClearFlag"));
        QCOMPARE(Flags(1), QVariant(""));
        QCOMPARE(seam.messages, QStringList());
    }

    // Another program changed a contact's flags after its row was read:
    // the set and clear commands and the dialog go by the flags as stored
    // (the dialog opens on them), not by the Status the row still shows.
    void actsOnTheFlagsAsStored_data()
    {
        QTest::addColumn<QList<QVariant>>("flags");
        QTest::addColumn<QString>("elsewhere"); // key 2's flags, written by another program
        QTest::addColumn<QString>("command");   // a menu command, or "" for the dialog choosing Mailed
        QTest::addColumn<QString>("after");
        QTest::newRow("Set Sent Flag, cleared elsewhere") << QList<QVariant>{"", "3"} << "" << "mnuItemSetSentFlag"
                                                           << "3";
        QTest::newRow("Clear Flag, mailed elsewhere") << QList<QVariant>{"", ""} << "M" << "mnuItemClearFlag" << "";
        QTest::newRow("the dialog, cleared elsewhere") << QList<QVariant>{"", "MB"} << "B" << "" << "MB";
    }
    void actsOnTheFlagsAsStored()
    {
        QFETCH(QList<QVariant>, flags);
        QFETCH(QString, elsewhere);
        QFETCH(QString, command);
        QFETCH(QString, after);
        OpenFlagsDb(flags);
        Window1& w = listtest::OpenWindow();
        const QString shownBefore = w.lbContacts->cellText(1, 6);
        {
            SQLite::Database other(App().db()->getFilename(), SQLite::OPEN_READWRITE);
            SQLite::Statement write(other, "UPDATE Contacts SET QSOFlags = ? WHERE PriKey = 2");
            write.bind(1, elsewhere.toStdString());
            write.exec();
        }
        QCOMPARE(w.lbContacts->cellText(1, 6), shownBefore); // the row as it was read
        testsupport::RecordingSeam seam;
        if (command.isEmpty()) {
            FlagAnswer answer;
            answer.choice = 1; // Mailed
            answer.install(seam);
            PressStatus(w, 1);
            QCOMPARE(answer.openedOn, 0); // Clear, as stored
        } else {
            w.lbContacts_RowPressed(1, Qt::NoModifier); // clicked
            QVERIFY(mnuOrvandel::instance().Dispatch(command));
        }
        QCOMPARE(Flags(2), QVariant(after));
        QCOMPARE(seam.messages, QStringList());
    }
};

ORV_TEST_MAIN(TestFlagDialog)
#include "test_flag_dialog.moc"
