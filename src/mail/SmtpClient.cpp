#include "mail/SmtpClient.h"

#include "mail/SmtpErrors.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <curl/curl.h>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

namespace mail {

namespace {

using Clock = std::chrono::steady_clock;

QString sCaFile;
int sConnectMs = 0;
int sReplySeconds = 0;
int sQuitMs = 0;
constexpr int kConnectMs = 30000;
// The longest wait for one reply of the server, and for an upload that
// moves no byte.
constexpr int kReplySeconds = 60;
// After a delivery QUIT is a courtesy: a server that does not answer it is
// left after this.
constexpr int kQuitMs = 3000;
// The program's exit waits this long for transfers to stop.
constexpr int kExitWaitMs = 3000;

bool StopAtExit();

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        qAddPostRoutine([] { StopAtExit(); });
    });
}

} // namespace

// One message's transfer. start() sets it up on the client's thread; from
// then on only the transfer's thread uses the libcurl handles and the reply
// state. The client and the transfer's thread share `lock`, `client` and the
// two flags.
struct SmtpTransfer {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_mime* mime = nullptr;
    curl_slist* recipients = nullptr;
    curl_slist* headers = nullptr;
    char errbuf[CURL_ERROR_SIZE] = {};
    QByteArray url, from, user, pass, caFile;
    int quitMs = kQuitMs;
    Security security = Security::StartTlsRequired;

    // The server's replies (never what we send: commands, login lines and
    // the message stay out of every log and message).
    QByteArray partial;
    QList<QByteArray> pendingLines;
    QByteArray command;      // the last command sent
    bool loginLine = false;  // the next line sent answers a login challenge
    bool inMessage = false;  // DATA was answered 354: the next reply judges the message
    bool quitSent = false;
    Clock::time_point quitDeadline;
    int replyCode = 0;       // the last reply before QUIT
    QList<QByteArray> replyLines;

    std::mutex lock;
    SmtpClient* client = nullptr;      // null once the client is gone
    std::atomic<bool> decided{false};  // the one outcome has been sent on its way
    std::atomic<bool> stop{false};     // end now, report nothing

    ~SmtpTransfer() { release(); }

    void release()
    {
        CURLM* m = nullptr;
        {
            std::lock_guard<std::mutex> g(lock);
            m = multi;
            multi = nullptr;
        }
        if (m && easy)
            curl_multi_remove_handle(m, easy);
        if (easy)
            curl_easy_cleanup(easy);
        easy = nullptr;
        if (m)
            curl_multi_cleanup(m);
        if (mime)
            curl_mime_free(mime);
        mime = nullptr;
        curl_slist_free_all(recipients);
        recipients = nullptr;
        curl_slist_free_all(headers);
        headers = nullptr;
    }

    // Ends the transfer's waits at once; nothing is reported afterwards.
    void halt()
    {
        std::lock_guard<std::mutex> g(lock);
        stop = true;
        if (multi)
            curl_multi_wakeup(multi);
    }

    // Sends the outcome to the client's thread, once.
    template <typename Report>
    void decide(Report report)
    {
        if (decided.exchange(true))
            return;
        std::lock_guard<std::mutex> g(lock);
        if (!client || stop)
            return;
        SmtpClient* c = client;
        // Dropped by Qt if the client goes before it runs.
        QMetaObject::invokeMethod(c, [c, report] { report(c); }, Qt::QueuedConnection);
    }

    void decideSent()
    {
        decide([](SmtpClient* c) { Q_EMIT c->sent(c); });
    }

    void decideRefusal()
    {
        QStringList lines;
        for (const QByteArray& l : replyLines)
            lines << QString::fromUtf8(l);
        const QString text = lines.join(QLatin1String("\r\n"));
        const int code = replyCode;
        decide([code, text](SmtpClient* c) { Q_EMIT c->serverError(c, code, text); });
    }

    void decideResult(CURLcode result)
    {
        if (result == CURLE_OK) {
            decideSent();
            return;
        }
        if (replyCode >= 400) {
            decideRefusal();
            return;
        }
        QString message = QString::fromUtf8(errbuf).trimmed();
        if (result == CURLE_OPERATION_TIMEDOUT)
            message = QStringLiteral("The mail server did not answer in time (%1).").arg(message);
        if (message.isEmpty())
            message = QString::fromUtf8(curl_easy_strerror(result));
        // Refused before any login: the operator learns which setting decides it.
        if (result == CURLE_USE_SSL_FAILED && security == Security::StartTlsRequired)
            message = StartTlsMissingText(message);
        const int number = int(result);
        decide([message, number](SmtpClient* c) { Q_EMIT c->error(c, message, number); });
    }

    void commandSent(const QByteArray& line)
    {
        if (loginLine) {
            loginLine = false;
            return;
        }
        QByteArray verb = line.trimmed();
        const qsizetype blank = verb.indexOf(' ');
        if (blank >= 0)
            verb.truncate(blank);
        verb = verb.toUpper();
        static const QList<QByteArray> known{"EHLO", "HELO", "STARTTLS", "AUTH", "MAIL",
                                             "RCPT", "DATA", "RSET", "NOOP", "QUIT"};
        if (!known.contains(verb))
            return;
        command = verb;
        if (verb == "QUIT" && !quitSent) {
            quitSent = true;
            // QUIT before a verdict follows a failure: its answer is not
            // waited for, the failure is reported at once.
            quitDeadline = Clock::now() + std::chrono::milliseconds(decided ? quitMs : 0);
        }
    }

    void replyRead(int code, const QList<QByteArray>& lines)
    {
        // The reply to QUIT says nothing about the message.
        if (quitSent)
            return;
        replyCode = code;
        replyLines = lines;
        if (code == 334)
            loginLine = true;
        if (inMessage) {
            inMessage = false;
            if (code == 250)
                decideSent();
            else if (code >= 400)
                decideRefusal();
            return;
        }
        if (command == "DATA" && code == 354) {
            inMessage = true;
            return;
        }
        // A refused sender, recipient (there is one) or DATA ends the send.
        if (code >= 400 && (command == "MAIL" || command == "RCPT" || command == "DATA"))
            decideRefusal();
    }

    void replyLine(const QByteArray& line)
    {
        const bool coded = line.size() >= 3 && std::isdigit(uchar(line[0])) && std::isdigit(uchar(line[1]))
            && std::isdigit(uchar(line[2]));
        pendingLines << (coded ? line.mid(4) : line);
        const bool more = coded && line.size() > 3 && line[3] == '-';
        if (coded && !more) {
            const QList<QByteArray> lines = pendingLines;
            pendingLines.clear();
            replyRead(line.left(3).toInt(), lines);
        }
    }

    static int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* userp)
    {
        auto* self = static_cast<SmtpTransfer*>(userp);
        if (type == CURLINFO_HEADER_OUT) {
            self->commandSent(QByteArray(data, qsizetype(size)));
            return 0;
        }
        if (type != CURLINFO_HEADER_IN)
            return 0;
        self->partial.append(data, qsizetype(size));
        qsizetype nl;
        while ((nl = self->partial.indexOf('\n')) >= 0) {
            QByteArray line = self->partial.left(nl);
            self->partial.remove(0, nl + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            self->replyLine(line);
        }
        return 0;
    }

    // libcurl calls this also inside its blocking reply loops: the way to
    // end them early.
    static int onProgress(void* userp, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto* self = static_cast<SmtpTransfer*>(userp);
        if (self->stop)
            return 1;
        return self->quitSent && Clock::now() >= self->quitDeadline ? 1 : 0;
    }

    void run()
    {
        bool done = false;
        CURLcode result = CURLE_OK;
        while (!stop && !done) {
            int running = 0;
            const CURLMcode rc = curl_multi_perform(multi, &running);
            if (rc != CURLM_OK) {
                qstrncpy(errbuf, curl_multi_strerror(rc), sizeof errbuf);
                result = CURLE_FAILED_INIT;
                done = true;
                break;
            }
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg == CURLMSG_DONE) {
                    result = msg->data.result;
                    done = true;
                }
            }
            if (!done && running == 0) {
                qstrncpy(errbuf, "The transfer ended without a result.", sizeof errbuf);
                result = CURLE_FAILED_INIT;
                done = true;
            }
            if (!done)
                curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        if (done)
            decideResult(result);
        release();
    }
};

namespace {

// The transfers whose thread runs. Never destroyed: a thread still running
// at exit may touch it last.
struct Registry {
    std::mutex lock;
    std::condition_variable ended;
    std::list<std::shared_ptr<SmtpTransfer>> live;
};

Registry& Transfers()
{
    static auto* r = new Registry;
    return *r;
}

bool StopAtExit() { return SmtpClient::StopAllTransfers(kExitWaitMs); }

void RunAndForget(std::shared_ptr<SmtpTransfer> t)
{
    t->run();
    Registry& r = Transfers();
    std::lock_guard<std::mutex> g(r.lock);
    r.live.remove(t);
    r.ended.notify_all();
}

} // namespace

Security SecurityFromSetting(const QString& setting)
{
    const QString s = setting.trimmed().toUpper();
    if (s == QLatin1String("SSLTLS"))
        return Security::ImplicitTls;
    if (s == QLatin1String("NONE"))
        return Security::StartTlsIfOffered;
    return Security::StartTlsRequired;
}

void SmtpClient::SetCaFileForTesting(const QString& file) { sCaFile = file; }

void SmtpClient::SetTimeoutsForTesting(int connectMs, int replySeconds, int quitMs)
{
    sConnectMs = connectMs;
    sReplySeconds = replySeconds;
    sQuitMs = quitMs;
}

int SmtpClient::ActiveTransfers()
{
    Registry& r = Transfers();
    std::lock_guard<std::mutex> g(r.lock);
    return int(r.live.size());
}

bool SmtpClient::StopAllTransfers(int waitMs)
{
    Registry& r = Transfers();
    std::unique_lock<std::mutex> g(r.lock);
    for (const auto& t : r.live)
        t->halt();
    return r.ended.wait_for(g, std::chrono::milliseconds(waitMs), [&r] { return r.live.empty(); });
}

SmtpClient::SmtpClient(QObject* parent) : QObject(parent) {}

SmtpClient::~SmtpClient()
{
    if (!d)
        return;
    {
        std::lock_guard<std::mutex> g(d->lock);
        d->client = nullptr;
    }
    if (!d->decided)
        d->halt();
}

bool SmtpClient::start()
{
    if (d) {
        mStartError = QStringLiteral("This client has already been started.");
        return false;
    }
    // Addresses go into the envelope and the headers as they are.
    if (!IsHeaderSafeAddress(mMessage.from) || !IsHeaderSafeAddress(mMessage.to) || mMessage.to.isEmpty()) {
        mStartError = QStringLiteral("The sender or recipient address is not usable.");
        return false;
    }
    GlobalInit();
    auto t = std::make_shared<SmtpTransfer>();
    t->multi = curl_multi_init();
    t->easy = curl_easy_init();
    if (!t->multi || !t->easy) {
        mStartError = QStringLiteral("The mail library could not be initialised.");
        return false;
    }
    const QString scheme =
        security == Security::ImplicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp");
    QString h = host.trimmed();
    if (h.contains(QLatin1Char(':')) && !h.startsWith(QLatin1Char('[')))
        h = QLatin1Char('[') + h + QLatin1Char(']'); // an IPv6 literal
    t->url = QStringLiteral("%1://%2:%3").arg(scheme, h).arg(port).toUtf8();
    t->from = "<" + mMessage.from.toUtf8() + ">";
    t->recipients = curl_slist_append(nullptr, ("<" + mMessage.to.toUtf8() + ">").constData());
    const QDateTime now = QDateTime::currentDateTime();
    for (const QByteArray& line : HeaderLines(mMessage, now))
        t->headers = curl_slist_append(t->headers, line.constData());
    t->quitMs = sQuitMs > 0 ? sQuitMs : kQuitMs;
    t->security = security;
    const long replySeconds = sReplySeconds > 0 ? sReplySeconds : kReplySeconds;

    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, t->url.constData());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
    curl_easy_setopt(e, CURLOPT_MAIL_FROM, t->from.constData());
    curl_easy_setopt(e, CURLOPT_MAIL_RCPT, t->recipients);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!sCaFile.isEmpty()) {
        t->caFile = sCaFile.toLocal8Bit();
        curl_easy_setopt(e, CURLOPT_CAINFO, t->caFile.constData());
    }
    if (security == Security::StartTlsRequired)
        curl_easy_setopt(e, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    else if (security == Security::StartTlsIfOffered)
        curl_easy_setopt(e, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    if (!username.isEmpty()) {
        t->user = username.toUtf8();
        t->pass = password.toUtf8();
        curl_easy_setopt(e, CURLOPT_USERNAME, t->user.constData());
        curl_easy_setopt(e, CURLOPT_PASSWORD, t->pass.constData());
    }
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(sConnectMs > 0 ? sConnectMs : kConnectMs));
    curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, replySeconds);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, replySeconds);
    // One connection per message, closed by its own transfer (with the
    // waits bounded above), never kept for a later cleanup.
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L); // a stuck name lookup is not waited for
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &SmtpTransfer::onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get());
    curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, &SmtpTransfer::onDebug);
    curl_easy_setopt(e, CURLOPT_DEBUGDATA, t.get());
    curl_easy_setopt(e, CURLOPT_VERBOSE, 1L); // feeds onDebug; nothing is printed

    // multipart/mixed → multipart/alternative (plain, HTML) + attachments.
    t->mime = curl_mime_init(e);
    curl_mime* alt = curl_mime_init(e);
    auto addText = [&](const QString& text, const char* type) {
        curl_mimepart* part = curl_mime_addpart(alt);
        QByteArray bytes = text.toUtf8();
        curl_mime_data(part, bytes.constData(), size_t(bytes.size()));
        curl_mime_type(part, type);
        curl_mime_encoder(part, "quoted-printable");
    };
    addText(mMessage.plain, "text/plain; charset=UTF-8");
    if (!mMessage.html.isEmpty())
        addText(mMessage.html, "text/html; charset=UTF-8");
    curl_mimepart* altPart = curl_mime_addpart(t->mime);
    curl_mime_subparts(altPart, alt);
    curl_mime_type(altPart, "multipart/alternative");
    curl_slist* inline_ = curl_slist_append(nullptr, "Content-Disposition: inline");
    curl_mime_headers(altPart, inline_, 1);
    for (const Attachment& a : mMessage.attachments) {
        curl_mimepart* part = curl_mime_addpart(t->mime);
        curl_mime_data(part, a.content.constData(), size_t(a.content.size()));
        curl_mime_filename(part, SafeFileName(a.fileName).constData());
        curl_mime_type(part, a.mimeType.toLatin1().constData());
        curl_mime_encoder(part, "base64");
    }
    curl_easy_setopt(e, CURLOPT_MIMEPOST, t->mime);
    curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);

    const CURLMcode rc = curl_multi_add_handle(t->multi, e);
    if (rc != CURLM_OK) {
        mStartError = QString::fromUtf8(curl_multi_strerror(rc));
        return false;
    }
    t->client = this;
    Registry& r = Transfers();
    {
        std::lock_guard<std::mutex> g(r.lock);
        r.live.push_back(t);
    }
    try {
        std::thread(RunAndForget, t).detach();
    } catch (const std::system_error& failure) {
        std::lock_guard<std::mutex> g(r.lock);
        r.live.remove(t);
        t->client = nullptr;
        mStartError =
            QStringLiteral("The mail transfer could not be started: ") + QString::fromLocal8Bit(failure.what());
        return false;
    }
    d = t;
    return true;
}

} // namespace mail
