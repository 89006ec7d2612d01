#pragma once
// The operator's settings: program-wide values read from and written to
// "Orvandel.ovd". The values below are the ones held before the first load;
// LoadSettings first resets them (all but the window bounds and the POTA
// activation profile) and then reads the file.
#include <QColor>
#include <QString>
#include <variant>
#include <vector>

namespace modSettings {

inline QString UserCallsign;
inline QString UserGrid;
inline QString QRZUser;
inline QString QRZPassword;
inline QString QRZLogbookAPIKey;
inline bool QRZMarkRecords = false;
inline QString QRZDownloadSince;
inline QString QRZLastDownloadLogID;
inline QString ClubLogEmail;
inline QString ClubLogPassword;
inline QString ClubLogCallSign;
inline bool ClubLogMarkRecords = false;
inline QString eQSLUsername;
inline QString eQSLPassword;
inline QString eQSLNickname;
inline QString eQSLComment;
inline bool eQSLMarkRecords = false;
inline QString LoTWUserName;
inline QString LoTWPassword;
inline QString LoTWStationLocation;
inline QString TQSLSoftwarePath;
inline QString LoTWLastQSORX;
inline QString LoTWLastQSL;
inline QString EmailUsername;
inline QString EmailPassword;
inline QString EmailSMTPServer;
inline QString FromEmail;
inline QString DefaultEmailSubject;
inline QString DefaultEmailBody;
inline QString DefaultCardComment;
inline QString TestModeEmail;
inline QString CardImageICF;
inline QString DefaultInputFolder;
inline QString DefaultBULoc;
inline qint64 CardsBeforeDelay = 0;
inline qint64 DelaySeconds = 0;
inline bool IncludeContactData = false;
inline bool SendCredits = false;
inline bool KeepCards = false;
inline bool KeepHistory = false;
inline bool TestMode = false;
inline bool Exclude = false;
inline qint64 SortColumn = -1;
inline bool SortAsc = true;
inline bool IncludeOptOut = false;
inline QString OptOutHtml;
inline bool WSJTEnable = false;
inline QString WSJTAddress;
inline qint64 WSJTPort = 0;
inline bool WSJTForwardEnabled = false;
inline QString WSJTForwardAddress;
inline qint64 WSJTForwardPort = 0;
inline qint64 EmailSMTPPort = 587;
inline QString EmailSMTPSecurity = QStringLiteral("STARTTLS");
inline qint64 ResendHoldoffDays = 0;
inline bool ResendMatchBand = false;
inline bool ResendMatchMode = false;
inline QColor ConfirmSentColor{90, 230, 120};
inline QColor ConfirmReceivedColor{255, 100, 80};
inline QColor SentAndRcvdColor{60, 220, 240};
inline qint64 Window1Top = 60;
inline qint64 Window1Left = 60;
inline qint64 Window1Width = 800;
inline qint64 Window1Height = 600;
inline QString POTAMyPark;
inline QString POTAMyGrid;
inline QString POTAFrequency;
inline QString POTAPower;
inline QString POTABand;
inline QString POTAMode;
inline QString POTAMyCall;
inline QString WeatherURL;
inline QString RadarURL;
inline QString BandPlanURL;
inline bool UseFLRig = false;

// Resets the settings (all but the window bounds and the POTA activation
// profile), reads "Orvandel.ovd" when it exists and fills in the defaults of
// blank ports, addresses and web pages, also when there is no file yet.
// Shows its own read failures; throws only when the application-data folder
// is missing.
void LoadSettings();
// Rewrites the whole file; returns false (after showing the message) when
// the write failed or was refused. It is refused while the last load could
// not read an existing file, so an unreadable file is never replaced by
// reset values. Throws only when the application-data folder is missing.
bool SaveSettings();
// "Orvandel.ovd" in the application-data folder (the file need not exist).
QString GetSettingsFile();
// True while the last load failed to read an existing settings file.
bool LastLoadFailed();
// True when the settings file was written by an earlier run: every save
// writes "SetupVersion" first, and a first start saves only as it closes.
// False when there is no file or it can't be read.
bool EarlierRunRecorded();

// The number reading of stored values: the decimal number at the start of
// the text ("465.9" gives 465.9, "12abc" 12), 0 when there is none.
double NumberValue(const QString& text);
// A number truncated toward zero and held within the 64-bit integer range.
qint64 NumberToInt(double value);
// The whole-number reading of a stored integer (64 bits); the default for
// anything else, digits beyond the 64-bit range included.
qint64 SafeInt(const QString& text, qint64 defaultValue);
bool SafeBool(const QString& text, bool defaultValue);
QString BoolTo01(bool value);
QString RealOrBlank(const QString& value, const QString& placeholder);
QString ColorToSetting(const QColor& color);
QColor SettingToColor(const QString& text, const QColor& fallback);
bool ValidateSettings(QString& errorText);

// The reset value of OptOutHtml: the default opt-out paragraph.
QString DefaultOptOutHtml();
// What a blank WeatherURL / RadarURL becomes when the settings are read.
QString DefaultWeatherURL();
QString DefaultRadarURL();

// Every value the settings file holds, to be put back when a change must not
// stay (a refused or failed save).
struct Snapshot {
    std::vector<std::variant<QString, bool, qint64, QColor>> values;
};
Snapshot TakeSnapshot();
void RestoreSnapshot(const Snapshot& snapshot);

} // namespace modSettings
