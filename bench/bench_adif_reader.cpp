// The file import's reader from disk to mapped records (the counting pass,
// the record stream and the mapping, as the import's slices run them), in
// MB/s per file: the real-world exports in shared/testdata/adif and a
// generated file of about 17 MB. Run by hand: build/bench/bench_adif_reader
// (or with one file's path, to measure that file alone)
#include "AdifBenchData.h"
#include "BenchSupport.h"

#include "adif/AdifImport.h"
#include "adif/AdifText.h"

#include <QDir>
#include <QFileInfo>
#include <ctime>
#include <functional>

using namespace adifbench;

namespace {

// How far a pass goes: the counting pass alone, the records cut out too,
// or the whole reader with the mapping (what the import's slices do).
enum class Stage { Count, Cut, Map };

// One pass over the file; returns the records handed over.
qint64 readWhole(const QString& path, const adif::ImportProfile& profile, Stage stage, qint64* sink)
{
    if (stage == Stage::Count)
        return adif::ScanFile(path).records;
    adif::RecordStream stream(path);
    const adif::FileScan& scan = stream.fileScan();
    qint64 records = 0;
    for (;;) {
        while (auto record = stream.takeRecord()) {
            ++records;
            if (record->oversized || stage == Stage::Cut)
                continue;
            const adif::ContactValues c = adif::MapRecord(record->text, QString(), profile);
            *sink += c.callsign.size() + c.date.size() + c.comment.size();
        }
        if (!stream.readMore())
            break;
    }
    if (records != scan.records)
        std::printf("  (counted %lld records, read %lld)\n", scan.records, records);
    return records;
}

// Seconds of processor time this thread has used (its system calls
// included): unlike the wall clock, it does not count the time other
// programs on a busy machine take.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// MB/s of the best of several rounds, each at least a quarter second of
// processor time long.
double megabytesPerSecond(const QString& path, const adif::ImportProfile& profile, Stage stage = Stage::Map)
{
    const double megabytes = QFileInfo(path).size() / 1e6;
    qint64 sink = 0;
    readWhole(path, profile, stage, &sink); // warm the page cache
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        int passes = 0;
        const double start = cpuSeconds();
        double used = 0;
        do {
            readWhole(path, profile, stage, &sink);
            ++passes;
            used = cpuSeconds() - start;
        } while (used < 0.25);
        best = qMin(best, used / passes);
    }
    return megabytes / best;
}

// Where the mapping's time goes, per record: the field scan alone, and the
// whole mapping, on records already cut out.
void reportMappingParts(const QString& path, const adif::ImportProfile& profile)
{
    QStringList records;
    {
        adif::RecordStream stream(path);
        do {
            while (auto record = stream.takeRecord())
                records << record->text;
        } while (stream.readMore());
    }
    if (records.isEmpty())
        return;
    qint64 sink = 0;
    auto perRecordUs = [&](const std::function<void(const QString&)>& work) {
        double best = 1e9;
        for (int round = 0; round < 5; ++round) {
            const double start = cpuSeconds();
            for (const QString& r : records)
                work(r);
            best = qMin(best, cpuSeconds() - start);
        }
        return best / records.size() * 1e6;
    };
    const double scanUs = perRecordUs([&](const QString& r) {
        const adif::FieldScan scan(r);
        sink += scan.view(adif::Field::CALL).size();
    });
    const double mapUs = perRecordUs([&](const QString& r) {
        sink += adif::MapRecord(r, QString(), profile).callsign.size();
    });
    std::printf("  (per record: field scan %.2f us, whole mapping %.2f us%s)\n", scanUs, mapUs, sink < 0 ? "!" : "");
}

void reportFile(const char* name, const QString& path, const adif::ImportProfile& profile, double target)
{
    reportMappingParts(path, profile);
    std::printf("  (%s: counting alone %.0f MB/s, counting and cutting %.0f MB/s)\n", name,
                megabytesPerSecond(path, profile, Stage::Count), megabytesPerSecond(path, profile, Stage::Cut));
    report(name, megabytesPerSecond(path, profile), "MB/s", target, true);
}

// The shared folder of other programs' exports, found upwards from here.
QString sharedAdifFolder()
{
    QDir dir(QCoreApplication::applicationDirPath());
    for (int up = 0; up < 8; ++up) {
        const QString candidate = dir.filePath(QStringLiteral("shared/testdata/adif"));
        if (QFileInfo(candidate).isDir())
            return candidate;
        if (!dir.cdUp())
            break;
    }
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    bench::Session session(argc, argv);
    session.seam.warnUnexpected = true;
    QTemporaryDir work;
    const adif::ImportProfile profile = [] {
        adif::ImportProfile p;
        p.userCall = QStringLiteral("W1AW");
        return p;
    }();

    // A file named on the command line is measured alone.
    if (argc > 1) {
        reportFile(argv[1], QString::fromLocal8Bit(argv[1]), profile, 250);
        return 0;
    }

    // Targets: three times another ADIF reader's figure on the same file.
    struct RealFile {
        const char* name;
        double target;
    };
    const RealFile real[] = {{"N3FJP-AClogAdif.adi", 3 * 48}, {"Log4OM.adi", 3 * 88}, {"skcc-logger.adi", 3 * 61}};
    const QString folder = sharedAdifFolder();
    if (folder.isEmpty())
        std::printf("shared/testdata/adif not found above %s\n", qPrintable(QCoreApplication::applicationDirPath()));
    for (const RealFile& file : real) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(file.name));
        if (folder.isEmpty() || !QFileInfo::exists(path))
            continue;
        reportFile(file.name, path, profile, file.target);
    }

    const QString generated = work.filePath(QStringLiteral("generated.adi"));
    {
        QFile f(generated);
        if (!f.open(QIODevice::WriteOnly) || f.write(fileText(generateRecords(50000))) < 0)
            return 1;
    }
    std::printf("  (generated file: %.1f MB)\n", QFileInfo(generated).size() / 1e6);
    reportFile("generated file", generated, profile, 250);
    return 0;
}
