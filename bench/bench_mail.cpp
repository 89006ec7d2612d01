// Card e-mail speed: the SMTP client's UI-thread time per message (200
// messages with 400 KB attachments to a loopback aiosmtpd), the hold-off
// query on 100,000 contacts, building a 20 KB body with its clean-up, and an
// editor keystroke on a 5 KB body. Run by hand: bench_mail
#include "BenchSupport.h"
#include "GeneratedContacts.h"
#include "SmtpPeer.h"

#include "core/modSettings.h"
#include "database/modDBTools.h"
#include "mail/SmtpClient.h"
#include "mail/wndEditEmailBody.h"
#include "mainwindow/Window1.h"

#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTimer>
#include <algorithm>
#include <time.h>
#include <vector>

namespace {

double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

} // namespace

class BenchMail : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void smtpClient()
    {
        testsupport::SmtpPeer peer({});
        QVERIFY(peer.port() > 0);
        mail::Message m;
        m.from = "me@example.org";
        m.to = "dx@example.net";
        m.subject = "QSL";
        m.plain = "Tnx";
        m.html = "<p>Tnx</p>";
        m.attachments << mail::Attachment{QByteArray(400 * 1024, 'x'), "card.jpg", "image/jpeg"};
        const int count = 200;
        const double cpu0 = ThreadCpuMs();
        QElapsedTimer wall;
        wall.start();
        for (int i = 0; i < count; ++i) {
            mail::SmtpClient c;
            c.host = "127.0.0.1";
            c.port = peer.port();
            c.security = mail::Security::StartTlsIfOffered;
            c.setMessage(m);
            // A plain event loop: QTRY_ macros sleep 10 ms between rounds.
            QEventLoop loop;
            bool done = false;
            const auto finish = [&] { done = true; loop.quit(); };
            QObject::connect(&c, &mail::SmtpClient::sent, finish);
            QObject::connect(&c, &mail::SmtpClient::error, finish);
            QObject::connect(&c, &mail::SmtpClient::serverError, finish);
            QTimer::singleShot(20000, &loop, &QEventLoop::quit);
            QVERIFY(c.start());
            loop.exec();
            QVERIFY(done);
        }
        std::printf("SmtpClient wall time per 400 KB message: %.1f ms\n", wall.nsecsElapsed() / 1e6 / count);
        bench::Report("SmtpClient UI-thread time per 400 KB message", (ThreadCpuMs() - cpu0) / count, 5, "ms");
    }

    void lastSentInfo()
    {
        testsupport::OpenGeneratedDb(100000);
        Window1& w = Window1::instance();
        const double bare = bench::MedianMs(20, [&] { w.GetLastSentInfo(4242); });
        std::printf("GetLastSentInfo without the send record index: %.3f ms\n", bare);
        // The schema upgrade every start runs adds the index.
        modDBTools::EnsureSatelliteFields();
        const double ms = bench::MedianMs(200, [&] { w.GetLastSentInfo(4242); });
        bench::Report("GetLastSentInfo, 100,000 contacts", ms, 1, "ms");
    }

    void bodyAndKeystroke()
    {
        Window1& w = Window1::instance();
        QString body;
        while (body.size() < 20000)
            body += QString::fromUtf8("<p>Tnx for the QSO <QRZCALL> \u2013 73 de <MYCALL> \u2019|</p>");
        modSettings::DefaultEmailBody = body;
        modSettings::IncludeContactData = modSettings::SendCredits = modSettings::IncludeOptOut = true;
        const double build = bench::MedianMs(50, [&] {
            QString html = w.BuildFinalEmailBody();
            QString plain = Window1::HtmlToPlainText(w.BuildFinalEmailBody(Window1::PlaceholderMode::Plain));
            html = Window1::MakeEmailAsciiSafe(w.CleanSpecialChars(html));
            plain = Window1::MakeEmailAsciiSafe(w.CleanSpecialChars(plain));
        });
        bench::Report("20 KB body with clean-up", build, 2, "ms");

        modSettings::DefaultEmailBody = body.left(5000);
        wndEditEmailBody editor(&w);
        const double key = bench::MedianMs(50, [&] { editor.txtBody->insertPlainText("x"); });
        bench::Report("Editor keystroke, 5 KB body", key, 20, "ms");
    }
};

// The start every benchmark makes (a screen of its own unless one is chosen,
// private per-user folders), with the cases run as Qt Test runs them.
int main(int argc, char** argv)
{
    bench::Session session(argc, argv);
    secrets::MemoryStore keyring;
    secrets::setStore(&keyring);
    BenchMail bench;
    const int rc = QTest::qExec(&bench, argc, argv);
    secrets::setStore(nullptr);
    return rc;
}
#include "bench_mail.moc"
