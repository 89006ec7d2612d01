/*
 * Shows the blacklist file in a list and lets the user add or delete call signs. The file is the
 * master copy: an add or a delete changes it through modBlacklist and then calls LoadBlacklist to
 * rebuild the rows, so the list shows what was really stored. The Delete button and a double
 * click, once confirmed, both end in DeleteSelectedCallsign. File errors are turned into messages
 * here.
 */
#include "status/wndBlacklistMaint.h"

#include "core/Errors.h"
#include "core/Ui.h"
#include "core/modPaths.h"
#include "mainwindow/DialogPlacement.h"
#include "menus/Guarded.h"
#include "status/modBlacklist.h"
#include "status/wndInputCallsign.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

namespace {

const QString kCouldNotUpdate = QStringLiteral("Could not update blacklist.");

} // namespace

wndBlacklistMaint::wndBlacklistMaint(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Blacklist Maintenance"));
    resize(500, 400);
    Label1 = new QLabel(QStringLiteral("Blacklisted Callsigns"), this);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setGeometry(0, 10, 500, 20);
    lbBlacklist = new QListWidget(this);
    lbBlacklist->setGeometry(27, 38, 440, 294);
    lbBlacklist->setSelectionMode(QAbstractItemView::SingleSelection);
    lbBlacklist->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    btnAdd = new QPushButton(QStringLiteral("Add"), this);
    btnAdd->setGeometry(63, 360, 80, 20);
    btnDelete = new QPushButton(QStringLiteral("Delete"), this);
    btnDelete->setGeometry(220, 360, 80, 20);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setGeometry(372, 360, 80, 20);
    // A push button in a QDialog is auto-default unless told otherwise, and Return would then
    // press it.
    for (QPushButton* b : {btnAdd, btnDelete, btnClose}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    setTabOrder(lbBlacklist, btnAdd);
    setTabOrder(btnAdd, btnDelete);
    setTabOrder(btnDelete, btnClose);
    connect(lbBlacklist, &QListWidget::itemSelectionChanged, this, &wndBlacklistMaint::lbBlacklist_SelectionChanged);
    // The slots that ask questions or change the file run inside menus::Guarded; the selection
    // slot and Close are connected directly.
    connect(lbBlacklist, &QListWidget::itemDoubleClicked, this,
            [this] { menus::Guarded([this] { lbBlacklist_DoublePressed(); }); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { menus::Guarded([this] { btnAdd_Pressed(); }); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { menus::Guarded([this] { btnDelete_Pressed(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    dialogs::FixSizeAndCentre(*this);
    // Loading needs lbBlacklist to exist, and it may show a message over this dialog, so it comes
    // after the layout is finished.
    LoadBlacklist();
    // No row is selected yet; lbBlacklist_SelectionChanged enables the button later.
    btnDelete->setEnabled(false);
}

QString wndBlacklistMaint::GetBlacklistFile() { return modPaths::GetBlacklistFile(); }

void wndBlacklistMaint::LoadBlacklist()
{
    // Cleared before the read, so a failed read leaves an empty list and not outdated rows.
    lbBlacklist->clear();
    QStringList calls;
    try {
        calls = modBlacklist::ReadLines(GetBlacklistFile());
    } catch (const FileError& e) {
        ui::Message(QStringLiteral("Could not read blacklist: ") + e.message(), this);
        return;
    }
    // Append puts new call signs at the end of the file, so the order for display is made here.
    std::sort(calls.begin(), calls.end());
    lbBlacklist->addItems(calls);
}

QString wndBlacklistMaint::SelectedCallsign() const
{
    const QList<QListWidgetItem*> selected = lbBlacklist->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void wndBlacklistMaint::DeleteSelectedCallsign()
{
    const QString call = SelectedCallsign();
    if (call.isEmpty()) {
        ui::Message(QStringLiteral("Select a callsign to delete."), this);
        return;
    }
    const QString path = GetBlacklistFile();
    if (!QFileInfo::exists(path))
        return;
    try {
        // The file is read again instead of using the rows, which keeps lines added to it since
        // the last load. The row text came from ReadLines too, so it is already normalised and
        // removeAll finds each copy by exact comparison.
        QStringList kept = modBlacklist::ReadLines(path);
        kept.removeAll(call);
        modBlacklist::WriteSorted(path, kept);
    } catch (const FileError&) {
        ui::Message(kCouldNotUpdate, this);
    }
    // Runs after a failed write as well, to bring the rows back in line with the file.
    LoadBlacklist();
}

void wndBlacklistMaint::lbBlacklist_SelectionChanged() { btnDelete->setEnabled(!SelectedCallsign().isEmpty()); }

void wndBlacklistMaint::lbBlacklist_DoublePressed()
{
    const QString call = SelectedCallsign();
    if (call.isEmpty())
        return;
    const int answer = ui::Ask(QStringLiteral("Remove ") + call + QStringLiteral(" from the blacklist?"), QString(),
                               {QStringLiteral("Delete"), QStringLiteral("Cancel")}, 0, 1, this);
    // The answer is the position in the button list above: 0 is "Delete", 1 is "Cancel".
    if (answer == 0)
        DeleteSelectedCallsign();
}

void wndBlacklistMaint::btnAdd_Pressed()
{
    wndInputCallsign input(this);
    ui::seam().exec(input);
    if (!input.WasOK)
        return;
    const QString call = modBlacklist::Normalize(input.EnteredCallsign);
    // Append does not refuse a blank call sign and would write an empty line, so it is stopped
    // here.
    if (call.isEmpty())
        return;
    try {
        modBlacklist::Append(GetBlacklistFile(), call);
    } catch (const FileError&) {
        ui::Message(kCouldNotUpdate, this);
    }
    LoadBlacklist();
}

void wndBlacklistMaint::btnDelete_Pressed() { DeleteSelectedCallsign(); }

void wndBlacklistMaint::keyPressEvent(QKeyEvent* event)
{
    // Keys that SwallowDialogKey takes must not reach QDialog, whose own handling closes the
    // dialog on Escape.
    if (!dialogs::SwallowDialogKey(event))
        QDialog::keyPressEvent(event);
}
