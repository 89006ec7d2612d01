// The menu bar: its items against the menu table, one command per shortcut,
// the same items on every window that carries the bar, and the dispatcher.
#include "ActiveMainWindow.h"
#include "RecordingSeam.h"
#include "TestMain.h"

#include "core/modSettings.h"
#include "mainwindow/ContactListView.h"
#include "mainwindow/Window1.h"
#include "menus/mnuOrvandel.h"
#include "menus/wndAbout.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

namespace {

// One line per item of a bar: parent | name | caption | bound shortcut
// (separators: parent | name | -).
QStringList describe(QMenuBar* bar)
{
    // Gives the bar's items in display order, depth first: a submenu's own line comes straight
    // before the lines of its items. A submenu is written under the name of its QMenu, not that of
    // the action that opens it.
    QStringList lines;
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) {
                lines << menu->objectName() + "|" + a->objectName() + "|-";
            } else if (a->menu()) {
                lines << menu->objectName() + "|" + a->menu()->objectName() + "|" + a->text() + "|";
                walk(a->menu());
            } else {
                // PortableText keeps the shortcut text the same on each platform and in each
                // language, so it can be compared with kTable. An item with no bound shortcut ends
                // in a bare "|".
                lines << menu->objectName() + "|" + a->objectName() + "|" + a->text() + "|"
                             + a->shortcut().toString(QKeySequence::PortableText);
            }
        }
    };
    // Each top-level action must open a menu, since its menu() is used without a check.
    for (QAction* top : bar->actions()) {
        lines << "bar|" + top->menu()->objectName() + "|" + top->text() + "|";
        walk(top->menu());
    }
    return lines;
}

// The menu table; the second item of a shared shortcut is bound to none.
const QStringList kTable = {
    "bar|FileMenu|File|",
    "FileMenu|mnuItemImport|Import/Append ADIF File|Ctrl+Shift+O",
    "FileMenu|mnuExport|Export ADIF|",
    "mnuExport|ExportADIFWholeLog|Whole Log|Ctrl+Alt+E",
    "mnuExport|ExportADIFSelectedRecords|Selected Records|Ctrl+Shift+E",
    "mnuExport|ExportADIFRectoRec|Rec to Rec|Ctrl+R",
    "FileMenu|FileItemExportCSV|Export Log to CSV|Ctrl+Alt+C",
    "FileMenu|mnuShowFileLoc|Show File Locations|Ctrl+Shift+L",
    "FileMenu|mnuItemClearRecords|Clear All Imported ADI Records|Ctrl+Shift+I",
    "FileMenu|UntitledSeparator|-",
    "FileMenu|mnuItemQuit|Exit|Ctrl+Q",
    "bar|mnuPOTA|POTA|",
    "mnuPOTA|mnuLogger|Logger|",
    "mnuPOTA|mnuAnalysis|Analysis|",
    "mnuPOTA|UntitledSeparator0|-",
    "mnuPOTA|UpdatePOTAParksDatabase|Update Parks Database|",
    "bar|CardsMenu|Cards|",
    "CardsMenu|mnuItemSendemail|Send E-mail|Ctrl+E",
    "CardsMenu|mnuItemClearFlag|Clear Sent Flag|F2",
    "CardsMenu|mnuItemSetSentFlag|Set Sent Flag|F3",
    "CardsMenu|mnuItemSaveAs|Save As...|Ctrl+S",
    "CardsMenu|mnuItemPrint|Print|Ctrl+P",
    "CardsMenu|mnuItemOneTimeTest|One Time Test E-Mail|F5",
    "CardsMenu|mnuItemManUalEmailEntry|Manually enter e-mail address|Ctrl+M",
    "CardsMenu|mnuItemQRZData|QRZ Data|F7",
    "CardsMenu|mnuItemAddBlacklist|Add current record to blacklist|Ctrl+Shift+B",
    "CardsMenu|mnuItemDeleteBlackList|Delete current record from Blacklist|Ctrl+Alt+B",
    "bar|mnuEdit|Edit|",
    "mnuEdit|mnuSelectAll|Select All|Ctrl+A",
    "mnuEdit|mnuEditSelectedRecords|Edit Selected QSOs...|",
    "mnuEdit|mnuItemDatabaseEditor|Edit Current Record|Ctrl+Shift+D",
    "mnuEdit|mnuResetQSLStatus|Reset Contact Processing Status|",
    "bar|SetupMenu|Setup|",
    "SetupMenu|mnuitemOpenSetupWindow|Preferences..|Ctrl+,",
    "SetupMenu|mnuItemSaveSysFiles|Save System Files|Ctrl+Shift+S",
    "SetupMenu|mnuItemRestoreSetupFile|Restore Setup File|",
    "SetupMenu|mnuItemEditMessageBody|Edit message body|Ctrl+Shift+M",
    "SetupMenu|mnuItemBlacklistMaint|Blacklist Maintenance|Ctrl+B",
    "bar|Logs|Logs|",
    "Logs|mnuItemView|Open Log File|Ctrl+F11",
    "Logs|mnuLogsSendLogFile|Send Log File|Ctrl+Alt+L",
    "Logs|UntitledSeparator1|-",
    "Logs|mnuItemClear|Clear Log|Ctrl+Shift+F10",
    "bar|mnuUploads|Logbook Sync|",
    "mnuUploads|mnuUploadsQRZLogbook|QRZ|",
    "mnuUploads|mnuUploadsLotW|Logbook of The World|",
    "mnuUploads|mnuUploadsClubLog|Club Log|",
    "bar|Tools|Tools|",
    "Tools|mnuItemViewHistory|Sent Cards History|Ctrl+H",
    "Tools|mnuItemBulkClearFlag|Bulk clear flag|Ctrl+Shift+F2",
    "Tools|mnuItemBulkSetFlag|Bulk set flag|Ctrl+Shift+F3",
    "Tools|mnuSortByDateTime|Rebuild / Compact Keys|Ctrl+Shift+K",
    "Tools|ToolsMapADIF|Map ADIF File|",
    "Tools|ToolsMapSelected|Map selected records|",
    "Tools|mnuWebtools|Web Tools|Ctrl+Shift+W",
    "Tools|UntitledSeparator2|-",
    "Tools|mnuToolsRditCardLayout|Edit Card Layout\u2026|Ctrl+Shift+N",
    "Tools|mnuToolsEditCurrentCardLayout|Edit Current Card Layout|",
    "bar|HelpMenu|Help|",
    "HelpMenu|mnuItemUsersManual|User's Manual|F1",
    "HelpMenu|mnuItemQSOFlagLegend|QSO Flag Legend|Ctrl+F1",
    "HelpMenu|mnuItemGlobalVarables|Global Variables|Ctrl+Shift+F1",
    "HelpMenu|mnuItemWebsite|Website|Ctrl+Alt+W",
    "HelpMenu|mnuItemCheckForUpdates|Check for Updates|Ctrl+U",
    "HelpMenu|mnuItemAbout|About|",
};

// Finds the item that a shared shortcut should run: the first in items() order whose entry names
// it, or an empty string if there is none. The entry keeps its shortcut text even where the action
// on the bar was given none.
QString firstItemWith(const mnuOrvandel& bar, const QString& shortcut)
{
    for (const auto& e : bar.items())
        if (e.kind == mnuOrvandel::Kind::Item && e.shortcut == shortcut)
            return e.name;
    return {};
}

// Searches the given bar's own children, so the same name yields a different QMenu for the main
// window's bar and the About box's. The result is null when the bar has no such menu.
QMenu* topMenu(QMenuBar* bar, const QString& name) { return bar->findChild<QMenu*>(name); }

// Every command item counts its runs instead of running its command, and is
// enabled; the real handlers and states come back when it goes.
class CountingCommands {
public:
    // Needs a filled bar: it walks the entries, passes over menus and separators, and replaces the
    // handler of each command. The handlers write to this object, so it has to outlive any key
    // press or dispatch made while it is in place.
    CountingCommands()
    {
        mnuOrvandel& bar = mnuOrvandel::instance();
        for (const auto& entry : bar.items()) {
            if (entry.kind != mnuOrvandel::Kind::Item)
                continue;
            // Qt does not trigger a disabled action from its shortcut, so pending commands would
            // otherwise record no run.
            bar.item(entry.name)->setEnabled(true);
            const QString name = entry.name;
            bar.RegisterHandler(name, [this, name] {
                runs << name;
                return true;
            });
        }
    }
    // Registering the real commands again drops the handlers that hold a pointer to this object.
    // Being in the destructor, it also happens when a failed QCOMPARE returns early from a test.
    ~CountingCommands() { menus::RegisterCommands(mnuOrvandel::instance()); }
    // A copy would register the real commands a second time when destroyed, while the counting
    // handlers still pointed at the first object.
    CountingCommands(const CountingCommands&) = delete;
    CountingCommands& operator=(const CountingCommands&) = delete;

    // Names of the commands run, in order; a command that ran twice appears twice.
    QStringList runs;
};

} // namespace

// The tests share one Window1 and one mnuOrvandel instance, so a test that changes handlers has to
// put them back itself; cleanup() drops just the window and the test mode. As the class is
// declared in a .cpp file, its moc output is included at the end.
class TestMenuBar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        // Runs after each test and each data row, failed ones too, so the next one builds a new
        // main window.
        Window1::destroyInstance();
        modSettings::TestMode = false;
    }

    void barFollowsTheMenuTable()
    {
        Window1& w = Window1::instance();
        // Comparing the whole list checks order, nesting, captions and bound shortcuts at once. An
        // item added to the menus needs its line in kTable and a new total in
        // eachShortcutRunsExactlyOneCommand.
        QCOMPARE(describe(w.menuBar()), kTable);
        QCOMPARE(w.menuBar()->objectName(), QStringLiteral("mnuOrvandel"));
        // The main window reaches its items by name on the shared bar.
        QCOMPARE(w.mnuSortByDateTime, mnuOrvandel::instance().item("mnuSortByDateTime"));
        QCOMPARE(w.mnuItemUsersManual, mnuOrvandel::instance().item("mnuItemUsersManual"));
        QCOMPARE(w.mnuItemCheckForUpdates, mnuOrvandel::instance().item("mnuItemCheckForUpdates"));
        QVERIFY(mnuOrvandel::instance().item("mnuItemPrint")->isEnabled());
        QVERIFY(mnuOrvandel::instance().item("mnuitemOpenSetupWindow")->isEnabled());
    }

    void pendingItemsAreShownDisabled()
    {
        Window1::instance();
        const QStringList pending = menus::PendingCommands();
        if (pending.isEmpty())
            QSKIP("Every menu command's feature has landed.");
        // A command listed as pending must have an item on the bar, and that item must be
        // disabled. The pointer is checked first, because a failed QVERIFY2 returns before
        // isEnabled() is called on null.
        for (const QString& name : pending) {
            const QAction* action = mnuOrvandel::instance().item(name);
            QVERIFY2(action, qPrintable(name));
            QVERIFY2(!action->isEnabled(), qPrintable(name));
        }
    }

    void eachShortcutRunsExactlyOneCommand()
    {
        Window1& w = menutest::activeMainWindow();
        // A focused line edit claims editing keys such as Ctrl+A for itself before shortcuts are
        // tried, so the focus is put on the contact list.
        w.lbContacts->setFocus();
        CountingCommands counting;
        const mnuOrvandel& bar = mnuOrvandel::instance();
        int bound = 0;
        for (const auto& entry : bar.items()) {
            if (entry.kind != mnuOrvandel::Kind::Item || entry.shortcut.isEmpty())
                continue;
            counting.runs.clear();
            // Two enabled actions bound to the same sequence would be ambiguous to Qt and neither
            // would be triggered; runs would then be empty and the comparison below would fail.
            QTest::keySequence(&w, QKeySequence(entry.shortcut));
            // A shared sequence runs the first item in menu order that has it.
            QCOMPARE(counting.runs, QStringList{firstItemWith(bar, entry.shortcut)});
            ++bound;
        }
        // Counts entries that have a shortcut text, not bound actions. kTable shows 38 bound
        // shortcuts, so the other four of the 42 repeat a sequence that an earlier item holds.
        QCOMPARE(bound, 42); // every shortcut text of the table reaches one command
        // Menus and separators are entries too: 65 is also the number of lines in kTable.
        QCOMPARE(bar.items().size(), 65);
    }

    void ctrlAInTheSearchFieldSelectsTheContacts()
    {
        Window1& w = menutest::activeMainWindow();
        CountingCommands counting;
        w.sfSearch->setText("K1");
        w.sfSearch->setFocus();
        // A QLineEdit would normally take this key and select its own "K1". The test expects the
        // menu command to run instead, although the search field has the focus.
        QTest::keySequence(&w, QKeySequence::SelectAll);
        QCOMPARE(counting.runs, QStringList{"mnuSelectAll"});
        QVERIFY(!w.sfSearch->hasSelectedText()); // the text is left alone
    }

    void aboutBoxCarriesTheSameBar()
    {
        Window1& w = Window1::instance();
        wndAbout about;
        QMenuBar* bar = about.findChild<QMenuBar*>("mnuOrvandel");
        QVERIFY(bar);
        QCOMPARE(describe(bar), kTable);
        // The command items are the very same objects on both bars.
        auto commands = [](QMenuBar* b) {
            QList<QAction*> items;
            for (QAction* a : topMenu(b, "Tools")->actions())
                if (!a->isSeparator())
                    items << a;
            return items;
        };
        // Compares pointers, so two equal-looking actions would not pass. Separators were left out
        // because just the commands are expected to be shared.
        QCOMPARE(commands(bar), commands(w.menuBar()));

        // Shortcuts work while the About box is the active window.
        about.show();
        about.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&about));
        CountingCommands counting;
        for (const char* key : {"Ctrl+,", "F1"})
            QTest::keySequence(&about, QKeySequence(QString::fromLatin1(key)));
        // One run per key, in the order pressed, shows that an action sitting on two bars does not
        // fire twice.
        QCOMPARE(counting.runs, (QStringList{"mnuitemOpenSetupWindow", "mnuItemUsersManual"}));
    }

    void rebuildItemFollowsTheRebuildOnEveryBar_data()
    {
        QTest::addColumn<bool>("openedOnAbout");
        QTest::newRow("opened on the main window") << false;
        QTest::newRow("opened on the About box") << true;
    }
    void rebuildItemFollowsTheRebuildOnEveryBar()
    {
        QFETCH(bool, openedOnAbout);
        Window1& w = Window1::instance();
        wndAbout about;
        QMenuBar* aboutBar = about.findChild<QMenuBar*>("mnuOrvandel");
        // The menu is opened on one bar only, while the checks below read both, so the row names
        // tell which side drives the update.
        QMenu* opened = topMenu(openedOnAbout ? aboutBar : w.menuBar(), "Tools");
        // Gives the state of the rebuild item on the main bar first, then on the About bar. A bar
        // without the item would make the list shorter than two and fail the comparison.
        auto rebuildItems = [&] {
            QList<bool> enabled;
            for (QMenuBar* bar : {w.menuBar(), aboutBar})
                for (QAction* a : topMenu(bar, "Tools")->actions())
                    if (a->objectName() == "mnuSortByDateTime")
                        enabled << a->isEnabled();
            return enabled;
        };
        w.mRebuildInProgress = true;
        // Emitting the signal runs what is connected to the opening of the menu without popping it
        // up, which would need a visible window.
        emit opened->aboutToShow();
        QCOMPARE(rebuildItems(), (QList<bool>{false, false}));
        // However the rebuild ended, the next opening follows the flag.
        w.mRebuildInProgress = false;
        emit opened->aboutToShow();
        QCOMPARE(rebuildItems(), (QList<bool>{true, true}));
    }

    void anErrorEscapingACommandIsReported()
    {
        testsupport::RecordingSeam seam;
        mnuOrvandel& bar = mnuOrvandel::instance();
        // The exception must stop inside Dispatch, which turns it into a false result and a single
        // message carrying the exception's text.
        bar.RegisterHandler("mnuItemAbout", []() -> bool { throw std::runtime_error("it broke"); });
        const bool handled = bar.Dispatch("mnuItemAbout");
        // The real handlers are put back before the checks, because a failing check returns at
        // once and would leave the throwing handler on the shared bar for later tests.
        menus::RegisterCommands(bar);
        QVERIFY(!handled);
        QCOMPARE(seam.messages.size(), 1);
        QVERIFY(seam.messages[0].contains("it broke"));
    }
};

ORV_TEST_MAIN(TestMenuBar)
#include "test_menu_bar.moc"
