// The main window's opening, title, keys, close guard and closing.
#include "RecordingSeam.h"
#include "Deadlines.h"
#include "TestMain.h"

#include "mainwindow/ContactListQuery.h"
#include "WindowFixture.h"

#include "core/modPaths.h"
#include "core/modSettings.h"
#include "maps/modWindowGuards.h"
#include "mainwindow/ConRightPanel.h"
#include "mainwindow/ContactListView.h"
#include "pota/modPOTA.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QPushButton>
#include "GeneratedContacts.h"
#include <QTimer>

using testsupport::openMainWindow;
using testsupport::resizeContent;

namespace {

// Sets one close-guard condition by name (all of them when "every").
void openChildWindow(Window1& w, const QString& which, bool open)
{
    // The pointer conditions need only a non-null address. Static storage keeps that address valid
    // after this call returns, until a call with open set to false puts the pointers back to null.
    static QWidget dummy;
    // The branches below are separate ifs rather than an else chain, so "every" passes through all
    // eleven in one call. A name that matches none of them changes nothing.
    const bool every = which == QLatin1String("every");
    if (every || which == QLatin1String("settings"))
        w.mSettingsOpen = open;
    if (every || which == QLatin1String("icf editor"))
        w.ZIZEdudazWindow = open ? &dummy : nullptr;
    // This flag lives outside the window, like the two in modWindowGuards below. Destroying the
    // window does not reset it, so it has to be switched off explicitly.
    if (every || which == QLatin1String("pota logger"))
        modPOTA::POTAActive = open;
    // This member is a count of open editors, not a flag; 1 stands for a single open editor.
    if (every || which == QLatin1String("record editor"))
        w.mADIFEditorOpen = open ? 1 : 0;
    if (every || which == QLatin1String("band plan"))
        modWindowGuards::BandPlanOpen = open ? 1 : 0;
    if (every || which == QLatin1String("web tools"))
        modWindowGuards::WebToolsOpen = open ? 1 : 0;
    if (every || which == QLatin1String("pota analysis"))
        w.mAnalyzingOpen = open;
    if (every || which == QLatin1String("standard logger"))
        w.mStandardLogger = open ? &dummy : nullptr;
    if (every || which == QLatin1String("qrz logbook"))
        w.mQRZLogbookOpen = open;
    if (every || which == QLatin1String("club log"))
        w.mClubLogOpen = open;
    if (every || which == QLatin1String("lotw"))
        w.mLoTWOpen = open;
}

} // namespace

// Drives the main window from opening to closing and checks what it shows, stores and refuses. The
// tests get the window from openMainWindow(), act on it, and read its members, the settings
// globals and, where messages, dialogs or URLs matter, a RecordingSeam created before the window
// so that it is already listening. The window is a single shared instance and several conditions
// are globals, so the tests depend on cleanup() to hand the next one a clean start.
class TestWindow1Opening : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each test function and each data row, also when a check has failed
    // and returned early. State set by a test is therefore undone here and not at the end of the
    // test.
    void cleanup()
    {
        // existing() gives a pointer that is tested first, so the guard conditions are cleared
        // only when there is a window to clear them on. This must come before destroyInstance(),
        // because most of the conditions are members of that window.
        if (Window1* w = Window1::existing())
            openChildWindow(*w, QStringLiteral("every"), false);
        Window1::destroyInstance();
        // Both settings are globals that outlive the window; left on, they would change the title
        // and the check box of the next window.
        modSettings::TestMode = false;
        modSettings::Exclude = false;
    }

    void titleCarriesVersionTestModeAndYear()
    {
        // The year of the clock between the opening and the check: a start
        // at New Year's midnight may show either.
        const int yearBefore = QDate::currentDate().year();
        // Usually the loop runs once. If the clock passes from 2025 to 2026 during the test, it
        // runs for both years and a title with either one is accepted.
        const auto showsTheYear = [&](const QString& title) {
            for (int year = yearBefore; year <= QDate::currentDate().year(); ++year)
                if (title.contains(QString::number(year)))
                    return true;
            return false;
        };
        Window1& w = openMainWindow();
        QVERIFY(w.windowTitle().startsWith(QStringLiteral("Orvandel v3.0.0.3")));
        QCOMPARE(w.windowTitle(), w.BaseTitle);
        QVERIFY2(showsTheYear(w.BaseTitle), qPrintable(w.BaseTitle));
        QVERIFY(!w.BaseTitle.contains(QStringLiteral("[TEST MODE]")));
        // The flag is switched on after the window has opened: AppTitle() builds the text anew at
        // each call, while BaseTitle was checked above without the marker.
        modSettings::TestMode = true;
        QVERIFY(w.AppTitle().startsWith(QStringLiteral("Orvandel v3.0.0.3 [TEST MODE]")));
        QVERIFY2(showsTheYear(w.AppTitle()), qPrintable(w.AppTitle()));
    }

    void openingLeavesControlsAndTimersReady()
    {
        // Set before the window exists, so the check box can only agree if opening reads the
        // setting.
        modSettings::Exclude = true;
        Window1& w = openMainWindow();
        QCOMPARE(w.chkExclude->isChecked(), modSettings::Exclude);
        QStringList rows;
        for (int i = 0; i < w.cbCommentType->count(); ++i)
            rows << w.cbCommentType->itemText(i);
        // The parentheses around the braced list are needed: without them the preprocessor would
        // split it at its commas into extra macro arguments.
        QCOMPARE(rows, (QStringList{"Default", "One Time", "Temporary", "Custom"}));
        QCOMPARE(w.cbCommentType->currentIndex(), 0);
        QCOMPARE(w.mColumnMap.size(), 19);
        QCOMPARE(w.mColumnMap, ContactListQuery::ColumnMap());
        // Opening has to leave the startup state behind and allow loading on scroll.
        QVERIFY(!w.mInStartup);
        QVERIFY(w.mAllowScrollLoad);

        // The intervals are checked on stopped timers: they are set up at opening and wait for
        // something to start them.
        QVERIFY(!w.tmrScrollload->isActive());
        QCOMPARE(w.tmrScrollload->interval(), 200);
        QVERIFY(!w.tmrLookupTimer->isActive());
        QCOMPARE(w.tmrLookupTimer->interval(), 250);
        QVERIFY(!w.tmrContinuePaging->isActive());
        QVERIFY(!w.tmrRebuild->isActive());
        QVERIFY(!w.tmrRebuild->isSingleShot()); // the rebuild starts it repeating
        // Timers that repeat from creation: the import timer's first tick
        // finds no import and switches it off; the lamp's keeps running.
        QTRY_VERIFY_WITH_TIMEOUT(!w.tmrImport->isActive(), testsupport::kPeerWaitMs);
        QVERIFY(w.tmrWSJTStatus->isActive());

        QCOMPARE(w.canWSJTStatus->toolTip(),
                 QStringLiteral("Red = WSJT packet received, Green = WSJT packet forwarded"));
        QCOMPARE(w.ConRightPanel1->lblOffline->text(), QStringLiteral("    "));
        // isHidden() reads the label's own hidden state, so the result does not depend on whether
        // its parents are on screen.
        QVERIFY(w.ConRightPanel1->lblUpdateAvailable->isHidden());
        // The limits are the content area's; the menu bar sits above it.
        const int bar = w.height() - w.ContentSize().height();
        // Without this check a bar height of zero would let the limits below pass as plain content
        // sizes. With a bar of 22 pixels, the window's minimum would be 800 x 622 and its maximum
        // 1800 x 1222.
        QVERIFY(bar > 0);
        QCOMPARE(w.minimumSize(), QSize(800, 600 + bar));
        QCOMPARE(w.maximumSize(), QSize(1800, 1200 + bar));
    }

    // The main window's buttons answer a real mouse click. A button whose
    // window is not built yet says so rather than doing nothing.
    void buttonsAnswerAClick_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Select: the card design picker") << "Select";
        QTest::newRow("Log: the logger") << "Log";
        QTest::newRow("POTA: the POTA logger") << "POTA";
    }
    void buttonsAnswerAClick()
    {
        QFETCH(QString, button);
        testsupport::RecordingSeam seam;
        Window1& w = openMainWindow();
        // Any name other than "Select" and "Log" falls through to the POTA button. The text
        // comparison below confirms that the row got the button it names.
        QPushButton* b = button == QLatin1String("Select") ? w.btnSelectCard
                         : button == QLatin1String("Log")  ? w.btnEditRecord
                                                           : w.btnPOTA;
        QCOMPARE(b->text(), button);
        QVERIFY(b->isVisible() && b->isEnabled());
        // Counts only visible top-level widgets, because Qt also lists hidden ones, which would
        // say nothing about a window having opened.
        const auto shownWindows = [] {
            int n = 0;
            for (QWidget* top : QApplication::topLevelWidgets())
                n += top->isVisible() ? 1 : 0;
            return n;
        };
        const int windowsBefore = shownWindows();
        QTest::mouseClick(b, Qt::LeftButton);
        // The card picker is recognised by the dialog title the seam recorded. For the other two
        // buttons either a new visible window or exactly one "not implemented yet" message is a
        // valid answer; when the window count changes, no message is asked for.
        if (button == QLatin1String("Select")) {
            QCOMPARE(seam.dialogTitles, QStringList{"Card Selection"});
        } else if (shownWindows() == windowsBefore) {
            QCOMPARE(seam.messages.size(), 1);
            QVERIFY(seam.messages.first().endsWith(QStringLiteral(" is not implemented yet.")));
        }
        // Closes whatever the click opened so that the next row counts its windows from a clean
        // state. The main window is left to cleanup().
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != &w)
                top->close();
    }

    // "used" is the expected return value of Event_KeyDown, and "selectedRows" the size of the
    // selection afterwards. Control+A expects 3 because windowKeys() generates a database of three
    // contacts.
    void windowKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("used");
        QTest::addColumn<int>("selectedRows");
        QTest::newRow("return renders the card") << "\r" << int(Qt::NoModifier) << true << 0;
        QTest::newRow("enter") << "\n" << int(Qt::NoModifier) << true << 0;
        QTest::newRow("control+a selects every loaded row") << "a" << int(Qt::ControlModifier) << true << 3;
        QTest::newRow("plain a") << "a" << int(Qt::NoModifier) << false << 0;
        QTest::newRow("control+x") << "x" << int(Qt::ControlModifier) << false << 0;
    }

    void windowKeys()
    {
        QFETCH(QString, key);
        QFETCH(int, modifiers);
        testsupport::OpenGeneratedDb(3);
        Window1& w = openMainWindow();
        w.ReloadContacts();
        // Starts with no row selected, so the rows counted at the end can only come from the key.
        // Without this, a row selected by loading could spoil the rows that expect 0.
        w.lbContacts->setSelectedRowIndex(-1);
        QTEST(w.Event_KeyDown(key, Qt::KeyboardModifiers(modifiers)), "used");
        QTEST(int(w.lbContacts->selectedRowCount()), "selectedRows");
    }

    void f1OpensTheManual()
    {
        testsupport::RecordingSeam seam;
        Window1& w = openMainWindow();
        w.activateWindow();
        // Qt's window shortcuts fire only in the active window, so the key press waits for
        // activation.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_F1);
        const QString manual = modPaths::GetResourceFile(QStringLiteral("Orvandel.pdf"));
        QVERIFY(!manual.isEmpty()); // the build puts it among the resources
        QCOMPARE(seam.openedUrls, QList<QUrl>{QUrl::fromLocalFile(manual)});
        QCOMPARE(seam.messages, QStringList());
    }

    void closeGuardNamesTheOpenWindow_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("message");
        QTest::newRow("settings") << "settings" << "Close the Setup window first.";
        QTest::newRow("icf editor") << "icf editor" << "Please close the ICF Editor first.";
        QTest::newRow("pota logger") << "pota logger" << "Close the POTA Logger before exiting Orvandel.";
        QTest::newRow("record editor") << "record editor" << "Please close the Log Editor before exiting.";
        QTest::newRow("band plan") << "band plan" << "Please close the Band Plan window first.";
        QTest::newRow("web tools") << "web tools" << "Please close Web Tools first.";
        QTest::newRow("pota analysis") << "pota analysis" << "Close the POTA Analysis window first.";
        QTest::newRow("standard logger") << "standard logger"
                                         << "Close the Standard Logger before exiting Orvandel.";
        QTest::newRow("qrz logbook") << "qrz logbook"
                                     << "Close the QRZ Logbook Upload/Download window before exiting Orvandel.";
        QTest::newRow("club log") << "club log" << "Close the Club Log Upload window before exiting Orvandel.";
        QTest::newRow("lotw") << "lotw" << "Close the LoTW Uploads/Downloads window before exiting Orvandel.";
        // Several open: only the first in the guard's order is named.
        QTest::newRow("all of them") << "every" << "Close the Setup window first.";
    }

    void closeGuardNamesTheOpenWindow()
    {
        QFETCH(QString, which);
        QFETCH(QString, message);
        testsupport::RecordingSeam seam;
        Window1& w = openMainWindow();
        // A marker value no real window can have, as the minimum width is 800. A close that stored
        // the bounds before asking the guard would overwrite the 1.
        modSettings::Window1Width = 1;
        openChildWindow(w, which, true);

        // QWidget::close() returns false when the close event is refused, and the window then
        // stays visible.
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QCOMPARE(seam.messages, QStringList{message});
        QCOMPARE(modSettings::Window1Width, qint64(1)); // nothing stored
    }

    void secondCloseNamesTheNextWindow()
    {
        testsupport::RecordingSeam seam;
        Window1& w = openMainWindow();
        w.mSettingsOpen = true;
        modPOTA::POTAActive = true;
        QVERIFY(!w.close());
        // Only the first condition is lifted. The POTA flag is still set, so the second close must
        // be refused too, now with the next message in the guard's order.
        w.mSettingsOpen = false;
        QVERIFY(!w.close());
        QCOMPARE(seam.messages, (QStringList{"Close the Setup window first.",
                                             "Close the POTA Logger before exiting Orvandel."}));
    }

    void closingOneOfTwoEditorsStillGuards()
    {
        testsupport::RecordingSeam seam;
        Window1& w = openMainWindow();
        w.mADIFEditorOpen = 2;
        // 2 - 1 leaves 1, which must still block closing. A plain flag cleared by the first editor
        // to close would let the window go.
        --w.mADIFEditorOpen; // one editor closed, another still open
        QVERIFY(!w.close());
        QCOMPARE(seam.lastMessage(), QStringLiteral("Please close the Log Editor before exiting."));
    }

    void boundsStoredAtCloseAndRestoredAtStart()
    {
        testsupport::RecordingSeam seam;
        {
            Window1& w = openMainWindow();
            // Sets the size of the content area, not of the whole window. That is why the stored
            // width and height are compared with 1234 and 777, while left and top come from the
            // window's geometry.
            resizeContent(w, 1234, 777);
            w.move(70, 50);
            // Lets the pending resize and move events run before the geometry is read as the
            // expected value.
            QCoreApplication::processEvents();
            const QRect frame = w.geometry();
            QVERIFY(w.close());
            QVERIFY(seam.messages.isEmpty());
            QCOMPARE(modSettings::Window1Left, qint64(frame.left()));
            QCOMPARE(modSettings::Window1Top, qint64(frame.top()));
            QCOMPARE(modSettings::Window1Width, qint64(1234));
            QCOMPARE(modSettings::Window1Height, qint64(777));
        }
        // The scope above ends the first reference before its window is destroyed. The next
        // opening then has to build a new window, whose size and place can only come from the
        // stored settings.
        Window1::destroyInstance();

        Window1& again = openMainWindow();
        QCOMPARE(again.ContentSize(), QSize(1234, 777));
        QCOMPARE(again.geometry().topLeft(), QPoint(modSettings::Window1Left, modSettings::Window1Top));
        QCOMPARE(again.lbContacts->height(), 265); // laid out for the restored size
    }
};

// The test class is declared in a .cpp file, so the moc output included below is what supplies the
// meta-object that Q_OBJECT promises.
ORV_TEST_MAIN(TestWindow1Opening)
#include "test_window1_opening.moc"
