#pragma once
// Finding tags such as "<MYCALL>" in a text without regard to case. Every
// tag starts with "<" and holds no other "<": only the places of that
// character can start one, and two matches never overlap.
#include <QLatin1String>
#include <QList>
#include <QString>

namespace tagtext {

// Where the text's "<" characters stand, in order.
QList<qsizetype> OpeningPlaces(const QString& text);

// How letters of a tag match: ASCII letters in either case only, or any
// characters Unicode folds to the same.
enum class Fold { Ascii, Unicode };

// True when `tag` stands at `at` (a "<" place) in `text`.
bool TagAt(const QString& text, qsizetype at, QLatin1String tag, Fold fold);

} // namespace tagtext
