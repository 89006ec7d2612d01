/*
 * Turns callsigns, lookup records and grids into the text that is shown, compared or stored. The
 * functions keep no changing state and report "nothing usable" as an empty string rather than an
 * error. Inputs are trimmed and upper-cased before they are compared, so case and outer blanks do
 * not matter. IsNotFoundReport builds on QRZBaseCallCandidate; the others stand alone.
 */
#include "lookup/LookupText.h"

#include <algorithm>

namespace lookuptext {
namespace {

// Lower-case letters fail, so the text must be upper-cased first.
bool isAsciiLetterOrDigit(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

bool hasDigit(const QString& s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// True for empty text as well; the caller has already ruled that out.
bool onlyDigits(const QString& s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

bool endsWithLetter(const QString& s) { return !s.isEmpty() && s.back() >= QLatin1Char('A') && s.back() <= QLatin1Char('Z'); }
bool endsWithDigit(const QString& s) { return !s.isEmpty() && s.back() >= QLatin1Char('0') && s.back() <= QLatin1Char('9'); }

} // namespace

// Picks the home call out of a call with one slash, or returns empty when the form leaves it in
// doubt. The choice rests on which side holds digits, then on length and last character.
QString QRZBaseCallCandidate(const QString& callsign)
{
    const QStringList parts = callsign.trimmed().toUpper().split(QLatin1Char('/'));
    // A plain call has one part and "A/B/C" has three; neither gives a candidate.
    if (parts.size() != 2)
        return {};
    const QString front = parts[0].trimmed();
    const QString back = parts[1].trimmed();
    if (front.isEmpty() || back.isEmpty())
        return {};
    for (const QString& part : {front, back})
        if (!std::all_of(part.begin(), part.end(), isAsciiLetterOrDigit))
            return {};
    static const QStringList suffixes = {QStringLiteral("P"),  QStringLiteral("M"),   QStringLiteral("MM"),
                                         QStringLiteral("AM"), QStringLiteral("QRP"), QStringLiteral("AG"),
                                         QStringLiteral("AE")};
    const bool frontDigit = hasDigit(front);
    const bool backDigit = hasDigit(back);
    QString picked;
    // Only the back holds a digit, so the front is taken as a prefix: "F/K1ABC" gives K1ABC.
    if (!frontDigit && backDigit) {
        picked = back;
    } else if (frontDigit && backDigit) {
        // Both sides hold digits, and the order of the tests matters. "K1ABC/4" has a short number
        // behind and gives the front. "EA8/K1ABC" has a short front ending in a digit and gives
        // the back. "K1ABC/VE3" fails both tests and gives the front by the third.
        if (onlyDigits(back) && back.size() <= 2)
            picked = front;
        else if (front.size() <= 4 && endsWithDigit(front) && endsWithLetter(back))
            picked = back;
        else if (front.size() >= 4 && endsWithLetter(front) && back.size() <= 4)
            picked = front;
    } else if (frontDigit && suffixes.contains(back)) {
        // A back without digits must be a listed suffix: "K1ABC/P" gives K1ABC, while "K1ABC/VE"
        // gives nothing.
        picked = front;
    }
    // The last test applies to each branch: "EA8/K1A" picks K1A, which is too short, and returns
    // empty.
    return picked.size() >= 4 && endsWithLetter(picked) ? picked : QString();
}

QString ProperCaseSmart(const QString& text)
{
    if (text.isEmpty())
        return {};
    static const QStringList keepUpper = {"RI", "MA", "CT", "NH", "VT", "ME", "NY", "NJ", "PA", "USA"};
    // Repeated blanks give empty words, which are kept so that the join restores the spacing.
    QStringList words = text.split(QLatin1Char(' '));
    for (QString& word : words) {
        word = word.trimmed();
        if (word.isEmpty())
            continue;
        const QString upper = word.toUpper();
        // "PORTLAND me" becomes "Portland ME". Only a word's first character is raised, so
        // "WINSTON-SALEM" becomes "Winston-salem".
        word = keepUpper.contains(upper) ? upper : word.left(1).toUpper() + word.mid(1).toLower();
    }
    return words.join(QLatin1Char(' '));
}

// Takes the longest part between slashes without judging its form, unlike QRZBaseCallCandidate:
// "<K1ABC>/P" gives K1ABC, but "VP2E/K1A" gives VP2E.
QString GetPrimaryCallsign(const QString& text)
{
    QString t = text.trimmed().toUpper();
    if (t.isEmpty())
        return {};
    t.remove(QLatin1Char('<')).remove(QLatin1Char('>'));
    if (!t.contains(QLatin1Char('/')))
        return t;
    QString best;
    for (const QString& part : t.split(QLatin1Char('/'))) {
        const QString p = part.trimmed();
        // Strictly longer, so the first of two equally long parts wins.
        if (p.size() > best.size())
            best = p;
    }
    return best;
}

// "BOSTON", "ma" and "02101" give "Boston, MA 02101". The comma appears only when a city stands
// before it.
QString CityLine(const modQRZ::QRZRecord& r)
{
    QString line = ProperCaseSmart(r.Useraddr2.trimmed());
    const QString state = r.Userstate.trimmed().toUpper();
    const QString zip = r.Userzip.trimmed();
    if (!state.isEmpty() || !zip.isEmpty()) {
        if (!line.isEmpty())
            line += QStringLiteral(", ");
        line += state + QLatin1Char(' ') + zip;
    }
    // Removes the blank left at the end without a zip, or at the start when only the zip is there.
    return line.trimmed();
}

// Gives one row per table entry, even for an empty field, so a row's position does not depend on
// the record.
QStringList ResultRows(const modQRZ::QRZRecord& r)
{
    // The table points into the record instead of copying its texts, so it must not outlive this
    // call.
    const QList<QPair<const char*, const QString*>> rows = {
        {"QSL Info: ", &r.Userqslmgr},   {"Aliases: ", &r.Useraliases},    {"DXCC: ", &r.Userdxcc},
        {"First Name: ", &r.Userfname},  {"Last Name: ", &r.Username},     {"Grid: ", &r.Usergrid},
        {"County: ", &r.Usercounty},     {"Email: ", &r.Useremail},        {"Addr1: ", &r.Useraddr1},
        {"Addr2: ", &r.Useraddr2},       {"State: ", &r.Userstate},        {"Zip: ", &r.Userzip},
        {"Country: ", &r.Usercountry},   {"Ccode: ", &r.Userccode},        {"Lat: ", &r.Userlat},
        {"Lon: ", &r.Userlon},           {"Grid: ", &r.Usergrid},          {"County: ", &r.Usercounty},
        {"Fips: ", &r.Userfips},         {"Land: ", &r.Userland},          {"Efdate: ", &r.Userefdate},
        {"Expdate: ", &r.Userexpdate},   {"P_call: ", &r.Userp_call},      {"Class: ", &r.Userclass},
        {"Codes: ", &r.Usercodes},       {"Email: ", &r.Useremail},        {"Url: ", &r.Userurl},
        {"U_views: ", &r.Useru_views},   {"Bio: ", &r.Userbio},            {"Image: ", &r.Userimage},
        {"Serial: ", &r.Userserial},     {"Moddate: ", &r.Usermoddate},    {"MSA: ", &r.UserMSA},
        {"AreaCode: ", &r.UserAreaCode}, {"TimeZone: ", &r.UserTimeZone},  {"GMTOffset: ", &r.UserGMTOffset},
        {"DST: ", &r.UserDST},           {"Eqsl: ", &r.Usereqsl},          {"Mqsl: ", &r.Usermqsl},
        {"CQzone: ", &r.Usercqzone},     {"ITUzone: ", &r.Userituzone},    {"Geoloc: ", &r.Usergeoloc},
        {"Attn: ", &r.Userattn},         {"Nickname: ", &r.Usernickname},  {"Name_fmt: ", &r.Username_fmt},
        {"Born: ", &r.Userborn},
    };
    QStringList out;
    out.reserve(rows.size());
    for (const auto& row : rows)
        out << QLatin1String(row.first) + *row.second;
    return out;
}

// True only when the report names a call that belongs to this lookup; a report about another
// station gives false.
bool IsNotFoundReport(const QString& message, const QString& attemptCall, const QString& lookupCall)
{
    const QString key = message.trimmed().toUpper();
    static const QString prefix = QStringLiteral("NOT FOUND: ");
    if (!key.startsWith(prefix))
        return false;
    // Compared exactly as it stands after the prefix, so a second blank there would prevent a
    // match.
    const QString named = key.mid(prefix.size());
    const QString lookup = lookupCall.trimmed().toUpper();
    // For the lookup "EA8/K1ABC", a report naming the whole call, EA8 or K1ABC counts.
    QStringList candidates = {attemptCall.trimmed().toUpper(), lookup};
    if (lookup.contains(QLatin1Char('/')))
        for (const QString& part : lookup.split(QLatin1Char('/')))
            if (!part.trimmed().isEmpty())
                candidates << part.trimmed();
    const QString base = QRZBaseCallCandidate(lookup);
    if (!base.isEmpty())
        candidates << base;
    return candidates.contains(named);
}

// Returns the grid to write, or empty to leave the stored one alone. A lookup may fill an empty
// grid or refine a shorter one, but never replace a different one.
QString GridToStore(const QString& stored, const QString& looked)
{
    const QString next = looked.trimmed().toUpper();
    // A four-character grid such as FN31 adds too little to be stored, even over an empty one.
    if (next.size() < 6)
        return {};
    const QString now = stored.trimmed().toUpper();
    // Stored FN31 with looked-up FN31PR passes and gives FN31PR. Stored FN42 does not match its
    // start, and a stored grid of six characters counts as complete.
    if (!now.isEmpty() && (now.size() > 5 || !next.startsWith(now)))
        return {};
    return next == now ? QString() : next;
}

} // namespace lookuptext
