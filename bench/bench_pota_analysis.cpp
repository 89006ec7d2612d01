// POTA analysis and export on a generated log of 100,000 contacts: the
// pending activations, the analysis and duplicate reports, the duplicate
// review window opened on a report of 100,000 contacts, and a 500-contact
// activation's upload file with the clearing of its marks. Two loads: a
// realistic one (2,000 pending) and every contact pending.
// Run by hand: build/bench/bench_pota_analysis
#include "BenchSupport.h"
#include "GeneratedContacts.h"
#include "RecordingSeam.h"

#include "database/modDBTools.h"
#include "mainwindow/Window1.h"
#include "pota/PendingActivations.h"
#include "pota/wndPOTAAnalyze.h"
#include "pota/wndPOTADuplicateReview.h"

#include <QApplication>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <functional>

namespace {

int gSlow = 0;

void Measure(const QString& name, double limitMs, const std::function<void()>& work)
{
    if (!bench::Measure(name, limitMs, work))
        ++gSlow;
}

void markPending(const char* where)
{
    SQLite::Database& db = *App().db();
    db.exec("UPDATE Contacts SET POTA_Logged=''");
    db.exec(std::string("UPDATE Contacts SET POTA_Logged='Y' WHERE ") + where);
}

void reports(const char* load)
{
    Measure(QStringLiteral("BuildPendingActivations, %1").arg(load), 50,
            [] { (void)Window1::BuildPendingActivations(); });
    Measure(QStringLiteral("analysis report, %1").arg(load), 50, [] { (void)Window1::BuildPOTAActivationAnalysis(); });
    Measure(QStringLiteral("duplicate report, %1").arg(load), 300, [] { (void)Window1::BuildPOTADuplicateReport(); });
}

} // namespace

int main(int argc, char** argv)
{
    bench::Session session(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    testsupport::RecordingSeam& seam = session.seam;

    QList<testsupport::ContactValues> rows;
    for (int i = 0; i < 100000; ++i) {
        testsupport::ContactValues c = testsupport::GeneratedContact(i);
        c["My_Sig_Info"] = QStringLiteral("K-%1").arg(i % 40, 4, 10, QLatin1Char('0'));
        rows << c;
    }
    testsupport::OpenContactsDb(rows);
    // The upgrades a start runs give the live database its indexes.
    modDBTools::EnsurePOTAFields();
    Window1& w = Window1::instance();
    w.ReloadContacts();

    markPending("PriKey % 50 = 0");
    reports("2,000 pending");
    markPending("1");
    reports("100,000 pending");
    // What "Review Duplicates" keeps the user waiting for, to the window
    // painted once; most of it is the text area taking in 100,000 lines.
    Measure("Review Duplicates, 100,000 pending (window shown)", 1000, [] {
        wndPOTAAnalyze::instance().btnReviewDuplicates_Pressed();
        wndPOTADuplicateReview::existing()->repaint();
    });

    // One activation of 500 contacts among 100,000 (the rest pending too).
    QList<testsupport::ContactValues> activation;
    for (int i = 0; i < 500; ++i) {
        testsupport::ContactValues c = testsupport::GeneratedContact(i);
        c["Callsign"] = QStringLiteral("K%1EX").arg(i);
        c["ContactDate"] = QStringLiteral("2025-01-01");
        c["My_Sig_Info"] = QStringLiteral("K-9999");
        c["POTA_Logged"] = QStringLiteral("Y");
        activation << c;
    }
    testsupport::InsertContacts(*App().db(), activation);
    QTemporaryDir out;
    Measure("500-contact export (write + clear + list reload)", 200, [&] {
        if (!w.ExportSelectedPOTAActivationToADIF(out.filePath("bench.adi"), "2025-01-01", "K-9999"))
            std::printf("export failed: %s\n", qPrintable(seam.lastMessage()));
    });

    std::printf("\n%s\n", gSlow ? "SOME TOO SLOW" : "all within limits");
    Window1::destroyInstance();
    return 0;
}
