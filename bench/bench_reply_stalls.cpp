// How long the event loop stalls while large or hostile replies and files
// are handled: a 10 ms timer on the program's thread records the longest gap
// between its ticks, first with nothing to do (the floor), then while each
// of these is handled from request to outcome:
//   - callsign lookup replies: 980 KB nested 140,000 levels deep (over the
//     size cap), the same nesting just under the cap, and a reply of the
//     cap's size that the reader has to read through;
//   - station photos: the largest taken and one far larger;
//   - a park list of 600,000 parks (40 MB): loaded from a file and
//     downloaded, checked, written and put in use;
//   - a LoTW report of 100,000 records against 100,000 contacts;
//   - a spot reply just under the 16 MB cap;
//   - a logbook page at its 4 MB cap: 40,000 short records where 250 were
//     asked for.
// The servers run on a thread of their own. Every gap must stay under 50 ms.
// Run by hand: build/bench/bench_reply_stalls
#include "BenchSupport.h"
#include "LocalHttpsServer.h"
#include "PngPictures.h"
#include "QRZReplies.h"

#include "../tests/logbooks/LogbookTestSupport.h"
#include "core/modSettings.h"
#include "database/ContactsSchema.h"
#include "logbooks/LogbookNet.h"
#include "logbooks/wndLotW.h"
#include "logbooks/wndQRZLogbook.h"
#include "lookup/QRZClient.h"
#include "mainwindow/ConRightPanel.h"
#include "mainwindow/Window1.h"
#include "pota/modPOTA.h"
#include "pota/modPOTASpots.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr double kLimitMs = 50;
constexpr int kDeadlineMs = 600000;
int gSlow = 0;

// The longest gap between the ticks of a 10 ms timer on this thread.
class StallProbe {
public:
    StallProbe()
    {
        mTimer.setTimerType(Qt::PreciseTimer);
        mTimer.setInterval(10);
        QObject::connect(&mTimer, &QTimer::timeout, [this] { tick(); });
    }

    void start()
    {
        mLongestNs = 0;
        mClock.start();
        mLastNs = 0;
        mTimer.start();
    }

    // The longest gap in milliseconds.
    double stop()
    {
        tick();
        mTimer.stop();
        return double(mLongestNs) / 1e6;
    }

private:
    void tick()
    {
        const qint64 now = mClock.nsecsElapsed();
        mLongestNs = qMax(mLongestNs, now - mLastNs);
        mLastNs = now;
    }

    QTimer mTimer;
    QElapsedTimer mClock;
    qint64 mLastNs = 0;
    qint64 mLongestNs = 0;
};

// Starts the work, runs the loop until done() holds and reports the longest
// gap and the time it took.
void Measure(const char* name, const std::function<void()>& start, const std::function<bool()>& done)
{
    StallProbe probe;
    QElapsedTimer total;
    probe.start();
    total.start();
    start();
    const bool finished = bench::RunUntil(done, kDeadlineMs);
    const double gap = probe.stop();
    if (!finished) {
        std::printf("%-58s did not finish (%.3f s)\n", name, bench::Seconds(total));
        ++gSlow;
        return;
    }
    if (!bench::Report(name, gap, kLimitMs, "ms longest gap"))
        ++gSlow;
    std::printf("%-58s %10.3f s in all\n", "", bench::Seconds(total));
}

// The first message shown that starts so, on one line; "" when none.
QString Shown(bench::Session& session, const char* start)
{
    for (const QString& m : std::as_const(session.seam.messages))
        if (m.startsWith(QLatin1String(start)))
            return QString(m).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return {};
}

QString ParkRef(int i) { return QStringLiteral("K-%1").arg(i, 6, 10, QLatin1Char('0')); }

// A list in the web site's format.
QByteArray ParkList(int parks)
{
    QByteArray csv = "\"reference\",\"name\",\"active\",\"entityId\",\"locationDesc\",\"latitude\","
                     "\"longitude\",\"grid\"\n";
    csv.reserve(qsizetype(parks) * 70);
    for (int i = 0; i < parks; ++i)
        csv += "\"" + ParkRef(i).toLatin1() + "\",\"Park " + QByteArray::number(i) + "\",\"1\",\"291\",\"US-"
               + QByteArray(1, char('A' + i % 26)) + "X\",\"" + QByteArray::number(30 + i % 20) + ".12\",\"-"
               + QByteArray::number(70 + i % 50) + ".56\",\"FN" + QByteArray::number(10 + i % 80) + "ab\"\n";
    return csv;
}

QByteArray SpotReply(qint64 atMostBytes)
{
    QByteArray json = "[";
    for (int i = 0;; ++i) {
        const QByteArray spot = QByteArray(i ? "," : "") + "{\"spotId\":" + QByteArray::number(100000 + i)
                                + ",\"activator\":\"K" + QByteArray::number(i) + "ABC\",\"frequency\":\""
                                + QByteArray::number(7000 + i % 7000) + "\",\"mode\":\"FT8\",\"reference\":\""
                                + ParkRef(i).toLatin1()
                                + "\",\"parkName\":\"Generated Park\",\"spotTime\":\"2024-05-06T12:00:00\","
                                  "\"spotter\":\"W1AW\",\"comments\":\"tnx\",\"source\":\"RBN\",\"grid6\":\"FN54AB\","
                                  "\"latitude\":44.1,\"longitude\":-68.2,\"count\":3,\"expire\":1200}";
        if (json.size() + spot.size() + 1 > atMostBytes)
            break;
        json += spot;
    }
    return json + "]";
}

QByteArray Field(const char* name, const QByteArray& value, const char* comment = nullptr)
{
    return "<" + QByteArray(name) + ":" + QByteArray::number(value.size()) + ">" + value
           + (comment ? QByteArray(" // ") + comment : QByteArray()) + "\n";
}

// A LoTW acceptance report as the service writes it (with the station's
// own details): record i is contact i; seven in ten are in the log.
QByteArray LoTWReport(int records)
{
    QByteArray report = "ARRL Logbook of the World Status Report\nGenerated at 2024-06-01 10:00:00\n"
                        "for n0call\nQuery:\n    QSL ONLY: NO\n\n<PROGRAMID:4>LoTW\n\n"
                        "<APP_LoTW_LASTQSORX:19>2024-06-01 09:59:00\n\n<APP_LoTW_NUMREC:6>100000\n\n<eoh>\n";
    report.reserve(qsizetype(records) * 560);
    for (int i = 0; i < records; ++i) {
        const QDateTime at = QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::UTC).addSecs(60LL * i);
        const QByteArray call = (i % 10 >= 7 ? "X" : "K") + QByteArray::number(i);
        report += "\n" + Field("APP_LoTW_OWNCALL", "N0CALL") + Field("STATION_CALLSIGN", "N0CALL")
                  + Field("MY_DXCC", "291", "UNITED STATES OF AMERICA") + Field("MY_COUNTRY", "UNITED STATES OF AMERICA")
                  + Field("APP_LoTW_MY_DXCC_ENTITY_STATUS", "Current") + Field("MY_GRIDSQUARE", "EN34AB")
                  + Field("MY_STATE", "MN", "Minnesota") + Field("MY_CNTY", "MN,HENNEPIN", "Hennepin")
                  + Field("MY_CQ_ZONE", "04") + Field("MY_ITU_ZONE", "07") + Field("CALL", call)
                  + Field("BAND", "20M") + Field("FREQ", "14.07400") + Field("MODE", "FT8")
                  + Field("APP_LoTW_MODEGROUP", "DATA") + Field("QSO_DATE", at.toString("yyyyMMdd").toLatin1())
                  + Field("APP_LoTW_RXQSO", "2024-06-01 09:00:00", "QSO record inserted/modified at LoTW")
                  + Field("TIME_ON", at.toString("HHmmss").toLatin1())
                  + Field("APP_LoTW_QSO_TIMESTAMP", at.toString("yyyy-MM-ddTHH:mm:ssZ").toLatin1(),
                          "QSO Date & Time; ISO-8601")
                  + Field("QSL_RCVD", "N") + "<eor>\n";
    }
    return report;
}

void Lookups(testsupport::HttpsServerThread& server)
{
    QRZClient::SetServerForTesting(server.baseUrl());
    // A new client for each, as the main window makes: a key request, then the lookup.
    const auto lookup = [&](const char* name, const QByteArray& reply) {
        QRZClient client;
        client.Username = QStringLiteral("q1op");
        client.Password = QStringLiteral("pw");
        QString message;
        bool finished = false;
        QObject::connect(&client, &QRZClient::LookupFinished,
                         [&](QRZClient*, bool, const modQRZ::QRZRecord&, const QString& m) {
                             message = m;
                             finished = true;
                         });
        server.enqueue(testsupport::ScriptedReply::ok(testsupport::qrz::keyReply("k1")));
        server.enqueue(testsupport::ScriptedReply::ok(reply));
        std::printf("callsign reply of %lld bytes\n", qlonglong(reply.size()));
        Measure(name, [&] { client.LookupCallsign(QStringLiteral("Q1ABC")); }, [&] { return finished; });
        std::printf("  %s\n", qPrintable(message));
    };
    const int underCap = int(QRZClient::kMaxReplyBytes / 7) - 10;
    lookup("lookup, 140,000 levels deep (980 KB)", QByteArray("<a>").repeated(140000) + QByteArray("</a>").repeated(140000));
    lookup("lookup, nested just under the size cap",
           QByteArray("<a>").repeated(underCap) + QByteArray("</a>").repeated(underCap));
    lookup("lookup, a comment as large as the cap allows",
           testsupport::qrz::wrap("<Callsign><email>a@b.c</email><!--"
                                  + QByteArray("-x").repeated(int(QRZClient::kMaxReplyBytes / 2) - 200)
                                  + "--></Callsign>"));
}

void Parks(testsupport::HttpsServerThread& server, bench::Session& session)
{
    const QByteArray parks = ParkList(600000);
    std::printf("park list of %lld bytes\n", qlonglong(parks.size()));
    const QString parkFile = session.home.filePath(QStringLiteral("parks.csv"));
    {
        QFile f(parkFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(parks) != parks.size()) {
            std::printf("could not write the park list\n");
            ++gSlow;
            return;
        }
    }
    Measure("park list of 600,000 loaded at start", [&] { modPOTA::LoadParkCSVAside(parkFile); },
            [] { return !modPOTA::ParkListLoading(); });
    if (modPOTA::LookupParkGrid(ParkRef(599999)).isEmpty())
        std::printf("  the last park is missing\n");

    modPOTA::WebBaseUrl = server.baseUrl().toString();
    server.enqueue(testsupport::ScriptedReply::ok(parks));
    session.seam.messages.clear();
    Measure("park list of 600,000 downloaded, written, in use", [&] { Window1::instance().UpdatePOTAParksDatabase(); },
            [&] { return !Shown(session, "POTA parks").isEmpty() || !Shown(session, "Could not save").isEmpty(); });
    std::printf("  %s%s\n", qPrintable(Shown(session, "POTA parks")), qPrintable(Shown(session, "Could not save")));
}

void Spots(testsupport::HttpsServerThread& server)
{
    modPOTASpots::ApiBaseUrl = server.baseUrl().toString();
    const QByteArray spots = SpotReply(modPOTASpots::kMaxReplyBytes - 1024);
    std::printf("spot reply of %lld bytes\n", qlonglong(spots.size()));
    server.enqueue(testsupport::ScriptedReply::ok(spots));
    Measure("spot reply just under 16 MB", [] { modPOTASpots::RefreshSpotCache(); },
            [] { return !modPOTASpots::RefreshInProgress(); });
    std::printf("  %lld spots\n", qlonglong(modPOTASpots::mSpotCache.size()));
}

// Station photos: the largest picture taken (16 million grey pixels in a
// small file), downloaded, decoded and drawn into the panel, and one far
// beyond it, refused.
void Photos(testsupport::HttpsServerThread& server)
{
    Window1& w = Window1::instance();
    w.ShowQRZDetails();
    w.show();
    const auto photo = [&](const char* name, const QByteArray& png) {
        std::printf("picture of %lld bytes\n", qlonglong(png.size()));
        server.enqueue(testsupport::ScriptedReply{200, png, "image/png"});
        bool drawn = false;
        Measure(name, [&] { w.LoadQRZPhoto(server.baseUrl().toString() + QStringLiteral("photo.png")); },
                [&] {
                    if (w.QRZPhotoPending())
                        return false;
                    if (!drawn) {
                        w.ConRightPanel1->QRZPic->repaint(); // the first paint scales it
                        drawn = true;
                    }
                    return true;
                });
        std::printf("  %s\n", w.ConRightPanel1->mQRZPhoto ? "shown" : "no photo");
    };
    photo("photo of 4,000 x 4,000 grey pixels", testsupport::GreyPng(4000, 4000));
    photo("photo of 20,000 x 20,000 grey pixels", testsupport::GreyPng(20000, 20000));
}

// The log as the program keeps it: 100,000 contacts with the date and time index.
void OpenLog()
{
    static bool open = false;
    if (open)
        return;
    testsupport::OpenContactsDb(testsupport::NumberedContacts(100000));
    App().db()->exec(ContactsSchema::kCreateDateTimeIndex);
    open = true;
}

// A logbook page as large as the cap allows, of the shortest records that
// still match a contact each (tens of thousands, where 250 were asked for).
void QRZPage(testsupport::HttpsServerThread& server, bench::Session& session)
{
    OpenLog();
    QByteArray adif;
    for (int i = 0;; ++i) {
        const QJsonObject r = testsupport::NumberedRecord(i % 100000);
        QByteArray record;
        for (const char* name : {"CALL", "QSO_DATE", "TIME_ON", "BAND", "MODE", "APP_QRZLOG_LOGID"}) {
            const QByteArray v = r.value(name).toString().toUtf8();
            record += "&lt;" + QByteArray(name) + ":" + QByteArray::number(v.size()) + "&gt;" + v;
        }
        record += "&lt;EOR&gt;\n";
        if (adif.size() + record.size() > logbooks::net::kMaxQRZLogbookReplyBytes - 64)
            break;
        adif += record;
    }
    const QByteArray page = "RESULT=OK&COUNT=250&ADIF=" + adif;
    std::printf("logbook page of %lld bytes\n", qlonglong(page.size()));
    logbooks::net::SetBaseForTesting(logbooks::net::Service::QRZLogbook, server.baseUrl().toEncoded());
    modSettings::QRZLogbookAPIKey = QStringLiteral("KEY");
    server.enqueue(testsupport::ScriptedReply::ok("RESULT=OK&CALLSIGN=N0CALL&BOOK_NAME=Main"));
    server.enqueue(testsupport::ScriptedReply::ok(page));
    server.enqueue(testsupport::ScriptedReply::ok("RESULT=FAIL&COUNT=0"));
    wndQRZLogbook book;
    session.seam.messages.clear();
    session.seam.answers.clear();
    session.seam.answers << 1; // no import
    Measure("logbook page at the size cap compared", [&] { book.btnAllData_Pressed(); },
            [&] { return !Shown(session, "QRZ scan").isEmpty(); });
    std::printf("  %s\n", qPrintable(Shown(session, "QRZ scan")));
}

void LoTW(testsupport::HttpsServerThread& server, bench::Session& session)
{
    OpenLog();
    const QByteArray report = LoTWReport(100000);
    std::printf("LoTW report of %lld bytes\n", qlonglong(report.size()));
    logbooks::net::SetBaseForTesting(logbooks::net::Service::LoTW, server.baseUrl().toEncoded());
    modSettings::LoTWUserName = QStringLiteral("n0call");
    modSettings::LoTWPassword = QStringLiteral("pw");
    server.enqueue(testsupport::ScriptedReply::ok(report));
    wndLotW lotw;
    session.seam.messages.clear();
    Measure("LoTW report of 100,000 records matched", [&] { lotw.btnAllSince_Pressed(); },
            [&] { return !Shown(session, "LoTW").isEmpty(); });
    std::printf("  %s\n", qPrintable(Shown(session, "LoTW")));
}

} // namespace

// Arguments choose parts (lookup, photo, parks, spots, lotw, qrzpage); none
// runs them all.
int main(int argc, char** argv)
{
    bench::Session session(argc, argv);
    QStringList parts = QCoreApplication::arguments().mid(1);
    if (parts.isEmpty())
        parts = {"lookup", "photo", "parks", "spots", "lotw", "qrzpage"};
    testsupport::HttpsServerThread server;
    if (!server.startServer()) {
        std::printf("no HTTPS server\n");
        return 1;
    }
    server.trust();
    Window1::instance();

    StallProbe probe;
    probe.start();
    bench::RunUntil([] { return false; }, 1000);
    std::printf("%-58s %10.3f ms longest gap\n", "floor: 1 s with nothing to do", probe.stop());

    if (parts.contains("lookup"))
        Lookups(server);
    if (parts.contains("photo"))
        Photos(server);
    if (parts.contains("parks"))
        Parks(server, session);
    if (parts.contains("spots"))
        Spots(server);
    if (parts.contains("qrzpage"))
        QRZPage(server, session);
    if (parts.contains("lotw"))
        LoTW(server, session);

    std::printf("\n%s\n", gSlow ? "some stalls exceed 50 ms" : "all stalls under 50 ms");
    return gSlow ? 1 : 0;
}
