// The settings file "Orvandel.ovd": "SetupVersion=1", then one key=value
// line per setting in a fixed order. Reading matches keys without regard to
// case and applies each key's own rule; writing rewrites the whole file.
#include "core/modSettings.h"

#include "core/Errors.h"
#include "core/FileOps.h"
#include "core/PrivateFiles.h"
#include "core/Secrets.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "core/modPaths.h"
#include "mail/TextCleaning.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTextStream>
#include <optional>
#include <variant>
#include <vector>

#ifndef ORVANDEL_OPTOUT_URL
// The build can supply its own value; this one applies only when it doesn't. It must be a string
// literal, because DefaultOptOutHtml wraps it in QStringLiteral.
#define ORVANDEL_OPTOUT_URL ""
#endif

namespace modSettings {
namespace {

// How the text of a key becomes a value. apply() follows the rule when reading; written() looks at
// it only for the two Base64 rules and otherwise goes by the type of the target. The rule must
// suit that type, since apply() uses std::get, which throws on a mismatch.
enum class Rule {
    Text,          // unchanged
    Upper,         // upper-cased
    Bool,          // SafeBool, with the key's own result for other texts
    Int,           // SafeInt, else 0
    Number,        // the number reading, truncated toward zero
    NonZero,       // the number reading, true when not zero
    Colour,        // SettingToColor with the current value as fallback
    Base64,        // Base64 of UTF-8; undecodable gives empty
    Cleaned,       // passed through CleanSpecialChars
    Base64Cleaned, // decoded, then cleaned
};

using Target = std::variant<QString*, bool*, qint64*, QColor*>;
using Value = std::variant<QString, bool, qint64, QColor>;

// One line of the settings file tied to the global variable it fills. The type held in reset must
// be the one target points to, or assign() throws; this is why the table writes qint64(0) and not
// a plain 0.
struct Key {
    const char* name;
    Target target;
    Rule rule;
    // The value a load starts from; none for the window bounds and the POTA
    // activation profile, which keep their values when the file lacks them.
    std::optional<Value> reset;
    bool otherText = false; // SafeBool's result for an unrecognised text
    bool secret = false;    // kept in the keyring; the file line stays empty
};

const QString kWeatherURL = QStringLiteral("https://forecast.weather.gov/");
const QString kRadarURL = QStringLiteral("https://radar.weather.gov/");

// The order of this table is the order of the lines in the file and of the values in a Snapshot.
// The table is built on first use and never changes afterwards, so pointers to its entries stay
// valid.
const std::vector<Key>& keys()
{
    static const std::vector<Key> table = [] {
        const QString none;
        // Columns are name, target, rule, reset, otherText and secret. The two booleans can
        // differ: KeepCards starts as false when the file lacks the key, but a text SafeBool
        // doesn't recognise reads as true. A secret has to spell out otherText as well, to reach
        // the last column.
        std::vector<Key> k = {
            {"UserCallsign", &UserCallsign, Rule::Text, none},
            {"UserGrid", &UserGrid, Rule::Upper, none},
            {"QRZUser", &QRZUser, Rule::Text, none},
            {"QRZPassword", &QRZPassword, Rule::Text, none, false, true},
            {"QRZLogbookAPIKey", &QRZLogbookAPIKey, Rule::Text, none, false, true},
            {"QRZMarkRecords", &QRZMarkRecords, Rule::Bool, false, false},
            {"QRZDownloadSince", &QRZDownloadSince, Rule::Text, none},
            {"QRZLastDownloadLogID", &QRZLastDownloadLogID, Rule::Text, none},
            {"ClubLogEmail", &ClubLogEmail, Rule::Text, none},
            {"ClubLogPassword", &ClubLogPassword, Rule::Text, none, false, true},
            {"ClubLogCallSign", &ClubLogCallSign, Rule::Upper, none},
            {"ClubLogMarkRecords", &ClubLogMarkRecords, Rule::Bool, false, false},
            {"eQSLUsername", &eQSLUsername, Rule::Text, none},
            {"eQSLPassword", &eQSLPassword, Rule::Text, none, false, true},
            {"eQSLNickname", &eQSLNickname, Rule::Text, none},
            {"eQSLComment", &eQSLComment, Rule::Text, none},
            {"eQSLMarkRecords", &eQSLMarkRecords, Rule::Bool, false, false},
            {"LoTWUserName", &LoTWUserName, Rule::Text, none},
            {"LoTWPassword", &LoTWPassword, Rule::Text, none, false, true},
            {"LoTWStationLocation", &LoTWStationLocation, Rule::Text, none},
            {"TQSLSoftwarePath", &TQSLSoftwarePath, Rule::Text, none},
            {"LoTWLastQSORX", &LoTWLastQSORX, Rule::Text, none},
            {"LoTWLastQSL", &LoTWLastQSL, Rule::Text, none},
            {"EmailUsername", &EmailUsername, Rule::Text, none},
            {"EmailPassword", &EmailPassword, Rule::Text, none, false, true},
            {"EmailSMTPServer", &EmailSMTPServer, Rule::Text, none},
            {"FromEmail", &FromEmail, Rule::Text, none},
            {"DefaultEmailSubject", &DefaultEmailSubject, Rule::Cleaned, none},
            {"DefaultEmailBodyB64", &DefaultEmailBody, Rule::Base64Cleaned, none},
            {"DefaultCardComment", &DefaultCardComment, Rule::Text, none},
            {"TestModeEmail", &TestModeEmail, Rule::Text, none},
            {"CardImageICF", &CardImageICF, Rule::Text, none},
            {"DefaultInputFolder", &DefaultInputFolder, Rule::Text, none},
            {"DefaultBULoc", &DefaultBULoc, Rule::Text, none},
            {"CardsBeforeDelay", &CardsBeforeDelay, Rule::Int, qint64(0)},
            {"DelaySeconds", &DelaySeconds, Rule::Int, qint64(0)},
            {"IncludeContactData", &IncludeContactData, Rule::Bool, true, true},
            {"SendCredits", &SendCredits, Rule::Bool, true, true},
            {"KeepCards", &KeepCards, Rule::Bool, false, true},
            {"KeepHistory", &KeepHistory, Rule::Bool, true, true},
            {"TestMode", &TestMode, Rule::Bool, false, false},
            {"ExcludeSent", &Exclude, Rule::Bool, false, false},
            {"SortColumn", &SortColumn, Rule::Int, qint64(0)},
            {"SortAsc", &SortAsc, Rule::Bool, false, true},
            {"IncludeOptOut", &IncludeOptOut, Rule::Bool, true, true},
            {"OptOutHtmlB64", &OptOutHtml, Rule::Base64, DefaultOptOutHtml()},
            {"WSJT_ENABLE", &WSJTEnable, Rule::NonZero, false},
            {"WSJT_ADDRESS", &WSJTAddress, Rule::Text, QStringLiteral("127.0.0.1")},
            {"WSJT_PORT", &WSJTPort, Rule::Int, qint64(2237)},
            {"WSJT_FORWARD_ENABLE", &WSJTForwardEnabled, Rule::NonZero, false},
            {"WSJT_FORWARD_ADDRESS", &WSJTForwardAddress, Rule::Text, QStringLiteral("127.0.0.1")},
            {"WSJT_FORWARD_PORT", &WSJTForwardPort, Rule::Number, qint64(2239)},
            {"EMAILSMTPPORT", &EmailSMTPPort, Rule::Number, qint64(587)},
            {"EMAILSMTPSECURITY", &EmailSMTPSecurity, Rule::Upper, QStringLiteral("STARTTLS")},
            {"RESEND_DAYS", &ResendHoldoffDays, Rule::Number, qint64(0)},
            {"RESEND_MATCH_BAND", &ResendMatchBand, Rule::NonZero, true},
            {"RESEND_MATCH_MODE", &ResendMatchMode, Rule::NonZero, true},
            {"ConfirmSentColor", &ConfirmSentColor, Rule::Colour, QColor(90, 230, 120)},
            {"ConfirmReceivedColor", &ConfirmReceivedColor, Rule::Colour, QColor(255, 100, 80)},
            {"SentAndRcvdColor", &SentAndRcvdColor, Rule::Colour, QColor(60, 220, 240)},
            {"WINDOW1_TOP", &Window1Top, Rule::Number, std::nullopt},
            {"WINDOW1_LEFT", &Window1Left, Rule::Number, std::nullopt},
            {"WINDOW1_WIDTH", &Window1Width, Rule::Number, std::nullopt},
            {"WINDOW1_HEIGHT", &Window1Height, Rule::Number, std::nullopt},
            {"POTA_MY_PARK", &POTAMyPark, Rule::Upper, std::nullopt},
            {"POTA_MY_GRID", &POTAMyGrid, Rule::Upper, std::nullopt},
            {"POTA_FREQUENCY", &POTAFrequency, Rule::Text, std::nullopt},
            {"POTA_POWER", &POTAPower, Rule::Text, std::nullopt},
            {"POTA_BAND", &POTABand, Rule::Text, std::nullopt},
            {"POTA_MODE", &POTAMode, Rule::Text, std::nullopt},
            {"POTA_MY_CALL", &POTAMyCall, Rule::Upper, std::nullopt},
            {"WEATHER_URL", &WeatherURL, Rule::Text, none},
            {"RADAR_URL", &RadarURL, Rule::Text, none},
            {"BAND_PLAN_URL", &BandPlanURL, Rule::Text, QStringLiteral("US")},
            {"USE_FLRIG", &UseFLRig, Rule::Bool, true, true},
        };
        return k;
    }();
    return table;
}

// Both sides are upper-cased, so "wsjt_port" finds WSJT_PORT. Null means the name is not in the
// table, and the caller skips the line.
const Key* findKey(const QString& name)
{
    static const QHash<QString, const Key*> byName = [] {
        QHash<QString, const Key*> h;
        for (const Key& k : keys())
            h.insert(QString::fromLatin1(k.name).toUpper(), &k);
        return h;
    }();
    return byName.value(name.toUpper(), nullptr);
}

void assign(const Target& target, const Value& value)
{
    // Visits the pointer and asks the value for exactly the type it points to; a QString target
    // needs a QString value, with no conversion between the kinds.
    std::visit(
        [&value](auto* setting) { *setting = std::get<std::remove_pointer_t<decltype(setting)>>(value); },
        target);
}

QString decodeBase64(const QString& value)
{
    // One character outside the Base64 alphabet makes the whole value empty, so a damaged text is
    // never half decoded.
    const auto decoded = QByteArray::fromBase64Encoding(value.toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? QString::fromUtf8(*decoded) : QString();
}

// Turns the text of one line into the setting's value. It changes nothing but the key's target;
// the limits on ports and empty addresses come later, in applyPostReadRules.
void apply(const Key& key, const QString& value)
{
    switch (key.rule) {
    case Rule::Text:
        *std::get<QString*>(key.target) = value;
        break;
    case Rule::Upper:
        *std::get<QString*>(key.target) = value.toUpper();
        break;
    case Rule::Bool:
        *std::get<bool*>(key.target) = SafeBool(value, key.otherText);
        break;
    case Rule::Int:
        *std::get<qint64*>(key.target) = SafeInt(value, 0);
        break;
    case Rule::Number:
        *std::get<qint64*>(key.target) = NumberToInt(NumberValue(value));
        break;
    case Rule::NonZero:
        *std::get<bool*>(key.target) = NumberValue(value) != 0;
        break;
    case Rule::Colour: {
        // The fallback is the value held now. LoadSettings has just reset it, so unreadable text
        // normally leaves the default colour; if the key occurs twice, a bad second line keeps the
        // colour of the first.
        QColor* colour = std::get<QColor*>(key.target);
        *colour = SettingToColor(value, *colour);
        break;
    }
    case Rule::Base64:
        *std::get<QString*>(key.target) = decodeBase64(value);
        break;
    case Rule::Cleaned:
        *std::get<QString*>(key.target) = mail::CleanSpecialChars(value);
        break;
    case Rule::Base64Cleaned:
        *std::get<QString*>(key.target) = mail::CleanSpecialChars(decodeBase64(value));
        break;
    }
}

// A plain text value can't hold a line break: it would start a new key line.
QString oneLine(QString text)
{
    // Replaces one character by one space, so the length stays the same: a CR LF pair becomes two
    // spaces.
    for (QChar& c : text)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            c = QLatin1Char(' ');
    return text;
}

// The counterpart of apply(): gives the text after the '=' for a setting that isn't a secret.
QString written(const Key& key)
{
    // These texts may hold line breaks, as HTML or a mail body does. Base64 keeps them intact
    // inside one file line, so oneLine isn't applied here.
    if (key.rule == Rule::Base64 || key.rule == Rule::Base64Cleaned)
        return QString::fromLatin1(std::get<QString*>(key.target)->toUtf8().toBase64());
    // Picks the text form at compile time from the pointed-to type. A type newly added to Target
    // would land in the last branch, the one for colours.
    return std::visit(
        [](auto* setting) -> QString {
            using T = std::remove_pointer_t<decltype(setting)>;
            if constexpr (std::is_same_v<T, QString>)
                return oneLine(*setting);
            else if constexpr (std::is_same_v<T, bool>)
                return BoolTo01(*setting);
            else if constexpr (std::is_same_v<T, qint64>)
                return QString::number(*setting);
            else
                return ColorToSetting(*setting);
        },
        key.target);
}

// Replaces values that can't be used, whether they came from the file or from a missing key.
// EMAILSMTPPORT=0 becomes 587, for example. Since the replacement goes into the setting itself,
// the next save writes it to the file.
void applyPostReadRules()
{
    if (EmailSMTPPort < 1)
        EmailSMTPPort = 587;
    if (EmailSMTPSecurity.isEmpty())
        EmailSMTPSecurity = QStringLiteral("STARTTLS");
    if (WSJTAddress.isEmpty())
        WSJTAddress = QStringLiteral("127.0.0.1");
    if (WSJTPort < 1)
        WSJTPort = 2237;
    if (WSJTForwardAddress.isEmpty())
        WSJTForwardAddress = QStringLiteral("127.0.0.1");
    if (WSJTForwardPort < 1)
        WSJTForwardPort = 2239;
    // WEATHER_URL and RADAR_URL are reset to an empty text, so their defaults come from here and
    // not from the table. A value of blanks counts as empty.
    if (WeatherURL.trimmed().isEmpty())
        WeatherURL = kWeatherURL;
    if (RadarURL.trimmed().isEmpty())
        RadarURL = kRadarURL;
    if (BandPlanURL.trimmed().isEmpty())
        BandPlanURL = QStringLiteral("US");
}

// ---- secrets -------------------------------------------------------------

bool gLastLoadFailed = false;
// Keeps the notice in storeSecret to one per run, however many secrets and saves fall back to the
// file.
bool gFallbackLogged = false;

// What the keyring is known to hold, so that saving an unchanged password
// does not ask the keyring again. Belongs to one store.
QHash<QString, QString> gInStore;
// Compared by address only, to notice that another store has taken over.
const secrets::Store* gInStoreOwner = nullptr;

// The only way to gInStore. When the current store is not the one the entries came from they are
// dropped, since what one store holds says nothing about another.
QHash<QString, QString>& knownInStore()
{
    if (gInStoreOwner != &secrets::store()) {
        gInStore.clear();
        gInStoreOwner = &secrets::store();
    }
    return gInStore;
}

// A secret whose file line is present but empty lives in the keyring.
void readSecret(const Key& key)
{
    // The key's name in the table is also its name in the keyring, so renaming a key would lose
    // sight of the stored password.
    const QString name = QString::fromLatin1(key.name);
    QString value;
    switch (secrets::store().read(name, value)) {
    case secrets::ReadResult::Found:
        knownInStore().insert(name, value);
        *std::get<QString*>(key.target) = value;
        break;
    // Remembered as empty, so saving a password that is still empty doesn't write to the keyring.
    case secrets::ReadResult::NotFound:
        knownInStore().insert(name, QString());
        break;
    // Nothing is noted here: the content is unknown, so the next save has to ask the keyring
    // again.
    case secrets::ReadResult::Unavailable:
        break;
    }
}

// Stores a secret in the keyring; returns the text for its file line: empty
// when the keyring took it, else the value itself (the file is private).
QString storeSecret(const Key& key)
{
    const QString name = QString::fromLatin1(key.name);
    const QString value = *std::get<QString*>(key.target);
    auto& known = knownInStore();
    const auto it = known.constFind(name);
    // The keyring already holds this value, so nothing is written and the file line stays empty. A
    // name that isn't known goes on to the write below, even with an empty value.
    if (it != known.constEnd() && *it == value)
        return {};
    if (secrets::store().write(name, value)) {
        // Noted only after the write succeeded, so the record never runs ahead of the keyring.
        known.insert(name, value);
        return {};
    }
    // An empty secret has nothing to keep in the file, so no fallback notice is due either.
    if (value.isEmpty())
        return {};
    if (!gFallbackLogged) {
        gFallbackLogged = true;
        modLog::Write(QStringLiteral("No keyring answered: passwords and keys stay in the settings "
                                     "file, readable only by this user."),
                      true);
    }
    // The next load finds a filled line and takes the value from there without asking the keyring.
    // A later save tries the keyring again and empties the line once it accepts the value.
    return oneLine(value);
}

// No setting needs more than this; a longer line (a damaged or hostile file)
// is cut here instead of being held whole, so reading stays quick and small.
constexpr qint64 kMaxLineBytes = 64 * 1024;
bool gLongLineLogged = false;

// One line of the file without its line end, at most kMaxLineBytes long:
// the rest of a longer line is skipped, never read as a line of its own.
// False at the end of the file.
bool readCappedLine(QFile& file, QString& line)
{
    // The limit is 65536 bytes including the line end. A blank line still returns its line break,
    // so an empty result means the end of the file or a read error; LoadSettings tells the two
    // apart through file.error().
    QByteArray bytes = file.readLine(kMaxLineBytes);
    if (bytes.isEmpty())
        return false;
    // No line break and more to come means the line hit the limit. The last line of a file may
    // also lack its break, but then the file is at its end and the line is kept as it is.
    if (!bytes.endsWith('\n') && !file.atEnd()) {
        bool skipped = false;
        // Reads on in pieces of the same size and drops them, so memory use stays bounded however
        // long the line is. It stops after the piece that holds the line break, which leaves the
        // file at the start of the next line.
        for (QByteArray rest; !(rest = file.readLine(kMaxLineBytes)).isEmpty();) {
            skipped = true;
            if (rest.endsWith('\n'))
                break;
        }
        // Trailing UTF-8 continuation bytes go first, then the lead byte they belonged to. If the
        // cut falls after E2 82 of the three-byte E2 82 AC, 82 is chopped and then E2. An ASCII
        // byte at the end matches neither test and stays.
        if (skipped) {
            // Don't leave half a character at the cut.
            while (!bytes.isEmpty() && (uchar(bytes.back()) & 0xC0) == 0x80)
                bytes.chop(1);
            if (!bytes.isEmpty() && uchar(bytes.back()) >= 0xC0)
                bytes.chop(1);
            if (!gLongLineLogged) {
                gLongLineLogged = true;
                // For a key=value line the notice quotes at most 40 characters of the name before
                // the '=', so the value, which may be a password, stays out of the log.
                modLog::Write(QStringLiteral("Settings file: a line longer than %1 bytes was cut (%2).")
                                  .arg(kMaxLineBytes)
                                  .arg(QString::fromUtf8(bytes.left(bytes.indexOf('=')).left(40))),
                              true);
            }
        }
    }
    // The line break, where there was one, is still on the text; both callers trim it off.
    line = QString::fromUtf8(bytes);
    return true;
}

} // namespace

QString DefaultOptOutHtml()
{
    // Escaped once for both uses, inside the href attribute and as the visible link text, so an
    // '&' or a quote in the address can't break the HTML.
    const QString url = QStringLiteral(ORVANDEL_OPTOUT_URL).toHtmlEscaped();
    const QString keywords =
        QStringLiteral("If needed, use <b>VIDIDUR</b> or <b>NOEQSL</b> to indicate your preference.");
    if (url.isEmpty())
        return QStringLiteral("If you prefer not to receive future e-mails confirming uploaded QSO data, "
                              "please let the sender know. ")
            + keywords;
    // One arg() call fills both %1 places. The keywords are added afterwards and so are not
    // searched for place markers.
    return QStringLiteral("If you prefer not to receive future e-mails confirming uploaded QSO data, "
                          "please visit <a href=\"%1\">%1</a> and follow the opt-out instructions. ")
               .arg(url)
        + keywords;
}

QString DefaultWeatherURL() { return kWeatherURL; }
QString DefaultRadarURL() { return kRadarURL; }

// Copies the settings in table order, passwords included, with no names attached. A snapshot
// therefore only fits the table it was taken from.
Snapshot TakeSnapshot()
{
    Snapshot snapshot;
    for (const Key& key : keys())
        snapshot.values.push_back(std::visit([](auto* setting) -> Value { return *setting; }, key.target));
    return snapshot;
}

void RestoreSnapshot(const Snapshot& snapshot)
{
    // Stops at the shorter of the two lists, so an empty snapshot changes nothing. Only the
    // variables are put back; the file and the keyring are left alone.
    const auto& table = keys();
    for (size_t i = 0; i < table.size() && i < snapshot.values.size(); ++i)
        assign(table[i].target, snapshot.values[i]);
}

QString GetSettingsFile()
{
    // Throws when there is no application-data folder. LoadSettings and SaveSettings call this
    // outside their try blocks, so that exception passes to their caller and is not shown as a
    // read or write failure.
    const QString app = modPaths::RequireAppDataFolder();
    return QDir(app).filePath(QStringLiteral("Orvandel.ovd"));
}

bool LastLoadFailed() { return gLastLoadFailed; }

// True when the file has a SetupVersion line, which SaveSettings puts at the top. A file that is
// missing or can't be opened counts as no earlier run, and no setting is changed by asking.
bool EarlierRunRecorded()
{
    QFile file(GetSettingsFile());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString line;
    while (readCappedLine(file, line)) {
        QString text = line.trimmed();
        // trimmed() doesn't remove a byte-order mark, and with one in front the comparison below
        // would fail.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        if (text.startsWith(QLatin1String("SetupVersion="), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void LoadSettings()
{
    // This is still the TestMode from before the load; the reset that follows sets it to false
    // until the file says otherwise.
    if (TestMode)
        modLog::Write(QStringLiteral("Loading settings"), true);
    // Comes before reading, so a key the file doesn't name ends up with its default and not with a
    // value from an earlier load. Entries without a reset value, such as the window bounds, keep
    // what they have.
    for (const Key& key : keys())
        if (key.reset)
            assign(key.target, *key.reset);

    const QString path = GetSettingsFile();
    if (!QFileInfo::exists(path)) {
        // A first start has the same defaults as a file that names nothing:
        // the dialog shows them and the first save keeps them.
        gLastLoadFailed = false;
        applyPostReadRules();
        return;
    }
    // The keyring is asked only after the whole file has been read: a later line for the same key
    // can still change the answer, and a failed read must end without asking at all.
    QList<const Key*> keyringSecrets;
    try {
        QFile file(path);
        fileops::Open(file, QIODevice::ReadOnly);
        QString raw;
        bool firstLine = true;
        while (readCappedLine(file, raw)) {
            // A byte-order mark left in place would become part of the first key name, and that
            // line would not be recognised.
            if (firstLine && raw.startsWith(QChar(0xFEFF)))
                raw.remove(0, 1);
            firstLine = false;
            const QString line = raw.trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            // Skips a line with no '=' (-1) and one that starts with it (0). Only the first '='
            // separates, so DefaultCardComment=73=best gives the value "73=best".
            if (eq <= 0)
                continue;
            const Key* key = findKey(line.left(eq).trimmed());
            if (!key)
                continue; // SetupVersion and keys of other versions
            const QString value = line.mid(eq + 1).trimmed();
            apply(*key, value);
            if (key->secret) {
                // The last line of a key decides. An empty line followed by a filled one takes the
                // key off the list again, and two empty lines leave it there once. A secret with
                // no line at all is not looked up.
                keyringSecrets.removeAll(key);
                if (value.isEmpty())
                    keyringSecrets << key;
            }
        }
        // The loop ends the same way at the end of the file and on a read error. Without this
        // check a half-read file would pass as complete, and the next save would overwrite the
        // rest with defaults.
        if (file.error() != QFileDevice::NoError)
            throw FileError(EIO, file.errorString());
    } catch (const FileError& e) {
        // The settings now hold defaults mixed with whatever lines were read before the failure.
        // The flag makes SaveSettings refuse until a later load succeeds, so this mixture never
        // replaces the file.
        gLastLoadFailed = true;
        ui::Message(QStringLiteral("Could not read settings file:\n") + e.message());
        return;
    } catch (const std::exception& e) {
        gLastLoadFailed = true;
        ui::Message(QStringLiteral("Could not read settings file:\n") + errorText(e));
        return;
    }
    gLastLoadFailed = false;
    // The file is closed by now. The rules for unusable values run last, once the file and the
    // keyring have both had their say.
    for (const Key* key : keyringSecrets)
        readSecret(*key);
    applyPostReadRules();
}

bool SaveSettings()
{
    if (TestMode)
        modLog::Write(QStringLiteral("Saving settings"), true);
    const QString path = GetSettingsFile();
    // The settings in memory are not those of the file in this case, so writing them would destroy
    // what may still be recoverable there.
    if (gLastLoadFailed) {
        ui::Message(QStringLiteral("Could not save settings file:\n")
                    + QStringLiteral("The settings file could not be read when it was loaded, so it "
                                     "was left as it is."));
        return false;
    }

    // The keyring entries this save changes, with what they held before, so a
    // failed file write can put them back: a save either happens or not.
    QHash<QString, QString> replaced;
    // A separate pass before the one that builds the text, because storeSecret overwrites the
    // keyring entries whose old values are needed here.
    for (const Key& key : keys()) {
        if (!key.secret)
            continue;
        const QString name = QString::fromLatin1(key.name);
        // The keyring is known to hold this value already, so the save won't change it and there
        // is nothing to put back.
        if (knownInStore().value(name) == *std::get<QString*>(key.target))
            continue;
        // Asks the store itself and not the record of known values. An entry that wasn't found, or
        // a keyring that didn't answer, is noted as empty, and undoing then writes an empty text.
        QString before;
        if (secrets::store().read(name, before) == secrets::ReadResult::Found)
            replaced.insert(name, before);
        else
            replaced.insert(name, QString());
    }

    // The first line is the one EarlierRunRecorded looks for. LoadSettings skips it, as it is no
    // key of the table.
    QByteArray text = "SetupVersion=1\n";
    for (const Key& key : keys()) {
        // For a secret this already changes the keyring, before the file is written. The empty
        // text it normally returns still gets its line, since "name=" with nothing after it tells
        // the next load to ask the keyring.
        const QString value = key.secret ? storeSecret(key) : written(key);
        text += key.name;
        text += '=';
        text += value.toUtf8();
        text += '\n';
    }

    // Written whole to the save file (mode 0600), which then takes the
    // name: a kill leaves the old settings whole, and the save file for the
    // next start to remove (privatefiles::RemoveSettingsLeftovers).
    try {
        fileops::ReplaceFile(path, text, true, privatefiles::SettingsSaveFile(path));
    } catch (const FileError& e) {
        const QString reason = e.message();
        // Puts the keyring back to match the old file, which is still in place. The record of
        // known values follows only where the write succeeded; elsewhere it keeps the new value,
        // which the keyring still holds.
        for (auto it = replaced.constBegin(); it != replaced.constEnd(); ++it) {
            if (secrets::store().write(it.key(), it.value()))
                knownInStore().insert(it.key(), it.value());
        }
        ui::Message(QStringLiteral("Could not save settings file:\n") + reason);
        return false;
    }
    return true;
}

} // namespace modSettings
