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

const int kComment = 6;
const int kBand = 0;

// Five contacts whose comments differ in case, NULL and empty.
void OpenCommentsDb()
{
    QList<ContactValues> rows;
    const QList<QVariant> comments{"Hello", "HELLO", QVariant(), "", "hello"};
    for (int i = 0; i < comments.size(); ++i) {
        ContactValues c = Contact(QStringLiteral("K1") + QChar('A' + i), "", i);
        c["Comment"] = comments[i];
        c["My_Sig_Info"] = ""; // the duplicate rule holds for empty parks, not NULL ones
        c["Sig_Info"] = "";
        rows << c;
    }
    testsupport::OpenContactsDb(rows);
    App().db()->exec(ContactsSchema::kCreateDupeKeyIndex);
}

QStringList Comments()
{
    QStringList out;
    SQLite::Statement q(*App().db(), "SELECT IFNULL(Comment, '<null>') FROM Contacts ORDER BY PriKey");
    while (q.executeStep())
        out << QString::fromUtf8(q.getColumn(0).getText());
    return out;
}

const QList<qint64> kAll{1, 2, 3, 4, 5};

} // namespace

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
        QTest::newRow("any value; equal one untouched")
            << "" << "hello" << false << qint64(4) << QStringList{"hello", "hello", "hello", "hello", "hello"};
        QTest::newRow("case-only change counts")
            << "" << "HELLO" << false << qint64(4) << QStringList{"HELLO", "HELLO", "HELLO", "HELLO", "HELLO"};
        QTest::newRow("match case on")
            << "hello" << "Bye" << true << qint64(1) << QStringList{"Hello", "HELLO", "<null>", "", "Bye"};
        QTest::newRow("match case off")
            << "hello" << "Bye" << false << qint64(3) << QStringList{"Bye", "Bye", "<null>", "", "Bye"};
        QTest::newRow("clearing: NULL is not counted")
            << "" << "" << false << qint64(3) << QStringList{"", "", "<null>", "", ""};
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
        QCOMPARE(bulkedit::Apply(*App().db(), kComment, kAll, current, value, matchCase), changed);
        QCOMPARE(Comments(), after);
    }

    void duplicateKeyLeavesEveryRowUnchanged()
    {
        OpenCommentsDb();
        // Same call, date and time as contact 1 once the bands agree.
        App().db()->exec("UPDATE Contacts SET Callsign = 'K1A', ContactDate = '2024-05-01', "
                         "ContactTime = '12:00', Band = '40M' WHERE PriKey = 4");
        QVERIFY_THROWS_EXCEPTION(SQLite::Exception, bulkedit::Apply(*App().db(), kBand, kAll, "", "20m", false));
        QStringList bands;
        SQLite::Statement q(*App().db(), "SELECT Band FROM Contacts ORDER BY PriKey");
        while (q.executeStep())
            bands << QString::fromUtf8(q.getColumn(0).getText());
        QCOMPARE(bands, (QStringList{"20M", "20M", "20M", "40M", "20M"}));
        // The connection is usable again: the transaction was rolled back.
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
        editor.txtNewValue->setText("  ");
        QVERIFY(!editor.btnApply->isEnabled()); // Band can't be emptied
        editor.txtNewValue->setText("40m");
        QVERIFY(editor.btnApply->isEnabled());

        editor.cbField->setCurrentIndex(kComment);
        editor.chkMatchCase->setChecked(true);
        editor.txtNewValue->clear();
        QVERIFY(editor.btnApply->isEnabled()); // a comment may be cleared
        editor.cbField->setCurrentIndex(11); // QSO Flag
        QVERIFY(!editor.chkMatchCase->isEnabled());
        QVERIFY(!editor.chkMatchCase->isChecked());
        editor.SelectedPKs = kAll;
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
            auto& confirm = dynamic_cast<wndConfirmBulkEdit&>(d);
            confirm.Event_Activated();
            labels = QStringList{confirm.lblFieldToChange->text(), confirm.lblCurrentValue->text(),
                                 confirm.lblNewValue->text(), confirm.lblQSOsUpdated->text()};
            confirm.btnApply->click();
            return confirm.result();
        };
        wndEditSelectedQSOs editor(&w);
        editor.SelectedPKs = kAll;
        editor.cbField->setCurrentIndex(kComment);
        editor.txtCurrentValue->setText(" hello ");
        editor.txtNewValue->setText(" tnx ");
        editor.show();
        editor.btnApply->click();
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
        App().db()->exec("UPDATE Contacts SET Callsign = 'K1A', ContactDate = '2024-05-01', "
                         "ContactTime = '12:00', Band = '40M' WHERE PriKey = 4");
        Window1& w = listtest::OpenWindow();
        testsupport::RecordingSeam seam;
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
        QCOMPARE(labels, (QStringList{"Current value: (all values)", "New value: "}));
        QCOMPARE(seam.messages, QStringList());

        confirmWith = true;
        editor.txtCurrentValue->setText("bye");
        editor.txtNewValue->setText("x");
        editor.btnApply->click();
        QCOMPARE(seam.lastMessage(), QStringLiteral("No selected QSOs matched the update criteria.\n\nNo records were changed."));

        editor.cbField->setCurrentIndex(kBand);
        editor.txtCurrentValue->clear();
        editor.txtNewValue->setText("20M");
        editor.btnApply->click();
        QVERIFY(seam.lastMessage().startsWith("Bulk edit failed.\n\nUNIQUE constraint failed"));
        QVERIFY(editor.isVisible());
        QCOMPARE(Comments(), (QStringList{"Hello", "HELLO", "<null>", "", "hello"}));
    }
};

ORV_TEST_MAIN(TestBulkEdit)
#include "test_bulk_edit.moc"
