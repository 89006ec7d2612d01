// Theme colours in the light and dark appearance, the label styling and the
// colours the main window and its panel get when they open.
#include "TestMain.h"
#include "WindowFixture.h"

#include "mainwindow/ConRightPanel.h"
#include "mainwindow/modTheme.h"

#include <QCheckBox>
#include <QLabel>

namespace {
QColor textOf(const QWidget* w) { return w->palette().color(QPalette::WindowText); }
} // namespace

class TestTheme : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        Window1::destroyInstance();
        modTheme::SetAppearanceOverride(false);
        modTheme::ApplyApplicationPalette();
    }

    void coloursFollowAppearance_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("windowBG");
        QTest::addColumn<QColor>("panelBG");
        QTest::addColumn<QColor>("primary");
        QTest::addColumn<QColor>("secondary");
        QTest::addColumn<QColor>("blue");
        QTest::addColumn<QColor>("yellow");
        QTest::newRow("light") << false << QColor(0xF4F4F4) << QColor(0xF8F8F8) << QColor(0x111111)
                               << QColor(0x444444) << QColor(0x005A9E) << QColor(0xA06A00);
        QTest::newRow("dark") << true << QColor(0x1E1E1E) << QColor(0x252525) << QColor(0xF2F2F2)
                              << QColor(0xCFCFCF) << QColor(0x66B3FF) << QColor(0xFFD84D);
    }

    void coloursFollowAppearance()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, windowBG);
        QFETCH(QColor, panelBG);
        QFETCH(QColor, primary);
        QFETCH(QColor, secondary);
        QFETCH(QColor, blue);
        QFETCH(QColor, yellow);
        modTheme::SetAppearanceOverride(dark);
        QCOMPARE(modTheme::IsDark(), dark);
        QCOMPARE(modTheme::WindowBG(), windowBG);
        QCOMPARE(modTheme::CardPanelBG(), panelBG);
        QCOMPARE(modTheme::PrimaryText(), primary);
        QCOMPARE(modTheme::SecondaryText(), secondary);
        QCOMPARE(modTheme::AccentBlue(), blue);
        QCOMPARE(modTheme::AccentYellow(), yellow);

        QLabel label;
        modTheme::StyleLabel(&label, true);
        QCOMPARE(textOf(&label), secondary);
        modTheme::StyleLabel(&label, false);
        QCOMPARE(textOf(&label), primary);

        // The window and its panel take the colours of the appearance at opening.
        Window1& w = testsupport::openMainWindow();
        QCOMPARE(w.palette().color(QPalette::Window), windowBG);
        QCOMPARE(textOf(w.lblComment), primary);
        QCOMPARE(textOf(w.lblFlashStatus), primary);
        ConRightPanel* p = w.ConRightPanel1;
        QCOMPARE(p->palette().color(QPalette::Window), panelBG);
        QCOMPARE(textOf(p->lblCall), blue);
        // The opening's first load finds no contacts: the empty display
        // writes "No Data Available" in yellow over the theme's blue.
        QCOMPARE(textOf(p->lblMessage), QColor(255, 255, 0));
        QCOMPARE(textOf(p->lblUpdateAvailable), yellow);
        for (QLabel* l : {p->lblUserEmail, p->lblCheckpoint, p->lblMaxComment, p->lblProcessStatus,
                          p->lblMailLine1, p->lblMailLine4, p->lblOffline}) {
            QCOMPARE(textOf(l), QColor(Qt::white));
            QVERIFY(!l->autoFillBackground());
        }
        // Standard controls read well on the window background in either appearance.
        const QColor checkText = w.chkExclude->palette().color(QPalette::WindowText);
        QVERIFY(qAbs(checkText.lightness() - windowBG.lightness()) > 120);

        // A colour once given stays when the appearance changes; a new call resolves afresh.
        modTheme::SetAppearanceOverride(!dark);
        QCOMPARE(textOf(w.lblComment), primary);
        QVERIFY(modTheme::WindowBG() != windowBG);
    }

    void stylingWithoutTargetDoesNothing()
    {
        modTheme::StyleLabel(nullptr, true);
        modTheme::StyleAccentBlueLabel(nullptr);
        modTheme::StyleAccentYellowLabel(nullptr);
        modTheme::ForceLightPanelLabel(nullptr);
        modTheme::ApplyConRightPanelTheme(nullptr);
    }

    void systemAppearanceFromPaletteWhenNothingElseTells()
    {
        // No override: with no colour scheme from Qt or the desktop portal the
        // application palette's window lightness decides.
        modTheme::SetAppearanceOverride(std::nullopt);
        QPalette darkPalette = QGuiApplication::palette();
        darkPalette.setColor(QPalette::Window, QColor(0x202020));
        const QPalette before = QGuiApplication::palette();
        QApplication::setPalette(darkPalette);
        const bool darkSeen = modTheme::IsDark();
        QApplication::setPalette(before);
        if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("a desktop session may state its own preference");
        QVERIFY(darkSeen);
        QVERIFY(!modTheme::IsDark());
    }
};

ORV_TEST_MAIN(TestTheme)
#include "test_theme.moc"
