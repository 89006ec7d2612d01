#pragma once
// The main window over a test database, with a list of a known height so
// that the number of visible rows (and the scroll bar's range) is fixed.
#include "GeneratedContacts.h"

#include "core/modSettings.h"
#include "mainwindow/ConRightPanel.h"
#include "mainwindow/ContactListModel.h"
#include "mainwindow/ContactListView.h"
#include "mainwindow/Window1.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

namespace listtest {

inline constexpr int kRowHeight = 18;

// A fresh main window whose list shows `visibleRows` rows under its header,
// reloaded from the open database.
inline Window1& OpenWindow(int visibleRows = 12)
{
    Window1::destroyInstance();
    Window1& w = Window1::instance();
    // The opening read the settings; the tests start from the key order.
    modSettings::SortColumn = -1;
    modSettings::SortAsc = true;
    modSettings::Exclude = false;
    modSettings::TestMode = false;
    modSettings::SaveSettings(); // a reopened window reads the same start
    w.mIgnoreExcludeChange = true;
    w.chkExclude->setChecked(false);
    w.mIgnoreExcludeChange = false;
    w.ApplySavedSort();
    // Rows of a fixed height whatever the font: the header's own minimum
    // follows the font's line height, which differs between machines.
    w.lbContacts->verticalHeader()->setMinimumSectionSize(kRowHeight);
    w.lbContacts->verticalHeader()->setDefaultSectionSize(kRowHeight);
    w.lbContacts->setGeometry(0, 0, 700, kRowHeight * (visibleRows + 1));
    w.ReloadContacts();
    return w;
}

// The keys of the rows the list holds, in list order.
inline QList<qint64> HeldKeys(const Window1& w)
{
    QList<qint64> keys;
    for (int r = 0; r < w.lbContacts->rowCount(); ++r)
        keys << w.lbContacts->rowTag(r);
    return keys;
}

// The keys of the rows selected on screen, in list order.
inline QList<qint64> SelectedOnScreen(const Window1& w)
{
    QList<qint64> keys;
    const QBitArray selected = w.lbContacts->selectedRowFlags();
    for (int r = 0; r < selected.size(); ++r) {
        if (selected.testBit(r))
            keys << w.lbContacts->rowTag(r);
    }
    return keys;
}

inline QList<qint64> KeyRange(qint64 first, qint64 last)
{
    QList<qint64> keys;
    for (qint64 k = first; k <= last; ++k)
        keys << k;
    return keys;
}

inline QString StatusLine(const Window1& w) { return w.ConRightPanel1->lblProcessStatus->text(); }

inline QPoint CellCentre(const Window1& w, int row, int column = 1)
{
    return w.lbContacts->visualRect(w.lbContacts->model()->index(row, column)).center();
}

// A click of the user's on a cell of the list.
inline void Click(Window1& w, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int column = 1)
{
    QTest::mouseClick(w.lbContacts->viewport(), Qt::LeftButton, modifiers, CellCentre(w, row, column));
}

} // namespace listtest
