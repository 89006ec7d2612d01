// The editor's preview: colours, styles, comment length, hidden fields and
// the free text gate, read from the rendered pixels; and the main card and
// the preview drawing the same pixels where their rules agree.
#include "EditorTestSupport.h"
#include "RecordingSeam.h"
#include "TestMain.h"

#include "mainwindow/CurrentContact.h"

#include <QTest>

using namespace editortest;

namespace {

// The base picture is filled with exactly this colour, and ink() and rightmostInk() count every
// pixel that differs from it as drawn. Text in this colour would be invisible to both.
const QColor kBackground(40, 40, 40);

// Asks for an exact match on one pixel. Smoothed glyph edges blend with the background and do not
// match, so the text has to be large enough to have fully covered pixels.
bool hasColour(const QImage& img, const QColor& c, const QRect& area)
{
    // Clipping lets a caller name an area that reaches past the card. If nothing overlaps, the
    // rectangle is empty, its bottom lies above its top, and the loops do not run.
    const QRect r = area.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixelColor(x, y) == c)
                return true;
    return false;
}

// Pixels that differ from the background in the area.
int ink(const QImage& img, const QRect& area)
{
    int n = 0;
    const QRect r = area.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixelColor(x, y) != kBackground)
                ++n;
    return n;
}

// Walks the columns from the right edge inwards and stops at the first one with a drawn pixel,
// which makes it a measure of text length when the start X is fixed. A card with nothing on it
// gives -1.
int rightmostInk(const QImage& img)
{
    for (int x = img.width() - 1; x >= 0; --x)
        for (int y = 0; y < img.height(); ++y)
            if (img.pixelColor(x, y) != kBackground)
                return x;
    return -1;
}

} // namespace

// Each test calls blank(), types into the editor's fields and compares rendered pixels. There are
// two ways to draw: render() goes through DoRefresh(), which first reads the fields back into
// GlobalVariables, while a direct RefreshCard() leaves those values alone. Tests that must tell a
// field from its value use the second.
class TestEditorPreview : public QObject {
    Q_OBJECT

    testsupport::RecordingSeam seam;
    // Null until blank() makes an editor, so a test must call blank() before it touches a field.
    std::unique_ptr<wndZIZEdudaz> e;

    // An editor on a plain background with nothing placed, every font large.
    void blank()
    {
        e = newEditor();
        cardtest::clearLayout();
        using namespace GlobalVariables;
        INFOFONT = FST1FONT = FST2FONT = FST3FONT = QStringLiteral("DejaVu Sans");
        INFOFONTSIZE = FST1FONTSIZE = FST2FONTSIZE = FST3FONTSIZE = 12;
        INFOFONTCOLOR = QStringLiteral("WHITE");
        Callsign = QStringLiteral("MMM");
        // With no power value, the power item shrinks to its unit letter, which
        // hiddenAndNegativePositions() relies on.
        ContactPower.clear();
        e->mBaseCard = cardtest::solidPicture(800, 300, kBackground);
        // Copies the values set above into the fields. It has to come after them, because the next
        // render() reads the fields back and would otherwise overwrite the values with old text.
        e->UpdateUIFromSettings();
        // Drops whatever was reported while setting up, so a test sees the messages of its own
        // renders.
        seam.messages.clear();
    }

    // Returns the picture by value, so a test can keep one render and compare it with a later one.
    QImage render()
    {
        e->DoRefresh();
        return e->mRenderedCard;
    }

private Q_SLOTS:
    // Qt Test runs this after each test function and each data row, also when a check failed
    // halfway, so an editor does not live on into the next row.
    void cleanup() { e.reset(); }

    void informationColour_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("message");
        // Empty or blank text means black and is not an error, unlike the rejected words further
        // down, which also draw black but report a message.
        QTest::newRow("empty") << "" << QColor(0, 0, 0) << "";
        QTest::newRow("blank") << "   " << QColor(0, 0, 0) << "";
        QTest::newRow("red with blanks") << " rEd " << QColor(255, 0, 0) << "";
        QTest::newRow("hex") << "#00FF7F" << QColor(0, 255, 127) << "";
        // A hex colour needs exactly six digits after the hash: three and seven are both refused,
        // and the short form is not expanded to red.
        QTest::newRow("three digits") << "#F00" << QColor(0, 0, 0) << "Error getting font color: Invalid hex color.";
        QTest::newRow("seven") << "#FF00000" << QColor(0, 0, 0) << "Error getting font color: Invalid hex color.";
        // Without the hash the text is taken for a colour name, hence the different message.
        QTest::newRow("no hash") << "FF0000" << QColor(0, 0, 0)
                                 << "Error getting font color: Unknown color name: FF0000";
        // The preview does not know this name although the font picker does. The picker writes its
        // choice back as hex, so the name itself does not reach the field that way.
        QTest::newRow("orange") << "orange" << QColor(0, 0, 0)
                                << "Error getting font color: Unknown color name: orange";
    }
    void informationColour()
    {
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        QFETCH(QString, message);
        blank();
        fieldOf(*e, "txtCALLSIGN_X")->setText(QStringLiteral("20"));
        fieldOf(*e, "txtCallsign_Y")->setText(QStringLiteral("20"));
        fieldOf(*e, "txtINFOFONTCOLOR")->setText(text);
        const QImage card = render();
        QCOMPARE(card.size(), QSize(800, 300));
        QVERIFY(hasColour(card, colour, QRect(0, 0, 400, 150)));
        // Joining the whole list also catches a message reported twice, which would read as two
        // texts with a bar between them.
        QCOMPARE(seam.messages.join(QLatin1Char('|')), message);
    }

    void styleWordsFromTheField_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("plain");
        // Style words count when they stand alone or are joined by a plus sign. Run together or
        // split by a space they are not recognised and the text draws as regular.
        QTest::newRow("Bold") << "Bold" << false;
        QTest::newRow("BOLD+ITALIC") << "BOLD+ITALIC" << false;
        QTest::newRow("one word") << "BOLDITALIC" << true;
        QTest::newRow("with a space") << "BOLD ITALIC" << true;
        QTest::newRow("empty") << "" << true;
    }
    void styleWordsFromTheField()
    {
        QFETCH(QString, word);
        QFETCH(bool, plain);
        blank();
        fieldOf(*e, "txtCALLSIGN_X")->setText(QStringLiteral("20"));
        fieldOf(*e, "txtINFOFONTSTYLE")->setText(QStringLiteral("REGULAR"));
        const QImage regular = render();
        fieldOf(*e, "txtINFOFONTSTYLE")->setText(word);
        // The layout value is not what the preview reads.
        GlobalVariables::INFOFONTSTYLE = QStringLiteral("BOLD");
        // Draws without read-back, so the value stays BOLD while the field holds the row's word.
        // The rows marked plain prove that the field is the source: had the value been used, they
        // would differ from the regular picture.
        e->RefreshCard();
        QCOMPARE(e->mRenderedCard == regular, plain);
    }

    void commentLengthFromTheField()
    {
        blank();
        fieldOf(*e, "txtComment_X")->setText(QStringLiteral("5"));
        fieldOf(*e, "txtComment_Y")->setText(QStringLiteral("100"));
        // Draws the sample comment with the given text as its length limit, leaving position and
        // font alone so that pictures can be compared directly.
        const auto withLimit = [&](const char* text) {
            fieldOf(*e, "txtMAXCOMMENTLEN")->setText(QLatin1String(text));
            return render();
        };
        const QImage whole = withLimit("0");
        // Empty, negative and non-numeric limits act like 0, which means no limit.
        for (const char* same : {"", "-5", "abc"})
            QVERIFY2(withLimit(same) == whole, same);
        // A fraction is cut off, not rounded: 12.9 limits to 12 characters, not 13.
        QCOMPARE(withLimit("12.9"), withLimit("12"));
        const QImage ten = withLimit("10");
        // The comment starts at X 5 in each picture, so fewer characters end further left. The
        // strict comparisons also need the sample comment to be longer than 12 characters.
        QVERIFY(rightmostInk(ten) < rightmostInk(withLimit("12")));
        QVERIFY(rightmostInk(withLimit("12")) < rightmostInk(whole));
        // Placeholders in the comment are not replaced: the sample comment
        // is drawn as it is, the same length as in test editing.
        QVERIFY(seam.messages.isEmpty());
    }

    void hiddenAndNegativePositions()
    {
        blank();
        // An X of 0 hides an item whatever its Y is.
        fieldOf(*e, "txtComment_X")->setText(QStringLiteral("0"));
        fieldOf(*e, "txtComment_Y")->setText(QStringLiteral("100"));
        QCOMPARE(ink(render(), QRect(0, 0, 800, 300)), 0);
        // A negative X does not hide: the text starts 30 pixels left of the card and the rest of
        // it still shows at the edge.
        fieldOf(*e, "txtCALLSIGN_X")->setText(QStringLiteral("-30"));
        QVERIFY(ink(render(), QRect(0, 0, 100, 120)) > 0);
        // Power with no value and an X: a lone "w".
        fieldOf(*e, "txtCALLSIGN_X")->setText(QStringLiteral("0"));
        fieldOf(*e, "txtPwr_X")->setText(QStringLiteral("400"));
        fieldOf(*e, "txtPwr_Y")->setText(QStringLiteral("150"));
        const QImage w = render();
        QVERIFY(ink(w, QRect(400, 150, 100, 120)) > 0);
        // The callsign was hidden again above, so the power item is the one thing drawn. Stopping
        // at 390 leaves ten pixels of room for a glyph that reaches left of its X.
        QCOMPARE(ink(w, QRect(0, 0, 390, 300)), 0);
    }

    void freeTextStyleAndColourNeedTheFieldsX()
    {
        blank();
        using namespace GlobalVariables;
        // Set as values and not through the fields, because RefreshCard() takes the text and its
        // position from here.
        FST1 = QStringLiteral("MMM");
        FST1_X = 300;
        FST1_Y = 40;
        fieldOf(*e, "txtFST1FontColor")->setText(QStringLiteral("RED"));
        fieldOf(*e, "txtFST1_X")->setText(QStringLiteral("0"));
        e->RefreshCard(); // no read-back: the value draws, the field closes the gate
        // With 0 in the X field the line is still drawn at its value's 300, but the colour field
        // is ignored and the text comes out black.
        QVERIFY(hasColour(e->mRenderedCard, Qt::black, QRect(300, 0, 300, 200)));
        QVERIFY(!hasColour(e->mRenderedCard, Qt::red, QRect(0, 0, 800, 300)));
        fieldOf(*e, "txtFST1_X")->setText(QStringLiteral("300"));
        e->RefreshCard();
        QVERIFY(hasColour(e->mRenderedCard, Qt::red, QRect(300, 0, 300, 200)));
        // A rejected colour of line 2 names line 2 and leaves line 1 red.
        FST2 = QStringLiteral("MMM");
        FST2_X = 20;
        FST2_Y = 150;
        fieldOf(*e, "txtFST2_X")->setText(QStringLiteral("20"));
        fieldOf(*e, "txtFST2FontColor")->setText(QStringLiteral("#12"));
        e->RefreshCard();
        QCOMPARE(seam.lastMessage(), QStringLiteral("Error setting FST2 font style/color: Invalid hex color."));
        QVERIFY(hasColour(e->mRenderedCard, Qt::red, QRect(300, 0, 300, 140)));
        QVERIFY(hasColour(e->mRenderedCard, Qt::black, QRect(0, 140, 300, 160)));
    }

    void fontSizeZeroDrawsAtOne()
    {
        blank();
        fieldOf(*e, "txtCALLSIGN_X")->setText(QStringLiteral("20"));
        fieldOf(*e, "txtINFOFONTSIZE")->setText(QStringLiteral("0"));
        // Both renders hold the same text, so the count of drawn pixels stands for the size of the
        // glyphs.
        const int tiny = ink(render(), QRect(0, 0, 800, 300));
        fieldOf(*e, "txtINFOFONTSIZE")->setText(QStringLiteral("12"));
        QVERIFY(tiny < ink(render(), QRect(0, 0, 800, 300)));
    }

    void liveEditingDrawsTheMainWindowsSatelliteName()
    {
        blank();
        Window1& w = Window1::instance();
        w.SAT_NAME = QStringLiteral("AO-91");
        fieldOf(*e, "txtSATNameX")->setText(QStringLiteral("20"));
        fieldOf(*e, "txtSATNameY")->setText(QStringLiteral("20"));
        QCOMPARE(ink(render(), QRect(0, 0, 800, 300)), 0); // test editing: none yet
        // From here on a refresh copies the satellite name from the main window into
        // GlobalVariables, where the drawing finds it.
        e->UseCurrentCardData = true;
        render();
        QCOMPARE(GlobalVariables::SAT_NAME, QStringLiteral("AO-91"));
        QVERIFY(ink(e->mRenderedCard, QRect(0, 0, 800, 300)) > 0);
        e->UseCurrentCardData = false;
        // Clearing the window's name has no effect now, since test editing does not copy it and
        // the earlier copy still stands.
        w.SAT_NAME.clear();
        QVERIFY(ink(render(), QRect(0, 0, 800, 300)) > 0); // test editing keeps the last one
        GlobalVariables::SAT_NAME.clear();
    }

    void mainCardAndPreviewAgree()
    {
        blank();
        using namespace GlobalVariables;
        CALLSIGN_X = 30;
        CALLSIGN_Y = 20;
        CALLSIGN_PAD = 8;
        MONTH_X = 400;
        MONTH_Y = 20;
        FREQ_X = 30;
        FREQ_Y = 150;
        PWR_X = 400;
        PWR_Y = 150;
        INFOFONTSTYLE = QStringLiteral("BOLD");
        INFOFONTCOLOR = QStringLiteral("#FFCC00");
        FST3 = QStringLiteral("Hello <MYCALL>");
        FST3_X = 200;
        FST3_Y = 220;
        FST3FONTSTYLE = QStringLiteral("ITALIC");
        FST3FONTCOLOR = QStringLiteral("yellow");
        Callsign = QStringLiteral("DL1ABC");
        ContactMonth = QStringLiteral("05");
        ContactFrequency = QStringLiteral("14.074");
        ContactPower = QStringLiteral("100");
        Window1& w = Window1::instance();
        // Live editing copies this name into the shared values, so one left by another test would
        // appear in the preview.
        w.SAT_NAME.clear();
        w.mBaseCard = e->mBaseCard;
        w.RefreshCard();
        // Live editing makes the preview use the contact values set above, as the main card does,
        // instead of the sample contact.
        e->UseCurrentCardData = true;
        // The fields still hold the cleared layout from blank(). Without this copy, DoRefresh()
        // would read those back over the positions and styles set above.
        e->UpdateUIFromSettings();
        e->DoRefresh();
        QVERIFY(seam.messages.isEmpty());
        QCOMPARE(e->mRenderedCard, w.mRenderedCard);
    }
};

ORV_TEST_MAIN(TestEditorPreview)
#include "test_editor_preview.moc"
