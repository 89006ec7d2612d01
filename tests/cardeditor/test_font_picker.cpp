// The font picker and the editor's font choice: what the picker starts
// from, what OK, Cancel, the close box and Escape leave, and the colour and
// style words written back into the fields.
#include "EditorTestSupport.h"
#include "RecordingSeam.h"
#include "TestMain.h"

#include "cardeditor/EditorRules.h"
#include "cardeditor/wndFontPicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace editortest;

// Most tests use a picker without running its modal loop: they set its controls, click its buttons
// and read the Selected fields. The last one opens it from the editor, where the seam hands over
// the dialog and the test's handler plays the operator.
class TestFontPicker : public QObject {
    Q_OBJECT

    testsupport::RecordingSeam seam;

private Q_SLOTS:
    void newPickerShowsItsDefaults()
    {
        wndFontPicker p;
        QCOMPARE(p.windowTitle(), QStringLiteral("Font Picker"));
        QCOMPARE(p.size(), QSize(500, 360));
        // Arial and 18 are also what the picker falls back to when a name is blank or a size
        // unusable, as later tests show.
        QCOMPARE(p.cbFontName->currentText(), QStringLiteral("Arial"));
        QCOMPARE(p.cbFontSize->currentText(), QStringLiteral("18"));
        QVERIFY(!p.chkBold->isChecked() && !p.chkItalic->isChecked());
        QCOMPARE(p.txtHexColor->text(), QStringLiteral("#FFFFFF"));
        QCOMPARE(p.lblColorSample->text(), QStringLiteral("R:255 G:255 B:255"));
        QStringList sizes;
        for (int i = 0; i < p.cbFontSize->count(); ++i)
            sizes << p.cbFontSize->itemText(i);
        QCOMPARE(sizes.join(QLatin1Char(',')), QStringLiteral("4,5,6,7,8,9,10,11,12,14,16,18,20,24,28,32,36,48,72"));
        QStringList names;
        for (int i = 0; i < p.cbFontName->count(); ++i)
            names << p.cbFontName->itemText(i);
        QVERIFY(!names.isEmpty());
        QStringList sorted = names;
        // Compares without regard to case, as the list must be ordered that way; a plain
        // comparison would put lower-case names after the capitals.
        std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        QCOMPARE(names, sorted);
    }

    void setupShowsTheFont_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<QString>("shownSize");
        // Trims the name and swaps a size that is not positive for the default 18.
        QTest::newRow("blanks trimmed, size 0") << "  DejaVu Sans " << 0 << "DejaVu Sans" << "18";
        QTest::newRow("blank name, size -3") << "   " << -3 << "Arial" << "18";
        // A font missing from the list is kept as text, so a layout made on another computer does
        // not lose its font name.
        QTest::newRow("unknown font kept") << "Font Of Elsewhere" << 40 << "Font Of Elsewhere" << "40";
    }
    void setupShowsTheFont()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        QFETCH(QString, shownName);
        QFETCH(QString, shownSize);
        wndFontPicker p;
        p.Setup(name, size, true, false, QColor(255, 0, 0));
        QCOMPARE(p.cbFontName->currentText(), shownName);
        // Setup() fills the Selected fields as well as the controls, so they are right before OK
        // is clicked.
        QCOMPARE(p.SelectedFontName, shownName);
        QCOMPARE(p.cbFontSize->currentText(), shownSize);
        QCOMPARE(p.SelectedFontSize, shownSize.toLongLong());
        QVERIFY(p.chkBold->isChecked() && !p.chkItalic->isChecked());
        QCOMPARE(p.txtHexColor->text(), QStringLiteral("#FF0000"));
        QCOMPARE(p.lblColorSample->text(), QStringLiteral("R:255 G:0 B:0"));
    }

    void okTakesTheControls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<QString>("resultName");
        QTest::addColumn<int>("resultSize");
        QTest::addColumn<QString>("style");
        QTest::newRow("both") << "DejaVu Serif" << "24" << true << true << "DejaVu Serif" << 24 << "BOLD+ITALIC";
        // The fraction is cut off, so 12.9 gives 12.
        QTest::newRow("bold") << "X" << "12.9" << true << false << "X" << 12 << "BOLD";
        // Text that is no number gives the default 18, not the 30 that the picker was set up with.
        QTest::newRow("italic") << "X" << "abc" << false << true << "X" << 18 << "ITALIC";
        QTest::newRow("plain, blank name") << "  " << "-5" << false << false << "Arial" << 18 << "REGULAR";
        // The listed sizes stop at 72, but a typed size may be larger.
        QTest::newRow("large") << "X" << "1000" << false << false << "X" << 1000 << "REGULAR";
    }
    void okTakesTheControls()
    {
        QFETCH(QString, name);
        QFETCH(QString, size);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(QString, resultName);
        QFETCH(int, resultSize);
        QFETCH(QString, style);
        wndFontPicker p;
        // The size 30 differs from the default 18, so a result of 18 can be told from a kept
        // starting size. The unusual colour shows that OK passes it on unchanged.
        p.Setup(QStringLiteral("Arial"), 30, false, false, QColor(1, 2, 3));
        // Typed as free text, since names such as X need not be in the list.
        p.cbFontName->setEditText(name);
        p.cbFontSize->setEditText(size);
        p.chkBold->setChecked(bold);
        p.chkItalic->setChecked(italic);
        p.btnOK->click();
        QVERIFY(p.WasAccepted);
        QCOMPARE(p.SelectedFontName, resultName);
        QCOMPARE(p.SelectedFontSize, qint64(resultSize));
        QCOMPARE(p.StyleText(), style);
        QCOMPARE(p.SelectedColor, QColor(1, 2, 3));
    }

    void sizeEditsKeepTheLastGoodSize()
    {
        wndFontPicker p;
        p.Setup(QStringLiteral("Arial"), 30, false, false, Qt::white);
        // An unusable size leaves the last good one in place while editing. This differs from OK,
        // which turns an unusable size into 18.
        p.cbFontSize->setEditText(QStringLiteral("0"));
        QCOMPARE(p.SelectedFontSize, qint64(30));
        p.cbFontSize->setEditText(QStringLiteral("40"));
        QCOMPARE(p.SelectedFontSize, qint64(40));
    }

    void cancelCloseBoxAndEscapeAcceptNothing()
    {
        {
            wndFontPicker p;
            p.show();
            // A changed control must not count as a choice when the picker is cancelled.
            p.chkBold->setChecked(true);
            p.btnCancel->click();
            QVERIFY(!p.WasAccepted);
            QVERIFY(!p.isVisible());
        }
        {
            wndFontPicker p;
            p.show();
            // The close is refused, so close() returns false, yet the window disappears. The
            // object stays usable and its owner can still read WasAccepted.
            QVERIFY(!p.close()); // the close box only hides
            QVERIFY(!p.WasAccepted);
            QVERIFY(!p.isVisible());
        }
        {
            wndFontPicker p;
            p.show();
            // Neither key ends the picker: Escape does not cancel it and Return does not press OK.
            QTest::keyClick(&p, Qt::Key_Escape);
            QTest::keyClick(&p, Qt::Key_Return);
            QVERIFY(p.isVisible());
            QVERIFY(!p.WasAccepted);
            p.btnCancel->click();
        }
    }

    void colourCanBeChosen()
    {
        wndFontPicker p;
        // One answer for two clicks: the second click finds the queue empty, which acts as a
        // cancelled chooser and keeps the colour.
        seam.colorAnswers << QColor(10, 20, 30);
        p.btnColor->click();
        QCOMPARE(p.SelectedColor, QColor(10, 20, 30));
        // Each part is written as two upper-case hex digits with a leading zero where needed: 10,
        // 20 and 30 become 0A, 14 and 1E.
        QCOMPARE(p.txtHexColor->text(), QStringLiteral("#0A141E"));
        QCOMPARE(p.lblColorSample->text(), QStringLiteral("R:10 G:20 B:30"));
        p.btnColor->click(); // cancelled chooser
        QCOMPARE(p.SelectedColor, QColor(10, 20, 30));
        p.txtHexColor->setText(QStringLiteral("#00ff80"));
        // A complete typed code takes effect at once, and lower case is accepted: ff is 255 and 80
        // is 128.
        QCOMPARE(p.SelectedColor, QColor(0, 255, 128));
        p.txtHexColor->setText(QStringLiteral("#00ff8")); // incomplete: no change
        QCOMPARE(p.SelectedColor, QColor(0, 255, 128));
    }

    void colourWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hex");
        QTest::newRow("#ff8800") << "#ff8800" << "#FF8800";
        // The picker is more lenient than the preview, which takes six digits without a hash for
        // an unknown colour name.
        QTest::newRow("FF8800") << "FF8800" << "#FF8800";
        QTest::newRow("blanks") << "  ff8800 " << "#FF8800";
        // Three digits are not expanded. This row cannot show it, as white is also the fallback,
        // but they are no special case in the table.
        QTest::newRow("#FFF") << "#FFF" << "#FFFFFF";
        QTest::newRow("#RED") << "#RED" << "#FFFFFF";
        QTest::newRow("orange") << "orange" << "#FFA500";
        QTest::newRow("WHITE") << "WHITE" << "#FFFFFF";
        QTest::newRow("grey") << "Grey" << "#808080";
        QTest::newRow("black") << "black" << "#000000";
        QTest::newRow("empty") << "" << "#FFFFFF";
        // Text that is not understood gives white without an error, where the preview would draw
        // black and report it.
        QTest::newRow("unknown") << "teal" << "#FFFFFF";
        // Guards the leading zeros: without them the code would be too short to be read back.
        QTest::newRow("small component") << "#0A0A0A" << "#0A0A0A";
    }
    void colourWords()
    {
        QFETCH(QString, text);
        QFETCH(QString, hex);
        // Goes from text to colour and back to text, so one comparison covers both conversions.
        QCOMPARE(editorrules::HexFromColor(editorrules::ColorFromText(text)), hex);
    }

    void fontChoiceWritesTheFourFields()
    {
        auto e = newEditor();
        // The fields are filled untidily on purpose, with blanks, a fraction, lower case and a
        // colour name, to show that the editor cleans them for the picker and writes back the tidy
        // form.
        fieldOf(*e, "txtFST2Font")->setText(QStringLiteral(" DejaVu Sans "));
        fieldOf(*e, "txtFST2FontSize")->setText(QStringLiteral("12.9"));
        fieldOf(*e, "txtFST2FontStyle")->setText(QStringLiteral(" bold+italic "));
        fieldOf(*e, "txtFST2FontColor")->setText(QStringLiteral("orange"));
        QString startName;
        qint64 startSize = 0;
        bool startBold = false;
        bool startItalic = false;
        // Runs in place of the modal loop. The editor has already set the picker up, so the
        // starting values can be read before anything changes. The cast holds because the font
        // buttons used here open no other kind of dialog.
        seam.onDialog = [&](QDialog& d) {
            auto& p = static_cast<wndFontPicker&>(d);
            startName = p.SelectedFontName;
            startSize = p.SelectedFontSize;
            startBold = p.SelectedBold;
            startItalic = p.SelectedItalic;
            // Unticking Bold leaves Italic, so the style field must change from both words to
            // ITALIC.
            p.chkBold->setChecked(false);
            p.btnOK->click();
            return int(QDialog::Accepted);
        };
        const int before = e->mRenderCount;
        e->btnFST2->click();
        QCOMPARE(startName, QStringLiteral("DejaVu Sans"));
        QCOMPARE(startSize, qint64(12));
        QVERIFY(startBold && startItalic);
        QCOMPARE(fieldOf(*e, "txtFST2Font")->text(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(fieldOf(*e, "txtFST2FontSize")->text(), QStringLiteral("12"));
        QCOMPARE(fieldOf(*e, "txtFST2FontStyle")->text(), QStringLiteral("ITALIC"));
        QCOMPARE(fieldOf(*e, "txtFST2FontColor")->text(), QStringLiteral("#FFA500"));
        // Four fields were written but the card was drawn once.
        QCOMPARE(e->mRenderCount, before + 1);
        // The values follow only at the next read-back.
        QCOMPARE(GlobalVariables::FST2FONTCOLOR, QStringLiteral("WHITE"));

        seam.onDialog = [](QDialog& d) {
            auto& p = static_cast<wndFontPicker&>(d);
            // The tick is lost on Cancel: the style field keeps its text and, as the unchanged
            // count shows, nothing is drawn again.
            p.chkBold->setChecked(true);
            p.btnCancel->click();
            return int(QDialog::Rejected);
        };
        e->btnInfoFont->click();
        QCOMPARE(fieldOf(*e, "txtINFOFONTSTYLE")->text(), QStringLiteral("BOLD"));
        QCOMPARE(e->mRenderCount, before + 1);
        // The seam is a member and outlives this test, so the handler is removed before it can
        // answer another dialog.
        seam.onDialog = nullptr;
    }
};

ORV_TEST_MAIN(TestFontPicker)
#include "test_font_picker.moc"
