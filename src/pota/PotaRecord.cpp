// One contact as a record of a POTA upload file: the station call first (as
// station and operator), upper-cased calls, bands and parks, the time cut to
// HHMMSS or HHMM, MY_SIG/SIG "POTA" beside the parks.
#include "adif/AdifWriter.h"
#include "core/modSettings.h"
#include "mainwindow/Window1.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

namespace {

QString column(const SQLite::Statement& row, const char* name)
{
    const SQLite::Column c = row.getColumn(name);
    return QString::fromUtf8(c.getText(), c.getBytes());
}

QString upperTrimmed(const SQLite::Statement& row, const char* name)
{
    return column(row, name).trimmed().toUpper();
}

bool isPlaceholderCall(const QString& call)
{
    return call == QLatin1String("YOUR CALLSIGN") || call == QLatin1String("YOUR CALLSIN");
}

} // namespace

QString Window1::BuildPOTAADIFRecord(const SQLite::Statement& row)
{
    // Placeholder texts, like an empty or "UNKNOWN" call, give way to the
    // operator's call sign.
    const QString stored = upperTrimmed(row, "My_Call");
    const QString station =
        adif::StationCall(isPlaceholderCall(stored) ? QString() : stored, modSettings::UserCallsign);
    const QString date = column(row, "ContactDate").trimmed().remove(QLatin1Char('-'));
    QString time = column(row, "ContactTime").trimmed().remove(QLatin1Char(':'));
    if (time.size() >= 6)
        time.truncate(6);
    else if (time.size() >= 4)
        time.truncate(4);
    const QString band = upperTrimmed(row, "Band");
    const QString mode = upperTrimmed(row, "Mode");
    const QString myPark = upperTrimmed(row, "My_Sig_Info");
    const QString park = upperTrimmed(row, "Sig_Info");

    QString r;
    r.reserve(320);
    adif::AppendField(r, u"STATION_CALLSIGN", station);
    adif::AppendField(r, u"OPERATOR", station);
    adif::AppendField(r, u"CALL", upperTrimmed(row, "Callsign"));
    adif::AppendField(r, u"QSO_DATE", date);
    adif::AppendField(r, u"TIME_ON", time);
    adif::AppendField(r, u"BAND", band);
    QString adifMode, adifSubmode;
    modADIF::NormalizeModeForADIF(mode, adifMode, adifSubmode);
    adif::AppendField(r, u"MODE", adifMode);
    adif::AppendField(r, u"SUBMODE", adifSubmode);
    adif::AppendField(r, u"RST_SENT", column(row, "RST_Sent"));
    adif::AppendField(r, u"RST_RCVD", column(row, "RST_Rcvd"));
    adif::AppendField(r, u"FREQ", column(row, "fldFrequency"));
    adif::AppendField(r, u"TX_PWR", column(row, "fldPower"));
    adif::AppendField(r, u"MY_GRIDSQUARE", column(row, "YOUR_GRID"));
    adif::AppendField(r, u"GRIDSQUARE", column(row, "THEIR_GRID"));
    adif::AppendField(r, u"COMMENT", column(row, "Comment"));
    if (!myPark.isEmpty()) {
        adif::AppendField(r, u"MY_SIG", u"POTA");
        adif::AppendField(r, u"MY_SIG_INFO", myPark);
    }
    if (!park.isEmpty()) {
        adif::AppendField(r, u"SIG", u"POTA");
        adif::AppendField(r, u"SIG_INFO", park);
    }
    // The pending mark is the only optional column: a query without it still
    // gives a whole record.
    try {
        adif::AppendField(r, u"APP_ORVANDEL_POTA_LOGGED", upperTrimmed(row, "POTA_Logged"));
    } catch (...) {
    }
    r += QStringLiteral("<EOR>");
    return r;
}
