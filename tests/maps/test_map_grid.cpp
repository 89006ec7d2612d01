// Grid locators: the conversion's table and which grids a map can draw.
#include "TestMain.h"

#include "maps/modGrid.h"

class TestMapGrid : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void maidenheadToLatLon_data()
    {
        QTest::addColumn<QString>("locator");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::newRow("square") << "JN58" << 48.5 << 11.0;
        QTest::newRow("lower case subsquare") << "jn58td" << 48.145833333 << 11.625;
        QTest::newRow("surrounding blanks") << "  JN58TD  " << 48.145833333 << 11.625;
        QTest::newRow("five characters") << "JN58T" << 48.5 << 11.0;
        QTest::newRow("eight characters") << "JN58TD42" << 48.145833333 << 11.625;
        QTest::newRow("south-west square") << "AA00" << -89.5 << -179.0;
        QTest::newRow("south-west subsquare") << "AA00AA" << -89.979166667 << -179.958333333;
        QTest::newRow("north-east subsquare") << "RR99XX" << 89.979166667 << 179.958333333;
        QTest::newRow("three characters") << "JN5" << 0.0 << 0.0;
        QTest::newRow("empty") << "" << 0.0 << 0.0;
        QTest::newRow("field beyond R") << "ZZ99" << 169.5 << 339.0;
        QTest::newRow("digits as field") << "1234" << -235.5 << -493.0;
        QTest::newRow("letters as square") << "JNAB" << 40.5 << 1.0;
        QTest::newRow("subsquare beyond X") << "JN58YZ" << 49.0625 << 12.041666667;
    }
    void maidenheadToLatLon()
    {
        QFETCH(QString, locator);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        double lat = 99;
        double lon = 99;
        modGrid::MaidenheadToLatLon(locator, lat, lon);
        QCOMPARE(QString::number(lat, 'f', 9), QString::number(latitude, 'f', 9));
        QCOMPARE(QString::number(lon, 'f', 9), QString::number(longitude, 'f', 9));
    }

    void mapLocator_data()
    {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("usable");
        QTest::newRow("square") << "FN42" << "FN42";
        QTest::newRow("subsquare, blanks, lower case") << " fn42ab " << "FN42AB";
        QTest::newRow("corner") << "RR99XX" << "RR99XX";
        QTest::newRow("two letters") << "FN" << "";
        QTest::newRow("field beyond R") << "ZZ99" << "";
        QTest::newRow("letters as square") << "JNAB" << "";
        QTest::newRow("subsquare beyond X") << "JN58YZ" << "";
        QTest::newRow("five characters") << "JN58T" << "";
        QTest::newRow("blank") << "   " << "";
        QTest::newRow("eight characters") << "FN31PR12" << "FN31PR12";
        QTest::newRow("ten characters, lower case") << " fn31pr12ab " << "FN31PR12AB";
        QTest::newRow("twelve characters") << "FN31PR12AB34" << "FN31PR12AB34";
        QTest::newRow("seventh character alone") << "FN31PR1" << "FN31PR";
        QTest::newRow("letters as the extended pair") << "FN31PRAB" << "FN31PR";
        QTest::newRow("extended letters beyond X") << "FN31PR12YZ" << "FN31PR12";
        QTest::newRow("eight characters, subsquare beyond X") << "JN58YZ12" << "";
        QTest::newRow("eight characters, letters as square") << "JNAB12CD" << "";
    }
    void mapLocator()
    {
        QFETCH(QString, grid);
        QFETCH(QString, usable);
        QCOMPARE(MapUsableGrid(grid), usable);
        QCOMPARE(modGrid::IsMapLocator(grid), !usable.isEmpty());
        // Placed by its first six characters, whatever follows.
        if (usable.size() > 6) {
            double lat = 0, lon = 0, lat6 = 1, lon6 = 1;
            modGrid::MaidenheadToLatLon(usable, lat, lon);
            modGrid::MaidenheadToLatLon(usable.left(6), lat6, lon6);
            QCOMPARE(lat, lat6);
            QCOMPARE(lon, lon6);
        }
    }
};

ORV_TEST_MAIN(TestMapGrid)
#include "test_map_grid.moc"
