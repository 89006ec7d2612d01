#include "lookup/QRZReplyReader.h"

#include <QXmlStreamReader>
#include <array>

namespace qrzreply {

namespace {

constexpr qsizetype kFieldCount = std::size(modQRZ::kQRZFields);

// The value of an element's first child node, as the reply's document tree
// would give it: the text of a text, CDATA or comment node, the data of a
// processing instruction, nothing for an element. Text that is all white
// space (any kind, character references too) is no node of its own.
bool firstChildValue(const QXmlStreamReader& r, QString& value)
{
    switch (r.tokenType()) {
    case QXmlStreamReader::Characters:
        if (!r.isCDATA() && r.text().trimmed().isEmpty())
            return false;
        value = r.text().toString();
        return true;
    case QXmlStreamReader::Comment:
        value = r.text().toString();
        return true;
    case QXmlStreamReader::ProcessingInstruction:
        value = r.processingInstructionData().toString();
        return true;
    case QXmlStreamReader::StartElement:
    case QXmlStreamReader::EndElement:
        value.clear();
        return true;
    default:
        return false;
    }
}

// Counts what makes the reader slow, following the markup well enough to be
// exact on well-formed text: comments, CDATA sections and processing
// instructions are skipped whole, quotes in a tag hide what they hold. The
// reason for refusing the reply, or "" when it is within the limits.
QString overLimits(QStringView text)
{
    static const QString kTooManyReferences = QStringLiteral("The reply has too many references.");
    qsizetype elements = 0;
    qsizetype references = 0;
    const auto skipPast = [&text](qsizetype from, QStringView end) {
        const qsizetype at = text.indexOf(end, from);
        return at < 0 ? text.size() : at + end.size();
    };
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c == u'&') {
            if (++references > kMaxReferences)
                return kTooManyReferences;
            ++i;
            continue;
        }
        if (c != u'<') {
            ++i;
            continue;
        }
        const QStringView rest = text.mid(i);
        if (rest.startsWith(u"<!--"))
            i = skipPast(i + 4, u"-->");
        else if (rest.startsWith(u"<![CDATA["))
            i = skipPast(i + 9, u"]]>");
        else if (rest.startsWith(u"<?"))
            i = skipPast(i + 2, u"?>");
        else if (rest.startsWith(u"<!"))
            break; // a document type: the reader refuses it
        else if (rest.startsWith(u"</"))
            i = skipPast(i + 2, u">");
        else {
            if (++elements > kMaxElements)
                return QStringLiteral("The reply has too many elements.");
            qsizetype attributes = 0;
            QChar quote;
            for (++i; i < text.size(); ++i) {
                const QChar t = text[i];
                if (!quote.isNull()) {
                    if (t == quote)
                        quote = QChar();
                    else if (t == u'&' && ++references > kMaxReferences)
                        return kTooManyReferences;
                } else if (t == u'"' || t == u'\'') {
                    quote = t;
                } else if (t == u'=') {
                    if (++attributes > kMaxAttributes)
                        return QStringLiteral("An element of the reply has too many attributes.");
                } else if (t == u'>') {
                    ++i;
                    break;
                }
            }
        }
    }
    return {};
}

} // namespace

Result Read(const QString& reply)
{
    Result result;
    if (const QString refused = overLimits(reply); !refused.isEmpty()) {
        result.wellFormed = false;
        result.parseMessage = refused;
        return result;
    }
    QXmlStreamReader r(reply);
    // Names are taken whole, prefix and all, and no namespace is checked:
    // the service's default namespace then does not matter.
    r.setNamespaceProcessing(false);

    int depth = 0;
    int callsignDepth = 0;  // depth of the first "Callsign" while inside it
    bool callsignDone = false;
    std::array<bool, kFieldCount> fieldSeen{};
    // The element whose first child is awaited, and where its value goes.
    int pendingDepth = -1;
    QString* pendingError = nullptr;
    QString* pendingField = nullptr;

    const auto settlePending = [&] {
        if (pendingDepth < 0)
            return;
        QString value;
        if (!firstChildValue(r, value))
            return;
        if (value.size() > kMaxValueChars) {
            r.raiseError(QStringLiteral("A value of the reply is too long."));
            return;
        }
        if (pendingError)
            *pendingError = value.trimmed();
        if (pendingField)
            *pendingField = value;
        pendingDepth = -1;
        pendingError = pendingField = nullptr;
    };

    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::DTD:
            r.raiseError(QStringLiteral("The reply declares a document type."));
            break;
        case QXmlStreamReader::StartElement: {
            settlePending();
            if (++depth > kMaxDepth) {
                r.raiseError(QStringLiteral("The reply is nested too deeply."));
                break;
            }
            const QStringView name = r.qualifiedName();
            if (!result.hasError && name == u"Error") {
                result.hasError = true;
                pendingDepth = depth;
                pendingError = &result.errorText;
            }
            if (callsignDepth > 0 && depth == callsignDepth + 1) {
                for (qsizetype i = 0; i < kFieldCount; ++i) {
                    const modQRZ::QRZField& f = modQRZ::kQRZFields[i];
                    if (!fieldSeen[i] && name.compare(QLatin1String(f.element), Qt::CaseInsensitive) == 0) {
                        fieldSeen[i] = true;
                        pendingDepth = depth;
                        pendingField = &(result.record.*f.field);
                        break;
                    }
                }
            }
            if (!callsignDone && callsignDepth == 0 && name == u"Callsign") {
                result.hasCallsign = true;
                callsignDepth = depth;
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            settlePending();
            if (depth == callsignDepth) {
                callsignDepth = 0;
                callsignDone = true;
            }
            --depth;
            break;
        default:
            settlePending();
            break;
        }
    }
    if (r.hasError()) {
        result.wellFormed = false;
        result.parseMessage = r.errorString();
    }
    return result;
}

} // namespace qrzreply
