// The editor as an operator meets it, through the Tools menu and a real
// modal run: test editing on the sample contact, the read-out, nudging, a
// font choice, resizing, a picture and a layout saved into a new folder, a
// sample card; then live editing on the selected contact.
#include "../mainwindow/ContactListFixture.h"
#include "EditorTestSupport.h"
#include "GeneratedContacts.h"
#include "RecordingSeam.h"
#include "TestFiles.h"
#include "Deadlines.h"
#include "TestMain.h"

#include "card/CardSupport.h"
#include "cardeditor/wndFontPicker.h"
#include "core/modSettings.h"
#include "menus/mnuOrvandel.h"

#include <QCheckBox>
#include <QImageReader>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace editortest;

// The two tests share the window, the contact and the folder, and they run in the order declared:
// the second expects the layout that the first one saved. Each sets drive, then triggers a menu
// item, which blocks until the editor has closed. Checks after the trigger therefore see the state
// the editor left behind.
class TestEditorSession : public QObject {
    Q_OBJECT

    testsupport::RecordingSeam seam;
    QTemporaryDir dir;
    // What to do with the open editor. The tests' lambdas hold references to their own local
    // variables, so each test must set its own before it opens an editor.
    std::function<void(wndZIZEdudaz&)> drive;

    // Runs each editor for real, driving it from inside its own modal loop;
    // the font picker answers with Bold and Italic ticked.
    void runForReal()
    {
        // Called for each dialog the program opens, including the picker opened from within the
        // editor, whose loop then runs nested in the editor's.
        seam.onDialog = [this](QDialog& d) {
            if (auto* picker = qobject_cast<wndFontPicker*>(&d)) {
                // A zero timer fires once the dialog's own event loop runs. Clicking before exec()
                // would come too early, and after it too late, as exec() waits for the dialog to
                // end.
                QTimer::singleShot(0, picker, [picker] {
                    picker->chkBold->setChecked(true);
                    picker->chkItalic->setChecked(true);
                    picker->btnOK->click();
                });
            } else if (auto* editor = qobject_cast<wndZIZEdudaz*>(&d)) {
                QTimer::singleShot(0, editor, [this, editor] {
                    // A failed check inside drive returns from that lambda alone, so close() still
                    // follows and the menu call comes back instead of hanging.
                    drive(*editor);
                    editor->close();
                });
            }
            return d.exec();
        };
    }

private Q_SLOTS:
    void initTestCase()
    {
        testsupport::OpenContactsDb({{{"Callsign", "K1ABC"}, {"ContactDate", "2024-03-15"}, {"ContactTime", "12:34"},
                                      {"Band", "20m"}, {"Mode", "FT8"}, {"My_Call", "N0CALL"}}});
        cardtest::freshWindow();
        Window1& w = listtest::OpenWindow();
        QTRY_VERIFY_WITH_TIMEOUT(w.mOpeningSettled, testsupport::kPeerWaitMs); // the opening's own placement of the window comes first
        // Fixed so that the editor's place can be worked out: it opens 10 pixels inside each edge,
        // at 110, 60 with 1200 - 20 by 800 - 20, or 1180 by 780.
        w.setGeometry(100, 50, 1200, 800);
        // The selected contact is what the main card shows, and what live editing starts from.
        w.lbContacts->setSelectedRowIndex(0);
        runForReal();
    }

    void testEditingFromTheToolsMenu()
    {
        Window1& w = Window1::instance();
        const QString source = dir.filePath(QStringLiteral("pictures/MyCard.png"));
        QDir().mkpath(dir.filePath(QStringLiteral("pictures")));
        savePicture(source, 900, 600, Qt::darkBlue);
        const QString saved = dir.filePath(QStringLiteral("new folder/MyCard.icf"));
        QDir().mkpath(dir.filePath(QStringLiteral("new folder")));
        // Has no file extension, so the format found later was picked by the program and not by
        // the name.
        const QString sample = dir.filePath(QStringLiteral("sample card"));
        // The checks inside drive count for nothing if the editor was not opened, so the test
        // makes sure that they ran.
        bool ran = false;
        drive = [&](wndZIZEdudaz& e) {
            ran = true;
            QCOMPARE(e.windowTitle(), QStringLiteral("ICF Editor"));
            QCOMPARE(QRect(e.pos(), e.size()), QRect(110, 60, 1180, 780));
            QCOMPARE(w.ZIZEdudazWindow, &e);
            // The sample contact's day. The selected contact is from the 15th, so this shows that
            // test editing does not use it.
            QCOMPARE(GlobalVariables::ContactDay, QStringLiteral("19"));
            QCOMPARE(e.mBaseCard.size(), Starter().size());

            QVERIFY(QTest::qWaitForWindowExposed(&e));
            e.cCard->repaint();
            // The mouse read-out needs the size at which the card was drawn, so the click waits
            // until a paint has set it.
            QTRY_VERIFY_WITH_TIMEOUT(e.mDrawWidth > 0, testsupport::kPeerWaitMs);
            QTest::mousePress(e.cCard, Qt::LeftButton, {}, e.cCard->rect().center());
            QVERIFY(e.windowTitle().startsWith(QStringLiteral("ICF Editor   X: ")));
            QVERIFY(e.windowTitle().contains(QStringLiteral("  Y: ")));
            QTest::mouseRelease(e.cCard, Qt::LeftButton, {}, e.cCard->rect().center());
            // The position stays in the title while the button is held, and releasing it restores
            // the plain title.
            QCOMPARE(e.windowTitle(), QStringLiteral("ICF Editor"));

            QLineEdit* x = fieldOf(e, "txtCALLSIGN_X");
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(x, Qt::Key_Right);
            QTest::keyClick(x, Qt::Key_Right, Qt::ShiftModifier);
            QCOMPARE(x->text(), QStringLiteral("193"));
            // Three plain steps and one with Shift end at 193, and the value has followed the
            // field without a separate refresh by the test.
            QCOMPARE(GlobalVariables::CALLSIGN_X, qint64(193));

            e.tpMain->setCurrentIndex(1);
            QVERIFY(!e.btnInfoFont->isHidden());
            e.btnInfoFont->click();
            // The picker was answered with the two ticks alone, so name, size and colour come back
            // as it received them, with the colour written as hex.
            QCOMPARE(fieldOf(e, "txtInfoFontName")->text(), QStringLiteral("Calibri"));
            QCOMPARE(fieldOf(e, "txtINFOFONTSIZE")->text(), QStringLiteral("5"));
            QCOMPARE(fieldOf(e, "txtINFOFONTSTYLE")->text(), QStringLiteral("BOLD+ITALIC"));
            QCOMPARE(fieldOf(e, "txtINFOFONTCOLOR")->text(), QStringLiteral("#FFFFFF"));

            e.resize(1500, 1000);
            // The editor returns to its opening size. This can take some turns of the event loop,
            // so the check retries.
            QTRY_COMPARE_WITH_TIMEOUT(e.size(), QSize(1180, 780), testsupport::kPeerWaitMs);

            // Each file dialog takes the next queued answer. The picture must be loaded first, as
            // the layout names it and the sample card takes its size.
            seam.fileAnswers << source;
            e.btnLoadImage->click();
            seam.fileAnswers << saved;
            e.btnSaveICF->click();
            seam.fileAnswers << sample;
            e.btnSaveSample->click();
        };
        mnuOrvandel::instance().item(QStringLiteral("mnuToolsRditCardLayout"))->trigger();
        QVERIFY(ran);
        QVERIFY(seam.messages.isEmpty());
        // The main window points at the editor while it is open and must let go of it on closing.
        QCOMPARE(w.ZIZEdudazWindow, nullptr);

        const QStringList lines = testsupport::readText(saved).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The empty part after a final line break is skipped and not counted.
        QCOMPARE(lines.size(), 69);
        // The layout stores the bare file name, which works because saving also put a copy of the
        // picture beside it, as the next check shows.
        QCOMPARE(lines.first(), QStringLiteral("IMAGEFILE:MyCard.png"));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("new folder/MyCard.png"))).isFile());
        // Saving makes the new layout the current one, both in memory and in the settings file.
        QCOMPARE(modSettings::CardImageICF, cardsupport::NativePath(saved));
        QVERIFY(testsupport::readText(modSettings::GetSettingsFile())
                    .contains(QStringLiteral("CardImageICF=") + cardsupport::NativePath(saved)));
        // The reader has no extension to go by and recognises the format from the content.
        QImageReader reader(sample);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), QSize(900, 600));

        // The main card: the saved layout on the selected contact.
        QCOMPARE(GlobalVariables::CALLSIGN_X, qint64(193));
        // Closing has put the selected contact back in place of the sample one.
        QCOMPARE(GlobalVariables::Callsign, QStringLiteral("K1ABC"));
        QCOMPARE(w.mRenderedCard.size(), QSize(900, 600));
    }

    void liveEditingFromTheToolsMenu()
    {
        Window1& w = Window1::instance();
        // Taken down while the editor is open and checked after it has closed.
        QString call;
        bool live = false;
        drive = [&](wndZIZEdudaz& e) {
            call = GlobalVariables::Callsign;
            live = e.UseCurrentCardData;
            fieldOf(e, "txtCALLSIGN_X")->setText(QStringLiteral("5"));
            // Return applies the typed text to the value; setText() alone is not relied on for
            // that.
            QTest::keyClick(fieldOf(e, "txtCALLSIGN_X"), Qt::Key_Return);
            QCOMPARE(GlobalVariables::CALLSIGN_X, qint64(5));
        };
        mnuOrvandel::instance().item(QStringLiteral("mnuToolsEditCurrentCardLayout"))->trigger();
        QCOMPARE(call, QStringLiteral("K1ABC"));
        QVERIFY(live);
        // The unsaved edit is gone, and nothing keeps the main window from closing.
        QCOMPARE(GlobalVariables::CALLSIGN_X, qint64(193));
        QCOMPARE(w.ZIZEdudazWindow, nullptr);
        // False means that closing is not cancelled.
        QVERIFY(!w.Event_CancelClosing(false));
        QVERIFY(seam.messages.isEmpty());
    }
};

ORV_TEST_MAIN(TestEditorSession)
#include "test_editor_session.moc"
