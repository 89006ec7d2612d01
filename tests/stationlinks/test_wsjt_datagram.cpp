/*
 * Tests how WSJT-X datagrams are taken apart, how their bytes are made fit for a log, and how
 * listen and forward addresses are judged. Small helpers build datagrams field by field, so that a
 * row can lie about a length or stop early, and ParseDatagram's outcome, type, payload and
 * rejection text are compared together. A further test pins the bytes of the WsjtSender helper and
 * feeds them to the same parser, which ties the two sides together. The remaining tests call
 * EscapeForLog, ForwardsToListener and ListenAddressFor directly and need no socket.
 */
#include "TestMain.h"
#include "WsjtSender.h"

#include "stationlinks/WsjtAddress.h"
#include "stationlinks/WsjtDatagram.h"

using Outcome = wsjt::Datagram::Outcome;
// Qt Test keeps column values as QVariant, so the enum must be known to the meta-type system
// before addColumn and QFETCH can use it. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(wsjt::Datagram::Outcome)

namespace {

// Writes the number with the high byte first, so 12 becomes 00 00 00 0C. The leftmost operand must
// be a QByteArray: it makes each plus append a byte, where char plus char would be integer
// addition.
QByteArray u32(quint32 v)
{
    return QByteArray(1, char(v >> 24)) + char(v >> 16) + char(v >> 8) + char(v);
}

// A datagram header with any magic and schema, then the fields as given.
QByteArray datagram(quint32 type, const QByteArray& rest, quint32 magic = 0xadbccbda, quint32 schema = 2)
{
    // Magic, schema and type fill 12 bytes, so a rest of only four bytes already reaches the 16
    // that ParseDatagram asks for.
    return u32(magic) + u32(schema) + u32(type) + rest;
}

} // namespace

class TestWsjtDatagram : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<quint32>("type");
        QTest::addColumn<QByteArray>("adif");
        QTest::addColumn<QString>("rejection");
        const QByteArray rec = "<call:5>K1ABC<EOR>";
        // A string field is its byte count followed by the bytes, without a terminator. In a type
        // 12 datagram this id comes first, then the ADIF length and the ADIF text.
        const QByteArray id = u32(6) + "WSJT-X";

        QTest::newRow("15 bytes") << QByteArray(15, '\0') << Outcome::TooShort << 0u << QByteArray()
                                  << "Packet too short: 15";
        QTest::newRow("empty") << QByteArray() << Outcome::TooShort << 0u << QByteArray() << "Packet too short: 0";
        QTest::newRow("16 bytes are examined") << datagram(0, u32(0)) << Outcome::Other << 0u << QByteArray() << "";
        QTest::newRow("type 5") << datagram(5, id) << Outcome::Other << 5u << QByteArray() << "";
        // The last four bytes are used up as an id length of 0, which leaves nothing to read the
        // ADIF length from.
        QTest::newRow("type 12 of 16 bytes") << datagram(12, u32(0)) << Outcome::EndedBeforeLength << 12u
                                             << QByteArray() << "Packet ended before ADIF length";
        QTest::newRow("id length 0xFFFFFFFF") << datagram(12, u32(0xFFFFFFFF) + u32(5) + rec)
                                              << Outcome::EndedBeforeLength << 12u << QByteArray()
                                              << "Packet ended before ADIF length";
        // The length has to be handled as unsigned or in a wider type. Taken as a signed 32-bit
        // number it would be -1 and end up in the EmptyAdif outcome instead of running past the
        // end.
        QTest::newRow("ADIF length 0xFFFFFFFF") << datagram(12, id + u32(0xFFFFFFFF) + rec)
                                                << Outcome::EndedBeforePayload << 12u << QByteArray()
                                                << "Packet ended before ADIF payload";
        QTest::newRow("ADIF length 0") << datagram(12, id + u32(0)) << Outcome::EmptyAdif << 12u << QByteArray()
                                       << "ADIF length <= 0";
        // The record has 18 bytes and the length claims 19. Together with the next row, which
        // claims exactly 18, this pins the bounds check to the byte.
        QTest::newRow("one byte past the end") << datagram(12, id + u32(rec.size() + 1) + rec)
                                               << Outcome::EndedBeforePayload << 12u << QByteArray()
                                               << "Packet ended before ADIF payload";
        QTest::newRow("exactly at the end") << datagram(12, id + u32(rec.size()) + rec) << Outcome::Adif << 12u
                                            << rec << "";
        QTest::newRow("trailing bytes ignored") << datagram(12, id + u32(rec.size()) + rec + "\x01trailer")
                                                << Outcome::Adif << 12u << rec << "";
        QTest::newRow("id length 0") << datagram(12, u32(0) + u32(rec.size()) + rec) << Outcome::Adif << 12u << rec
                                     << "";
        // Neither magic nor schema is a reason for rejection; the type and the lengths decide.
        QTest::newRow("any magic and schema") << datagram(12, id + u32(rec.size()) + rec, 0x12345678, 99)
                                              << Outcome::Adif << 12u << rec << "";
        // The length counts bytes, not characters: the u with umlaut takes two and the radio
        // symbol four. The payload stays a QByteArray, so no decoding can alter it.
        const QByteArray utf8 = "<call:5>K1ABC<name:6>J\xC3\xBCrgen<comment:4>\xF0\x9F\x93\xBB<EOR>";
        QTest::newRow("non-ASCII payload byte-exact") << datagram(12, id + u32(utf8.size()) + utf8) << Outcome::Adif
                                                      << 12u << utf8 << "";
        const QByteArray invalid = "\xFF\xFE<call:3>X\x00Y<EOR>";
        QTest::newRow("invalid UTF-8 kept") << datagram(12, id + u32(invalid.size()) + invalid) << Outcome::Adif
                                            << 12u << invalid << "";
    }
    void parse()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Outcome, outcome);
        QFETCH(quint32, type);
        QFETCH(QByteArray, adif);
        QFETCH(QString, rejection);
        const wsjt::Datagram d = wsjt::ParseDatagram(bytes);
        QCOMPARE(d.outcome, outcome);
        QCOMPARE(d.type, type);
        // Rows with an outcome other than Adif expect an empty payload, so a rejected datagram
        // must not hand out a partial record.
        QCOMPARE(d.adif, adif);
        QCOMPARE(d.rejection, rejection);
    }

    // The sender's "Logged ADIF" datagram, byte for byte, and what the
    // listener takes from it.
    void senderDatagramPinned()
    {
        const QByteArray record = "<call:5>K1ABC <EOR>";
        const QByteArray sent = testsupport::WsjtSender(2).loggedAdif(record);
        const QByteArray adif = "\n<adif_ver:5>3.0.7\n<programid:6>WSJT-X\n<EOH>\n" + record;
        const QByteArray expected = QByteArray::fromHex("adbccbda"
                                                        "00000002"
                                                        "0000000c"
                                                        "00000006"
                                                        "57534a542d58" // WSJT-X
                                                        "00000040")
                                    + adif;
        // Guards the length written by hand in the hex above: 45 bytes of ADIF header plus the 19
        // of the record make 64, or 0x40. Whoever changes either text must change that field too.
        QCOMPARE(adif.size(), 0x40);
        QCOMPARE(sent, expected);
        QCOMPARE(wsjt::ParseDatagram(sent).adif, adif);
        // Schema 3 differs in the schema number only.
        QByteArray schema3 = expected;
        // The schema occupies bytes 4 to 7 with the high byte first, so byte 7 alone turns 2 into
        // 3.
        schema3[7] = 3;
        QCOMPARE(testsupport::WsjtSender(3).loggedAdif(record), schema3);
    }

    void escapeForLog_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QByteArray("<call:5>K1ABC") << "<call:5>K1ABC";
        QTest::newRow("line breaks cannot start a line") << QByteArray("a\r\nFORGED line") << "a\\x0D\\x0AFORGED line";
        // The explicit size is needed because a QByteArray built from a plain literal would end at
        // the NUL and be empty.
        QTest::newRow("NUL and DEL") << QByteArray("\x00\x7F", 2) << "\\x00\\x7F";
        QTest::newRow("valid UTF-8 kept") << QByteArray("J\xC3\xBCrgen \xF0\x9F\x93\xBB")
                                          << QString::fromUtf8("J\xC3\xBCrgen \xF0\x9F\x93\xBB");
        // C3 opens a two-byte sequence, but the parenthesis cannot continue it. Only the broken
        // lead byte is escaped, and the character after it is kept instead of being swallowed.
        QTest::newRow("invalid bytes") << QByteArray("\xFF\xC3(") << "\\xFF\\xC3(";
        // C0 AF would decode to a slash in more bytes than needed. UTF-8 forbids such forms, so
        // both bytes are shown as invalid.
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << "\\xC0\\xAF";
        // E2 82 starts a three-byte sequence whose last byte is absent. The decoder must not read
        // beyond the end and escapes the two bytes it has.
        QTest::newRow("truncated at the end") << QByteArray("ok\xE2\x82") << "ok\\xE2\\x82";
        // This is valid UTF-8 for U+0085, so validity alone does not keep a character: control
        // characters are escaped too, as their encoded bytes and not as the code point.
        QTest::newRow("C1 control NEL") << QByteArray("\xC2\x85") << "\\xC2\\x85";
        // The C1 range's first and last are escaped; the no-break space after it stays.
        QTest::newRow("C1 range ends") << QByteArray("\xC2\x80\xC2\x9F\xC2\xA0")
                                       << QStringLiteral("\\xC2\\x80\\xC2\\x9F") + QChar(0xA0);
        // Separators and direction controls: each of the code points is
        // escaped byte by byte, whatever surrounds it.
        QTest::newRow("line separator") << QByteArray("a\xE2\x80\xA8" "FORGED") << "a\\xE2\\x80\\xA8FORGED";
        QTest::newRow("paragraph separator") << QByteArray("\xE2\x80\xA9") << "\\xE2\\x80\\xA9";
        // The literal is split after AE because C, B and A are hex digits and would otherwise be
        // read as part of the escape.
        QTest::newRow("right-to-left override") << QByteArray("<call:5>\xE2\x80\xAE" "CBA1K")
                                                << "<call:5>\\xE2\\x80\\xAECBA1K";
        QTest::newRow("Arabic letter mark") << QByteArray("\xD8\x9C") << "\\xD8\\x9C";
        QTest::newRow("left-to-right mark") << QByteArray("\xE2\x80\x8E") << "\\xE2\\x80\\x8E";
        QTest::newRow("right-to-left mark") << QByteArray("\xE2\x80\x8F") << "\\xE2\\x80\\x8F";
        QTest::newRow("left-to-right embedding") << QByteArray("\xE2\x80\xAA") << "\\xE2\\x80\\xAA";
        QTest::newRow("pop directional formatting") << QByteArray("\xE2\x80\xAC") << "\\xE2\\x80\\xAC";
        QTest::newRow("left-to-right isolate") << QByteArray("\xE2\x81\xA6") << "\\xE2\\x81\\xA6";
        QTest::newRow("pop directional isolate") << QByteArray("\xE2\x81\xA9") << "\\xE2\\x81\\xA9";
        // Their neighbours are ordinary text and stay.
        QTest::newRow("neighbours kept") << QByteArray("\xD8\x9B\xE2\x80\x8D\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA")
                                         << QString::fromUtf8("\xD8\x9B\xE2\x80\x8D\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA");
        // None of the first four bytes forms a valid sequence with its neighbour, and the rest are
        // control characters, so every byte appears in hex, with upper-case digits and two per
        // byte.
        QTest::newRow("header bytes") << QByteArray::fromHex("adbccbda0000000c") << "\\xAD\\xBC\\xCB\\xDA\\x00\\x00\\x00\\x0C";
    }
    void escapeForLog()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(wsjt::EscapeForLog(bytes), text);
    }

    // A row loops when a datagram forwarded to the target would arrive at the listener again. The
    // ports carry the LL suffix because Qt Test wants each value to have exactly its column's
    // type, here qint64.
    void forwardsToListener_data()
    {
        QTest::addColumn<QString>("listen");
        QTest::addColumn<qint64>("listenPort");
        QTest::addColumn<QString>("forward");
        QTest::addColumn<qint64>("forwardPort");
        QTest::addColumn<bool>("loops");
        QTest::newRow("same address and port") << "127.0.0.1" << 2237LL << "127.0.0.1" << 2237LL << true;
        QTest::newRow("blanks around the forward address") << "127.0.0.1" << 2237LL << " 127.0.0.1 " << 2237LL << true;
        QTest::newRow("localhost") << "127.0.0.1" << 2237LL << "localhost" << 2237LL << true;
        // The two addresses differ, yet the expected answer is true: with equal ports, any
        // loopback target counts as reaching a loopback listener, which errs towards reporting a
        // loop.
        QTest::newRow("another loopback address") << "127.0.0.1" << 2237LL << "127.0.0.2" << 2237LL << true;
        QTest::newRow("every interface, loopback target") << "0.0.0.0" << 2237LL << "127.0.0.1" << 2237LL << true;
        QTest::newRow("multicast group itself") << "239.255.0.1" << 2237LL << "239.255.0.1" << 2237LL << true;
        QTest::newRow("other port") << "127.0.0.1" << 2237LL << "127.0.0.1" << 2239LL << false;
        QTest::newRow("other host") << "127.0.0.1" << 2237LL << "192.0.2.7" << 2237LL << false;
        // Text that gives no address cannot be matched with the listener, so it is not reported as
        // a loop.
        QTest::newRow("no address") << "127.0.0.1" << 2237LL << "nowhere" << 2237LL << false;
    }
    void forwardsToListener()
    {
        QFETCH(QString, listen);
        QFETCH(qint64, listenPort);
        QFETCH(QString, forward);
        QFETCH(qint64, forwardPort);
        QFETCH(bool, loops);
        QCOMPARE(stationlinks::ForwardsToListener(listen, listenPort, forward, forwardPort), loops);
    }

    void listenAddress()
    {
        // The name localhost is accepted in place of a numeric address, and blanks around an
        // address are ignored.
        QCOMPARE(stationlinks::ListenAddressFor("localhost").bindAddress, QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(stationlinks::ListenAddressFor(" 0.0.0.0 ").bindAddress, QHostAddress(QHostAddress::AnyIPv4));
        const auto multicast = stationlinks::ListenAddressFor("239.255.0.1");
        // For a multicast group the bind address and the group are separate: the socket is to be
        // bound to every IPv4 interface, and the group is kept for joining.
        QVERIFY(multicast.multicast);
        QCOMPARE(multicast.bindAddress, QHostAddress(QHostAddress::AnyIPv4));
        QCOMPARE(multicast.group, QHostAddress("239.255.0.1"));
        // A host name other than localhost yields a null bind address, which is how a caller
        // recognizes an unusable setting.
        QVERIFY(stationlinks::ListenAddressFor("wsjt.example").bindAddress.isNull());
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output must be included after its
// definition, or its meta-object code would not be linked.
ORV_TEST_MAIN(TestWsjtDatagram)
#include "test_wsjt_datagram.moc"
