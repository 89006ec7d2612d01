// The callsign lookup's speed: parsing a lookup reply, the completion's
// success path on a log of 100,000 contacts (46 rows, labels, grid UPDATE),
// a selection's lookup against a loopback server, and a large station
// photo's decode and paint. Run by hand: build/bench/bench_lookup
#include "BenchSupport.h"
#include "GeneratedContacts.h"
#include "LocalHttpsServer.h"
#include "QRZReplies.h"

#include "core/modSettings.h"
#include "lookup/QRZClient.h"
#include "lookup/QRZReplyReader.h"
#include "mainwindow/ConRightPanel.h"
#include "mainwindow/ContactListView.h"
#include "mainwindow/Window1.h"

#include <QBuffer>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>

namespace {

int gSlow = 0;

void Check(const char* name, double ms, double limitMs)
{
    if (!bench::Report(name, ms, limitMs, "ms"))
        ++gSlow;
}

// A reply of about 3 KB: every field filled, a long biography.
QByteArray bigReply()
{
    testsupport::qrz::Fields fields = testsupport::qrz::stationFields();
    for (const modQRZ::QRZField& f : modQRZ::kQRZFields)
        fields = testsupport::qrz::with(fields, f.element, QByteArray(f.element) + "-value");
    // The longest value a reply may hold (the service's are a line at most).
    fields = testsupport::qrz::with(fields, "bio", QByteArray(qrzreply::kMaxValueChars, 'b'));
    return testsupport::qrz::callsignReply(fields);
}

} // namespace

int main(int argc, char** argv)
{
    bench::Session session(argc, argv);

    // Parsing.
    const QString reply = QString::fromUtf8(bigReply());
    std::printf("reply of %lld bytes\n", qlonglong(reply.toUtf8().size()));
    {
        const int n = 2000;
        QString error;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i)
            QRZClient::ParseQRZCallsignRecord(reply, error);
        Check("ParseQRZCallsignRecord, every field filled", t.nsecsElapsed() / 1e6 / n, 0.2);
        if (!error.isEmpty())
            std::printf("  (the reply was refused: %s)\n", qPrintable(error));
    }

    // The completion's success path.
    testsupport::OpenGeneratedDb(100000);
    Window1& w = Window1::instance();
    w.show();
    QString error;
    modQRZ::QRZRecord record = QRZClient::ParseQRZCallsignRecord(reply, error);
    record.Usergrid = QStringLiteral("JN58TD");
    {
        double best = 1e9;
        for (int round = 0; round < 5; ++round) {
            w.tmrLookupTimer->stop();
            w.lbContacts->setSelectedRowIndex(0);
            w.tmrLookupTimer->stop();
            w.lbContacts->setCellText(0, 15, QString());
            w.mQRZLookupPK = w.CurrentContactKey();
            w.mQRZLookupCall = w.mQRZAttemptCall = w.lbContacts->cellText(0, 1).trimmed().toUpper();
            w.mQRZBaseRetry = false;
            w.InitQRZClient();
            QElapsedTimer t;
            t.start();
            w.QRZLookupFinished(w.mQRZ.data(), true, record, QString());
            best = qMin(best, t.nsecsElapsed() / 1e6);
        }
        Check("QRZLookupFinished success, 100,000 contacts", best, 20);
    }

    // A selection's lookup against the loopback server.
    testsupport::LocalHttpsServer server;
    if (server.start()) {
        server.trust();
        server.keepAlive = true; // as the service keeps its connections open
        QRZClient::SetServerForTesting(server.baseUrl());
        modSettings::QRZUser = QStringLiteral("bench");
        modSettings::QRZPassword = QStringLiteral("bench");
        double best = 1e9;
        for (int round = 0; round < 5; ++round) {
            server.enqueue(testsupport::ScriptedReply::ok(testsupport::qrz::keyReply("k")));
            server.enqueue(testsupport::ScriptedReply::ok(bigReply()));
            w.lbContacts->setSelectedRowIndex(round % 2 ? 1 : 2);
            w.ConRightPanel1->lblUserEmail->clear();
            QElapsedTimer t;
            t.start();
            // The event loop runs throughout, as in the program (no sleeps between checks).
            if (!bench::RunUntil([&] { return !w.ConRightPanel1->lblUserEmail->text().isEmpty(); }, 5000))
                std::printf("  (no lookup result within 5 s)\n");
            best = qMin(best, t.nsecsElapsed() / 1e6);
            std::printf("  round %d: %.1f ms, %lld requests so far, %d connections\n", round, t.nsecsElapsed() / 1e6, qlonglong(server.requestLines.size()), server.connectionsAccepted);
        }
        Check("selection to filled panel (250 ms debounce)", best, 250 + 2 * 20 + 20);
    } else {
        std::printf("no loopback HTTPS server (openssl?)\n");
    }

    // A 4000 x 3000 JPEG photo.
    {
        QImage big(4000, 3000, QImage::Format_RGB32);
        QPainter g(&big);
        g.fillRect(big.rect(), QLinearGradient(0, 0, 4000, 3000));
        g.end();
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        big.save(&buffer, "JPEG", 85);
        ConRightPanel* panel = w.ConRightPanel1;
        panel->mHasQRZData = true;
        panel->QRZPic->show();
        QElapsedTimer t;
        t.start();
        QImage photo;
        photo.loadFromData(jpeg);
        panel->mQRZPhoto = photo;
        panel->QRZPic->grab();
        Check("4000x3000 JPEG: decode and first fitted paint", t.nsecsElapsed() / 1e6, 150);
        t.restart();
        panel->QRZPic->grab();
        Check("photo repaint", t.nsecsElapsed() / 1e6, 5);
    }

    Window1::destroyInstance();
    std::printf("\n%s\n", gSlow ? "some measurements exceed their limit" : "all within limits");
    return gSlow ? 1 : 0;
}
