/*
 * Keeps the menus as a flat table and turns it into live menus in two passes. The constructor
 * fills mItems and makes one QAction per command row; BuildMenuBar later walks the same rows for
 * each window and puts fresh menus around those shared actions. A triggered action passes its name
 * to Dispatch, which looks it up in mHandlers. Row order matters throughout: it sets the display
 * order, puts a menu before its contents, and gives a shared key to the earlier item.
 */
#include "menus/mnuOrvandel.h"

#include "core/App.h"
#include "mainwindow/Window1.h"
#include "menus/Guarded.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace {

QPointer<mnuOrvandel> gInstance;

// Ctrl+A in the search field belongs to the Select All command: the field
// must never claim the key for its own text (a line edit may, depending on
// the Qt version).
class SelectAllPassThrough : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The type test comes first because only a key event may be cast to QKeyEvent. Qt sends
        // ShortcutOverride to the focused widget before it tries any shortcut.
        if (event->type() == QEvent::ShortcutOverride
            && static_cast<QKeyEvent*>(event)->matches(QKeySequence::SelectAll)) {
            event->ignore(); // not overridden: the shortcut map takes the key
            // True ends the event here, so the field can't accept it; its other keys and events
            // still reach it.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void menus::ReportEscaped(const std::exception& error)
{
    App().Event_UnhandledException(error); // the test-mode lines
    App().UnhandledException(error);       // the report, shown and logged
}

mnuOrvandel& mnuOrvandel::instance()
{
    if (!gInstance) {
        // gInstance is set before the handlers are registered, so a call to instance() during
        // RegisterCommands gets this object instead of building a second one. The constructor has
        // no such cover and must not call instance().
        gInstance = new mnuOrvandel(&App());
        menus::RegisterCommands(*gInstance);
    }
    return *gInstance;
}

mnuOrvandel::mnuOrvandel(QObject* parent) : QObject(parent)
{
    // The call order also decides who keeps a shared key: with Untitled4 ahead of Untitled0,
    // Ctrl+R would go to mnuItemRestoreSetupFile instead of ExportADIFRectoRec. createActions
    // comes last because it needs the finished table.
    Untitled0();
    Untitled1();
    Untitled2();
    Untitled3();
    Untitled4();
    Untitled5();
    Untitled6();
    Untitled7();
    Untitled8();
    createActions();
}

void mnuOrvandel::add(Kind kind, const QString& parent, const QString& name, const QString& caption,
                      const QString& shortcut)
{
    // The braces follow MenuItem's field order, not the parameter order. Four of the five values
    // are strings, so two in the wrong place would still compile.
    mItems.append({name, caption, shortcut, kind, parent});
}

void mnuOrvandel::Untitled0()
{
    const QString m = QStringLiteral("FileMenu");
    add(Kind::TopMenu, {}, m, QStringLiteral("File"));
    add(Kind::Item, m, QStringLiteral("mnuItemImport"), QStringLiteral("Import/Append ADIF File"),
        QStringLiteral("Ctrl+Shift+O"));
    // The submenu's row precedes its items, since BuildMenuBar finds a parent only among the menus
    // it has already made.
    add(Kind::Submenu, m, QStringLiteral("mnuExport"), QStringLiteral("Export ADIF"));
    const QString x = QStringLiteral("mnuExport");
    add(Kind::Item, x, QStringLiteral("ExportADIFWholeLog"), QStringLiteral("Whole Log"), QStringLiteral("Ctrl+Alt+E"));
    add(Kind::Item, x, QStringLiteral("ExportADIFSelectedRecords"), QStringLiteral("Selected Records"),
        QStringLiteral("Ctrl+Shift+E"));
    add(Kind::Item, x, QStringLiteral("ExportADIFRectoRec"), QStringLiteral("Rec to Rec"), QStringLiteral("Ctrl+R"));
    add(Kind::Item, m, QStringLiteral("FileItemExportCSV"), QStringLiteral("Export Log to CSV"),
        QStringLiteral("Ctrl+Alt+C"));
    add(Kind::Item, m, QStringLiteral("mnuShowFileLoc"), QStringLiteral("Show File Locations"),
        QStringLiteral("Ctrl+Shift+L"));
    add(Kind::Item, m, QStringLiteral("mnuItemClearRecords"), QStringLiteral("Clear All Imported ADI Records"),
        QStringLiteral("Ctrl+Shift+I"));
    add(Kind::Separator, m, QStringLiteral("UntitledSeparator"), QStringLiteral("-"));
    add(Kind::Item, m, QStringLiteral("mnuItemQuit"), QStringLiteral("Exit"), QStringLiteral("Ctrl+Q"));
}

void mnuOrvandel::Untitled1()
{
    const QString m = QStringLiteral("mnuPOTA");
    add(Kind::TopMenu, {}, m, QStringLiteral("POTA"));
    add(Kind::Item, m, QStringLiteral("mnuLogger"), QStringLiteral("Logger"));
    add(Kind::Item, m, QStringLiteral("mnuAnalysis"), QStringLiteral("Analysis"));
    add(Kind::Separator, m, QStringLiteral("UntitledSeparator0"), QStringLiteral("-"));
    add(Kind::Item, m, QStringLiteral("UpdatePOTAParksDatabase"), QStringLiteral("Update Parks Database"));
}

void mnuOrvandel::Untitled2()
{
    const QString m = QStringLiteral("CardsMenu");
    add(Kind::TopMenu, {}, m, QStringLiteral("Cards"));
    add(Kind::Item, m, QStringLiteral("mnuItemSendemail"), QStringLiteral("Send E-mail"), QStringLiteral("Ctrl+E"));
    add(Kind::Item, m, QStringLiteral("mnuItemClearFlag"), QStringLiteral("Clear Sent Flag"), QStringLiteral("F2"));
    add(Kind::Item, m, QStringLiteral("mnuItemSetSentFlag"), QStringLiteral("Set Sent Flag"), QStringLiteral("F3"));
    add(Kind::Item, m, QStringLiteral("mnuItemSaveAs"), QStringLiteral("Save As..."), QStringLiteral("Ctrl+S"));
    add(Kind::Item, m, QStringLiteral("mnuItemPrint"), QStringLiteral("Print"), QStringLiteral("Ctrl+P"));
    add(Kind::Item, m, QStringLiteral("mnuItemOneTimeTest"), QStringLiteral("One Time Test E-Mail"),
        QStringLiteral("F5"));
    add(Kind::Item, m, QStringLiteral("mnuItemManUalEmailEntry"), QStringLiteral("Manually enter e-mail address"),
        QStringLiteral("Ctrl+M"));
    add(Kind::Item, m, QStringLiteral("mnuItemQRZData"), QStringLiteral("QRZ Data"), QStringLiteral("F7"));
    add(Kind::Item, m, QStringLiteral("mnuItemAddBlacklist"), QStringLiteral("Add current record to blacklist"),
        QStringLiteral("Ctrl+Shift+B"));
    add(Kind::Item, m, QStringLiteral("mnuItemDeleteBlackList"),
        QStringLiteral("Delete current record from Blacklist"), QStringLiteral("Ctrl+Alt+B"));
}

void mnuOrvandel::Untitled3()
{
    const QString m = QStringLiteral("mnuEdit");
    add(Kind::TopMenu, {}, m, QStringLiteral("Edit"));
    add(Kind::Item, m, QStringLiteral("mnuSelectAll"), QStringLiteral("Select All"), QStringLiteral("Ctrl+A"));
    add(Kind::Item, m, QStringLiteral("mnuEditSelectedRecords"), QStringLiteral("Edit Selected QSOs..."));
    add(Kind::Item, m, QStringLiteral("mnuItemDatabaseEditor"), QStringLiteral("Edit Current Record"),
        QStringLiteral("Ctrl+Shift+D"));
    add(Kind::Item, m, QStringLiteral("mnuResetQSLStatus"), QStringLiteral("Reset Contact Processing Status"));
}

void mnuOrvandel::Untitled4()
{
    const QString m = QStringLiteral("SetupMenu");
    add(Kind::TopMenu, {}, m, QStringLiteral("Setup"));
    add(Kind::Item, m, QStringLiteral("mnuitemOpenSetupWindow"), QStringLiteral("Preferences.."),
        QStringLiteral("Ctrl+,"));
    add(Kind::Item, m, QStringLiteral("mnuItemSaveSysFiles"), QStringLiteral("Save System Files"),
        QStringLiteral("Ctrl+Shift+S"));
    add(Kind::Item, m, QStringLiteral("mnuItemRestoreSetupFile"), QStringLiteral("Restore Setup File"),
        QStringLiteral("Ctrl+R"));
    add(Kind::Item, m, QStringLiteral("mnuItemEditMessageBody"), QStringLiteral("Edit message body"),
        QStringLiteral("Ctrl+Shift+M"));
    add(Kind::Item, m, QStringLiteral("mnuItemBlacklistMaint"), QStringLiteral("Blacklist Maintenance"),
        QStringLiteral("Ctrl+B"));
}

void mnuOrvandel::Untitled5()
{
    const QString m = QStringLiteral("Logs");
    add(Kind::TopMenu, {}, m, QStringLiteral("Logs"));
    add(Kind::Item, m, QStringLiteral("mnuItemView"), QStringLiteral("Open Log File"), QStringLiteral("Ctrl+F11"));
    add(Kind::Item, m, QStringLiteral("mnuLogsSendLogFile"), QStringLiteral("Send Log File"),
        QStringLiteral("Ctrl+Alt+L"));
    add(Kind::Separator, m, QStringLiteral("UntitledSeparator1"), QStringLiteral("-"));
    add(Kind::Item, m, QStringLiteral("mnuItemClear"), QStringLiteral("Clear Log"), QStringLiteral("Ctrl+Shift+F10"));
}

void mnuOrvandel::Untitled6()
{
    const QString m = QStringLiteral("mnuUploads");
    add(Kind::TopMenu, {}, m, QStringLiteral("Logbook Sync"));
    add(Kind::Item, m, QStringLiteral("mnuUploadsQRZLogbook"), QStringLiteral("QRZ"));
    add(Kind::Item, m, QStringLiteral("mnuUploadsLotW"), QStringLiteral("Logbook of The World"));
    add(Kind::Item, m, QStringLiteral("mnuUploadsClubLog"), QStringLiteral("Club Log"));
}

void mnuOrvandel::Untitled7()
{
    const QString m = QStringLiteral("Tools");
    add(Kind::TopMenu, {}, m, QStringLiteral("Tools"));
    add(Kind::Item, m, QStringLiteral("mnuItemViewHistory"), QStringLiteral("Sent Cards History"),
        QStringLiteral("Ctrl+H"));
    add(Kind::Item, m, QStringLiteral("mnuItemBulkClearFlag"), QStringLiteral("Bulk clear flag"),
        QStringLiteral("Ctrl+Shift+F2"));
    add(Kind::Item, m, QStringLiteral("mnuItemBulkSetFlag"), QStringLiteral("Bulk set flag"),
        QStringLiteral("Ctrl+Shift+F3"));
    // InstallOn looks this item up by its exact name, as it does mnuItemUsersManual and
    // mnuItemCheckForUpdates; renaming one here alone would give the window a null pointer.
    add(Kind::Item, m, QStringLiteral("mnuSortByDateTime"), QStringLiteral("Rebuild / Compact Keys"),
        QStringLiteral("Ctrl+Shift+K"));
    // This item and the next ask for keys already given out, Ctrl+Shift+M to
    // mnuItemEditMessageBody and Ctrl+M to mnuItemManUalEmailEntry, so both end up with no
    // shortcut.
    add(Kind::Item, m, QStringLiteral("ToolsMapADIF"), QStringLiteral("Map ADIF File"), QStringLiteral("Ctrl+Shift+M"));
    add(Kind::Item, m, QStringLiteral("ToolsMapSelected"), QStringLiteral("Map selected records"),
        QStringLiteral("Ctrl+M"));
    add(Kind::Item, m, QStringLiteral("mnuWebtools"), QStringLiteral("Web Tools"), QStringLiteral("Ctrl+Shift+W"));
    add(Kind::Separator, m, QStringLiteral("UntitledSeparator2"), QStringLiteral("-"));
    add(Kind::Item, m, QStringLiteral("mnuToolsRditCardLayout"), QStringLiteral("Edit Card Layout\u2026"),
        QStringLiteral("Ctrl+Shift+N"));
    // Ctrl+Shift+E went to ExportADIFSelectedRecords in the File menu, so this item is left
    // without a key.
    add(Kind::Item, m, QStringLiteral("mnuToolsEditCurrentCardLayout"), QStringLiteral("Edit Current Card Layout"),
        QStringLiteral("Ctrl+Shift+E"));
}

void mnuOrvandel::Untitled8()
{
    const QString m = QStringLiteral("HelpMenu");
    add(Kind::TopMenu, {}, m, QStringLiteral("Help"));
    add(Kind::Item, m, QStringLiteral("mnuItemUsersManual"), QStringLiteral("User's Manual"), QStringLiteral("F1"));
    add(Kind::Item, m, QStringLiteral("mnuItemQSOFlagLegend"), QStringLiteral("QSO Flag Legend"),
        QStringLiteral("Ctrl+F1"));
    add(Kind::Item, m, QStringLiteral("mnuItemGlobalVarables"), QStringLiteral("Global Variables"),
        QStringLiteral("Ctrl+Shift+F1"));
    add(Kind::Item, m, QStringLiteral("mnuItemWebsite"), QStringLiteral("Website"), QStringLiteral("Ctrl+Alt+W"));
    add(Kind::Item, m, QStringLiteral("mnuItemCheckForUpdates"), QStringLiteral("Check for Updates"),
        QStringLiteral("Ctrl+U"));
    add(Kind::Item, m, QStringLiteral("mnuItemAbout"), QStringLiteral("About"));
}

// Finds the named row, then looks back over the rows before it for a command with the same
// shortcut. For mnuItemRestoreSetupFile that is Ctrl+R, ExportADIFRectoRec is found above it, and
// the result is empty. An unknown name gives an empty result too.
QString mnuOrvandel::boundShortcut(const QString& name) const
{
    for (qsizetype i = 0; i < mItems.size(); ++i) {
        if (mItems[i].name != name)
            continue;
        const QString& shortcut = mItems[i].shortcut;
        // The comparison is by text, so Ctrl+Shift+E and Shift+Ctrl+E would not count as the same
        // key. Items without a shortcut match each other, but the result is empty either way.
        for (qsizetype j = 0; j < i; ++j)
            if (mItems[j].kind == Kind::Item && mItems[j].shortcut == shortcut)
                return {};
        return shortcut;
    }
    return {};
}

void mnuOrvandel::createActions()
{
    for (const MenuItem& entry : std::as_const(mItems)) {
        if (entry.kind != Kind::Item)
            continue;
        auto* action = new QAction(entry.caption, this);
        action->setObjectName(entry.name);
        // PortableText reads the table's spelling the same way under every language setting; an
        // empty text gives an empty sequence, which means no shortcut.
        action->setShortcut(QKeySequence(boundShortcut(entry.name), QKeySequence::PortableText));
        // The lambda outlives the loop, so it keeps its own copy of the name. The handler is
        // looked up at each trigger and may therefore be registered after the action is made, as
        // instance() does.
        const QString name = entry.name;
        connect(action, &QAction::triggered, this, [this, name] { Dispatch(name); });
        mActions.insert(entry.name, action);
    }
}

QMenuBar* mnuOrvandel::BuildMenuBar(QWidget* carrier)
{
    auto* bar = new QMenuBar(carrier);
    bar->setObjectName(QStringLiteral("mnuOrvandel"));
    bar->setNativeMenuBar(false); // every carrier shows the bar in its own window
    // Menus made so far, by name. A parent has to be in here before its children are reached,
    // because they use the pointer unchecked; a top menu has no parent and leaves it alone.
    QHash<QString, QMenu*> menus;
    for (const MenuItem& entry : std::as_const(mItems)) {
        QMenu* parent = menus.value(entry.parent, nullptr);
        switch (entry.kind) {
        case Kind::TopMenu: {
            QMenu* menu = bar->addMenu(entry.caption);
            menu->setObjectName(entry.name);
            // Connected for top menus only, so opening the Export submenu doesn't raise the event
            // again.
            connect(menu, &QMenu::aboutToShow, this, [] { menus::Guarded([] { App().Event_MenuBarSelected(); }); });
            menus.insert(entry.name, menu);
            break;
        }
        case Kind::Submenu: {
            QMenu* menu = parent->addMenu(entry.caption);
            menu->setObjectName(entry.name);
            menus.insert(entry.name, menu);
            break;
        }
        case Kind::Separator:
            parent->addSeparator()->setObjectName(entry.name);
            break;
        case Kind::Item:
            // addAction doesn't take ownership: the action stays a child of this object, so a
            // window that goes away with its bar leaves the action working in the others.
            parent->addAction(mActions.value(entry.name));
            break;
        }
    }
    return bar;
}

void mnuOrvandel::InstallOn(Window1& window)
{
    // The bar goes above the content, which keeps its size.
    const int contentHeight = window.ContentSize().height();
    window.setMenuBar(BuildMenuBar(&window));
    window.resize(window.width(), window.height() + contentHeight - window.ContentSize().height());
    window.mnuSortByDateTime = item(QStringLiteral("mnuSortByDateTime"));
    window.mnuItemUsersManual = item(QStringLiteral("mnuItemUsersManual"));
    window.mnuItemCheckForUpdates = item(QStringLiteral("mnuItemCheckForUpdates"));
    if (window.sfSearch)
        window.sfSearch->installEventFilter(new SelectAllPassThrough(window.sfSearch));
}

void mnuOrvandel::RegisterHandler(const QString& name, Handler handler)
{
    // A name already present gets the new handler in place of the old. The name isn't compared
    // with the table, so a misspelt one is stored but no menu item reaches it.
    mHandlers.insert(name, std::move(handler));
}

bool mnuOrvandel::Dispatch(const QString& name)
{
    const auto it = mHandlers.constFind(name);
    if (it == mHandlers.constEnd())
        return false;
    // Stays false when the handler throws, since the assignment is then not reached. False thus
    // has three causes: no handler, a handler that returned false, or an error.
    bool handled = false;
    // The handler runs from its place in mHandlers, so it must not call RegisterHandler, which
    // could move or replace it while it runs.
    menus::Guarded([&] { handled = (*it)(); });
    return handled;
}
