#pragma once
// The program's menu bar. One set of actions, keyed by item name and owned
// by the application, from which every window that carries the bar (the main
// window and each About box) builds its own QMenuBar: an item's enabled state
// thus shows on every bar at once. Choosing an item, or pressing its
// shortcut, runs the handler registered under its name.
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QAction;
class QMenuBar;
class QWidget;
class Window1;

class mnuOrvandel : public QObject {
    Q_OBJECT

public:
    enum class Kind { TopMenu, Item, Separator, Submenu };

    struct MenuItem {
        QString name;     // unique within the bar
        QString caption;  // "-" for a separator
        QString shortcut; // as the menu table writes it; empty for none
        Kind kind;
        QString parent;   // the top menu or submenu holding it; empty for a top menu
    };

    using Handler = std::function<bool()>;

    // The one instance, made (with its handlers registered) on first use.
    static mnuOrvandel& instance();

    // Every item of the bar in display order: top menus, items, separators
    // and the submenu.
    const QVector<MenuItem>& items() const { return mItems; }
    // The action of a command item; nullptr for any other name.
    QAction* item(const QString& name) const { return mActions.value(name, nullptr); }
    // The key sequence an item is bound to. A sequence that two items share
    // would make Qt fire neither, so it stays with the first in menu order.
    QString boundShortcut(const QString& name) const;

    // A new menu bar for the carrier window, built from the shared actions.
    QMenuBar* BuildMenuBar(QWidget* carrier);
    // Gives the main window its bar and the items it reaches by name, and
    // lets Ctrl+A in its search field reach Select All.
    void InstallOn(Window1& window);

    void RegisterHandler(const QString& name, Handler handler);
    // Runs the handler of the item; an error it lets escape is reported here,
    // since nothing may cross the event loop. Returns the handled flag.
    bool Dispatch(const QString& name);

private:
    explicit mnuOrvandel(QObject* parent);

    // One builder per top menu, in bar order.
    void Untitled0();
    void Untitled1();
    void Untitled2();
    void Untitled3();
    void Untitled4();
    void Untitled5();
    void Untitled6();
    void Untitled7();
    void Untitled8();

    void add(Kind kind, const QString& parent, const QString& name, const QString& caption,
             const QString& shortcut = QString());
    void createActions();

    QVector<MenuItem> mItems;
    QHash<QString, QAction*> mActions;
    QHash<QString, Handler> mHandlers;
};

namespace menus {
// Registers the handler of every command item on the bar and disables the
// items whose feature has not landed yet (MenuCommandTable.cpp).
void RegisterCommands(mnuOrvandel& bar);
// The items still waiting for their feature, disabled by RegisterCommands.
QStringList PendingCommands();
} // namespace menus
