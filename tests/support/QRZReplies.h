#pragma once
// Replies of the callsign service's XML interface, written for the tests in
// the format the service uses (a default namespace, a Session element with
// the key or an error, a Callsign element with the station's fields).
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace testsupport::qrz {

inline QByteArray wrap(const QByteArray& inner)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
           "<QRZDatabase version=\"1.34\" xmlns=\"http://xmldata.qrz.com\">\n"
           + inner + "\n</QRZDatabase>\n";
}

inline QByteArray keyReply(const QByteArray& key)
{
    return wrap("<Session>\n<Key>" + key + "</Key>\n<Count>1234</Count>\n"
                "<SubExp>Thu Dec 31 00:00:00 2026</SubExp>\n<GMTime>Mon Dec 14 10:00:00 2026</GMTime>\n</Session>");
}

inline QByteArray errorReply(const QByteArray& text)
{
    return wrap("<Session>\n<Error>" + text + "</Error>\n<GMTime>Mon Dec 14 10:00:00 2026</GMTime>\n</Session>");
}

using Fields = QList<QPair<QByteArray, QByteArray>>;

// A station with every usual field; extra fields replace or add to them.
inline Fields stationFields(const QByteArray& call = "Q1ABC")
{
    return {{"call", call},
            {"aliases", "Q1ABD"},
            {"dxcc", "291"},
            {"fname", "JOHN Q"},
            {"name", "PUBLIC"},
            {"addr1", "123 MAIN ST"},
            {"addr2", "SPRINGFIELD"},
            {"state", "il"},
            {"zip", "62701"},
            {"country", "UNITED STATES"},
            {"ccode", "271"},
            {"lat", "39.78"},
            {"lon", "-89.65"},
            {"grid", "jn58td"},
            {"county", "Sangamon"},
            {"land", "United States"},
            {"qslmgr", "Direct or bureau"},
            {"email", "  John.Public@Example.ORG "},
            {"image", ""},
            {"name_fmt", "JOHN Q PUBLIC"},
            {"class", "E"}};
}

inline Fields with(Fields fields, const QByteArray& name, const QByteArray& value)
{
    for (auto& f : fields)
        if (f.first == name) {
            f.second = value;
            return fields;
        }
    fields << qMakePair(name, value);
    return fields;
}

inline QByteArray callsignReply(const Fields& fields)
{
    QByteArray inner = "<Callsign>\n";
    for (const auto& f : fields)
        inner += "<" + f.first + ">" + f.second + "</" + f.first + ">\n";
    inner += "</Callsign>\n<Session>\n<Key>k1</Key>\n<Count>1235</Count>\n</Session>";
    return wrap(inner);
}

inline QByteArray callsignReply(const QByteArray& call = "Q1ABC") { return callsignReply(stationFields(call)); }

} // namespace testsupport::qrz
