#pragma once
// Small helpers the card's windows and operations share.
#include <QString>

namespace cardsupport {

// Native path of a file, for messages and stored paths.
QString NativePath(const QString& path);

// The first n characters of text, never splitting a surrogate pair.
QString LeftChars(const QString& text, qint64 n);

} // namespace cardsupport

namespace cardvalues {

// Fills the current contact from the Contacts row of key, values trimmed;
// false when there is no database or no such row. Database errors reach
// the caller.
bool ReadContactIntoGlobals(qint64 key);

// What sets one sample contact apart from the other: the main window's and
// the layout editor's samples share everything else.
struct SampleDateAndPlaces {
    QString day;
    QString month;
    QString yourPark;
    QString theirPark;
    QString yourGrid;
    QString theirGrid;
};

// Fills the current contact with a sample contact for designing a card: the
// operator's own call (upper case, "MYCALL" when unset) and fixed values.
void SetSampleContact(const SampleDateAndPlaces& varying);

} // namespace cardvalues
