#pragma once
// The client of the callsign service's XML interface. Given a call sign it
// gets a session key for the operator's account (once, then reused), asks
// for the call sign, parses the reply into a modQRZ::QRZRecord and reports
// exactly one LookupFinished per started lookup (none when the call is
// dropped: client busy or blank call sign).
//
// The password and the session key travel only in request addresses, as the
// protocol wants; no address is ever logged or shown, and transport errors
// are reported by their kind, never with Qt's error string (which quotes the
// address). Only https addresses are used; certificate checks stay on.
//
// A client must not be deleted while it is inside its own reply handling
// (a message box may run a nested event loop there): owners that drop a
// client call Dispose(), which detaches it and deletes it once it is safe.
#include "lookup/modQRZ.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QDomNode;
class QNetworkReply;

class QRZClient : public QObject {
    Q_OBJECT

public:
    explicit QRZClient(QObject* parent = nullptr);
    ~QRZClient() override;

    // Set by every creator before the first lookup.
    QString Username;
    QString Password;
    QString Agent = QStringLiteral("velmo-agent");

    // Starts the lookup of one call sign (trimmed, upper-cased) and returns at once.
    void LookupCallsign(const QString& callsign);
    bool IsBusy() const { return mBusy; }
    // The call sign of the last lookup this client started (trimmed, upper
    // case); "" while it has started none.
    QString RequestedCallsign() const { return mRequestedCallsign; }
    // Detaches every handler, abandons the requests in flight and deletes
    // the client as soon as it is not inside its own reply handling.
    void Dispose();

    // Reply parsing; none of these uses a client's state.
    // The record of the first "Callsign" element, or an empty record and the
    // reason in error ("" on success); a reply that is not XML, or one the
    // reader refuses (nested too deeply, a document type), gives "XML parse
    // error: ...". Nothing is shown: whoever asked decides that. One pass,
    // any reply.
    static modQRZ::QRZRecord ParseQRZCallsignRecord(const QString& reply, QString& error);
    // The text of the first direct child element named name (any case), or "".
    static QString NodeText(const QDomNode& parent, const QString& name);
    // The text between the first "<name>" and the next "</name>" (any case), or "".
    static QString ExtractTag(const QString& text, const QString& name);
    static QString ProperCaseWords(const QString& text);

    // The XML interface's base address: the build's ORVANDEL_QRZ_XML_URL, or
    // the test server set here (an empty address goes back to the build's).
    static QUrl BaseUrl();
    static void SetServerForTesting(const QUrl& base);
    // Tests shorten the 60-second transfer time-out (0 restores it).
    static void SetTransferTimeoutForTesting(int milliseconds);
    static int TransferTimeout();
    // Replies larger than this are refused ("reply too large"); the
    // service's replies are a few kilobytes.
    static constexpr qint64 kMaxReplyBytes = 256 * 1024;

Q_SIGNALS:
    // On success ok is true, the record the parsed one and the message empty;
    // on failure the record is a new empty one and the message says why.
    void LookupFinished(QRZClient* sender, bool ok, const modQRZ::QRZRecord& record,
                        const QString& message);

private:
    enum class Request { Key, Lookup };
    // What a finished reply left behind, read before the reply goes.
    struct Outcome {
        bool hasStatus = false;
        int status = 0;
        QString body;
        QString errorKind;
    };

    void GetSessionKey();
    void LookupWithKey(const QString& callsign);
    void KeyContentReceived(int status, const QString& body);
    void LookupContentReceived(int status, const QString& body);
    void KeyError(const QString& kind);
    void LookupError(const QString& kind);

    void send(Request which, const QByteArray& query);
    void replyFinished(QNetworkReply* reply, Request which);
    void handle(Request which, const Outcome& outcome);
    void fail(const QString& message);
    void finish(bool ok, const modQRZ::QRZRecord& record, const QString& message);

    QString mSessionKey;
    bool mBusy = false;
    QString mPendingCallsign;
    QString mRequestedCallsign;
    QPointer<QNetworkReply> mKeyConnection;
    QPointer<QNetworkReply> mLookupConnection;
    QString mCurrentLookupCallsign;
    bool mRetriedWithFreshKey = false;
    // Depth of this client's own reply handling, and a Dispose() waiting for it.
    int mHandling = 0;
    bool mDisposed = false;
};
