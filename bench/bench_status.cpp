// Contact status on a generated log of 100,000 contacts: the bulk edit of a
// comment (changing and unchanged) and the reload after it, flagging the
// whole selection, the history viewer on a 100,000-line history, the
// blacklist test on a 10,000-line list and one flag-dialog apply. Run by
// hand: build/bench/bench_status
#include "BenchSupport.h"
#include "GeneratedContacts.h"

#include "core/App.h"
#include "core/modPaths.h"
#include "core/modSettings.h"
#include "mainwindow/ContactListView.h"
#include "mainwindow/Window1.h"
#include "status/BulkEdit.h"
#include "status/modHistory.h"
#include "status/wndHistoryViewer.h"

#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <functional>

namespace {

int gSlow = 0;

double Measure(const QString& name, double limitMs, const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    const double ms = timer.nsecsElapsed() / 1e6;
    if (!bench::Report(qPrintable(name), ms, limitMs, "ms"))
        ++gSlow;
    return ms;
}

// Resident memory of this process in MB.
double ResidentMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    bench::Session session(argc, argv);

    const int total = 100000;
    // The viewer first, so the resident figure is not that of the log below.
    {
        QFile history(modHistory::GetCardSentHistoryFile());
        history.open(QIODevice::WriteOnly);
        history.write(QByteArray(modHistory::kHeader) + '\n');
        for (int i = 0; i < total; ++i)
            history.write(QStringLiteral("K%1ABC|20240507|12:34|20M|FT8|Starter.png|op%1@example.org|Mailed|"
                                         "Thanks for the contact, 73|2024-05-07 12:40:00\n")
                              .arg(i)
                              .toUtf8());
    }
    const double before = ResidentMB();
    Measure("History viewer, 100,000 lines", 2000, [&] {
        wndHistoryViewer viewer;
        viewer.show();
        QCoreApplication::processEvents();
        const double grown = ResidentMB();
        if (!bench::Report("History viewer resident memory", grown, 200, "MB"))
            ++gSlow;
        std::printf("%-44s %10.1f MB before opening\n", "", before);
    });

    testsupport::OpenGeneratedDb(total);
    App().db()->exec("PRAGMA journal_mode=WAL;"); // as start-up leaves the connection
    Window1& w = Window1::instance();
    w.lbContacts->verticalHeader()->setDefaultSectionSize(18);
    w.lbContacts->setGeometry(0, 0, 700, 18 * 21);
    w.ReloadContacts();

    QList<qint64> keys;
    for (qint64 k = 1; k <= total; ++k)
        keys << k;
    Measure("Bulk edit of Comment, 100,000 contacts", 3000,
            [&] { bulkedit::Apply(*App().db(), 6, keys, QString(), QStringLiteral("bench"), false); });
    Measure("Bulk edit of Comment, nothing changes", 3000,
            [&] { bulkedit::Apply(*App().db(), 6, keys, QString(), QStringLiteral("bench"), false); });
    Measure("ReloadContacts after the bulk edit", 300, [&] { w.ReloadContacts(); });

    w.SelectAllGridRows();
    Measure("Bulk set flag, 100,000 selected", 3000, [&] { w.ApplyQSOFlagToSelectedRows(QStringLiteral("3")); });

    w.SelectAllGridRows();
    w.ApplyQSOFlagToSelectedRows(QString());
    w.lbContacts->setSelectedRowIndex(5);
    Measure("Flag dialog apply on one row", 20, [&] { w.ApplyQSOFlagToCurrentRow(QStringLiteral("3")); });
    // Its parts, for a figure over the limit.
    Measure("  of which the database write", 20, [&] { w.UpdateQSOFlag(6, QStringLiteral("1")); });
    Measure("  of which one card redraw", 20, [&] { w.RefreshCard(); });

    {
        QFile list(modPaths::GetBlacklistFile());
        list.open(QIODevice::WriteOnly);
        for (int i = 0; i < 10000; ++i)
            list.write(QStringLiteral("k%1xyz\n").arg(i).toUtf8());
    }
    Measure("IsBlacklisted x1000, 10,000-line list", 500, [&] {
        for (int i = 0; i < 1000; ++i)
            w.IsBlacklisted(QStringLiteral("K%1XYZ").arg(i * 10));
    });

    std::printf("\n%s\n", gSlow ? "Some figures are over their limits." : "All figures within their limits.");
    return gSlow ? 1 : 0;
}
