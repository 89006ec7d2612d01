// The contact list on a generated log of 100,000 contacts: reloads under
// every sort, searches, the jump to the last page, the keys of a select-all
// and locating the last key. Run by hand: build/bench/bench_contactlist
#include "BenchSupport.h"
#include "GeneratedContacts.h"

#include "mainwindow/ContactListQuery.h"
#include "mainwindow/ContactListView.h"
#include "mainwindow/Window1.h"

#include <QHeaderView>
#include <QTemporaryDir>
#include <functional>

namespace {

int gSlow = 0;

void Measure(const QString& name, double limitMs, const std::function<void()>& work)
{
    if (!bench::Measure(name, limitMs, work))
        ++gSlow;
}

} // namespace

int main(int argc, char** argv)
{
    bench::Session session(argc, argv);
    session.seam.warnUnexpected = true;

    const int total = 100000;
    QElapsedTimer made;
    made.start();
    testsupport::OpenGeneratedDb(total);
    std::printf("generated %d contacts in %.0f ms\n\n", total, made.nsecsElapsed() / 1e6);

    Window1& w = Window1::instance();
    w.lbContacts->verticalHeader()->setDefaultSectionSize(18);
    w.lbContacts->setGeometry(0, 0, 700, 18 * 21);

    Measure("ReloadContacts, default sort", 100, [&] { w.ReloadContacts(); });
    const QStringList headings = ContactListQuery::Headings();
    for (int column = 0; column < ContactListQuery::kColumnCount; ++column) {
        for (bool ascending : {true, false}) {
            w.mSortCol = column;
            w.mSortAsc = ascending;
            w.mSortExpr = ContactListQuery::SortExpression(w.mColumnMap[column], ascending);
            Measure(QStringLiteral("ReloadContacts, %1 %2")
                        .arg(headings[column], ascending ? "ASC" : "DESC"),
                    100, [&] { w.ReloadContacts(); });
        }
    }
    w.mSortCol = 0;
    w.mSortAsc = true;
    w.mSortExpr = ContactListQuery::SortExpression(w.mColumnMap[0], true);

    Measure("search \"K1\"", 100, [&] { w.ApplySearchFilter(QStringLiteral("K1")); });
    Measure("search without a match", 100, [&] { w.ApplySearchFilter(QStringLiteral("QQ9QQQ")); });
    Measure("search cleared", 100, [&] { w.ApplySearchFilter(QString()); });

    Measure("jump to the last page", 100, [&] { w.JumpToTopRow(w.mTotalRows - 1); });
    w.ReloadContacts();

    w.SelectAllGridRows();
    QList<qint64> keys;
    Measure("SelectedPriKeys, select-all", 300, [&] { keys = w.SelectedPriKeys(); });
    if (keys.size() != total)
        std::printf("  unexpected key count %lld\n", qlonglong(keys.size()));

    w.ReloadContacts();
    bool found = false;
    Measure("LoadPageContainingPK, last key", 2000, [&] { found = w.LoadPageContainingPK(total); });
    std::printf("  found %s, %d rows held\n", found ? "yes" : "no", w.lbContacts->rowCount());

    Measure("ReloadContacts after holding every row", 100, [&] { w.ReloadContacts(); });

    Window1::destroyInstance();
    std::printf("\n%s\n", gSlow ? "some measurements exceed their limit" : "all within limits");
    return gSlow ? 1 : 0;
}
