#pragma once
// The callsign lookup's record: one station's data as the callsign service
// returns it in the "Callsign" element of its XML reply. Every field is text,
// stored as sent (not trimmed, no case change); only UserWname is computed
// and Useecodes is never filled. A new record is all empty.
#include <QString>

namespace modQRZ {

struct QRZRecord {
    QString UserCall;      // call
    QString Useraliases;   // aliases
    QString Userdxcc;      // dxcc
    QString Userfname;     // fname: first name
    QString Username;      // name: last name
    QString UserWname;     // ProperCaseWords of the trimmed "fname name"
    QString Useraddr1;     // addr1
    QString Useraddr2;     // addr2: the city
    QString Userstate;     // state
    QString Userzip;       // zip
    QString Usercountry;   // country
    QString Userccode;     // ccode
    QString Userlat;       // lat
    QString Userlon;       // lon
    QString Usergrid;      // grid: Maidenhead locator
    QString Usercounty;    // county
    QString Userfips;      // fips
    QString Userland;      // land
    QString Userefdate;    // efdate
    QString Userexpdate;   // expdate
    QString Userp_call;    // p_call
    QString UserDST;       // DST
    QString Userqslmgr;    // qslmgr: QSL information (the opt-out keywords)
    QString Useremail;     // email: where the card is mailed
    QString Userurl;       // url
    QString Useru_views;   // u_views
    QString Userbio;       // bio
    QString Userimage;     // image: address of the station photo
    QString Userserial;    // serial
    QString Usermoddate;   // moddate
    QString UserMSA;       // MSA
    QString UserAreaCode;  // AreaCode
    QString UserTimeZone;  // TimeZone
    QString UserGMTOffset; // GMTOffset
    QString Usereqsl;      // eqsl
    QString Usermqsl;      // mqsl
    QString Usercqzone;    // cqzone
    QString Userituzone;   // ituzone
    QString Usergeoloc;    // geoloc
    QString Userattn;      // attn
    QString Usernickname;  // nickname
    QString Username_fmt;  // name_fmt: the name as the service formats it
    QString Userborn;      // born
    QString Userclass;     // class
    QString Usercodes;     // codes
    QString Useecodes;     // no element fills it

    bool operator==(const QRZRecord&) const = default;
};

// The record's fields filled from XML elements, in record order: the
// element's name and the field. UserWname and Useecodes have none.
struct QRZField {
    const char* element;
    QString QRZRecord::*field;
};
inline constexpr QRZField kQRZFields[] = {
    {"call", &QRZRecord::UserCall},         {"aliases", &QRZRecord::Useraliases},
    {"dxcc", &QRZRecord::Userdxcc},         {"fname", &QRZRecord::Userfname},
    {"name", &QRZRecord::Username},         {"addr1", &QRZRecord::Useraddr1},
    {"addr2", &QRZRecord::Useraddr2},       {"state", &QRZRecord::Userstate},
    {"zip", &QRZRecord::Userzip},           {"country", &QRZRecord::Usercountry},
    {"ccode", &QRZRecord::Userccode},       {"lat", &QRZRecord::Userlat},
    {"lon", &QRZRecord::Userlon},           {"grid", &QRZRecord::Usergrid},
    {"county", &QRZRecord::Usercounty},     {"fips", &QRZRecord::Userfips},
    {"land", &QRZRecord::Userland},         {"efdate", &QRZRecord::Userefdate},
    {"expdate", &QRZRecord::Userexpdate},   {"p_call", &QRZRecord::Userp_call},
    {"DST", &QRZRecord::UserDST},           {"qslmgr", &QRZRecord::Userqslmgr},
    {"email", &QRZRecord::Useremail},       {"url", &QRZRecord::Userurl},
    {"u_views", &QRZRecord::Useru_views},   {"bio", &QRZRecord::Userbio},
    {"image", &QRZRecord::Userimage},       {"serial", &QRZRecord::Userserial},
    {"moddate", &QRZRecord::Usermoddate},   {"MSA", &QRZRecord::UserMSA},
    {"AreaCode", &QRZRecord::UserAreaCode}, {"TimeZone", &QRZRecord::UserTimeZone},
    {"GMTOffset", &QRZRecord::UserGMTOffset}, {"eqsl", &QRZRecord::Usereqsl},
    {"mqsl", &QRZRecord::Usermqsl},         {"cqzone", &QRZRecord::Usercqzone},
    {"ituzone", &QRZRecord::Userituzone},   {"geoloc", &QRZRecord::Usergeoloc},
    {"attn", &QRZRecord::Userattn},         {"nickname", &QRZRecord::Usernickname},
    {"name_fmt", &QRZRecord::Username_fmt}, {"born", &QRZRecord::Userborn},
    {"class", &QRZRecord::Userclass},       {"codes", &QRZRecord::Usercodes},
};

} // namespace modQRZ
