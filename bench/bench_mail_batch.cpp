// A 1,000-card batch: every contact looked up at a loopback callsign service,
// its 1800 x 1200 card rendered and saved, and the message sent over STARTTLS
// to a loopback aiosmtpd. Reports the median time per card and the longest
// stall of the UI thread (a 10 ms probe timer).
// The time per card includes both peers' own work (Python on this machine).
// Run by hand: build/bench/bench_mail_batch [cards]; ORV_BENCH_GAPS=1 also
// prints each stall over 40 ms with the step it fell in. Each card waits on
// the disk twice on the UI thread (the log's commit of its flag and send
// record, the card file's save): TMPDIR=/dev/shm measures the same run on
// memory, without the disk's flush times.
#include "BenchSupport.h"
#include "CardBackground.h"
#include "GeneratedContacts.h"
#include "RecordingSeam.h"
#include "SmtpPeer.h"

#include "core/NetworkTrust.h"
#include "core/modSettings.h"
#include "database/modDBTools.h"
#include "lookup/QRZClient.h"
#include "mail/SmtpClient.h"
#include "mainwindow/ConRightPanel.h"
#include "mainwindow/ContactListView.h"
#include "mainwindow/CurrentContact.h"
#include "mainwindow/Window1.h"

#include <QBuffer>
#include <QEventLoop>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// tests/support/callsign_fake.py on a free loopback port.
class CallsignFake {
public:
    CallsignFake()
    {
        const auto& certs = testsupport::TestCertificates::get();
        const QString script = QString(testsupport::SmtpPeer::script()).replace("smtp_peer.py", "callsign_fake.py");
        mProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mProcess.start("/usr/bin/python3", {script, "--cert", certs.serverCert(), "--key", certs.serverKey()});
        mProcess.waitForStarted(10000);
        while (mProcess.state() == QProcess::Running && !mProcess.canReadLine())
            mProcess.waitForReadyRead(200);
        const QByteArray line = mProcess.readLine().trimmed();
        if (line.startsWith("PORT "))
            mPort = line.mid(5).toInt();
    }
    ~CallsignFake()
    {
        mProcess.closeWriteChannel();
        if (!mProcess.waitForFinished(5000))
            mProcess.kill();
    }
    int port() const { return mPort; }

private:
    QProcess mProcess;
    int mPort = 0;
};

} // namespace

int main(int argc, char** argv)
{
    bench::Session session(argc, argv);
    testsupport::RecordingSeam& seam = session.seam;
    const int cards = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;

    const auto& certs = testsupport::TestCertificates::get();
    testsupport::SmtpPeer smtp({"starttls", "op:pw secret", false, false});
    CallsignFake lookup;
    if (!certs.ok || smtp.port() <= 0 || lookup.port() <= 0) {
        std::printf("could not start the loopback peers\n");
        return 2;
    }
    QFile caFile(certs.caFile());
    caFile.open(QIODevice::ReadOnly);
    network::SetExtraCaCertificates(QSslCertificate::fromData(caFile.readAll()));
    QRZClient::SetServerForTesting(QUrl(QString("https://127.0.0.1:%1/").arg(lookup.port())));
    mail::SmtpClient::SetCaFileForTesting(certs.caFile());

    QList<testsupport::ContactValues> rows;
    for (int i = 0; i < cards; ++i) {
        testsupport::ContactValues c = testsupport::GeneratedContact(i);
        c["Callsign"] = QString("K%1AB").arg(i);
        c["QSOFlags"] = QVariant();
        c["LastCardSentTimestamp"] = QVariant();
        rows << c;
    }
    testsupport::OpenContactsDb(rows);
    // The live connection as every start leaves it (WAL, the indexes).
    modDBTools::ApplyLiveConnectionSettings();

    // The window reads the settings file as it opens: the settings follow.
    Window1& w = Window1::instance();
    w.show();
    modSettings::QRZUser = "bench";
    modSettings::QRZPassword = "bench";
    modSettings::EmailSMTPServer = "127.0.0.1";
    modSettings::EmailSMTPPort = smtp.port();
    modSettings::EmailSMTPSecurity = "STARTTLS";
    modSettings::EmailUsername = "op";
    modSettings::EmailPassword = "pw secret";
    modSettings::FromEmail = "me@example.org";
    modSettings::UserCallsign = "N0CALL";
    modSettings::TestMode = false;
    modSettings::KeepHistory = true;
    modSettings::ResendHoldoffDays = 0;
    modSettings::CardsBeforeDelay = 0;
    modSettings::DelaySeconds = 0;

    w.mOfflineMode = false;
    w.mBaseCard = bench::CardBackground();
    w.mPageSize = cards;
    w.ReloadContacts();

    // Parts of one card's step, for reading the figures below.
    {
        w.lbContacts->setSelectedRowIndex(0);
        const std::vector<double> card = bench::TimesMs(9, [&] { w.ResolveCurrentAttachmentFile(); });
        QImage picture;
        const std::vector<double> render = bench::TimesMs(9, [&] { picture = w.RenderCurrentCardPicture(); });
        const std::vector<double> encode = bench::TimesMs(9, [&] {
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "JPEG", 90);
        });
        std::printf("card (medians of 9): render %.1f ms, JPEG encode %.1f ms, render + JPEG file %.1f ms\n",
                    render[4], encode[4], card[4]);
    }
    w.lbContacts->selectAllRows();

    // The probe: the longest gap between its ticks, and the moment each
    // card's step began.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = clock.nsecsElapsed();
    double longestGapMs = 0;
    std::vector<double> gaps;
    QList<qint64> cardStarts;
    // When each hand-over to the SMTP client and each result came.
    QList<qint64> handOvers, results;
    bool wasSending = false;
    QString lastStatus;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGapMs = qMax(longestGapMs, (now - lastTick) / 1e6);
        gaps.push_back((now - lastTick) / 1e6);
        if (gaps.back() > 40 && qEnvironmentVariableIsSet("ORV_BENCH_GAPS"))
            std::printf("gap %.0f ms: waiting %d sending %d status %s\n", gaps.back(), int(w.mBatchWaitingForQRZ),
                        int(w.mIsSending), qPrintable(w.ConRightPanel1->lblProcessStatus->text()));
        lastTick = now;
        const QString status = w.ConRightPanel1->lblProcessStatus->text();
        if (status != lastStatus && status.startsWith("Processing "))
            cardStarts << now;
        lastStatus = status;
        if (w.mIsSending != wasSending)
            (w.mIsSending ? handOvers : results) << now;
        wasSending = w.mIsSending;
    });

    QElapsedTimer total;
    total.start();
    w.btnSendEmail_Pressed();
    probe.start(10);
    lastTick = clock.nsecsElapsed();
    // A plain event loop: QTest's waits sleep 10 ms between rounds.
    QEventLoop loop;
    QTimer done;
    QObject::connect(&done, &QTimer::timeout, [&] {
        if (!w.mBatchRunning && !w.mIsSending)
            loop.quit();
    });
    done.start(50);
    QTimer::singleShot(cards * 2000, &loop, &QEventLoop::quit);
    loop.exec();
    const bool finished = !w.mBatchRunning && !w.mIsSending;
    probe.stop();
    const double seconds = bench::Seconds(total);

    std::vector<double> perCard;
    for (int i = 1; i < cardStarts.size(); ++i)
        perCard.push_back((cardStarts[i] - cardStarts[i - 1]) / 1e6);
    std::sort(perCard.begin(), perCard.end());
    std::vector<double> lookupPart, smtpPart;
    for (int i = 0; i < cardStarts.size() && i < handOvers.size(); ++i)
        lookupPart.push_back((handOvers[i] - cardStarts[i]) / 1e6);
    for (int i = 0; i < handOvers.size() && i < results.size(); ++i)
        smtpPart.push_back((results[i] - handOvers[i]) / 1e6);
    std::sort(lookupPart.begin(), lookupPart.end());
    std::sort(smtpPart.begin(), smtpPart.end());
    if (!lookupPart.empty() && !smtpPart.empty())
        std::printf("median: lookup and card %.0f ms, SMTP %.0f ms (10 ms probe resolution)\n",
                    lookupPart[lookupPart.size() / 2], smtpPart[smtpPart.size() / 2]);
    std::sort(gaps.begin(), gaps.end());
    if (!gaps.empty())
        std::printf("probe gaps: median %.1f ms, 99th percentile %.1f ms\n", gaps[gaps.size() / 2],
                    gaps[gaps.size() * 99 / 100]);
    const int delivered = smtp.messages().size();
    std::printf("%d cards, %d delivered, %.1f s in all; box: %s\n", cards, delivered, seconds,
                qPrintable(seam.messages.value(0).replace('\n', ' ')));
    bool ok = finished && delivered == cards;
    if (!perCard.empty())
        ok = bench::Report("batch: time per card (median)", perCard[perCard.size() / 2], 150, "ms") && ok;
    ok = bench::Report("batch: longest UI stall (10 ms probe)", longestGapMs - 10, 50, "ms") && ok;
    Window1::destroyInstance();
    return ok ? 0 : 1;
}
