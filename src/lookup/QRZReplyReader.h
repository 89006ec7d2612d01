#pragma once
// Reads a lookup reply of the callsign service in one pass with a streaming
// XML reader: the text of the first "Error" element, or the fields of the
// first "Callsign" element. The service's replies are three levels deep and
// hold some sixty elements. The reader's cost grows with the number of
// elements and references and with the square of the attributes of one
// element, so a reply beyond the limits below is refused as malformed before
// it is read, as is one that declares a document type (the only way to
// define entities). Within the limits a reply of the client's size cap
// reads in a few milliseconds. Safe to call from any thread.
#include "lookup/modQRZ.h"

#include <QString>

namespace qrzreply {

inline constexpr int kMaxDepth = 32;
inline constexpr qsizetype kMaxElements = 2000;
inline constexpr qsizetype kMaxAttributes = 16;  // in one element
inline constexpr qsizetype kMaxReferences = 2000; // "&...;" in text and attribute values
// The longest value taken for a field or the error text; the service's are
// a line at most, and every value ends up in labels, lists and boxes.
inline constexpr qsizetype kMaxValueChars = 1000;

struct Result {
    modQRZ::QRZRecord record; // filled only when the reply has a "Callsign" and no "Error"
    bool wellFormed = true;
    QString parseMessage;     // the reader's message when not well-formed
    bool hasError = false;    // an "Error" element was found
    QString errorText;        // the trimmed text of its first child node (may be empty)
    bool hasCallsign = false;
};

Result Read(const QString& reply);

} // namespace qrzreply
