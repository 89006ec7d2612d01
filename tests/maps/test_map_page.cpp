// The map page as text: contact data only as escaped JSON, the station,
// the legend's escaping and locale-free numbers.
#include "TestMain.h"

#include "maps/MapPage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace {

// Placeholder addresses that nothing loads, as the pages built here are only read as text.
// legendBox() looks for the script and tile addresses again in the page, so changing them here
// means changing them there.
mappage::Assets testAssets()
{
    return {"file:///r/leaflet.css", "file:///r/leaflet.js", "file:///r/y.png", "file:///r/g.png",
            "file:///r/b.png", "file:///r/s.png", "https://tiles.example/{z}/{x}/{y}.png"};
}

// The JSON that follows "var <name> = " up to the end of its line.
QJsonDocument scriptValue(const QString& page, const QString& name)
{
    // Takes the first "var <name> = " in the page, and the value runs to the next ";" that ends a
    // line. Values have to stay on one line; JSON writes a line break inside a string as \n, so
    // contact text cannot end the value early.
    const QString start = QStringLiteral("var ") + name + QStringLiteral(" = ");
    const qsizetype at = page.indexOf(start);
    if (at < 0)
        return {};
    const qsizetype from = at + start.size();
    const qsizetype end = page.indexOf(QStringLiteral(";\n"), from);
    const QString value = page.mid(from, end - from);
    // A script value of null and a name that is not found both give an empty document. Its
    // object() is then empty and its texts read as "", which is how station() sees a refused
    // locator.
    if (value == QLatin1String("null"))
        return {};
    // A JSON value that is not an array or object is wrapped to be parsed.
    return QJsonDocument::fromJson(value.startsWith('[') || value.startsWith('{') ? value.toUtf8()
                                                                                  : ("[" + value.toUtf8() + "]"));
}

MapPoint point(const QString& call, const QString& mode = "SSB")
{
    return {call, "JN58TD", 48.145833333333336, 11.625, "20M", mode};
}

} // namespace

class TestMapPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row holds characters with a meaning of their own in some layer the page passes through:
    // quotes and backslashes in script strings, "<" for the HTML parser, and U+2028 and U+2029,
    // which older JavaScript takes as line ends inside a string.
    void hostileTextStaysData_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("apostrophe") << "O'X";
        QTest::newRow("escaped apostrophe") << "A\\'B";
        QTest::newRow("script end") << "</script><script>window.pwned=1</script>";
        QTest::newRow("markup") << "<b>x</b>";
        QTest::newRow("line separator") << QString("A") + QChar(0x2028) + "B" + QChar(0x2029);
        QTest::newRow("bar") << "K1|ABC";
        QTest::newRow("quote and backslash") << "\"\\";
    }
    void hostileTextStaysData()
    {
        QFETCH(QString, text);
        MapPoint p = point(text);
        // The same text goes into call, band and grid, so a field written to the page by a
        // different path than the call is caught as well.
        p.Band = text;
        p.Grid = text;
        const QString page = mappage::BuildADIFMapHTML({p}, "FN42", "", testAssets());
        const QJsonArray points = scriptValue(page, "points").array();
        // Exactly one point shows that the text did not break the array; the comparisons after it
        // show that the escaping is undone to the very same text when the JSON is parsed.
        QCOMPARE(points.size(), 1);
        const QJsonObject o = points[0].toObject();
        QCOMPARE(o["call"].toString(), text);
        QCOMPARE(o["grid"].toString(), text);
        QCOMPARE(o["band"].toString(), text);
        // Only the page's own two script ends, no "<" of the data, no raw separators.
        QCOMPARE(page.count(QStringLiteral("</script>")), 2);
        QVERIFY(!page.contains(QStringLiteral("<b>")));
        QVERIFY(!page.contains(QChar(0x2028)));
        QVERIFY(!page.contains(QChar(0x2029)));
        QVERIFY(page.endsWith(QStringLiteral("</html>")));
    }

    // The mode is upper-cased but not trimmed, and the digital flag depends on the exact result:
    // "ft8" counts, "FT8 " with its blank does not. JT65 stays false too, so the flag follows a
    // fixed set of names and not every digital mode.
    void markerColourAndMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("digital");
        QTest::newRow("ft8 lower case") << "ft8" << "FT8" << true;
        QTest::newRow("FT2") << "FT2" << "FT2" << true;
        QTest::newRow("DIGITAL") << "DIGITAL" << "DIGITAL" << true;
        QTest::newRow("FT8 and a blank") << "FT8 " << "FT8 " << false;
        QTest::newRow("JT65") << "JT65" << "JT65" << false;
        QTest::newRow("empty") << "" << "" << false;
    }
    void markerColourAndMode()
    {
        QFETCH(QString, mode);
        QFETCH(QString, shown);
        QFETCH(bool, digital);
        const QString page = mappage::BuildADIFMapHTML({point("K1ABC", mode)}, "", "", testAssets());
        const QJsonObject o = scriptValue(page, "points").array()[0].toObject();
        QCOMPARE(o["mode"].toString(), shown);
        QCOMPARE(o["digital"].toBool(), digital);
    }

    // A locator is trimmed and upper-cased before it is judged. Four and six characters pass,
    // three do not, and ZZ99 has a valid length but letters beyond R, the last one a locator field
    // can have.
    void station_data()
    {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("shown");
        QTest::newRow("subsquare with blanks") << " jn58td " << "JN58TD";
        QTest::newRow("square") << "FN42" << "FN42";
        QTest::newRow("three characters") << "JN5" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("no locator") << "ZZ99" << "";
    }
    void station()
    {
        QFETCH(QString, grid);
        QFETCH(QString, shown);
        const QString page = mappage::BuildADIFMapHTML({}, grid, "", testAssets());
        const QJsonObject s = scriptValue(page, "station").object();
        QCOMPARE(s["grid"].toString(), shown);
        // Only the six-character row has its position checked. The latitude has an endless
        // fraction and is compared at nine decimals, while 11.625 is exact in binary and can be
        // compared as it is.
        if (shown == QLatin1String("JN58TD")) {
            QCOMPARE(QString::number(s["lat"].toDouble(), 'f', 9), QStringLiteral("48.145833333"));
            QCOMPARE(s["lon"].toDouble(), 11.625);
        }
    }

    void numbersKeepTheirPointUnderAGermanLocale()
    {
        // A default-constructed QLocale is a copy of the current default. It is put back right
        // after the page is built and before the first check, because a failing check leaves the
        // function at once and would leave the German locale to the tests that follow.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString page = mappage::BuildADIFMapHTML({point("K1ABC")}, "JN58TD", "", testAssets());
        QLocale::setDefault(saved);
        // Cuts out just the line with the points, so digits elsewhere in the page can neither
        // satisfy nor spoil the checks. A German decimal comma would turn 48.1458333 into
        // 48,1458333, which also reads as two JSON numbers.
        const QString points = page.section(QStringLiteral("var points = "), 1).section('\n', 0, 0);
        QVERIFY2(points.contains(QStringLiteral("48.1458333")), qPrintable(points));
        QVERIFY(points.contains(QStringLiteral("11.625")));
        QVERIFY(!points.contains(QStringLiteral("48,14")));
    }

    void legendBox()
    {
        const mappage::Assets a = testAssets();
        // A legend of nothing but blanks gives no box at all, not an empty one.
        QVERIFY(!mappage::BuildADIFMapHTML({}, "", "   ", a).contains(QStringLiteral("id=\"legend\"")));
        // The legend goes into the page as it is, with its blanks and its <br>. BuildADIFMapHTML()
        // does not escape it, so values must be escaped when the legend is put together, as
        // legendEscapesValues() checks for BuildLegend().
        QVERIFY(mappage::BuildADIFMapHTML({}, "", " K1<br>x ", a).contains(QStringLiteral("<div id=\"legend\"> K1<br>x </div>")));
        // Local files for Leaflet and markers, the build's tile address.
        const QString page = mappage::BuildADIFMapHTML({}, "", "", a);
        QVERIFY(page.contains(QStringLiteral("<script src=\"file:///r/leaflet.js\"></script>")));
        QVERIFY(page.contains(QStringLiteral("\"https://tiles.example/{z}/{x}/{y}.png\"")));
        QVERIFY(!page.contains(QStringLiteral("unpkg")) && !page.contains(QStringLiteral("cdn")));
    }

    // Call, park reference and park name are escaped one by one, while the <br> between them stay
    // real line breaks. The count for QRZ grids is not set here and shows as 0, so that line
    // appears even without a number to report.
    void legendEscapesValues()
    {
        mappage::Legend l;
        l.adif = true;
        l.ownCall = "K1<b>X";
        l.dateText = mappage::AdifDateText("20250704");
        l.parkRef = "US-1&2";
        l.parkName = "<script>alert(1)</script> Park";
        l.points = 2;
        l.records = 3;
        l.digital = 1;
        l.phone = 1;
        l.stored = 1;
        l.pota = 1;
        l.notFound = 1;
        QCOMPARE(mappage::BuildLegend(l),
                 QStringLiteral("K1&lt;b&gt;X<br>07/04/2025<br>US-1&amp;2<br>&lt;script&gt;alert(1)&lt;/script&gt; Park<br>"
                                "2 of 3 QSOs Mapped<br><br>My Location (Yellow)<br>1 Digital (Green)<br>"
                                "1 Phone (Blue)<br><br>1 ADIF/Stored Grids<br>1 POTA Grids Added<br>"
                                "0 QRZ Grids Added<br>1 No QRZ Grid Found"));
        // The same legend with the flag off: "Selected QSOs" takes the place of the two park lines
        // although the park fields are still filled, and the stored grids get another caption. The
        // date text "d" appears as given, since formatting is left to AdifDateText().
        l.adif = false;
        l.dateText = "d";
        QVERIFY(mappage::BuildLegend(l).startsWith(QStringLiteral("K1&lt;b&gt;X<br>d<br>Selected QSOs<br>2 of 3")));
        QVERIFY(mappage::BuildLegend(l).contains(QStringLiteral("1 Previously Stored Grids<br>")));
    }

    // Only the plain eight-digit form is turned round, 20250704 to 07/04/2025. The dashed and the
    // empty text come back unchanged.
    void adifDate_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("shown");
        QTest::newRow("eight digits") << "20250704" << "07/04/2025";
        QTest::newRow("dashed") << "2025-07-04" << "2025-07-04";
        QTest::newRow("empty") << "" << "";
    }
    void adifDate()
    {
        QFETCH(QString, date);
        QFETCH(QString, shown);
        QCOMPARE(mappage::AdifDateText(date), shown);
    }
};

// The class with Q_OBJECT stands in a .cpp file, so the .moc file has to be included after it for
// the meta-object code to be built in.
ORV_TEST_MAIN(TestMapPage)
#include "test_map_page.moc"
