// The web tools' addresses and the band plan's drawing rectangle, without
// any window.
#include "TestMain.h"

#include "maps/WebToolsAddresses.h"
#include "maps/wndBandPlan.h"

using namespace webtools;

namespace {

// The base addresses are macros set outside this file. Expected addresses are put together from
// the same macros, so the tests hold for whatever sites the build is given.
QString site(const char* base, const char* rest) { return QString::fromUtf8(base) + QString::fromUtf8(rest); }

} // namespace

class TestWebAddresses : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Addresses are compared in their fully encoded form, the one sent to a server, so that a
    // difference in percent-encoding shows up.
    void fixedPages()
    {
        QCOMPARE(PotaPage().toString(QUrl::FullyEncoded), QString::fromUtf8(ORVANDEL_POTA_WEB_URL));
        QCOMPARE(PskReporterMap().toString(QUrl::FullyEncoded), site(ORVANDEL_PSK_REPORTER_URL, "/pskmap.html"));
    }

    // The call goes into the query unchanged, neither trimmed nor upper-cased, but encoded. "&",
    // "=" and "#" would otherwise begin a parameter or end the query, and "+" is commonly read as
    // a blank by servers.
    void reverseBeaconPage_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("spotter");
        QTest::newRow("as stored") << "K1ABC" << "K1ABC";
        QTest::newRow("blank call keeps the parameter") << "" << "";
        QTest::newRow("null call keeps the parameter") << QString() << "";
        QTest::newRow("trailing blank stays inside") << "K1ABC " << "K1ABC%20";
        QTest::newRow("lower case unchanged") << "k1abc" << "k1abc";
        QTest::newRow("delimiters encoded") << "K1&bands=80#x+y" << "K1%26bands%3D80%23x%2By";
    }
    void reverseBeaconPage()
    {
        QFETCH(QString, call);
        QFETCH(QString, spotter);
        // The call stands in the middle of the query, so the fixed hide parameter after it shows
        // that nothing in the call cut the address short. An empty call leaves "spotter_call=" in
        // place.
        QCOMPARE(ReverseBeaconPage(call).toString(QUrl::FullyEncoded),
                 site(ORVANDEL_RBN_WEB_URL, "/main.php?max_age=10,hours&bands=40&rows=10&spotter_call=") + spotter
                     + "&hide=distance_km");
    }

    // Trimming and upper-casing come first, then every character must be an ASCII letter, a digit
    // or "/". The slash stays a path separator for calls such as VE3/K1ABC/P, while the dot is
    // refused, which rules out "..". Ä is refused although it is a letter.
    void callsignPage_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("page"); // empty: refused
        QTest::newRow("plain") << "K1ABC" << "/db/K1ABC";
        QTest::newRow("lower case with blanks") << "  k1abc \t" << "/db/K1ABC";
        QTest::newRow("portable prefix and suffix") << "ve3/k1abc/p" << "/db/VE3/K1ABC/P";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blank") << "   " << "";
        QTest::newRow("inner blank") << "K1 ABC" << "";
        QTest::newRow("query") << "K1ABC?x=1" << "";
        QTest::newRow("fragment") << "K1ABC#top" << "";
        QTest::newRow("dots") << "../../admin" << "";
        QTest::newRow("markup") << "<b>K1</b>" << "";
        QTest::newRow("percent") << "K1%2F" << "";
        QTest::newRow("non-ASCII letter") << QString::fromUtf8("K1ÄB") << "";
    }
    void callsignPage()
    {
        QFETCH(QString, call);
        QFETCH(QString, page);
        // A refused call is reported as an empty QUrl, so callers have to test for that before
        // they load anything.
        const QUrl url = CallsignPage(call);
        if (page.isEmpty())
            QVERIFY2(url.isEmpty(), qPrintable(url.toString()));
        else
            QCOMPARE(url.toString(QUrl::FullyEncoded), site(ORVANDEL_QRZ_WEB_URL, "") + page);
    }

    void browserAddress_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("opened"); // empty: refused
        QTest::newRow("https") << "https://radar.example.org/loop?site=KBOX" << "https://radar.example.org/loop?site=KBOX";
        QTest::newRow("http, trimmed") << "  http://wx.example.org/ " << "http://wx.example.org/";
        QTest::newRow("upper-case scheme") << "HTTPS://wx.example.org/" << "https://wx.example.org/";
        QTest::newRow("file") << "file:///etc/passwd" << "";
        QTest::newRow("file without slashes") << "file:/home/op/plan.jpeg" << "";
        QTest::newRow("script") << "javascript:alert(1)" << "";
        QTest::newRow("ftp") << "ftp://files.example.org/plan.pdf" << "";
        QTest::newRow("no scheme") << "www.example.org" << "";
        QTest::newRow("no host") << "https://" << "";
        QTest::newRow("US is no address") << "US" << "";
    }
    void browserAddress()
    {
        QFETCH(QString, setting);
        QFETCH(QString, opened);
        // An empty QUrl turns into an empty string, so refused rows need no branch of their own.
        QCOMPARE(BrowserAddress(setting).toString(QUrl::FullyEncoded), opened);
    }

    void settingsOfTheBrowserButtons()
    {
        // A setting of blanks falls back to the second argument; any other text is returned
        // trimmed, not yet checked as an address.
        QCOMPARE(WeatherPageSetting("   ", "https://d.example/"), QString("https://d.example/"));
        QCOMPARE(WeatherPageSetting(" https://r.example/ ", "https://d.example/"), QString("https://r.example/"));
        // Blanks around the text and its case do not matter, and a blank setting means the
        // built-in plan too. The text itself is the failure message, so a failing entry of the
        // loop can be told from the others.
        for (const char* builtIn : {"US", "us", " Us ", "", "  \t"})
            QVERIFY2(IsBuiltInBandPlan(QString::fromUtf8(builtIn)), builtIn);
        for (const char* other : {"USA", "U S", "https://plan.example.org/US"})
            QVERIFY2(!IsBuiltInBandPlan(QString::fromUtf8(other)), other);
        // The refusal names the text it refused.
        QVERIFY(RefusedAddressMessage("  file:///etc/passwd ").endsWith("\nfile:///etc/passwd"));
    }

    // The picture keeps its proportions and is centred, scaled by the smaller of the two ratios.
    // For 1000 x 500 on 740 x 533 these are 0.74 and 1.066, so it is drawn 740 x 370 with (533 -
    // 370) / 2 = 81.5 above it. The tall picture takes 0.533, which gives 266.5 x 533 with 236.75
    // on the left. A picture without size gives an empty rectangle instead of a division by zero.
    void bandPlanPictureTarget_data()
    {
        QTest::addColumn<QSizeF>("surface");
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<QRectF>("target");
        QTest::newRow("wide picture, shrunk") << QSizeF(740, 533) << QSizeF(1000, 500) << QRectF(0, 81.5, 740, 370);
        QTest::newRow("wide picture, enlarged") << QSizeF(1140, 833) << QSizeF(1000, 500)
                                                << QRectF(0, 131.5, 1140, 570);
        QTest::newRow("tall picture") << QSizeF(740, 533) << QSizeF(500, 1000) << QRectF(236.75, 0, 266.5, 533);
        QTest::newRow("no picture") << QSizeF(740, 533) << QSizeF(0, 0) << QRectF();
    }
    void bandPlanPictureTarget()
    {
        QFETCH(QSizeF, surface);
        QFETCH(QSizeF, picture);
        QFETCH(QRectF, target);
        QCOMPARE(bandplan::PictureTarget(surface, picture), target);
    }
};

ORV_TEST_MAIN(TestWebAddresses)
#include "test_web_addresses.moc"
