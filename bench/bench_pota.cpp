// The park list and the spot cache: loading a generated list of 80,000
// parks, one grid lookup, installing a downloaded list of that size
// (checked, written, in use), reading a reply of 5,000 spots and matching a
// WSJT-X contact against them. Run by hand: build/bench/bench_pota
#include "BenchSupport.h"
#include "RecordingSeam.h"

#include "pota/modPOTA.h"
#include "pota/modPOTASpots.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Counts the measurements that went over their limit; main turns a count above zero into exit
// status 1.
int gSlow = 0;

void Check(const char* name, double value, double limit, const char* unit = "ms")
{
    if (!bench::Report(name, value, limit, unit))
        ++gSlow;
}

// Takes the middle element as it stands, without sorting: the times must arrive in ascending order
// and there must be at least one. Five times give index 2.
double Median(std::vector<double> times) { return times[times.size() / 2]; }

// Zero-padded to five digits, so 42 gives K-00042. The park list and the spot reply both use it,
// which keeps their references in one form.
QString Ref(int i) { return QStringLiteral("K-%1").arg(i, 5, 10, QLatin1Char('0')); }

// A list in the web site's format, 80,000 parks, about 7 MB.
QByteArray ParkList(int parks)
{
    QByteArray csv = "\"reference\",\"name\",\"active\",\"entityId\",\"locationDesc\",\"latitude\","
                     "\"longitude\",\"grid\"\n";
    // Room for about 95 bytes a row up front, so that appending seldom has to move a text of
    // several megabytes.
    csv.reserve(parks * 95);
    for (int i = 0; i < parks; ++i) {
        // The values cycle with the row number while the reference stays unique: row 81 gets
        // US-DX, 31.1234, -101.5678 and FN11ab.
        csv += "\"" + Ref(i).toLatin1() + "\",\"Generated State Park Number " + QByteArray::number(i)
               + "\",\"1\",\"291\",\"US-" + QByteArray(1, char('A' + i % 26)) + "X\",\"" + QByteArray::number(30 + i % 20)
               + ".1234\",\"-" + QByteArray::number(70 + i % 50) + ".5678\",\"FN" + QByteArray::number(10 + i % 80)
               + "ab\"\n";
    }
    return csv;
}

QByteArray SpotReply(int spots)
{
    QByteArray json = "[";
    for (int i = 0; i < spots; ++i) {
        // A comma goes before every spot but the first, since JSON allows none after the last.
        if (i)
            json += ",";
        json += "{\"spotId\":" + QByteArray::number(100000 + i) + ",\"activator\":\"K" + QByteArray::number(i)
                + "ABC\",\"frequency\":\"" + QByteArray::number(7000 + i % 7000) + "\",\"mode\":\"FT8\","
                "\"reference\":\"" + Ref(i).toLatin1() + "\",\"parkName\":\"Generated Park\",\"spotTime\":"
                "\"2024-05-06T12:00:00\",\"spotter\":\"W1AW\",\"comments\":\"tnx\",\"source\":\"RBN\","
                "\"invalid\":null,\"name\":\"Generated Park\",\"locationDesc\":\"US-ME\",\"grid4\":\"FN54\","
                "\"grid6\":\"FN54AB\",\"latitude\":44.1,\"longitude\":-68.2,\"count\":3,\"expire\":1200}";
    }
    return json + "]";
}

} // namespace

int main(int argc, char** argv)
{
    bench::Session session(argc, argv);
    QTemporaryDir dir;

    const QByteArray list = ParkList(80000);
    std::printf("park list of %lld bytes\n", qlonglong(list.size()));
    const QString file = dir.filePath(QStringLiteral("all_parks_ext.csv"));
    {
        // The inner scope closes the file, which flushes it, before the timed load reads it.
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(list);
    }
    Check("LoadParkCSV, 80,000 parks (median of 5)",
          Median(bench::TimesMs(5, [&] { modPOTA::LoadParkCSV(file); })), 300);

    {
        const int n = 1000000;
        QStringList asked;
        // Built before the clock starts, to keep string formatting out of the figure. Lower case
        // and outer spaces make the lookup tidy its input. Numbers from 80000 up are not in the
        // list, so misses are timed too: i = 12 asks for 05028, which exists, i = 11 for 87109,
        // which does not.
        for (int i = 0; i < 1000; ++i)
            asked << QStringLiteral(" k-%1 ").arg((i * 7919) % 90000, 5, 10, QLatin1Char('0'));
        qsizetype found = 0;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i)
            found += modPOTA::LookupParkGrid(asked[i % asked.size()]).size();
        // Nanoseconds to microseconds, then per call: 0.5 s for the million lookups would be 0.5
        // us.
        Check("LookupParkGrid", double(t.nsecsElapsed()) / 1e3 / n, 1, "us");
        if (found == 0)
            std::printf("no park found\n");
    }

    const QString installed = dir.filePath(QStringLiteral("installed.csv"));
    Check("downloaded list checked, written, in use (median of 5)",
          Median(bench::TimesMs(5, [&] { modPOTA::InstallParkList(list, installed); })), 500);

    const QByteArray reply = SpotReply(5000);
    std::printf("spot reply of %lld bytes\n", qlonglong(reply.size()));
    Check("5,000-spot reply read (median of 5)",
          Median(bench::TimesMs(5, [&] { modPOTASpots::SpotContentReceived(200, reply); })), 50);
    // The same reply was read five times, so 5,000 here also shows that repeats do not pile up in
    // the cache.
    if (modPOTASpots::mSpotCache.size() != 5000)
        std::printf("cache holds %lld spots\n", qlonglong(modPOTASpots::mSpotCache.size()));
    {
        const int n = 2000;
        int hits = 0;
        QElapsedTimer t;
        t.start();
        // Even numbers up to 3998 all lie within the 5,000 spots, so every call should match,
        // k3998abc finding K3998ABC. A shortfall is only printed and leaves the exit status alone.
        for (int i = 0; i < n; ++i)
            hits += modPOTASpots::LookupSpot(QStringLiteral("k%1abc").arg(i * 2), QStringLiteral("ft8"), 14.074) != nullptr;
        Check("LookupSpot over 5,000 spots", double(t.nsecsElapsed()) / 1e6 / n, 1);
        if (hits != n)
            std::printf("%d of %d contacts matched\n", hits, n);
    }

    std::printf("\n%s\n", gSlow ? "some measurements exceed their limit" : "all within limits");
    return gSlow ? 1 : 0;
}
