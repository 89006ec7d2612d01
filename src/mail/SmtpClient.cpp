#include "mail/SmtpClient.h"

#include <QDateTime>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <cctype>
#include <curl/curl.h>
#include <mutex>

namespace mail {

namespace {

QString sCaFile;
int sConnectMs = 0;
int sStallSeconds = 0;
constexpr int kConnectMs = 30000;
constexpr int kStallSeconds = 60;

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The notifiers of one socket that libcurl asked us to watch.
struct Watch {
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
};

void Drop(QSocketNotifier*& n)
{
    if (!n)
        return;
    // Called from within libcurl, possibly inside this notifier's own signal.
    n->setEnabled(false);
    n->deleteLater();
    n = nullptr;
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

struct SmtpClient::Private {
    SmtpClient* q = nullptr;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_mime* mime = nullptr;
    curl_slist* recipients = nullptr;
    curl_slist* headers = nullptr;
    QTimer* timer = nullptr;
    QHash<int, Watch> watches;
    char errbuf[CURL_ERROR_SIZE] = {};
    QByteArray url, from, user, pass, caFile;
    // The last complete server reply, and the one being read.
    int replyCode = 0;
    QList<QByteArray> replyLines;
    QList<QByteArray> pendingLines;
    QByteArray partial;
    bool started = false;
    bool finished = false;

    static int onSocket(CURL*, curl_socket_t s, int what, void* userp, void*)
    {
        auto* self = static_cast<Private*>(userp);
        Watch& w = self->watches[int(s)];
        if (what == CURL_POLL_REMOVE) {
            Drop(w.read);
            Drop(w.write);
            self->watches.remove(int(s));
            return 0;
        }
        const bool wantRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
        const bool wantWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
        if (wantRead && !w.read) {
            w.read = new QSocketNotifier(qintptr(s), QSocketNotifier::Read, self->q);
            QObject::connect(w.read, &QSocketNotifier::activated, self->q,
                             [q = self->q, fd = int(s)] { q->socketEvent(fd, CURL_CSELECT_IN); });
        } else if (!wantRead) {
            Drop(w.read);
        }
        if (wantWrite && !w.write) {
            w.write = new QSocketNotifier(qintptr(s), QSocketNotifier::Write, self->q);
            QObject::connect(w.write, &QSocketNotifier::activated, self->q,
                             [q = self->q, fd = int(s)] { q->socketEvent(fd, CURL_CSELECT_OUT); });
        } else if (!wantWrite) {
            Drop(w.write);
        }
        return 0;
    }

    static int onTimer(CURLM*, long timeoutMs, void* userp)
    {
        auto* self = static_cast<Private*>(userp);
        if (timeoutMs < 0)
            self->timer->stop();
        else
            self->timer->start(int(timeoutMs));
        return 0;
    }

    // Keeps the server's reply lines (never what we send: commands, AUTH
    // lines and the message stay out of every log and message).
    static int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* userp)
    {
        if (type != CURLINFO_HEADER_IN)
            return 0;
        auto* self = static_cast<Private*>(userp);
        self->partial.append(data, qsizetype(size));
        qsizetype nl;
        while ((nl = self->partial.indexOf('\n')) >= 0) {
            QByteArray line = self->partial.left(nl);
            self->partial.remove(0, nl + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            self->takeReplyLine(line);
        }
        return 0;
    }

    void takeReplyLine(const QByteArray& line)
    {
        const bool coded = line.size() >= 3 && std::isdigit(uchar(line[0])) && std::isdigit(uchar(line[1]))
            && std::isdigit(uchar(line[2]));
        pendingLines << (coded ? line.mid(4) : line);
        const bool more = coded && line.size() > 3 && line[3] == '-';
        if (coded && !more) {
            replyCode = line.left(3).toInt();
            replyLines = pendingLines;
            pendingLines.clear();
        }
    }
};

void SmtpClient::SetCaFileForTesting(const QString& file) { sCaFile = file; }

void SmtpClient::SetTimeoutsForTesting(int connectMs, int stallSeconds)
{
    sConnectMs = connectMs;
    sStallSeconds = stallSeconds;
}

SmtpClient::SmtpClient(QObject* parent) : QObject(parent), d(new Private)
{
    d->q = this;
    d->timer = new QTimer(this);
    d->timer->setSingleShot(true);
    connect(d->timer, &QTimer::timeout, this, &SmtpClient::timerEvent);
}

SmtpClient::~SmtpClient()
{
    if (d->multi && d->easy)
        curl_multi_remove_handle(d->multi, d->easy);
    if (d->easy)
        curl_easy_cleanup(d->easy);
    if (d->multi)
        curl_multi_cleanup(d->multi);
    if (d->mime)
        curl_mime_free(d->mime);
    curl_slist_free_all(d->recipients);
    curl_slist_free_all(d->headers);
    delete d;
}

bool SmtpClient::start()
{
    if (d->started) {
        mStartError = QStringLiteral("This client has already been started.");
        return false;
    }
    // Addresses go into the envelope and the headers as they are.
    if (!IsHeaderSafeAddress(mMessage.from) || !IsHeaderSafeAddress(mMessage.to) || mMessage.to.isEmpty()) {
        mStartError = QStringLiteral("The sender or recipient address is not usable.");
        return false;
    }
    GlobalInit();
    d->multi = curl_multi_init();
    d->easy = curl_easy_init();
    if (!d->multi || !d->easy) {
        mStartError = QStringLiteral("The mail library could not be initialised.");
        return false;
    }
    const QString scheme =
        security == Security::ImplicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp");
    QString h = host.trimmed();
    if (h.contains(QLatin1Char(':')) && !h.startsWith(QLatin1Char('[')))
        h = QLatin1Char('[') + h + QLatin1Char(']'); // an IPv6 literal
    d->url = QStringLiteral("%1://%2:%3").arg(scheme, h).arg(port).toUtf8();
    d->from = "<" + mMessage.from.toUtf8() + ">";
    d->recipients = curl_slist_append(nullptr, ("<" + mMessage.to.toUtf8() + ">").constData());
    const QDateTime now = QDateTime::currentDateTime();
    for (const QByteArray& line : HeaderLines(mMessage, now))
        d->headers = curl_slist_append(d->headers, line.constData());

    CURL* e = d->easy;
    curl_easy_setopt(e, CURLOPT_URL, d->url.constData());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, d->errbuf);
    curl_easy_setopt(e, CURLOPT_MAIL_FROM, d->from.constData());
    curl_easy_setopt(e, CURLOPT_MAIL_RCPT, d->recipients);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, d->headers);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!sCaFile.isEmpty()) {
        d->caFile = sCaFile.toLocal8Bit();
        curl_easy_setopt(e, CURLOPT_CAINFO, d->caFile.constData());
    }
    if (security == Security::StartTlsRequired)
        curl_easy_setopt(e, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    else if (security == Security::StartTlsIfOffered)
        curl_easy_setopt(e, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    if (!username.isEmpty()) {
        d->user = username.toUtf8();
        d->pass = password.toUtf8();
        curl_easy_setopt(e, CURLOPT_USERNAME, d->user.constData());
        curl_easy_setopt(e, CURLOPT_PASSWORD, d->pass.constData());
    }
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(sConnectMs > 0 ? sConnectMs : kConnectMs));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, long(sStallSeconds > 0 ? sStallSeconds : kStallSeconds));
    curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, &Private::onDebug);
    curl_easy_setopt(e, CURLOPT_DEBUGDATA, d);
    curl_easy_setopt(e, CURLOPT_VERBOSE, 1L); // feeds onDebug; nothing is printed

    // multipart/mixed → multipart/alternative (plain, HTML) + attachments.
    d->mime = curl_mime_init(e);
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
    curl_mimepart* altPart = curl_mime_addpart(d->mime);
    curl_mime_subparts(altPart, alt);
    curl_mime_type(altPart, "multipart/alternative");
    curl_slist* inline_ = curl_slist_append(nullptr, "Content-Disposition: inline");
    curl_mime_headers(altPart, inline_, 1);
    for (const Attachment& a : mMessage.attachments) {
        curl_mimepart* part = curl_mime_addpart(d->mime);
        curl_mime_data(part, a.content.constData(), size_t(a.content.size()));
        curl_mime_filename(part, SafeFileName(a.fileName).constData());
        curl_mime_type(part, a.mimeType.toLatin1().constData());
        curl_mime_encoder(part, "base64");
    }
    curl_easy_setopt(e, CURLOPT_MIMEPOST, d->mime);
    curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);

    curl_multi_setopt(d->multi, CURLMOPT_SOCKETFUNCTION, &Private::onSocket);
    curl_multi_setopt(d->multi, CURLMOPT_SOCKETDATA, d);
    curl_multi_setopt(d->multi, CURLMOPT_TIMERFUNCTION, &Private::onTimer);
    curl_multi_setopt(d->multi, CURLMOPT_TIMERDATA, d);
    const CURLMcode rc = curl_multi_add_handle(d->multi, e);
    if (rc != CURLM_OK) {
        mStartError = QString::fromUtf8(curl_multi_strerror(rc));
        return false;
    }
    d->started = true;
    return true;
}

void SmtpClient::socketEvent(int fd, int curlEvent)
{
    if (d->finished)
        return;
    int running = 0;
    curl_multi_socket_action(d->multi, curl_socket_t(fd), curlEvent, &running);
    checkFinished();
}

void SmtpClient::timerEvent()
{
    if (d->finished)
        return;
    int running = 0;
    curl_multi_socket_action(d->multi, CURL_SOCKET_TIMEOUT, 0, &running);
    checkFinished();
}

void SmtpClient::checkFinished()
{
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(d->multi, &left)) {
        if (msg->msg != CURLMSG_DONE || d->finished)
            continue;
        d->finished = true;
        const CURLcode code = msg->data.result;
        d->timer->stop();
        for (Watch& w : d->watches) {
            Drop(w.read);
            Drop(w.write);
        }
        d->watches.clear();
        // Outcomes leave through the event loop, never from here.
        QPointer<SmtpClient> self(this);
        if (code == CURLE_OK) {
            QMetaObject::invokeMethod(this, [self] { if (self) Q_EMIT self->sent(self); },
                                      Qt::QueuedConnection);
        } else if (d->replyCode >= 400) {
            const int replyCode = d->replyCode;
            QStringList lines;
            for (const QByteArray& l : d->replyLines)
                lines << QString::fromUtf8(l);
            const QString text = lines.join(QLatin1String("\r\n"));
            QMetaObject::invokeMethod(
                this, [self, replyCode, text] { if (self) Q_EMIT self->serverError(self, replyCode, text); },
                Qt::QueuedConnection);
        } else {
            QString message = QString::fromUtf8(d->errbuf).trimmed();
            if (message.isEmpty())
                message = QString::fromUtf8(curl_easy_strerror(code));
            const int number = int(code);
            QMetaObject::invokeMethod(
                this, [self, message, number] { if (self) Q_EMIT self->error(self, message, number); },
                Qt::QueuedConnection);
        }
    }
}

} // namespace mail
