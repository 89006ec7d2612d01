// The editor window as built: its controls and connections, the Font
// buttons of each tab, keys and focus loss in the fields, the position
// read-out in the title, closing, and the layout applied to the controls.
#include "EditorTestSupport.h"
#include "RecordingSeam.h"
#include "Deadlines.h"
#include "TestMain.h"

#include "cardeditor/EditorControls.h"
#include "cardeditor/EditorLayout.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace editortest;

// Drives the editor window with key, focus and mouse input and checks the outcome in field texts,
// the window title, widget geometry and mRenderCount, which tells how many times the card was
// redrawn. Functions ending in _data supply rows, and QtTest runs the function of the same base
// name once for each row. Some tests walk the editorform tables that describe the form, while
// others hold the expected names, captions and orders as literals, so that a wrong table entry
// can't confirm itself. Each test body gets its own editor from newEditor(), but
// Window1::instance() and GlobalVariables are shared by the whole process, so what a test leaves
// there is seen by the next.
class TestEditorForm : public QObject {
    Q_OBJECT

    testsupport::RecordingSeam seam;

private Q_SLOTS:
    // QtTest calls this before each test function and again before each data row, so messages
    // recorded in one row don't carry over into the next.
    void init() { seam.messages.clear(); }

    void everyControlOfTheFormExists()
    {
        auto e = newEditor();
        QCOMPARE(e->controlCount(), 134);
        // The window and the table are both held to a literal count. Comparing them only with each
        // other would let a control vanish from both unnoticed.
        QCOMPARE(int(editorform::Controls().size()), 134);
        for (const editorform::Control& c : editorform::Controls()) {
            const QString name = QLatin1String(c.name);
            QWidget* w = e->control(name);
            QVERIFY2(w, c.name);
            // A second lookup must give the same widget, so a caller may look a control up by name
            // again instead of keeping the pointer.
            QCOMPARE(e->control(name), w);
            // A page value is either OnWindow or the index of a tab in tpMain, so it can be passed
            // straight to widget() once OnWindow is ruled out.
            QWidget* expectedParent = c.page == editorform::OnWindow ? e.get() : e->tpMain->widget(c.page);
            QVERIFY2(w->parentWidget() == expectedParent, c.name);
            switch (c.kind) {
            case editorform::Kind::Field:
                QVERIFY(e->field(name));
                break;
            case editorform::Kind::Label:
                QCOMPARE(e->label(name)->text(), QString::fromUtf8(c.text));
                break;
            case editorform::Kind::Button:
                QCOMPARE(e->button(name)->text(), QString::fromUtf8(c.text));
                // In a Qt dialog an auto-default button is clicked by Return pressed in a line
                // edit. Here Return in a field means one refresh, so no button may claim the key.
                QVERIFY(!e->button(name)->autoDefault());
                QCOMPARE(e->button(name)->isFlat(), c.flat);
                break;
            default:
                break;
            }
        }
        QCOMPARE(e->tpMain->count(), 3);
        QCOMPARE(e->tpMain->tabText(2), QStringLiteral("FST"));
        // With NoFocus a click on the card leaves the focus in the field being edited, so the
        // arrow keys go on moving that field's pair.
        QCOMPARE(e->cCard->focusPolicy(), Qt::NoFocus);
        QCOMPARE(e->windowTitle(), QStringLiteral("ICF Editor"));
        QCOMPARE(e->minimumSize(), QSize(780, 580));
        QCOMPARE(e->maximumSize(), QSize(1780, 1180));
        // List comparison depends on order, so the connections have to be made in the same
        // sequence as ConnectionNames() lists them. The literal count after it catches an entry
        // dropped from both sides.
        QCOMPARE(e->connections(), editorform::ConnectionNames());
        QCOMPARE(int(e->connections().size()), 122);
        // The default layout is in place when the constructor returns; the
        // satellite fields are not part of it.
        QCOMPARE(fieldOf(*e, "txtCALLSIGN_X")->text(), QStringLiteral("180"));
        QCOMPARE(fieldOf(*e, "txtSATNameX")->text(), QString());
        QVERIFY(!e->mRenderedCard.isNull());
    }

    // The form as the design gives it, written out here rather than taken
    // from the table the window is built from.
    void labelsReadAsDesigned_data()
    {
        // The rows below stream plain string literals into these QString columns. QTestData stores
        // a const char* as a QString, so the types match what QFETCH asks for.
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rightAligned");
        const struct {
            const char* label;
            const char* text;
            bool right;
        } mainPage[] = {
            {"lblImage", "Image File:", false},      {"lblCallsignX", "Callsign X:", false},
            {"lblCallsignY", "Callsign Y:", false},  {"lblMaxComment", "MaxComment:", false},
            {"lblMonthX", "Month X:", true},         {"lblMonthY", "Month Y:", true},
            {"lblDayX", "Day X:", true},             {"lblDayY", "Day Y:", true},
            {"lblYearX", "Year X:", true},           {"lblYearY", "Year Y:", true},
            {"lblTimeX", "Time X:", false},          {"lblTimeY", "Time Y:", false},
            {"lblBandX", "Band X:", false},          {"lblBandY", "Band Y:", false},
            {"lblModeX", "Mode X:", false},          {"lblModeY", "Mode Y:", false},
            {"lblRSTX", "RST X:", true},             {"lblRSTY", "RST Y:", true},
            {"lblCommentX", "Comment X:", true},     {"lblCommentY", "Comment Y:", true},
            {"lblFreqX", "Freq X:", true},           {"lblFreqY", "Freq Y:", true},
        };
        // The label's name doubles as the row name, so a failure names the control. The 0 is the
        // tab index, which the test hands to tpMain->widget().
        for (const auto& l : mainPage)
            QTest::newRow(l.label) << l.label << 0 << l.text << l.right;
        const struct {
            const char* label;
            const char* text;
        } extraPage[] = {
            {"lblPwrX", "Pwr X:"},           {"lblPwrY", "Pwr Y:"},
            {"lblRstrX", "RSTR X:"},         {"lblRSTRY", "RSTR Y:"},
            {"lblTheirParkX", "Their Park X:"}, {"lblTheirParkY", "Their Park Y:"},
            {"lblYourParkX", "Your Park X:"}, {"lblYourParkY", "Your Park Y:"},
            {"lblTheirGridX", "Their Grid X:"}, {"lblTheirGridY", "Their Grid Y:"},
            {"lblYourGridX", "Your Grid X:"}, {"lblYourGridY", "Your Grid Y:"},
            {"lblFontName", "Font Name:"},   {"lblFontSize", "Font Size:"},
            {"lblFontStyle", "Font Style::"}, {"lblFontColor", "Font Color:"},
            {"lblSATNameX", "Sat X:"},       {"lblSATNameY", "Sat Y:"},
        };
        for (const auto& l : extraPage)
            QTest::newRow(l.label) << l.label << 1 << l.text << false;
        // The three free text lines differ only in their number. For n = 1 the first row becomes
        // lblFST1 with the text "FST1:", and the sixth becomes lblFST1X with the text "FST1 X:".
        for (int n = 1; n <= 3; ++n) {
            const QString line = QStringLiteral("FST%1").arg(n);
            const QString rows[][2] = {
                {line, line + ':'},
                {line + "FontName", "Font Name:"},
                {line + "FontSize", "Font Size:"},
                {line + "FontStyle", "Font Style::"},
                {line + "FontColor", "Font Color:"},
                {line + 'X', line + " X:"},
                {line + 'Y', line + " Y:"},
            };
            for (const auto& r : rows) {
                const QByteArray name = ("lbl" + r[0]).toUtf8();
                QTest::newRow(name.constData()) << QString::fromUtf8(name) << 2 << r[1] << false;
            }
        }
    }
    void labelsReadAsDesigned()
    {
        QFETCH(QString, label);
        QFETCH(int, page);
        QFETCH(QString, text);
        QFETCH(bool, rightAligned);
        auto e = newEditor();
        QLabel* l = e->label(label);
        QVERIFY(l);
        QCOMPARE(l->text(), text);
        QCOMPARE(l->parentWidget(), e->tpMain->widget(page));
        // alignment() also carries the vertical flags, so only the AlignRight bit is picked out.
        // Comparing the whole value would fail on labels that are merely centred vertically.
        QCOMPARE(bool(l->alignment() & Qt::AlignRight), rightAligned);
    }

    void buttonsAsDesigned_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("page"); // -1: on the window itself
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("flat"); // drawn without a background of its own
        QTest::newRow("btnRefresh") << "btnRefresh" << -1 << "Refresh" << true;
        QTest::newRow("btnLoadImage") << "btnLoadImage" << -1 << "Load Image" << true;
        QTest::newRow("btnLoadICF") << "btnLoadICF" << -1 << "Load ICF" << false;
        QTest::newRow("btnSaveICF") << "btnSaveICF" << -1 << "Save ICF" << false;
        QTest::newRow("btnSaveSample") << "btnSaveSample" << -1 << "Save Sample" << false;
        QTest::newRow("btnClose") << "btnClose" << -1 << "Close" << false;
        QTest::newRow("btnInfoFont") << "btnInfoFont" << 1 << "Font" << false;
        // The three FST buttons are children of the window and not of the FST page. Switching tabs
        // therefore doesn't hide them by itself, and the form has to show and hide them as
        // fontButtonsFollowTheTab expects.
        QTest::newRow("btnFST1") << "btnFST1" << -1 << "Font" << false;
        QTest::newRow("btnFST2") << "btnFST2" << -1 << "Font" << false;
        QTest::newRow("btnFST3") << "btnFST3" << -1 << "Font" << false;
    }
    void buttonsAsDesigned()
    {
        QFETCH(QString, button);
        QFETCH(int, page);
        QFETCH(QString, caption);
        QFETCH(bool, flat);
        auto e = newEditor();
        QPushButton* b = e->button(button);
        QVERIFY(b);
        QCOMPARE(b->text(), caption);
        QCOMPARE(b->isFlat(), flat);
        // Both flags are checked because either one lets a button react to Return in a dialog.
        QVERIFY(!b->isDefault() && !b->autoDefault());
        QCOMPARE(b->parentWidget(), page < 0 ? static_cast<QWidget*>(e.get()) : e->tpMain->widget(page));
        QCOMPARE(e->tpMain->count(), 3);
        QCOMPARE((QStringList{e->tpMain->tabText(0), e->tpMain->tabText(1), e->tpMain->tabText(2)}),
                 (QStringList{"Main", "Extra", "FST"}));
    }

    // Every field against the design's position pairs: the four arrows move
    // the X and Y of the focused field's own pair and nothing else; fields
    // that hold no position leave the arrows to the caret.
    void arrowsMoveTheFieldsOwnPair_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("y");
        const char* pairs[][2] = {
            {"txtCALLSIGN_X", "txtCallsign_Y"}, {"txtMonth_X", "txtMonth_Y"},
            {"txtDay_X", "txtDay_Y"},           {"txtYear_X", "txtYear_Y"},
            {"txtTime_X", "txtTime_Y"},         {"txtBand_X", "txtBand_Y"},
            {"txtMode_X", "txtMode_Y"},         {"txtRST_X", "txtRST_Y"},
            {"txtComment_X", "txtComment_Y"},   {"txtFreq_X", "txtFreq_Y"},
            {"txtPwr_X", "txtPwr_Y"},           {"txtRSTR_X", "txtRSTR_Y"},
            {"txtTheir_Park_X", "txtTheir_Park_Y"}, {"txtYour_Park_X", "txtYour_Park_Y"},
            {"txtTheir_Grid_X", "txtTheir_Grid_Y"}, {"txtYour_Grid_X", "txtYour_Grid_Y"},
            {"txtSATNameX", "txtSATNameY"},     {"txtFST1_X", "txtFST1_Y"},
            {"txtFST2_X", "txtFST2_Y"},         {"txtFST3_X", "txtFST3_Y"},
        };
        // Each pair yields two rows, one with the focus in the X field and one with it in the Y
        // field, both expecting the same pair to move. A field that moved only its own value would
        // fail on the keys for the other axis.
        for (const auto& p : pairs) {
            for (const char* focus : p)
                QTest::newRow(focus) << focus << p[0] << p[1];
        }
        // Empty x and y mark a field that holds no position; the test then expects every key press
        // to leave all texts alone.
        for (const char* other : {"txtImageFile", "txtMAXCOMMENTLEN", "txtInfoFontName", "txtINFOFONTSIZE",
                                  "txtINFOFONTSTYLE", "txtINFOFONTCOLOR"})
            QTest::newRow(other) << other << "" << "";
        for (const char* n : {"1", "2", "3"}) {
            // The empty item stands for the bare name, so the first row made for "1" is txtFST1
            // and the second is txtFST1Font.
            for (const char* item : {"", "Font", "FontSize", "FontStyle", "FontColor"}) {
                const QByteArray name = QByteArray("txtFST") + n + item;
                QTest::newRow(name.constData()) << QString::fromLatin1(name) << "" << "";
            }
        }
    }
    void arrowsMoveTheFieldsOwnPair()
    {
        QFETCH(QString, focus);
        QFETCH(QString, x);
        QFETCH(QString, y);
        auto e = newEditor();
        e->mBaseCard = cardtest::solidPicture(120, 80, Qt::gray); // quick renders
        // findChildren searches the tabs as well as the window, so the check covers line edits at
        // any depth. Giving all of them the same text makes a change in a wrong field show up as
        // well as one in the right field.
        QList<QLineEdit*> fields = e->findChildren<QLineEdit*>();
        for (QLineEdit* f : fields)
            f->setText(QStringLiteral("50"));
        const auto changed = [&] {
            QStringList out;
            for (QLineEdit* f : fields) {
                if (f->text() != QLatin1String("50"))
                    out << f->objectName() + '=' + f->text();
            }
            // Sorting makes the result independent of the order in which findChildren returns the
            // fields. The expected lists must be in sorted order too, which holds for x before y
            // because the names of a pair sort that way.
            out.sort();
            return out;
        };
        QLineEdit* target = e->field(focus);
        QVERIFY(target);
        const bool position = !x.isEmpty();
        // Traced for a position field: Right takes X from 50 to 51, Shift+Down takes Y from 50 to
        // 60, Left brings X back to 50 and Up takes Y to 59. X then equals the filler again and
        // drops out of the list, leaving only y=59.
        QTest::keyClick(target, Qt::Key_Right);
        QCOMPARE(changed(), position ? QStringList{x + "=51"} : QStringList());
        QTest::keyClick(target, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(changed(), position ? (QStringList{x + "=51", y + "=60"}) : QStringList());
        QTest::keyClick(target, Qt::Key_Left);
        QTest::keyClick(target, Qt::Key_Up);
        QCOMPARE(changed(), position ? QStringList{y + "=59"} : QStringList());
    }

    // The Tab key runs down each panel in the design's keyboard order.
    void tabRunsThroughEachPanelInOrder_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("Main") << 0
                              << QStringList{"txtImageFile", "txtCALLSIGN_X", "txtCallsign_Y", "txtMAXCOMMENTLEN",
                                             "txtMonth_X",   "txtMonth_Y",    "txtDay_X",      "txtDay_Y",
                                             "txtYear_X",    "txtYear_Y",     "txtTime_X",     "txtTime_Y",
                                             "txtBand_X",    "txtBand_Y",     "txtMode_X",     "txtMode_Y",
                                             "txtRST_X",     "txtRST_Y",      "txtComment_X",  "txtComment_Y",
                                             "txtFreq_X",    "txtFreq_Y"};
        // The font name field and the Font button share one place; ours puts the field first.
        QTest::newRow("Extra") << 1
                               << QStringList{"txtPwr_X",        "txtPwr_Y",         "txtRSTR_X",
                                              "txtRSTR_Y",       "txtTheir_Park_X",  "txtTheir_Park_Y",
                                              "txtYour_Park_X",  "txtYour_Park_Y",   "txtTheir_Grid_X",
                                              "txtTheir_Grid_Y", "txtYour_Grid_X",   "txtYour_Grid_Y",
                                              "txtInfoFontName", "btnInfoFont",      "txtINFOFONTSIZE",
                                              "txtINFOFONTSTYLE", "txtINFOFONTCOLOR", "txtSATNameX",
                                              "txtSATNameY"};
        // Each line contributes its text field, the four font fields and then X and Y, and a whole
        // line is passed before the next begins. That makes 21 stops, from txtFST1 to txtFST3_Y.
        QStringList fst;
        for (const char* n : {"1", "2", "3"}) {
            for (const char* item : {"", "Font", "FontSize", "FontStyle", "FontColor", "_X", "_Y"})
                fst << QStringLiteral("txtFST") + n + item;
        }
        QTest::newRow("FST") << 2 << fst;
    }
    void tabRunsThroughEachPanelInOrder()
    {
        QFETCH(int, page);
        QFETCH(QStringList, order);
        auto e = newEditor();
        e->mBaseCard = cardtest::solidPicture(120, 80, Qt::gray); // quick renders
        e->show();
        // Keyboard focus exists only in an active window. Without this wait focusWidget() could
        // still be null when the first key is sent.
        QVERIFY(QTest::qWaitForWindowActive(e.get()));
        // The page has to be current before its first control is focused, since a widget on a
        // hidden page can't take the focus.
        e->tpMain->setCurrentIndex(page);
        QWidget* first = e->control(order.first());
        first->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), first, testsupport::kPeerWaitMs);
        QStringList visited{order.first()};
        // Each key goes to whichever widget has the focus at that moment, as it would for a user.
        // One name is added per turn, so a wrong stop doesn't prolong the loop but appears in the
        // final comparison, which then shows the whole path.
        while (visited.size() < order.size()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, order);
        e->close();
    }

    void fontButtonsFollowTheTab()
    {
        auto e = newEditor();
        // The window is never shown in this test, so isVisible() would be false for every button.
        // isHidden() reports whether the button itself has been hidden, regardless of its parents.
        const auto shown = [&](QWidget* w) { return !w->isHidden(); };
        QCOMPARE(e->tpMain->currentIndex(), 0);
        QVERIFY(!shown(e->btnFST1) && !shown(e->btnFST2) && !shown(e->btnFST3) && !shown(e->btnInfoFont));
        e->tpMain->setCurrentIndex(1);
        QVERIFY(!shown(e->btnFST1) && shown(e->btnInfoFont));
        e->tpMain->setCurrentIndex(2);
        QVERIFY(shown(e->btnFST1) && shown(e->btnFST2) && shown(e->btnFST3) && !shown(e->btnInfoFont));
        // Going back to the first tab proves that the buttons are hidden again and not just hidden
        // at the start.
        e->tpMain->setCurrentIndex(0);
        QVERIFY(!shown(e->btnFST3) && !shown(e->btnInfoFont));
    }

    void returnRefreshesOnceInEveryField()
    {
        auto e = newEditor();
        for (const editorform::Field& f : editorform::Fields()) {
            QLineEdit* field = e->field(QLatin1String(f.name));
            const QString text = field->text();
            // The count is read anew for each field, and Return and the keypad's Enter are
            // distinct Qt keys, so each must add exactly one render. A rise of two for one key
            // would mean that two handlers answer it.
            const int before = e->mRenderCount;
            QTest::keyClick(field, Qt::Key_Return);
            QCOMPARE(e->mRenderCount, before + 1);
            QTest::keyClick(field, Qt::Key_Enter);
            QCOMPARE(e->mRenderCount, before + 2);
            // A refresh reads the fields but must not rewrite them, for instance by tidying up the
            // text that was typed.
            QCOMPARE(field->text(), text);
        }
    }

    void focusLossRefreshesOnlyWhereTheFormSays()
    {
        auto e = newEditor();
        int refreshing = 0;
        const auto loseFocus = [&](QWidget* w, Qt::FocusReason reason) {
            const int before = e->mRenderCount;
            // The event is sent straight to the widget, so neither a visible window nor real focus
            // is needed. sendEvent returns after the handlers have run, which makes the difference
            // in mRenderCount complete at once; the event may live on the stack because sendEvent
            // doesn't take ownership.
            QFocusEvent out(QEvent::FocusOut, reason);
            QCoreApplication::sendEvent(w, &out);
            return e->mRenderCount - before;
        };
        for (const editorform::Field& f : editorform::Fields()) {
            QWidget* w = e->control(QLatin1String(f.name));
            const int renders = loseFocus(w, Qt::TabFocusReason);
            QCOMPARE(renders, f.refreshOnFocusLost ? 1 : 0);
            refreshing += renders;
            // Focus going to another window (a message box, a dialog) is no loss.
            QCOMPARE(loseFocus(w, Qt::ActiveWindowFocusReason), 0);
            QCOMPARE(loseFocus(w, Qt::PopupFocusReason), 0);
        }
        // The loop compares behaviour with the table's own flag, so it would accept a flag changed
        // by mistake. The fixed total is what catches that.
        QCOMPARE(refreshing, 45);
        // Buttons aren't in Fields(), so they are checked by hand: leaving btnInfoFont redraws the
        // card, leaving btnRefresh doesn't.
        QCOMPARE(loseFocus(e->btnInfoFont, Qt::MouseFocusReason), 1);
        QCOMPARE(loseFocus(e->btnRefresh, Qt::MouseFocusReason), 0);
        QCOMPARE(loseFocus(fieldOf(*e, "txtFST1FontColor"), Qt::TabFocusReason), 0);
    }

    void arrowsNudgeThePair_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("y");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QString>("newX");
        QTest::addColumn<QString>("newY");
        const int L = Qt::Key_Left, R = Qt::Key_Right, U = Qt::Key_Up, D = Qt::Key_Down;
        // A plain arrow steps by 1 and Shift by 10, with 0 as the lower limit, so 3 less 10 gives
        // 0 and not -7. The step still counts as a refresh when the value was 0 already.
        QTest::newRow("0 and Left stays 0") << "txtCALLSIGN_X" << "0" << "5" << L << false << "0" << "5";
        QTest::newRow("3 and Shift+Left") << "txtCALLSIGN_X" << "3" << "5" << L << true << "0" << "5";
        // Text that isn't a number counts as 0 before the step is applied: an empty field becomes
        // 1, or 10 with Shift, and "abc" becomes 1.
        QTest::newRow("empty and Right") << "txtDay_X" << "" << "5" << R << false << "1" << "5";
        QTest::newRow("empty and Shift+Right") << "txtDay_X" << "" << "5" << R << true << "10" << "5";
        QTest::newRow("letters and Down") << "txtDay_Y" << "7" << "abc" << D << false << "7" << "1";
        QTest::newRow("Up in an X field") << "txtDay_X" << "7" << "5" << U << false << "7" << "4";
        QTest::newRow("Left in a Y field") << "txtCallsign_Y" << "120" << "40" << L << false << "119" << "40";
        QTest::newRow("Shift+Down in X") << "txtCALLSIGN_X" << "119" << "40" << D << true << "119" << "50";
        QTest::newRow("Shift+Up at 7") << "txtMonth_Y" << "1" << "7" << U << true << "1" << "0";
        // Only the coordinate that moves is written. The empty Y stays empty here and isn't filled
        // in with 0.
        QTest::newRow("satellite pair") << "txtSATNameY" << "" << "" << R << false << "1" << "";
        QTest::newRow("free text line 3") << "txtFST3_Y" << "4" << "4" << R << false << "5" << "4";
        QTest::newRow("no upper bound") << "txtPwr_X" << "99999" << "0" << R << false << "100000" << "0";
    }
    void arrowsNudgeThePair()
    {
        QFETCH(QString, focus);
        QFETCH(QString, x);
        QFETCH(QString, y);
        QFETCH(int, key);
        QFETCH(bool, shift);
        QFETCH(QString, newX);
        QFETCH(QString, newY);
        auto e = newEditor();
        // The field's table entry names both halves of its pair, whichever half has the focus. The
        // result is used without a check, so a row's focus must be a field that has a pair.
        const editorform::Field* spec = editorform::FindField(focus);
        QLineEdit* fx = e->field(QLatin1String(spec->pairX));
        QLineEdit* fy = e->field(QLatin1String(spec->pairY));
        fx->setText(x);
        fy->setText(y);
        const int before = e->mRenderCount;
        QTest::keyClick(e->field(focus), Qt::Key(key), shift ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(fx->text(), newX);
        QCOMPARE(fy->text(), newY);
        // Exactly one render is expected in all rows, including the one where the value stays at
        // 0. Setting the texts above must not count, which is why the count is taken after them.
        QCOMPARE(e->mRenderCount, before + 1);
    }

    void threeRightsAndShiftRightMoveTheCallSign()
    {
        auto e = newEditor();
        e->InitForTestMode();
        QLineEdit* x = fieldOf(*e, "txtCALLSIGN_X");
        // QImage shares its pixels until one copy is written to, so this keeps the old picture
        // even after the editor redraws. The comparison at the end looks at the pixels.
        const QImage before = e->mRenderedCard;
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(x, Qt::Key_Right);
        QTest::keyClick(x, Qt::Key_Right, Qt::ShiftModifier);
        // Three steps of 1 and one of 10 take the default 180 to 193. The field, the global value
        // and the picture are all checked, so a change that stops halfway along that path is
        // noticed.
        QCOMPARE(x->text(), QStringLiteral("193"));
        QCOMPARE(GlobalVariables::CALLSIGN_X, qint64(193));
        QVERIFY(e->mRenderedCard != before);
    }

    void arrowsInOtherFieldsOnlyMoveTheCaret()
    {
        auto e = newEditor();
        for (const char* name : {"txtMAXCOMMENTLEN", "txtINFOFONTSIZE", "txtFST1Font", "txtImageFile"}) {
            QLineEdit* f = e->field(QLatin1String(name));
            // Letters are put even into the number fields: if an arrow were taken as a nudge here,
            // the text would turn into a number and the comparison would fail.
            f->setText(QStringLiteral("Calibri"));
            const int before = e->mRenderCount;
            QTest::keyClick(f, Qt::Key_Left);
            QTest::keyClick(f, Qt::Key_Up, Qt::ShiftModifier);
            QCOMPARE(f->text(), QStringLiteral("Calibri"));
            QCOMPARE(e->mRenderCount, before);
        }
        // At window level with no field focused the arrows are taken and change nothing.
        const int before = e->mRenderCount;
        // The return value says whether the window took the key. Both codes are taken without a
        // render, 13 is taken and renders once, and 65 is passed on.
        QVERIFY(e->Event_KeyDown(28, false));
        QVERIFY(e->Event_KeyDown(31, true));
        QCOMPARE(e->mRenderCount, before);
        QVERIFY(e->Event_KeyDown(13, false));
        QCOMPARE(e->mRenderCount, before + 1);
        QVERIFY(!e->Event_KeyDown(65, false));
    }

    void escapeAndReturnCloseNothing()
    {
        auto e = newEditor();
        // The main window holds only a plain pointer to the editor, which e owns. It must be
        // cleared on closing, or it would point to a destroyed window once this test ends.
        Window1::instance().ZIZEdudazWindow = e.get();
        e->show();
        // A Qt dialog closes on Escape by default, so the key is tried both on the window itself
        // and from inside a field, which may pass on a key it doesn't use.
        QTest::keyClick(e.get(), Qt::Key_Escape);
        QTest::keyClick(e.get(), Qt::Key_Return);
        QTest::keyClick(fieldOf(*e, "txtMonth_X"), Qt::Key_Escape);
        QVERIFY(e->isVisible());
        QCOMPARE(Window1::instance().ZIZEdudazWindow, e.get());
        e->btnClose->click();
        QVERIFY(!e->isVisible());
        QCOMPARE(Window1::instance().ZIZEdudazWindow, nullptr);
    }

    void pressOnTheCardShowsThePixel_data()
    {
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QString>("title");
        const QString base = QStringLiteral("ICF Editor");
        // The card is 1800 by 1200, so on a 600 by 400 canvas one canvas pixel covers three card
        // pixels, and (300, 200) gives X 900 and Y 600. The corner (600, 400) would give 1800 and
        // 1200, one past the end, and is held to 1799 and 1199.
        QTest::newRow("middle") << QSize(600, 400) << QPoint(300, 200) << base + "   X: 900  Y: 600";
        QTest::newRow("far corner clamped") << QSize(600, 400) << QPoint(600, 400) << base + "   X: 1799  Y: 1199";
        QTest::newRow("origin") << QSize(600, 400) << QPoint(0, 0) << base + "   X: 0  Y: 0";
        // On a 600 by 300 canvas the card keeps its proportions and is drawn 450 wide, centred
        // with 75 free on each side. A press at 74 is off the card, 75 is its column 0, and 525
        // gives (525 - 75) * 4 = 1800, held to 1799.
        QTest::newRow("left of the card") << QSize(600, 300) << QPoint(74, 150) << base;
        QTest::newRow("card's left edge") << QSize(600, 300) << QPoint(75, 0) << base + "   X: 0  Y: 0";
        QTest::newRow("card's far edge") << QSize(600, 300) << QPoint(525, 300) << base + "   X: 1799  Y: 1199";
    }
    void pressOnTheCardShowsThePixel()
    {
        QFETCH(QSize, canvas);
        QFETCH(QPoint, press);
        QFETCH(QString, title);
        auto e = newEditor();
        e->mBaseCard = cardtest::solidPicture(1800, 1200, Qt::gray);
        // The constructor has already rendered a card from another picture, so the new base
        // picture has no effect until this call.
        e->RefreshCard();
        QImage surface(canvas, QImage::Format_RGB32);
        QPainter g(&surface);
        // The press below carries only a point, so the place and scale of the card must be known
        // from an earlier paint. Without this step the point couldn't be turned into a card pixel.
        e->cCard_Paint(g, canvas.width(), canvas.height());
        g.end();
        // The press is taken even when it misses the card; only the title tells the two cases
        // apart.
        QVERIFY(e->cCard_MouseDown(press.x(), press.y()));
        QCOMPARE(e->windowTitle(), title);
        e->cCard_MouseUp();
        QCOMPARE(e->windowTitle(), QStringLiteral("ICF Editor"));
    }

    void noCardPaintedMeansNoReadout()
    {
        auto e = newEditor();
        e->mRenderedCard = QImage();
        // This brings back the state before any card was drawn. With a drawn width of 0 there is
        // no scale to divide by, so the press must be accepted without computing a position.
        e->mDrawWidth = e->mDrawHeight = 0;
        QImage surface(200, 100, QImage::Format_RGB32);
        surface.fill(Qt::green);
        QPainter g(&surface);
        e->cCard_Paint(g, 200, 100);
        g.end();
        // The centre is where a card would be drawn, so green that is still there shows that the
        // paint left the surface alone.
        QCOMPARE(surface.pixelColor(100, 50), QColor(Qt::green));
        QVERIFY(e->cCard_MouseDown(10, 10));
        QCOMPARE(e->windowTitle(), QStringLiteral("ICF Editor"));
    }

    void layoutReachesTheControls()
    {
        Window1& main = Window1::instance();
        const QRect mainBounds = main.geometry();
        // The bounds must be set before the editor is built, because it takes its place from them:
        // 10 in from each side, so 1200 by 800 at (100, 50) gives 1180 by 780 at (110, 60).
        main.setGeometry(100, 50, 1200, 800);
        auto e = newEditor();
        QCOMPARE(e->geometry(), QRect(110, 60, 1180, 780));
        e->show();
        e->resize(1000, 700);
        // The window system may apply a resize of a visible window later, so the size is polled
        // and not compared at once.
        QTRY_COMPARE_WITH_TIMEOUT(e->size(), QSize(1000, 700), testsupport::kPeerWaitMs);
        const editorlayout::Placement p = editorlayout::LayoutEditorWindow(1000, 700);
        for (const char* name : {"cCard", "btnClose", "tpMain", "txtImageFile", "txtFreq_Y", "btnInfoFont",
                                 "txtSATNameY", "txtFST3_Y", "btnFST2"}) {
            QWidget* w = e->control(QLatin1String(name));
            // A control on a tab has coordinates relative to its page, while the layout gives them
            // relative to the window. mapTo converts the control's corner so that the two can be
            // compared.
            QTRY_COMPARE_WITH_TIMEOUT(QRect(w->mapTo(e.get(), QPoint(0, 0)), w->size()), p.value(QLatin1String(name)), testsupport::kPeerWaitMs);
        }
        // Dragged beyond the main window less 20: shrunk on the same step.
        e->resize(1500, 1000);
        // The limit follows from the main window's 1200 by 800 less 20 each way. It is tighter
        // than the fixed maximum of 1780 by 1180, which 1500 by 1000 would have passed.
        QTRY_COMPARE_WITH_TIMEOUT(e->size(), QSize(1180, 780), testsupport::kPeerWaitMs);
        e->close();
        // The main window is a shared instance that outlives this test, so its old bounds are put
        // back for whatever runs next.
        main.setGeometry(mainBounds);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included here, after the definition, for its slots to be found and run.
ORV_TEST_MAIN(TestEditorForm)
#include "test_editor_form.moc"
