// A card e-mail batch (100 cards unless told otherwise): every contact looked
// up at a loopback callsign service, its 1800 x 1200 card rendered and saved,
// and the message sent over STARTTLS to a loopback aiosmtpd. Reports the
// median time per card and of its SMTP leg next to a plain Python smtplib
// sender that sends the same message (same JPEG, same parts, one connection
// each) to the same server, the UI thread's own time per card, and the
// longest stall of the UI thread (a 10 ms probe timer). Then the same probe
// while a server that never answers QUIT, and one that falls silent after
// the message, are handled; and, apart, the delivery record's commit on a
// disk folder (the one wait for the disk a card keeps on the UI thread).
// Run by hand: build/bench/bench_mail_batch [cards]. TMPDIR=/dev/shm keeps
// the run's data on memory; ORV_BENCH_DISK_DIR names the disk folder for the
// commit (default: the benchmark's own folder); ORV_BENCH_GAPS=1 prints each
// stall over 40 ms with the step it fell in.
#include "BenchSupport.h"
#include "CardBackground.h"
#include "GeneratedContacts.h"
#include "RecordingSeam.h"
#include "SmtpPeer.h"

#include "core/App.h"
#include "core/NetworkTrust.h"
#include "core/modSettings.h"
#include "database/modDBTools.h"
#include "lookup/QRZClient.h"
#include "mail/SmtpClient.h"
#include "mainwindow/ConRightPanel.h"
#include "mainwindow/ContactListView.h"
#include "mainwindow/CurrentContact.h"
#include "mainwindow/Window1.h"

#include <QBitArray>
#include <QBuffer>
#include <QEventLoop>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTimer>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <ctime>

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
        const QByteArray line = testsupport::LineWithin(mProcess, "callsign_fake.py");
        if (line.startsWith("PORT "))
            mPort = line.mid(5).toInt();
    }
    ~CallsignFake()
    {
        mProcess.closeWriteChannel();
        testsupport::FinishWithin(mProcess, "callsign_fake.py", 5000);
    }
    int port() const { return mPort; }

private:
    QProcess mProcess;
    int mPort = 0;
};

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The UI thread's gaps between the ticks of a 10 ms timer, and the moments
// the window's send state changed.
struct Probe {
    Window1& w;
    QElapsedTimer clock;
    qint64 lastTick = 0;
    std::vector<double> gaps;
    QList<qint64> cardStarts, handOvers, results;
    bool wasSending = false;
    QString lastStatus;
    QTimer timer;

    explicit Probe(Window1& window) : w(window)
    {
        clock.start();
        QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        lastTick = clock.nsecsElapsed();
        timer.start(10);
    }
    void tick()
    {
        const qint64 now = clock.nsecsElapsed();
        gaps.push_back((now - lastTick) / 1e6);
        if (gaps.back() > 40 && qEnvironmentVariableIsSet("ORV_BENCH_GAPS"))
            std::printf("gap %.0f ms: waiting %d sending %d socket %d status %s\n", gaps.back(),
                        int(w.mBatchWaitingForQRZ), int(w.mIsSending), int(w.mMailSocket != nullptr),
                        qPrintable(w.ConRightPanel1->lblProcessStatus->text()));
        lastTick = now;
        const QString status = w.ConRightPanel1->lblProcessStatus->text();
        if (status != lastStatus && status.startsWith("Processing "))
            cardStarts << now;
        lastStatus = status;
        const bool sending = w.mMailSocket != nullptr;
        if (sending != wasSending)
            (sending ? handOvers : results) << now;
        wasSending = sending;
    }
    double longestStallMs() const
    {
        double longest = 0;
        for (double g : gaps)
            longest = std::max(longest, g - 10);
        return longest;
    }
};

// Selects the rows of these keys and runs a batch until it has ended (and,
// with waitForTransfers, until every SMTP transfer's thread has ended too).
bool RunBatch(Window1& w, const QList<qint64>& keys, Probe& probe, int timeoutMs, bool waitForTransfers = false)
{
    w.ReloadContacts();
    QBitArray rows(w.lbContacts->rowCount());
    for (int r = 0; r < w.lbContacts->rowCount(); ++r)
        rows.setBit(r, keys.contains(w.lbContacts->rowTag(r)));
    w.lbContacts->setSelectedRows(rows);
    probe.start();
    w.btnSendEmail_Pressed();
    // A plain event loop: QTest's waits sleep 10 ms between rounds.
    const bool ended = bench::RunUntil(
        [&] {
            return !w.mBatchRunning && !w.mIsSending
                && (!waitForTransfers || mail::SmtpClient::ActiveTransfers() == 0);
        },
        timeoutMs);
    probe.timer.stop();
    return ended;
}

QList<qint64> KeyRange(qint64 first, qint64 last)
{
    QList<qint64> keys;
    for (qint64 k = first; k <= last; ++k)
        keys << k;
    return keys;
}

// The plain reference: bench/plain_smtp_sender.py sends the message file
// `count` times; its time per message in milliseconds, or nothing.
std::vector<double> PlainSenderTimes(const testsupport::SmtpPeer& peer, const QString& messageFile, int count)
{
    const QString script = QString(testsupport::SmtpPeer::script())
                               .replace("tests/support/smtp_peer.py", "bench/plain_smtp_sender.py");
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start("/usr/bin/python3", {script, "127.0.0.1", QString::number(peer.port()), "op", "pw secret",
                                 testsupport::TestCertificates::get().caFile(), messageFile,
                                 QString::number(count)});
    if (!p.waitForFinished(count * 5000 + 10000))
        return {};
    std::vector<double> times;
    for (const QString& t : QString::fromUtf8(p.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts))
        times.push_back(t.toDouble());
    return times;
}

// The delivery record of `count` cards written to a copy of the log in a
// disk folder: each one's commit waits for the disk's flush.
std::vector<double> DeliveryCommitsOnDisk(Window1& w, const QString& liveDb, int count)
{
    const QString folder = qEnvironmentVariableIsSet("ORV_BENCH_DISK_DIR") ? qEnvironmentVariable("ORV_BENCH_DISK_DIR")
                                                                          : QCoreApplication::applicationDirPath();
    QTemporaryDir dir(QDir(folder).filePath("orvandel-commit-XXXXXX"));
    if (!dir.isValid())
        return {};
    const QString copy = dir.filePath("contacts.sqlite");
    {
        SQLite::Database live(liveDb.toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Statement vacuum(live, "VACUUM INTO ?");
        vacuum.bind(1, copy.toStdString());
        vacuum.exec();
    }
    App().openDb(copy);
    modDBTools::ApplyLiveConnectionSettings();
    SQLite::Database* db = App().db();
    db->exec("UPDATE Contacts SET QSOFlags = NULL, LastCardSentTimestamp = NULL");
    std::vector<double> times;
    for (int key = 1; key <= count; ++key) {
        Window1::PendingSend p;
        p.key = key;
        p.realRecipient = "k@example.net";
        p.delivery = w.CurrentDelivery();
        times.push_back(bench::MedianMs(1, [&] { w.RecordDelivery(p); }));
    }
    App().openDb(liveDb);
    return times;
}

} // namespace

int main(int argc, char** argv)
{
    bench::Session session(argc, argv);
    testsupport::RecordingSeam& seam = session.seam;
    const int cards = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100;
    const int spare = 5; // contacts for the silent servers

    const auto& certs = testsupport::TestCertificates::get();
    testsupport::SmtpPeer smtp({.mode = "starttls", .auth = "op:pw secret"});
    testsupport::SmtpPeer quitSilent({.mode = "starttls", .auth = "op:pw secret", .silent = "quit"});
    testsupport::SmtpPeer dataSilent({.mode = "starttls", .auth = "op:pw secret", .silent = "data"});
    CallsignFake lookup;
    if (!certs.ok || smtp.port() <= 0 || quitSilent.port() <= 0 || dataSilent.port() <= 0 || lookup.port() <= 0) {
        std::printf("could not start the loopback peers\n");
        return 2;
    }
    QFile caFile(certs.caFile());
    caFile.open(QIODevice::ReadOnly);
    network::SetExtraCaCertificates(QSslCertificate::fromData(caFile.readAll()));
    QRZClient::SetServerForTesting(QUrl(QString("https://127.0.0.1:%1/").arg(lookup.port())));
    mail::SmtpClient::SetCaFileForTesting(certs.caFile());

    QList<testsupport::ContactValues> rows;
    for (int i = 0; i < cards + spare; ++i) {
        testsupport::ContactValues c = testsupport::GeneratedContact(i);
        c["Callsign"] = QString("K%1AB").arg(i);
        c["QSOFlags"] = QVariant();
        c["LastCardSentTimestamp"] = QVariant();
        rows << c;
    }
    const QString liveDb = testsupport::OpenContactsDb(rows);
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
    w.mPageSize = cards + spare;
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
        std::printf("card (medians of 9): render %.1f ms (UI thread), JPEG encode %.1f ms and render + JPEG file "
                    "%.1f ms (worker thread in a send)\n",
                    render[4], encode[4], card[4]);
    }

    // The batch.
    Probe probe(w);
    QElapsedTimer total;
    total.start();
    const double cpuBefore = ThreadCpuMs();
    const bool finished = RunBatch(w, KeyRange(1, cards), probe, cards * 2000);
    const double uiCpuMs = ThreadCpuMs() - cpuBefore;
    const double seconds = bench::Seconds(total);

    std::vector<double> perCard, beforePart, smtpPart;
    for (int i = 1; i < probe.cardStarts.size(); ++i)
        perCard.push_back((probe.cardStarts[i] - probe.cardStarts[i - 1]) / 1e6);
    for (int i = 0; i < probe.cardStarts.size() && i < probe.handOvers.size(); ++i)
        beforePart.push_back((probe.handOvers[i] - probe.cardStarts[i]) / 1e6);
    for (int i = 0; i < probe.handOvers.size() && i < probe.results.size(); ++i)
        smtpPart.push_back((probe.results[i] - probe.handOvers[i]) / 1e6);
    std::printf("median: lookup, card and its file %.0f ms, SMTP %.0f ms (10 ms probe resolution)\n",
                Median(beforePart), Median(smtpPart));
    const int delivered = smtp.messages().size();
    std::printf("%d cards, %d delivered, %.1f s in all; box: %s\n", cards, delivered, seconds,
                qPrintable(seam.messages.value(0).replace('\n', ' ')));
    std::sort(probe.gaps.begin(), probe.gaps.end());
    if (!probe.gaps.empty())
        std::printf("probe gaps: median %.1f ms, 99th percentile %.1f ms\n", probe.gaps[probe.gaps.size() / 2],
                    probe.gaps[probe.gaps.size() * 99 / 100]);

    // The plain reference, on the same server, with a message the batch sent.
    QTemporaryDir plainDir;
    const QString messageFile = plainDir.filePath("card.eml");
    {
        QFile f(messageFile);
        f.open(QIODevice::WriteOnly);
        f.write(smtp.messages().value(0));
    }
    const std::vector<double> plain = PlainSenderTimes(smtp, messageFile, std::min(cards, 50));
    const double plainMs = Median(plain);
    if (plainMs > 0)
        std::printf("per card %.1f ms = %.2f x plain smtplib (%.1f ms); SMTP leg %.1f ms = %.2f x (10 ms probe "
                    "resolution)\n",
                    Median(perCard), Median(perCard) / plainMs, plainMs, Median(smtpPart),
                    Median(smtpPart) / plainMs);
    else
        std::printf("the plain smtplib sender did not run\n");
    std::printf("UI thread's own time: %.1f ms per card\n", delivered > 0 ? uiCpuMs / delivered : 0.0);

    bool ok = finished && delivered == cards;
    if (!perCard.empty())
        ok = bench::Report("batch: time per card (median)", Median(perCard), 150, "ms") && ok;
    ok = bench::Report("batch: longest UI stall (10 ms probe)", probe.longestStallMs(), 50, "ms") && ok;

    // A server that never answers QUIT (three cards, until every closing has
    // given up), then one that falls silent after the message (its reply
    // limit shortened to 3 s).
    {
        seam.messages.clear();
        modSettings::EmailSMTPPort = quitSilent.port();
        Probe silent(w);
        QElapsedTimer t;
        t.start();
        const bool ended = RunBatch(w, KeyRange(cards + 1, cards + 3), silent, 60000, true);
        std::printf("QUIT never answered: 3 cards, %d delivered, batch and closings ended %d in %.1f s; box: %s\n",
                    int(quitSilent.messages().size()), int(ended), bench::Seconds(t),
                    qPrintable(seam.messages.value(0).replace('\n', ' ')));
        ok = ended && quitSilent.messages().size() == 3 && ok;
        ok = bench::Report("silent QUIT: longest UI stall", silent.longestStallMs(), 50, "ms") && ok;
    }
    {
        seam.messages.clear();
        modSettings::EmailSMTPPort = dataSilent.port();
        mail::SmtpClient::SetTimeoutsForTesting(0, 3);
        Probe silent(w);
        QElapsedTimer t;
        t.start();
        const bool ended = RunBatch(w, KeyRange(cards + 4, cards + 5), silent, 60000, true);
        mail::SmtpClient::SetTimeoutsForTesting(0, 0);
        std::printf("silent after the message: ended %d in %.1f s; box: %s\n", int(ended), bench::Seconds(t),
                    qPrintable(seam.messages.value(0).replace('\n', ' ')));
        ok = ended && seam.messages.value(0).contains("did not answer in time") && ok;
        ok = bench::Report("silent after DATA: longest UI stall", silent.longestStallMs(), 50, "ms") && ok;
    }

    // Apart: the delivery record's commit, which waits for the disk.
    const std::vector<double> commits = DeliveryCommitsOnDisk(w, liveDb, 20);
    if (!commits.empty())
        std::printf("delivery record on a disk folder (flag, send record, history line; kept on the UI thread): "
                    "median %.1f ms, longest %.1f ms of %d\n",
                    Median(commits), *std::max_element(commits.begin(), commits.end()), int(commits.size()));
    else
        std::printf("no disk folder for the commit figures\n");

    Window1::destroyInstance();
    return ok ? 0 : 1;
}
