#pragma once
// The current contact: the contact whose card is shown. Program-wide texts
// written by the contact list (and by card rendering's sample contact) and
// read by the card, the e-mail and the history.
#include <QString>

namespace GlobalVariables {

inline QString Callsign;
inline QString ContactYear;
inline QString ContactMonth;
inline QString ContactDay;
inline QString ContactTime;
inline QString ContactBand;
inline QString ContactMode;
inline QString ContactRST;
inline QString ContactRSTR;
inline QString ContactFrequency;
inline QString ContactPower;
inline QString Comment;
inline QString RecComment;
inline QString ContactYOUR_PARK;
inline QString ContactTHEIR_PARK;
inline QString ContactYOUR_GRID;
inline QString ContactTHEIR_GRID;

// Empties the 17 values (the list shows no contact).
inline void ClearContact()
{
    for (QString* v : {&Callsign, &ContactYear, &ContactMonth, &ContactDay, &ContactTime,
                       &ContactBand, &ContactMode, &ContactRST, &ContactRSTR, &ContactFrequency,
                       &ContactPower, &Comment, &RecComment, &ContactYOUR_PARK, &ContactTHEIR_PARK,
                       &ContactYOUR_GRID, &ContactTHEIR_GRID})
        v->clear();
}

} // namespace GlobalVariables
