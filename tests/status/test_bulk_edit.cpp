// The bulk edit of selected contacts and its confirmation dialog.
#include "StatusFixture.h"
#include "TestMain.h"

#include "status/BulkEdit.h"
#include "status/wndConfirmBulkEdit.h"
#include "status/wndEditSelectedQSOs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace statustest;

namespace {

// These indices serve both as rows of the editor's cbField and as the field argument of
// bulkedit::Apply, which looks up bulkedit::kFields. The combo box and that table must therefore
// keep the same order.
const int kComment = 6;
const int kBand = 0;

// Five contacts whose comments differ in case, NULL and empty, under the
// duplicate rule. `fourth` (a SET list) makes contact 4 what a test needs
// before the rule's triggers are in place: an old twin may be among them.
void OpenCommentsDb(const QString& fourth = QString())
{
    // The position in `comments` decides the key: index 0 becomes contact 1 with call K1A, index 3
    // becomes contact 4 with call K1D and an empty comment.
    QList<ContactValues> rows;
    const QList<QVariant> comments{"Hello", "HELLO", QVariant(), "", "hello"};
    for (int i = 0; i < comments.size(); ++i) {
        ContactValues c = Contact(QStringLiteral("K1") + QChar('A' + i), "", i);
        c["Comment"] = comments[i];
        c["My_Sig_Info"] = ""; // as the writers store a park not given
        c["Sig_Info"] = "";
        rows << c;
    }
    testsupport::OpenContactsDb(rows);
    App().db()->exec(ContactsSchema::kCreateDupeKeyIndex);
    // This runs on the stored rows before the rule exists, so it can create a pair of contacts
    // that the triggers added below would refuse.
    if (!fourth.isEmpty())
        App().db()->exec(("UPDATE Contacts SET " + fourth + " WHERE PriKey = 4").toStdString());
    for (const std::string& statement : ContactsSchema::CreateDuplicateRule())
        App().db()->exec(statement);
}

// Reads the stored comments in key order, so entry n belongs to contact n + 1. NULL is spelled out
// as <null>, because getText would otherwise give the same empty text for NULL and for an empty
// comment.
QStringList Comments()
{
    QStringList out;
    SQLite::Statement q(*App().db(), "SELECT IFNULL(Comment, '<null>') FROM Contacts ORDER BY PriKey");
    while (q.executeStep())
        out << QString::fromUtf8(q.getColumn(0).getText());
    return out;
}

// The keys of the five contacts that OpenCommentsDb stores, used as the selection. Adding a
// contact there means extending this list too.
const QList<qint64> kAll{1, 2, 3, 4, 5};

} // namespace

// The tests work at three levels: bulkedit::Apply on a database, RefusedText on outcomes built by
// hand, and the editor dialog with its confirmation. Tests that write open a new database first,
// so none depends on the rows another has left. In the dialog tests a RecordingSeam collects the
// messages and, where onDialog is set, answers the confirmation. It has to exist before the editor
// applies anything.
class TestBulkEdit : public QObject {
    Q_OBJECT

private slots:
    void guard_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<qint64>("changed");
        QTest::addColumn<QStringList>("after");
        // An empty current value selects all five contacts, NULL included. Contact 5 already holds
        // exactly "hello", so 4 are counted.
        QTest::newRow("any value; equal one untouched")
            << "" << "hello" << false << qint64(4) << QStringList{"hello", "hello", "hello", "hello", "hello"};
        // Whether a contact already has the new value is decided with case, even with match case
        // off. Only contact 2 equals "HELLO", so the other four are written.
        QTest::newRow("case-only change counts")
            << "" << "HELLO" << false << qint64(4) << QStringList{"HELLO", "HELLO", "HELLO", "HELLO", "HELLO"};
        // With case, "hello" fits contact 5 alone, and "Hello" and "HELLO" stay.
        QTest::newRow("match case on")
            << "hello" << "Bye" << true << qint64(1) << QStringList{"Hello", "HELLO", "<null>", "", "Bye"};
        // Without case, contacts 1, 2 and 5 fit, which makes 3. NULL and empty comments do not
        // match a current value that was given.
        QTest::newRow("match case off")
            << "hello" << "Bye" << false << qint64(3) << QStringList{"Bye", "Bye", "<null>", "", "Bye"};
        // Contacts 1, 2 and 5 lose their text, which makes 3. Contact 4 is empty already, and
        // contact 3 keeps its NULL rather than becoming an empty string.
        QTest::newRow("clearing: NULL is not counted")
            << "" << "" << false << qint64(3) << QStringList{"", "", "<null>", "", ""};
        // A current value that no contact holds is no error: the count is 0 and the rows stay as
        // stored.
        QTest::newRow("nothing matches")
            << "bye" << "x" << false << qint64(0) << QStringList{"Hello", "HELLO", "<null>", "", "hello"};
    }
    void guard()
    {
        QFETCH(QString, current);
        QFETCH(QString, value);
        QFETCH(bool, matchCase);
        QFETCH(qint64, changed);
        QFETCH(QStringList, after);
        OpenCommentsDb();
        // Count and contents are checked separately, as a row rewritten with its own value would
        // raise the count without showing in the comments.
        QCOMPARE(bulkedit::Apply(*App().db(), kComment, kAll, current, value, matchCase).changed, changed);
        QCOMPARE(Comments(), after);
    }

    // A contact whose change the duplicate rule refuses stays as it was and
    // is named with the stored contact it would repeat; the other contacts
    // change. Contact 4 is K1A of contact 1's time: on another band, or as
    // an old twin of contact 1 (20m FT8 beside 20M FT8).
    void refusedContactIsSkippedAndNamed_data()
    {
        QTest::addColumn<QString>("fourth");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<qint64>("changed");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("named");
        // Ends in a comma so that each case can append its last assignment, a band or a park.
        const QString k1a = QStringLiteral("Callsign = 'K1A', ContactDate = '2024-05-01', ContactTime = '12:00', ");
        // Differs from contact 1's 20M only in letter case.
        const QString twin = k1a + "Band = '20m'";
        // The opening of the expected line shows contact 4 as it is still stored. The ending that
        // each case appends shows contact 1 as the run has left it.
        const QString was =
            QStringLiteral("- K1A 2024-05-01 12:00 20m FT8, which would repeat K1A 2024-05-01 12:00 ");
        // Contact 1 goes from 20M to 20m first, as a change of case counts. Contact 4 would then
        // leave 40M for the same key, so it is refused and the other four are counted.
        QTest::newRow("another contact's key, changed in the same run")
            << k1a + "Band = '40M'" << kBand << "20m" << qint64(4)
            << QStringList{"20m", "20m", "20m", "40M", "20m"}
            << "- K1A 2024-05-01 12:00 40M FT8, which would repeat K1A 2024-05-01 12:00 20m FT8";
        // Contact 1 may move to FT4, since contact 4 is still on FT8 at that point. Contact 4
        // would then follow it onto the same key, so it stays on FT8 and the line names contact 1
        // with FT4.
        QTest::newRow("old twins, Mode") << twin << 1 << "FT4" << qint64(4)
                                         << QStringList{"FT4", "FT4", "FT4", "FT8", "FT4"} << was + "20M FT4";
        QTest::newRow("old twins, Band") << twin << kBand << "40M" << qint64(4)
                                         << QStringList{"40M", "40M", "40M", "20m", "40M"} << was + "40M FT8";
        // The park appears in the text only for the contact that has one: contact 1 got K-0001 in
        // this run, while contact 4's is still empty.
        QTest::newRow("old twins, My Park") << twin << 7 << "K-0001" << qint64(4)
                                            << QStringList{"K-0001", "K-0001", "K-0001", "", "K-0001"}
                                            << was + "20M FT8, My Park K-0001";
        QTest::newRow("old twins, Their Park") << twin << 8 << "K-0002" << qint64(4)
                                               << QStringList{"K-0002", "K-0002", "K-0002", "", "K-0002"}
                                               << was + "20M FT8, Their Park K-0002";
        // Contacts 1, 2, 3 and 5 are on 20M already, and contact 4's change from 20m is refused.
        // The outcome is therefore 0 changed together with one refused.
        QTest::newRow("old twins, the band's case only") << twin << kBand << "20M" << qint64(0)
                                                         << QStringList{"20M", "20M", "20M", "20m", "20M"}
                                                         << was + "20M FT8";
        // Contact 1 would repeat contact 4's park but for its letter case;
        // contact 4's own case fix passes.
        QTest::newRow("a park in lower case: the contact made its twin refused, the case fixed")
            << k1a + "Sig_Info = 'k-0002'" << 8 << "K-0002" << qint64(4)
            << QStringList{"", "K-0002", "K-0002", "K-0002", "K-0002"}
            << "- K1A 2024-05-01 12:00 20M FT8, which would repeat K1A 2024-05-01 12:00 20M FT8, "
               "Their Park k-0002";
    }
    void refusedContactIsSkippedAndNamed()
    {
        QFETCH(QString, fourth);
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(qint64, changed);
        QFETCH(QStringList, after);
        QFETCH(QString, named);
        OpenCommentsDb(fourth);
        // The empty current value puts all five contacts in the run, so a refusal has to leave the
        // remaining ones to go through.
        const bulkedit::Outcome outcome = bulkedit::Apply(*App().db(), field, kAll, "", value, false);
        QCOMPARE(outcome.changed, changed);
        QCOMPARE(bulkedit::RefusedText(outcome),
                 "1 QSO was not changed, as it would then repeat a contact already in the log:\n" + named);
        QStringList values;
        // A column name can't be bound as a parameter, so it is joined into the SQL from the same
        // kFields entry that Apply used.
        SQLite::Statement q(*App().db(), ("SELECT " + std::string(bulkedit::kFields[field].column)
                                          + " FROM Contacts ORDER BY PriKey"));
        while (q.executeStep())
            values << QString::fromUtf8(q.getColumn(0).getText());
        QCOMPARE(values, after);
        // The run is committed and the connection free for the next writer.
        App().db()->exec("BEGIN TRANSACTION");
        // SQLite doesn't nest transactions, so the BEGIN above would throw if the run had left one
        // open. The ROLLBACK ends this trial transaction.
        App().db()->exec("ROLLBACK");
    }

    // A run that changed contacts and left one: the count, then the one left.
    void applyTellsChangedThenRefused()
    {
        // Contact 4 becomes the old twin of contact 1: 20m beside 20M, both FT8.
        OpenCommentsDb(QStringLiteral("Callsign = 'K1A', ContactDate = '2024-05-01', ContactTime = '12:00', "
                                      "Band = '20m'"));
        Window1& w = listtest::OpenWindow();
        testsupport::RecordingSeam seam;
        wndEditSelectedQSOs editor(&w);
        editor.SelectedPKs = kAll;
        editor.cbField->setCurrentIndex(1); // Mode
        editor.txtNewValue->setText("FT4");
        // A refused contact doesn't turn the result to false as long as others were changed.
        QVERIFY(editor.ApplyBulkEdit());
        QCOMPARE(seam.messages,
                 QStringList{"4 of 5 selected QSOs were updated successfully.\n\n1 QSO was not changed, as it would "
                             "then repeat a contact already in the log:\n- K1A 2024-05-01 12:00 20m FT8, which would "
                             "repeat K1A 2024-05-01 12:00 20M FT4"});
    }

    // Many refusals: the first ten are named, then how many more, if any.
    void manyRefusalsNameTheFirstTen_data()
    {
        QTest::addColumn<int>("refused");
        QTest::addColumn<QStringList>("tail"); // the lines after the tenth named
        // The limit itself: with ten refusals the list is complete and no closing line follows.
        QTest::newRow("ten: all named") << 10 << QStringList();
        // Ten are named, and 11 - 10 leaves 1 for the closing line.
        QTest::newRow("eleven") << 11 << QStringList{"- and 1 more"};
        QTest::newRow("twelve") << 12 << QStringList{"- and 2 more"};
    }
    void manyRefusalsNameTheFirstTen()
    {
        QFETCH(int, refused);
        QFETCH(QStringList, tail);
        bulkedit::Outcome outcome;
        // Even entries name the contact they would repeat and odd ones leave it empty, so both
        // forms of the line occur: K0A with K0X, K1A on its own.
        for (int i = 0; i < refused; ++i)
            outcome.refused << bulkedit::Refused{QStringLiteral("K%1A").arg(i), i % 2 ? QString() : "K0X"};
        const QStringList lines = bulkedit::RefusedText(outcome).split(u'\n');
        // The heading and ten named contacts make 11 lines, and `tail` adds the closing line if
        // there is one.
        QCOMPARE(lines.size(), 11 + tail.size());
        QCOMPARE(lines[0], QString::number(refused)
                               + " QSOs were not changed, as each would then repeat a contact already in the log:");
        QCOMPARE(lines[1], QStringLiteral("- K0A, which would repeat K0X"));
        QCOMPARE(lines[2], QStringLiteral("- K1A"));
        QCOMPARE(lines[10], QStringLiteral("- K9A"));
        QCOMPARE(lines.mid(11), tail);
        // Without refusals the text is empty, with no heading, so it can be joined to a message
        // unconditionally.
        QCOMPARE(bulkedit::RefusedText({}), QString());
    }

    // Any other failure still undoes the whole run.
    void otherFailureLeavesEveryRowUnchanged()
    {
        OpenCommentsDb();
        // K1C is contact 3, in the middle of the selection. The trigger aborts with a text other
        // than the duplicate rule's, so Apply must not take it for a refusal and skip the contact.
        App().db()->exec("CREATE TRIGGER no_k1c BEFORE UPDATE OF Comment ON Contacts WHEN old.Callsign = 'K1C' "
                         "BEGIN SELECT RAISE(ABORT, 'K1C is kept'); END");
        // The failure reaches the caller as an exception, not as an Outcome.
        QVERIFY_THROWS_EXCEPTION(SQLite::Exception, bulkedit::Apply(*App().db(), kComment, kAll, "", "x", false));
        QCOMPARE(Comments(), (QStringList{"Hello", "HELLO", "<null>", "", "hello"}));
        // This would throw if the failed run had left its transaction open.
        App().db()->exec("BEGIN TRANSACTION");
        App().db()->exec("ROLLBACK");
    }

    void editorFieldsAndApplyButton()
    {
        wndEditSelectedQSOs editor;
        QCOMPARE(editor.cbField->count(), 12);
        QCOMPARE(editor.cbField->currentText(), QStringLiteral("Band"));
        QVERIFY(!editor.chkMatchCase->isEnabled());
        QVERIFY(!editor.btnApply->isEnabled());
        // Blanks alone count as no value, so they don't enable Apply for a field that needs one.
        editor.txtNewValue->setText("  ");
        QVERIFY(!editor.btnApply->isEnabled()); // Band can't be emptied
        editor.txtNewValue->setText("40m");
        QVERIFY(editor.btnApply->isEnabled());

        editor.cbField->setCurrentIndex(kComment);
        // Ticked here so that the change to QSO Flag below has something to undo: the box must be
        // cleared as well as disabled, or a hidden tick would stay in force.
        editor.chkMatchCase->setChecked(true);
        editor.txtNewValue->clear();
        QVERIFY(editor.btnApply->isEnabled()); // a comment may be cleared
        editor.cbField->setCurrentIndex(11); // QSO Flag
        QVERIFY(!editor.chkMatchCase->isEnabled());
        QVERIFY(!editor.chkMatchCase->isChecked());
        editor.SelectedPKs = kAll;
        // The label is filled from SelectedPKs on activation, so the keys have to be set before
        // this call.
        editor.Event_Activated();
        QCOMPARE(editor.lblSelected->text(), QStringLiteral("5 QSOs selected"));
    }

    void applyConfirmsThenCountsAndCloses()
    {
        OpenCommentsDb();
        Window1& w = listtest::OpenWindow();
        testsupport::RecordingSeam seam;
        QStringList labels;
        seam.onDialog = [&](QDialog& d) {
            // The cast to a reference throws if some other dialog opens, so a wrong dialog can't
            // pass unnoticed.
            auto& confirm = dynamic_cast<wndConfirmBulkEdit&>(d);
            confirm.Event_Activated();
            // The labels are read after Event_Activated and before the click.
            labels = QStringList{confirm.lblFieldToChange->text(), confirm.lblCurrentValue->text(),
                                 confirm.lblNewValue->text(), confirm.lblQSOsUpdated->text()};
            confirm.btnApply->click();
            return confirm.result();
        };
        wndEditSelectedQSOs editor(&w);
        editor.SelectedPKs = kAll;
        editor.cbField->setCurrentIndex(kComment);
        // The blanks around both values must be gone in the confirmation, in the comparison and in
        // what is stored: " hello " still finds three contacts, and they get "tnx".
        editor.txtCurrentValue->setText(" hello ");
        editor.txtNewValue->setText(" tnx ");
        editor.show();
        editor.btnApply->click();
        // The confirmation counts the selected contacts, 5, not those that match. The message
        // afterwards gives the 3 that were changed.
        QCOMPARE(labels, (QStringList{"You are about to change the \"Comment\" field.", "Current value: hello",
                                      "New value: tnx", "5 QSOs will be updated."}));
        QCOMPARE(seam.messages, QStringList{"3 of 5 selected QSOs were updated successfully."});
        QCOMPARE(Comments(), (QStringList{"tnx", "tnx", "<null>", "", "tnx"}));
        QVERIFY(!editor.isVisible());
        QCOMPARE(w.lbContacts->cellText(0, 11), QStringLiteral("tnx")); // reloaded
    }

    void cancelNoMatchAndFailureKeepTheEditorOpen()
    {
        OpenCommentsDb();
        // The duplicate rule is already in force here. It accepts the update because contact 4 is
        // on 40M while contact 1, of the same call and time, is on 20M.
        App().db()->exec("UPDATE Contacts SET Callsign = 'K1A', ContactDate = '2024-05-01', "
                         "ContactTime = '12:00', Band = '40M' WHERE PriKey = 4");
        Window1& w = listtest::OpenWindow();
        testsupport::RecordingSeam seam;
        // Captured by reference, so one handler cancels the first confirmation and applies the
        // later ones.
        bool confirmWith = false;
        QStringList labels;
        seam.onDialog = [&](QDialog& d) {
            auto& confirm = dynamic_cast<wndConfirmBulkEdit&>(d);
            confirm.Event_Activated();
            labels = QStringList{confirm.lblCurrentValue->text(), confirm.lblNewValue->text()};
            (confirmWith ? confirm.btnApply : confirm.btnCancel)->click();
            return confirm.result();
        };
        wndEditSelectedQSOs editor(&w);
        editor.SelectedPKs = kAll;
        editor.show();

        editor.cbField->setCurrentIndex(kComment);
        editor.btnApply->click(); // Cancel in the confirmation
        // An empty current value is shown as "(all values)", while an empty new value, which
        // clears the comment, is shown as nothing.
        QCOMPARE(labels, (QStringList{"Current value: (all values)", "New value: "}));
        // Cancelling is silent: no message, and the editor stays open for the next attempt.
        QCOMPARE(seam.messages, QStringList());

        confirmWith = true;
        editor.txtCurrentValue->setText("bye");
        editor.txtNewValue->setText("x");
        editor.btnApply->click();
        QCOMPARE(seam.lastMessage(), QStringLiteral("No selected QSOs matched the update criteria.\n\nNo records were changed."));

        // Contacts 1, 2, 3 and 5 are on 20M already, and contact 4's move from 40M is refused. As
        // nothing was changed and something was refused, the message reports a failure rather than
        // that nothing matched.
        editor.cbField->setCurrentIndex(kBand);
        editor.txtCurrentValue->clear();
        editor.txtNewValue->setText("20M");
        editor.btnApply->click();
        QCOMPARE(seam.lastMessage(),
                 "Bulk edit failed.\n\n" + QString(ContactsSchema::kDuplicateRefusal)
                     + "\n\n1 QSO was not changed, as it would then repeat a contact already in the log:\n"
                       "- K1A 2024-05-01 12:00 40M FT8, which would repeat K1A 2024-05-01 12:00 20M FT8");
        QVERIFY(editor.isVisible());
        // Checked once at the end, so it covers the cancelled, the unmatched and the refused
        // attempt together.
        QCOMPARE(Comments(), (QStringList{"Hello", "HELLO", "<null>", "", "hello"}));
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included below, after the
// class.
ORV_TEST_MAIN(TestBulkEdit)
#include "test_bulk_edit.moc"
