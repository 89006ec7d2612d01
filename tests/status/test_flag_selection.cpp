// Flagging every selected contact ("Bulk set flag", "Bulk clear flag") and
// the flag legend.
#include "StatusFixture.h"
#include "Deadlines.h"
#include "TestMain.h"

#include "menus/mnuOrvandel.h"
#include "menus/wndLegendViewer.h"

#include <QTreeWidget>

using namespace statustest;

namespace {

// Reads the stored flags in key order, so they can be compared with the list given to OpenFlagsDb.
// NULL becomes <null>, which shows whether a contact without flags was really written.
QStringList AllFlags()
{
    QStringList flags;
    SQLite::Statement q(*App().db(), "SELECT IFNULL(QSOFlags, '<null>') FROM Contacts ORDER BY PriKey");
    while (q.executeStep())
        flags << QString::fromUtf8(q.getColumn(0).getText());
    return flags;
}

} // namespace

// The tests open a database of given flags, select rows in the window, run a bulk command and
// compare what is stored, not what the list shows. The legend test needs no contacts. The
// selection is made anew before each bulk command, so no test relies on it surviving the previous
// one.
class TestFlagSelection : public QObject {
    Q_OBJECT

private slots:
    void bulkFlagsTheWholeSelectionAcrossPages()
    {
        // 450 contacts, more than two pages: "", "MQ", "5B", " 2b ", NULL in turn.
        const QList<QVariant> pattern{"", "MQ", "5B", " 2b ", QVariant()};
        QList<QVariant> flags;
        for (int i = 0; i < 450; ++i)
            flags << pattern[i % pattern.size()];
        OpenFlagsDb(flags);
        Window1& w = listtest::OpenWindow();
        // Makes sure that some contacts are not loaded as rows. Otherwise the test would not show
        // that select all also reaches those.
        QVERIFY(w.lbContacts->rowCount() < 450);
        testsupport::RecordingSeam seam;

        w.SelectAllGridRows();
        QVERIFY(mnuOrvandel::instance().Dispatch("mnuItemBulkSetFlag"));
        // A leading status character is replaced and the upload letter kept: "MQ" gives "3Q", "5B"
        // gives "3B". The blanks of " 2b " go but its small b stays, and NULL gives "3".
        const QStringList set{"3", "3Q", "3B", "3b", "3"};
        QStringList expected;
        for (int i = 0; i < 450; ++i)
            expected << set[i % set.size()];
        QCOMPARE(AllFlags(), expected);

        w.SelectAllGridRows();
        QVERIFY(mnuOrvandel::instance().Dispatch("mnuItemBulkClearFlag"));
        // Clearing takes the 3 off again and leaves the letter, so "3b" gives "b". The contacts
        // that began as NULL end as empty strings.
        const QStringList cleared{"", "Q", "B", "b", ""};
        expected.clear();
        for (int i = 0; i < 450; ++i)
            expected << cleared[i % cleared.size()];
        QCOMPARE(AllFlags(), expected);
        QCOMPARE(seam.messages, QStringList());
    }

    void theFlagIsPutInFrontAsGiven()
    {
        OpenFlagsDb({"1L", "Mq"});
        Window1& w = listtest::OpenWindow();
        w.SelectAllGridRows();
        // "c" is the command to clear and is not stored: "1L" becomes "L" and "Mq" becomes "q".
        w.ApplyQSOFlagToSelectedRows("c");
        QCOMPARE(AllFlags(), (QStringList{"L", "q"}));
        w.SelectAllGridRows();
        // Any other text goes in front untrimmed, so " x" keeps its blank and "L" becomes " xL".
        w.ApplyQSOFlagToSelectedRows(" x");
        QCOMPARE(AllFlags(), (QStringList{" xL", " xq"}));
    }

    void onlyTheFilteredListIsFlagged()
    {
        OpenFlagsDb({"", "", "", ""});
        App().db()->exec("UPDATE Contacts SET Callsign = 'W9ZZ' WHERE PriKey IN (2, 4)");
        Window1& w = listtest::OpenWindow();
        w.ApplySearchFilter("W9ZZ");
        // The filtered list may arrive later, so the test waits for its two rows. Selecting
        // earlier could take in contacts that the filter leaves out.
        QTRY_COMPARE_WITH_TIMEOUT(w.lbContacts->rowCount(), 2, testsupport::kPeerWaitMs);
        w.SelectAllGridRows();
        w.ApplyQSOFlagToSelectedRows("3");
        QCOMPARE(AllFlags(), (QStringList{"", "3", "", "3"}));
    }

    void aFailureLeavesEveryContactAsItWas()
    {
        OpenFlagsDb({"", "M", "", "B"});
        // Refuses contact 3 only, with permitted contacts on both sides of it in the selection.
        App().db()->exec("CREATE TRIGGER refuse BEFORE UPDATE ON Contacts WHEN OLD.PriKey = 3 "
                         "BEGIN SELECT RAISE(ABORT, 'locked for test'); END");
        Window1& w = listtest::OpenWindow();
        testsupport::RecordingSeam seam;
        w.SelectAllGridRows();
        w.ApplyQSOFlagToSelectedRows("3");
        QCOMPARE(seam.messages, QStringList{"Could not update selected flags:\nlocked for test"});
        // All or nothing: contacts 1, 2 and 4 were allowed to change but keep their old flags too.
        QCOMPARE(AllFlags(), (QStringList{"", "M", "", "B"}));
    }

    void nothingSelected()
    {
        OpenFlagsDb({"", "M"});
        Window1& w = listtest::OpenWindow();
        testsupport::RecordingSeam seam;
        // Both the current row and the kept selection are emptied, so neither can supply a
        // contact.
        w.lbContacts->setSelectedRowIndex(-1);
        w.Selection().clear();
        w.ApplyQSOFlagToSelectedRows("3");
        w.BulkSetFlag();
        QCOMPARE(seam.messages, (QStringList{"Select one or more contacts first.", "Select one or more contacts first."}));
        QCOMPARE(AllFlags(), (QStringList{"", "M"}));
    }

    void uncalledFormsUseTheSingleContactRule()
    {
        OpenFlagsDb({" 2b ", "MQ"});
        Window1& w = listtest::OpenWindow();
        w.SelectAllGridRows();
        w.BulkSetFlag();
        // Here " 2b " gives "3B", with the letter in upper case, while the menu's bulk command
        // keeps the small b.
        QCOMPARE(AllFlags(), (QStringList{"3B", "3Q"}));
        w.SelectAllGridRows();
        w.BulkClearFlag();
        QCOMPARE(AllFlags(), (QStringList{"B", "Q"}));
    }

    void legend()
    {
        Window1& w = Window1::instance();
        testsupport::RecordingSeam seam;
        QStringList keys;
        int firstColumn = 0;
        QString meaning;
        // The handler stands in for the user: it copies what the checks need while the dialog is
        // at hand, then returns a result without pressing a button.
        seam.onDialog = [&](QDialog& d) -> int {
            auto& legend = dynamic_cast<wndLegendViewer&>(d);
            for (int i = 0; i < legend.lbLegend->topLevelItemCount(); ++i)
                keys << legend.lbLegend->topLevelItem(i)->text(0);
            firstColumn = legend.lbLegend->columnWidth(0);
            meaning = legend.lbLegend->headerItem()->text(1);
            return QDialog::Accepted;
        };
        w.ViewQSOFlagLegend();
        QCOMPARE(seam.dialogTitles, QStringList{"QSO Flag Legend - Flags stored in database"});
        // The order counts as well: the status characters come first, then the letters that may
        // follow them.
        QCOMPARE(keys, (QStringList{"M", "1", "2", "3", "4", "5", "B", "E", "Q", "L", "R"}));
        QCOMPARE(firstColumn, 49);
        QCOMPARE(meaning, QStringLiteral("Meaning"));
    }
};

ORV_TEST_MAIN(TestFlagSelection)
#include "test_flag_selection.moc"
