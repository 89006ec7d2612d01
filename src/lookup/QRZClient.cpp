/*
 * Runs a call sign lookup as up to two chained GET requests: one for a session key when none is
 * held, then one for the record. Each answer or refusal becomes an Outcome that is queued to
 * handle(), which passes it to the key or the lookup step. A key step that succeeds starts the
 * waiting lookup; the other endings go through finish(), which frees the client and emits the
 * report. The session key stays in the client between lookups and is fetched anew once when an
 * error text points to the session. The clients share one network manager and its connections.
 */
#include "lookup/QRZClient.h"

#include "card/Placeholders.h"
#include "core/NetworkTrust.h"
#include "core/ReplyBody.h"
#include "core/modLog.h"
#include "lookup/QRZReplyReader.h"

#include <QCoreApplication>
#include <QDomNode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

#ifndef ORVANDEL_QRZ_XML_URL
// A build that does not define the address gets an empty one, which send() refuses for its missing
// https scheme unless a test server is set.
#define ORVANDEL_QRZ_XML_URL ""
#endif

namespace {

// Both test overrides are process-wide: they apply to every client, from its next request on.
QUrl gTestServer;
int gTimeoutForTesting = 0;

const QString kKeyErrorPrefix = QStringLiteral("QRZ key error: ");
const QString kLookupErrorPrefix = QStringLiteral("QRZ lookup error: ");
const QString kNotHttps = QStringLiteral("service address is not https");

QByteArray encoded(const QString& value) { return QUrl::toPercentEncoding(value); }

// One network manager for every lookup client of the run: each lookup cycle
// has a client of its own, and they all reuse the open TLS connection to the
// service instead of a new handshake per request.
QNetworkAccessManager* sharedNetwork()
{
    // The manager is a child of the application object and is destroyed with it; the QPointer then
    // turns null instead of dangling.
    static QPointer<QNetworkAccessManager> net;
    static QSslConfiguration used;
    if (!net) {
        net = new QNetworkAccessManager(QCoreApplication::instance());
        used = network::SslConfiguration();
    }
    // An open connection keeps the trust it was made with: when that
    // changes, no old connection is used again.
    const QSslConfiguration now = network::SslConfiguration();
    if (now != used) {
        net->clearConnectionCache();
        used = now;
    }
    return net;
}

} // namespace

QRZClient::QRZClient(QObject* parent) : QObject(parent) {}

QRZClient::~QRZClient()
{
    // The replies belong to the shared manager: abandon this client's own.
    for (QNetworkReply* r : {mKeyConnection.data(), mLookupConnection.data()})
        if (r) {
            // Disconnecting comes first because abort() emits finished at once, which would run
            // replyFinished() on a client that is being destroyed. As that handler no longer runs,
            // the reply has to be scheduled for deletion here.
            r->disconnect(this);
            r->abort();
            r->deleteLater();
        }
}

QUrl QRZClient::BaseUrl()
{
    if (gTestServer.isValid() && !gTestServer.isEmpty())
        return gTestServer;
    return QUrl(QStringLiteral(ORVANDEL_QRZ_XML_URL).trimmed());
}

void QRZClient::SetServerForTesting(const QUrl& base) { gTestServer = base; }
void QRZClient::SetTransferTimeoutForTesting(int milliseconds) { gTimeoutForTesting = milliseconds; }
int QRZClient::TransferTimeout() { return gTimeoutForTesting > 0 ? gTimeoutForTesting : 60000; }

void QRZClient::LookupCallsign(const QString& callsign)
{
    if (mBusy || mDisposed)
        return;
    mBusy = true;
    mRetriedWithFreshKey = false;
    mPendingCallsign = callsign.trimmed().toUpper();
    if (mPendingCallsign.isEmpty()) {
        mBusy = false;
        return;
    }
    // Kept for the whole lookup, retry included, while mPendingCallsign is emptied as soon as its
    // request starts; the receiver of the report compares it with the call it asked for.
    mRequestedCallsign = mPendingCallsign;
    if (!mSessionKey.isEmpty()) {
        const QString call = mPendingCallsign;
        mPendingCallsign.clear();
        LookupWithKey(call);
    } else {
        GetSessionKey();
    }
}

void QRZClient::Dispose()
{
    if (mDisposed)
        return;
    mDisposed = true;
    // Drops every receiver of the report, so nothing is delivered after this point even if a
    // handler further up the stack goes on to finish().
    disconnect(this, &QRZClient::LookupFinished, nullptr, nullptr);
    mBusy = false;
    for (QNetworkReply* r : {mKeyConnection.data(), mLookupConnection.data()})
        if (r) {
            r->disconnect(this);
            r->abort();
            r->deleteLater();
        }
    // Inside handle() a nested event loop could carry out the deletion while that function is
    // still on the stack, so there the deletion is left to handle() when its outermost call ends.
    if (mHandling == 0)
        deleteLater();
}

void QRZClient::GetSessionKey()
{
    // The fields are separated by semicolons, so name and password are percent-encoded: a password
    // "a;b" travels as "a%3Bb" and does not split the query.
    send(Request::Key, "username=" + encoded(Username) + ";password=" + encoded(Password) + ";agent="
                           + Agent.toUtf8());
}

void QRZClient::LookupWithKey(const QString& callsign)
{
    modLog::Write(QStringLiteral("QRZ lookup of ") + callsign, false);
    // Remembered so that LookupContentReceived() can queue the same call again after a session
    // error.
    mCurrentLookupCallsign = callsign.trimmed().toUpper();
    send(Request::Lookup, "s=" + encoded(mSessionKey) + "&callsign=" + encoded(mCurrentLookupCallsign));
}

void QRZClient::send(Request which, const QByteArray& query)
{
    const QUrl base = BaseUrl();
    Outcome refused;
    if (base.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || base.host().isEmpty()) {
        // No request goes anywhere but to a verified https host.
        refused.errorKind = kNotHttps;
    } else {
        // Query and fragment of the base are dropped because the path and query are appended as
        // text; a base path "/svc/" gives "/svc/xml/current/?...".
        QByteArray address = base.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash);
        address += "/xml/current/?" + query;
        // Strict mode keeps every escape as written ("%3B" stays encoded).
        const QUrl url = QUrl::fromEncoded(address, QUrl::StrictMode);
        if (url.isValid()) {
            QNetworkRequest request(url);
            // Redirects are not followed, so the account data in the query is not sent on to
            // another address. A 302 arrives as an ordinary status and fails the test for 200.
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
            request.setTransferTimeout(TransferTimeout());
            network::ApplySslConfiguration(request);
            QNetworkReply* reply = sharedNetwork()->get(request);
            (which == Request::Key ? mKeyConnection : mLookupConnection) = reply;
            network::CollectBody(reply, kMaxReplyBytes);
            connect(reply, &QNetworkReply::finished, this, [this, reply, which] { replyFinished(reply, which); });
            return;
        }
        refused.errorKind = QStringLiteral("invalid service address");
    }
    // Reported later, as every outcome is.
    QMetaObject::invokeMethod(this, [this, which, refused] { handle(which, refused); }, Qt::QueuedConnection);
}

void QRZClient::replyFinished(QNetworkReply* reply, Request which)
{
    reply->deleteLater();
    // A reply that is no longer the current one of its kind is ignored; its deletion is already
    // scheduled above.
    if (reply != (which == Request::Key ? mKeyConnection : mLookupConnection).data())
        return;
    Outcome outcome;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Size is tested before status, since an oversized reply can carry a valid status too. A reply
    // with any HTTP status, 404 for instance, goes on as content; only one without a status counts
    // as a transport error.
    if (network::BodyTooLarge(reply)) {
        outcome.errorKind = network::kReplyTooLarge;
    } else if (status.isValid()) {
        outcome.hasStatus = true;
        outcome.status = status.toInt();
        outcome.body = QString::fromUtf8(network::TakeBody(reply));
    } else {
        outcome.errorKind = network::ErrorKindText(reply->error());
    }
    // Handled from the event loop, not inside the reply's own signal: the
    // handling may show a message box.
    QMetaObject::invokeMethod(this, [this, which, outcome] { handle(which, outcome); }, Qt::QueuedConnection);
}

void QRZClient::handle(Request which, const Outcome& outcome)
{
    if (mDisposed)
        return;
    // A depth, not a flag: a receiver may open a message box whose event loop delivers the outcome
    // of a newly started lookup, taking the count to 2. Only the return to 0 may delete a disposed
    // client.
    ++mHandling;
    if (!outcome.hasStatus)
        which == Request::Key ? KeyError(outcome.errorKind) : LookupError(outcome.errorKind);
    else if (which == Request::Key)
        KeyContentReceived(outcome.status, outcome.body);
    else
        LookupContentReceived(outcome.status, outcome.body);
    if (--mHandling == 0 && mDisposed)
        deleteLater();
}

void QRZClient::KeyContentReceived(int status, const QString& body)
{
    if (status != 200) {
        fail(QStringLiteral("QRZ key request failed. HTTP ") + QString::number(status));
        return;
    }
    // The error is looked for before the key, so a reply holding both fails and its key is not
    // stored.
    if (body.contains(QLatin1String("<Error>"), Qt::CaseInsensitive)) {
        const QString text = ExtractTag(body, QStringLiteral("Error"));
        fail(text.isEmpty() ? QStringLiteral("QRZ returned an error during key request.") : text);
        return;
    }
    const QString key = ExtractTag(body, QStringLiteral("Key"));
    if (key.isEmpty()) {
        fail(QStringLiteral("No <Key> returned from QRZ."));
        return;
    }
    mSessionKey = key;
    if (mPendingCallsign.isEmpty()) {
        mBusy = false;
        return;
    }
    const QString call = mPendingCallsign;
    mPendingCallsign.clear();
    LookupWithKey(call);
}

void QRZClient::LookupContentReceived(int status, const QString& body)
{
    if (status != 200) {
        mRetriedWithFreshKey = false;
        fail(QStringLiteral("QRZ lookup failed. HTTP ") + QString::number(status));
        return;
    }
    QString error;
    const modQRZ::QRZRecord record = ParseQRZCallsignRecord(body, error);
    if (error.isEmpty()) {
        mRetriedWithFreshKey = false;
        finish(true, record, QString());
        return;
    }
    const QString lower = error.toLower();
    // Matches words anywhere in the error: "Session Timeout" counts as a session problem, "Not
    // found: Q1ABC" does not and is reported directly.
    const bool sessionProblem = lower.contains(QLatin1String("session")) || lower.contains(QLatin1String("key"))
                                || lower.contains(QLatin1String("login"));
    if (sessionProblem && !mRetriedWithFreshKey) {
        modLog::Write(QStringLiteral("QRZ session/key problem, retrying with fresh key: ") + error, false);
        // Set before the new key is requested, so a second session error in the same lookup falls
        // through to fail() instead of looping. mBusy stays true meanwhile, and the receiver sees
        // one report for both attempts.
        mRetriedWithFreshKey = true;
        mSessionKey.clear();
        mPendingCallsign = mCurrentLookupCallsign;
        GetSessionKey();
        return;
    }
    mRetriedWithFreshKey = false;
    fail(error);
}

void QRZClient::KeyError(const QString& kind) { fail(kKeyErrorPrefix + kind); }

void QRZClient::LookupError(const QString& kind) { fail(kLookupErrorPrefix + kind); }

void QRZClient::fail(const QString& message) { finish(false, modQRZ::QRZRecord(), message); }

void QRZClient::finish(bool ok, const modQRZ::QRZRecord& record, const QString& message)
{
    // Cleared before the signal so that a directly connected receiver can start the next lookup
    // from its slot. No member is touched after the emit.
    mBusy = false;
    Q_EMIT LookupFinished(this, ok, record, message);
}

// ---------------------------------------------------------------------------
// Reply parsing
// ---------------------------------------------------------------------------

modQRZ::QRZRecord QRZClient::ParseQRZCallsignRecord(const QString& reply, QString& error)
{
    error.clear();
    modQRZ::QRZRecord record;
    // Each failure below must leave a non-empty error, because LookupContentReceived() takes an
    // empty one as success.
    if (reply.trimmed().isEmpty()) {
        error = QStringLiteral("Empty QRZ response.");
        return record;
    }
    const qrzreply::Result read = qrzreply::Read(reply);
    if (!read.wellFormed) {
        error = QStringLiteral("XML parse error: ") + read.parseMessage;
        return record;
    }
    // An error element wins over a record in the same reply.
    if (read.hasError) {
        error = read.errorText.isEmpty() ? QStringLiteral("QRZ returned an error.") : read.errorText;
        return record;
    }
    if (!read.hasCallsign) {
        error = QStringLiteral("No <Callsign> record found.");
        return record;
    }
    record = read.record;
    // Joined from two fields of the record; the trim removes the joining blank when one is empty,
    // so "" and "DOE" do not give " DOE".
    record.UserWname = ProperCaseWords((record.Userfname + QLatin1Char(' ') + record.Username).trimmed());
    return record;
}

QString QRZClient::NodeText(const QDomNode& parent, const QString& name)
{
    if (parent.isNull())
        return {};
    for (QDomNode child = parent.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (!child.isElement() || child.nodeName().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const QDomNode inner = child.firstChild();
        // Only the first child node counts: if that is an element, its node value is empty and so
        // is the result, even when text follows. The first matching name decides; later ones are
        // not tried.
        return inner.isNull() ? child.nodeValue() : inner.nodeValue();
    }
    return {};
}

QString QRZClient::ExtractTag(const QString& text, const QString& name)
{
    const QString open = QLatin1Char('<') + name + QLatin1Char('>');
    const QString close = QStringLiteral("</") + name + QLatin1Char('>');
    const qsizetype at = text.indexOf(open, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    const qsizetype start = at + open.size();
    const qsizetype end = text.indexOf(close, start, Qt::CaseInsensitive);
    // For "<Key>abc</Key>" start is 5 and end is 8, giving "abc". A missing closing tag (end is
    // -1) and an empty element (end equals start) both give "". The text is returned raw, with
    // entities undecoded, and an opening tag with attributes does not match.
    return end > start ? text.mid(start, end - start) : QString();
}

QString QRZClient::ProperCaseWords(const QString& text) { return placeholders::ProperCaseWords(text); }
