// The record editor on a generated log of 100,000 contacts (90% without an
// own call sign): loading, stepping, searching, a new entry without the rig,
// an update with the list reload, a five-park expansion and Edit Current
// Record on a last-page contact. Run by hand: build/bench/bench_record_editor
#include "BenchSupport.h"
#include "GeneratedContacts.h"
#include "ParkList.h"

#include "mainwindow/ContactListView.h"
#include "mainwindow/Window1.h"
#include "recordeditor/wndADIFDBEditor.h"
#include "stationlinks/modFLRig.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTemporaryDir>
#include <functional>

namespace {

// Runs the editor's operations in turn on one editor and one generated log, so each step starts
// from the record and field texts the previous one left. Steps over their limit are counted here
// and the run goes on; the count only chooses the closing line, not the exit code.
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
    QApplication::setQuitOnLastWindowClosed(false);
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        modFLRig::SetEndpointForTests(QStringLiteral("127.0.0.1"), probe.serverPort());
    }

    const int total = 100000;
    QList<testsupport::ContactValues> rows;
    for (int i = 0; i < total; ++i) {
        testsupport::ContactValues c = testsupport::GeneratedContact(i);
        c["Callsign"] = QStringLiteral("K%1AB").arg(i);
        // Only multiples of 10 get a call sign: 10,000 of the 100,000 rows.
        c["My_Call"] = i % 10 ? QStringLiteral("") : QStringLiteral("N0CALL");
        rows << c;
    }
    testsupport::OpenContactsDb(rows);
    Window1& w = Window1::instance();
    w.ReloadContacts();

    auto* ed = new wndADIFDBEditor(&w);
    Measure("LoadRecordByPriKey", 5, [&] { ed->LoadRecordByPriKey(50000); });
    // Starting from record 50,000, a thousand steps stay well inside the log. The limit allows 1
    // ms a step on average.
    Measure("1,000 x Next", 1000, [&] {
        for (int i = 0; i < 1000; ++i)
            ed->btnNext_Pressed();
    });
    // The stored call is K99990AB, so a hit needs a search that ignores case.
    ed->txtSearch->setText(QStringLiteral("k99990ab"));
    Measure("call-sign search, hit", 50, [&] { ed->btnSearch_Pressed(); });
    ed->txtSearch->setText(QStringLiteral("NOSUCH"));
    Measure("call-sign search, miss", 50, [&] { ed->btnSearch_Pressed(); });
    Measure("PrepareNewLogEntry, no rig", 100, [&] { ed->PrepareNewLogEntry(); });
    // Leaves the new entry prepared above and returns to a stored record, so that the save is an
    // update and not an insert.
    ed->LoadRecordByPriKey(1234);
    ed->txtComments->setPlainText(QStringLiteral("bench"));
    Measure("Save (update) with the list reload", 150, [&] { ed->btnSave_Pressed(); });

    QList<QPair<QString, QString>> parks;
    // Gives K-0001 with FN31 up to K-0005 with FN35; the references must match those typed into
    // txtTheirPark below.
    for (int i = 1; i <= 5; ++i)
        parks.append({QStringLiteral("K-%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("FN3%1").arg(i)});
    testsupport::UseParks(parks);
    ed->PrepareNewLogEntry();
    ed->txtCallsign->setText(QStringLiteral("W1BENCH"));
    ed->txtTheirPark->setText(QStringLiteral("K-0001,K-0002,K-0003,K-0004,K-0005"));
    Measure("five-park expansion", 50, [&] { ed->SaveCurrentWithParkExpansion(); });
    // The window owns this editor and would delete it only at the end; deleting it now keeps it
    // out of the last measurement.
    delete ed;

    Measure("Edit Current Record, last-page contact, until shown", 150, [&] {
        w.OpenADIFEditor(99990, false);
        // Handles the pending show and paint events inside the measured time.
        QCoreApplication::processEvents();
    });
    std::printf("\n%s\n", gSlow ? "SOME TOO SLOW" : "all within limits");
    Window1::destroyInstance();
    return 0;
}
