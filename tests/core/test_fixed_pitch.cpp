// The windows whose text lines up in columns get a fixed-pitch face on any
// machine. The test runs under a font configuration (the machine's own, with
// one rule more) in which the desktop's "monospace" is a proportional face.
#include "TestMain.h"

#include "core/Platform.h"
#include "mail/wndEditEmailBody.h"
#include "menus/wndTextViewer.h"
#include "pota/wndPOTADuplicateReview.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QListWidget>
#include <QPlainTextEdit>

namespace {

// Before the application exists, which is before main().
const bool kFontConfig = [] { return qputenv("FONTCONFIG_FILE", ORV_FONT_CONFIG); }();

bool drawnFixed(const QFont& font) { return QFontInfo(font).fixedPitch(); }

} // namespace

class TestFixedPitch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The trap is set: asking for the desktop's fixed font alone gives a
        // proportional face here.
        QVERIFY(kFontConfig);
        QVERIFY(!drawnFixed(QFontDatabase::systemFont(QFontDatabase::FixedFont)));
    }

    void chosenFaceIsFixedPitch_data()
    {
        QTest::addColumn<QString>("preferred");
        QTest::addColumn<QString>("family"); // empty: any fixed-pitch family
        QTest::newRow("installed fixed face") << "DejaVu Sans Mono" << "DejaVu Sans Mono";
        QTest::newRow("proportional face asked for") << "DejaVu Sans" << "";
        QTest::newRow("face not installed") << "Menlo" << "";
        QTest::newRow("none asked for") << "" << "";
    }

    void chosenFaceIsFixedPitch()
    {
        QFETCH(QString, preferred);
        QFETCH(QString, family);
        const QFont font = platform::fixedPitchFont(preferred);
        const QFontInfo drawn(font);
        QVERIFY2(drawn.fixedPitch(), qPrintable(drawn.family()));
        QVERIFY(QFontDatabase::isFixedPitch(drawn.family()));
        if (!family.isEmpty())
            QCOMPARE(drawn.family(), family);
        // Wide and narrow letters take the same room.
        const QFontMetricsF metrics(font);
        QCOMPARE(metrics.horizontalAdvance(QStringLiteral("WWWW")), metrics.horizontalAdvance(QStringLiteral("iiii")));
    }

    void windowsWithColumnsUseIt()
    {
        wndTextViewer viewer;
        QVERIFY2(drawnFixed(viewer.txt->font()), qPrintable(QFontInfo(viewer.txt->font()).family()));
        QCOMPARE(viewer.txt->font().pixelSize(), 13);

        wndPOTADuplicateReview& review = wndPOTADuplicateReview::instance();
        QVERIFY2(drawnFixed(review.txtReport->font()), qPrintable(QFontInfo(review.txtReport->font()).family()));
        QCOMPARE(review.txtReport->font().pointSize(), 12);
        review.close();

        wndEditEmailBody editor(&Window1::instance());
        QVERIFY2(drawnFixed(editor.lstTokens->font()), qPrintable(QFontInfo(editor.lstTokens->font()).family()));
        QCOMPARE(editor.lstTokens->font().pixelSize(), 14);
    }
};

ORV_TEST_MAIN(TestFixedPitch)
#include "test_fixed_pitch.moc"
