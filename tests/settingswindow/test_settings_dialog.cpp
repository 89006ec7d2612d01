// The Settings dialog around its fields: opening, Save (refused, failed and
// done), Cancel, Reload, the small buttons, the colour picker, the keyboard
// and where the controls lie.
#include "RecordingSeam.h"
#include "TestFiles.h"
#include "TestMain.h"

#include "core/modSettings.h"
#include "mainwindow/Window1.h"
#include "settingswindow/wndSettingsWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

using Dialog = wndSettingsWindow;

// A seam that also records where choosers start and what the colour picker shows.
class ChooserSeam : public testsupport::RecordingSeam {
public:
    // Filled by both openFile and chooseFolder in the order of the calls, so a test that uses
    // several buttons compares one list.
    QStringList startedIn;
    QStringList pickerTitles;
    QList<QColor> pickerStarts;

    // Notes the start folder, then leaves the answer to the base class, which also records the
    // caption and hands out the queued answers.
    QString openFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) override
    {
        startedIn << dir;
        return RecordingSeam::openFile(parent, caption, dir, filter);
    }
    QString chooseFolder(QWidget* parent, const QString& caption, const QString& dir) override
    {
        startedIn << dir;
        return RecordingSeam::chooseFolder(parent, caption, dir);
    }
    // The start colour is noted before the base class answers, so it is kept even when the picker
    // is cancelled.
    QColor chooseColor(QWidget* parent, const QColor& initial, const QString& title) override
    {
        pickerTitles << title;
        pickerStarts << initial;
        return RecordingSeam::chooseColor(parent, initial, title);
    }
};

// Read as raw bytes, so that a comparison also notices changed line ends. A file that cannot be
// opened gives the same empty result as an empty file, so the tests write one first.
QByteArray fileBytes()
{
    QFile f(modSettings::GetSettingsFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A settings file with a call sign, so that Save has what it needs.
void writeSettingsFile(const QString& callsign, const QString& backupFolder = QString())
{
    // SaveSettings writes what the globals hold at that moment. A test that needs other values in
    // the file, such as web addresses, sets them before it calls this helper.
    modSettings::UserCallsign = callsign;
    // Without a backup folder a successful Save shows a hint. Tests that expect no message pass a
    // folder.
    modSettings::DefaultBULoc = backupFolder;
    QVERIFY(modSettings::SaveSettings());
}

// WindowText is the palette role a QLabel draws its text with.
QColor textColour(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

} // namespace

class TestSettingsDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Tests show and close the dialog. If it is the last visible window, Qt would by default
        // ask the application to quit, which could disturb the event loops of later tests.
        QApplication::setQuitOnLastWindowClosed(false);
        Window1::instance();
    }
    void cleanup()
    {
        Window1::destroyInstance();
        // Some tests save with test mode on, and the setting is a global that outlives them.
        modSettings::TestMode = false;
    }

    void openingStartsFromTheFile()
    {
        testsupport::FreshUserFolders folders;
        writeSettingsFile("K1FILE");
        modSettings::UserCallsign = "K1MEMORY"; // changed in memory, never saved
        Window1& main = Window1::instance();
        // Lifts the lower limit on the window size, so that the 700 by 500 below is really
        // applied.
        main.setMinimumSize(0, 0);
        main.setGeometry(-10, 20, 700, 500); // smaller than the dialog
        Dialog d;
        QCOMPARE(d.txtCallsign->text(), QString("K1FILE"));
        // Opening loads the file into the settings themselves, not only into the controls, so the
        // unsaved change is gone.
        QCOMPARE(modSettings::UserCallsign, QString("K1FILE"));
        QCOMPARE(d.windowTitle(), QString("Settings"));
        QCOMPARE(d.size(), QSize(780, 580));
        // Equal smallest and largest sizes are what keeps the dialog from being resized.
        QCOMPARE(d.minimumSize(), QSize(780, 580));
        QCOMPARE(d.maximumSize(), QSize(780, 580));
        QVERIFY(!(d.windowFlags() & Qt::WindowMaximizeButtonHint));
        // The dialog is centred on the main window: (700 - 780) / 2 is -40 across and (500 - 580)
        // / 2 is -40 down. The result may lie off the screen.
        QCOMPARE(d.pos(), QPoint(-50, -20)); // -10 - 40, 20 - 40: no clamping
        QCOMPARE(d.tpSettings->currentIndex(), 0);
        QCOMPARE(d.tpSettings->tabText(3), QString("Grid"));
        QVERIFY(!d.WasSaved);
        QCOMPARE(d.txtQRZPassword->echoMode(), QLineEdit::Password);
        QCOMPARE(d.txtEmailPassword->echoMode(), QLineEdit::Password);
        QCOMPARE(d.btnShowQRZPassword->text(), QString("Show"));
        // 0 means that no colour has been picked for yet; the colour buttons set 1 to 3.
        QCOMPARE(d.mColorPickerTarget, qint64(0));
    }

    void controlsLieWhereTheFormSays_data()
    {
        QTest::addColumn<QString>("control");
        // Measured from the corner of the dialog, not from the control's tab page or group box.
        QTest::addColumn<QRect>("bounds");
        QTest::newRow("call sign, Mail tab") << "txtCallsign" << QRect(225, 73, 98, 22);
        QTest::newRow("listener port, in a group") << "txtUDPPort" << QRect(99, 262, 83, 22);
        QTest::newRow("Match Mode box, in a group") << "cbResendMode" << QRect(579, 273, 100, 20);
        QTest::newRow("band plan Test, URLs tab") << "btnTestBandPlan" << QRect(666, 152, 80, 20);
        QTest::newRow("colour label, Grid tab") << "lblConfirmSentColor" << QRect(40, 78, 466, 20);
        QTest::newRow("Save, window") << "cmdSave" << QRect(401, 540, 80, 20);
    }
    void controlsLieWhereTheFormSays()
    {
        QFETCH(QString, control);
        QFETCH(QRect, bounds);
        testsupport::FreshUserFolders folders;
        Dialog d;
        d.show();
        // The positions are read only after the window is on screen, when the tab widget has
        // placed its pages.
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // The data rows are made before any dialog exists, so they carry names, which are turned
        // into this dialog's widgets here. A name without an entry makes at() throw.
        const std::map<QString, QWidget*> controls = {
            {"txtCallsign", d.txtCallsign},   {"txtUDPPort", d.txtUDPPort},
            {"cbResendMode", d.cbResendMode}, {"btnTestBandPlan", d.btnTestBandPlan},
            {"lblConfirmSentColor", d.lblConfirmSentColor}, {"cmdSave", d.cmdSave},
        };
        QWidget* w = controls.at(control);
        // mapTo adds up the offsets of all parents between the control and the dialog, so a group
        // box or tab page that moved is noticed as well.
        QCOMPARE(QRect(w->mapTo(&d, QPoint()), w->size()), bounds);
    }

    // Each button answers a real mouse click (not only its handler called
    // directly): what the click did, as the operator would see it.
    void everyButtonAnswersAClick_data()
    {
        QTest::addColumn<QString>("button");
        // The complete list of effects in the order in which the test collects them. A click that
        // does something more fails just like one that does nothing.
        QTest::addColumn<QStringList>("effect");
        QTest::newRow("Save") << "cmdSave" << QStringList{"saved", "closed"};
        QTest::newRow("Cancel") << "cmdCancel" << QStringList{"closed"};
        QTest::newRow("Reload") << "cmdReload" << QStringList{"call sign from the file"};
        QTest::newRow("Show QRZ password") << "btnShowQRZPassword" << QStringList{"QRZ password shown"};
        QTest::newRow("Show e-mail password") << "btnShowEmailPassword" << QStringList{"e-mail password shown"};
        QTest::newRow("card layout ...") << "cmdBodyTect1" << QStringList{"chooser: Select Card Image Config (ICF)"};
        QTest::newRow("input folder ...") << "cmdBodyTect2" << QStringList{"chooser: Select ADIF Import Folder"};
        QTest::newRow("backup folder ...") << "cmdBodyTect3" << QStringList{"chooser: Select Backup Folder"};
        QTest::newRow("Test weather") << "btnTestWeather" << QStringList{"open: https://weather.example.org/"};
        QTest::newRow("Test radar") << "btnTestRadar" << QStringList{"open: https://radar.example.org/"};
        QTest::newRow("Test band plan") << "btnTestBandPlan" << QStringList{"open: https://plan.example.org/"};
        QTest::newRow("US Defaults") << "btnTestBandPlan1" << QStringList{"band plan US"};
        QTest::newRow("confirm sent colour") << "btnChangeConfirmSentColor"
                                             << QStringList{"colour: Select Confirm Sent Color"};
        QTest::newRow("confirm received colour") << "btnConfirmReceivedColor"
                                                 << QStringList{"colour: Select Confirm Receive Color"};
        QTest::newRow("sent and received colour") << "btnChangeSentAndRcvdColor"
                                                  << QStringList{"colour: Select Sent & Rcvd Color"};
    }
    void everyButtonAnswersAClick()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, effect);
        testsupport::FreshUserFolders folders;
        // Save hands the passwords to the keyring, so the Save row needs one of its own.
        testsupport::ScopedKeyring keyring;
        ChooserSeam seam;
        // Set before the file is written: the dialog loads the file when it opens, and addresses
        // that were only in memory would be lost.
        modSettings::WeatherURL = "https://weather.example.org/";
        modSettings::RadarURL = "https://radar.example.org/";
        modSettings::BandPlanURL = "https://plan.example.org/";
        writeSettingsFile("K1FILE", folders.home());
        Dialog d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Differs from the file, so a return to K1FILE proves a reload. After Save the field still
        // reads K1EDIT, and that effect is not listed.
        d.txtCallsign->setText("K1EDIT");

        const std::map<QString, QPushButton*> buttons = {
            {"cmdSave", d.cmdSave},
            {"cmdCancel", d.cmdCancel},
            {"cmdReload", d.cmdReload},
            {"btnShowQRZPassword", d.btnShowQRZPassword},
            {"btnShowEmailPassword", d.btnShowEmailPassword},
            {"cmdBodyTect1", d.cmdBodyTect1},
            {"cmdBodyTect2", d.cmdBodyTect2},
            {"cmdBodyTect3", d.cmdBodyTect3},
            {"btnTestWeather", d.btnTestWeather},
            {"btnTestRadar", d.btnTestRadar},
            {"btnTestBandPlan", d.btnTestBandPlan},
            {"btnTestBandPlan1", d.btnTestBandPlan1},
            {"btnChangeConfirmSentColor", d.btnChangeConfirmSentColor},
            {"btnConfirmReceivedColor", d.btnConfirmReceivedColor},
            {"btnChangeSentAndRcvdColor", d.btnChangeSentAndRcvdColor},
        };
        QPushButton* b = buttons.at(button);
        // A button on a hidden tab page cannot be clicked, so its page is brought to the front.
        // Save, Cancel and Reload lie on no page and leave the first tab in place.
        for (int tab = 0; tab < d.tpSettings->count(); ++tab)
            if (d.tpSettings->widget(tab)->isAncestorOf(b))
                d.tpSettings->setCurrentIndex(tab);
        QVERIFY(b->isVisible() && b->isEnabled());
        // Remembered because "US" in the field says something about the click only if it was not
        // there before.
        const QString bandPlanBefore = d.txtBandPlanURL->text();
        QTest::mouseClick(b, Qt::LeftButton);

        QStringList happened;
        // From here on the state after the click is turned into words, whichever button was
        // pressed. The order of these checks has to match the order in the effect lists.
        if (d.WasSaved)
            happened << "saved";
        if (!d.isVisible())
            happened << "closed";
        if (d.txtCallsign->text() == QLatin1String("K1FILE"))
            happened << "call sign from the file";
        if (d.txtQRZPassword->echoMode() == QLineEdit::Normal)
            happened << "QRZ password shown";
        if (d.txtEmailPassword->echoMode() == QLineEdit::Normal)
            happened << "e-mail password shown";
        for (const QString& caption : seam.fileCaptions)
            happened << "chooser: " + caption;
        for (const QUrl& url : seam.openedUrls)
            happened << "open: " + url.toString();
        for (const QString& title : seam.pickerTitles)
            happened << "colour: " + title;
        if (d.txtBandPlanURL->text() == QLatin1String("US") && bandPlanBefore != QLatin1String("US"))
            happened << "band plan US";
        // No row expects a message, so one that appears makes the comparison fail and shows its
        // text.
        for (const QString& message : seam.messages)
            happened << "message: " + message;
        QCOMPARE(happened, effect);
    }

    void saveRefusedLeavesFileAndSettingsAlone()
    {
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        writeSettingsFile("K1ABC");
        Dialog d;
        // isVisible tells an open dialog from a closed one only if the dialog was shown before.
        d.show();
        const QByteArray bytes = fileBytes();
        const auto before = modSettings::TakeSnapshot();
        // An acceptable change beside the bad address: it must not reach the file or the settings
        // when Save is refused as a whole.
        d.txtCallsign->setText("k1new");
        d.chkTestmode->setChecked(true); // test mode wants a valid test address
        d.txtEmailTestMode->setText(" not an address ");
        d.cmdSave_Pressed();
        QCOMPARE(seam.messages, QStringList{"Test Mode Email is required and must be a valid email address."});
        QCOMPARE(fileBytes(), bytes);
        QVERIFY(modSettings::TakeSnapshot().values == before.values);
        QVERIFY(!d.WasSaved);
        QVERIFY(d.isVisible());
        // Still in small letters: a refused Save does not tidy the entry either.
        QCOMPARE(d.txtCallsign->text(), QString("k1new"));
        // Cancel then leaves the settings as they were.
        d.cmdCancel_Pressed();
        QVERIFY(!d.isVisible());
        QCOMPARE(modSettings::UserCallsign, QString("K1ABC"));
    }

    void failedWriteKeepsTheDialogOpen()
    {
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        writeSettingsFile("K1ABC");
        Dialog d;
        d.show();
        // The file's place is taken by a folder: the write can't be completed.
        const QString file = modSettings::GetSettingsFile();
        // The file has to go first, as mkdir fails while the name is taken. A folder in its place
        // blocks the write whatever rights the user running the tests has.
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkdir(file));
        const auto before = modSettings::TakeSnapshot();
        d.txtCallsign->setText("K1NEW");
        d.cmdSave_Pressed();
        QCOMPARE(seam.messages.size(), 1);
        // Only the fixed beginning is compared; the text after the line break is left open.
        QVERIFY(seam.messages[0].startsWith("Could not save settings file:\n"));
        // The entries were acceptable and only the write failed, so the new call sign must not
        // stay behind in memory while the file lacks it.
        QVERIFY(modSettings::TakeSnapshot().values == before.values);
        QVERIFY(!d.WasSaved);
        QVERIFY(d.isVisible());
        QCOMPARE(d.txtCallsign->text(), QString("K1NEW"));
    }

    void saveWritesAndTellsTheMainWindow_data()
    {
        QTest::addColumn<bool>("backupSet");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("no backup location: the hint")
            << false
            << QStringList{"Settings saved.\n\nTo enable automatic database backups, use Save System Files on "
                           "the Setup Menu once to choose your backup folder.."};
        QTest::newRow("backup location set: no message") << true << QStringList{};
    }
    void saveWritesAndTellsTheMainWindow()
    {
        QFETCH(bool, backupSet);
        QFETCH(QStringList, messages);
        testsupport::FreshUserFolders folders;
        testsupport::ScopedKeyring keyring;
        testsupport::RecordingSeam seam;
        // The backup folder decides whether Save adds the hint, and it has to be in the file
        // because the dialog loads it from there.
        writeSettingsFile("K1ABC", backupSet ? folders.home() : QString());
        Window1& main = Window1::instance();
        Dialog d;
        d.show();
        d.chkTestmode->setChecked(true);
        // The address check accepts blanks around the address and capitals in it.
        d.txtEmailTestMode->setText(" Op@Example.org ");
        d.txtQRZPassword->setText(" pass word ");
        d.cmdSave_Pressed();
        QCOMPARE(seam.messages, messages);
        QVERIFY(d.WasSaved);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // A successful Save also brings the main window up to date: its title shows the mode, and
        // BaseTitle has to follow it.
        QVERIFY(main.windowTitle().contains("[TEST MODE]"));
        QCOMPARE(main.BaseTitle, main.windowTitle());
        // The password goes to the keyring as typed, not into the file.
        QCOMPARE(keyring.store.values.value("QRZPassword"), QString(" pass word "));
        // The line is present but empty. The line breaks on both sides make sure that the whole
        // line is matched, not the end of a longer name or the start of a value.
        QVERIFY(fileBytes().contains("\nQRZPassword=\n"));
        QVERIFY(fileBytes().contains("\nTestMode=1\n"));
    }

    void colourButtons_data()
    {
        // The number the dialog keeps in mColorPickerTarget, which is also the place in the
        // colours table below, counted from 1.
        QTest::addColumn<int>("target");
        QTest::addColumn<QString>("title");
        QTest::newRow("confirm sent") << 1 << "Select Confirm Sent Color";
        QTest::newRow("sent and received") << 2 << "Select Sent & Rcvd Color";
        QTest::newRow("confirm received") << 3 << "Select Confirm Receive Color";
    }
    void colourButtons()
    {
        QFETCH(int, target);
        QFETCH(QString, title);
        testsupport::FreshUserFolders folders;
        ChooserSeam seam;
        writeSettingsFile("K1ABC", folders.home());
        Dialog d;
        struct Colour {
            QPushButton* button;
            QColor* property;
            QLabel* label;
            QColor* setting;
        };
        // The order follows the target numbers, since the row is found with colours[target - 1]:
        // target 3, confirm received, is the last entry.
        const Colour colours[] = {
            {d.btnChangeConfirmSentColor, &d.mConfirmSentColor, d.lblConfirmSentColor, &modSettings::ConfirmSentColor},
            {d.btnChangeSentAndRcvdColor, &d.mSentAndRcvdColor, d.lblSentAndRcvdColor, &modSettings::SentAndRcvdColor},
            {d.btnConfirmReceivedColor, &d.mConfirmReceivedColor, d.lblConfirmReceivedColor,
             &modSettings::ConfirmReceivedColor},
        };
        const Colour& picked = colours[target - 1];
        // A copy, because Save changes the setting behind the pointer and the earlier checks need
        // the old colour.
        const QColor stored = *picked.setting;
        QCOMPARE(textColour(picked.label), stored); // the opening colours each label

        // A cancelled picker changes nothing.
        picked.button->click();
        QCOMPARE(seam.pickerTitles, QStringList{title});
        QCOMPARE(seam.pickerStarts, QList<QColor>{stored});
        QCOMPARE(*picked.property, stored);

        seam.colorAnswers << QColor(1, 2, 3);
        picked.button->click();
        QCOMPARE(d.mColorPickerTarget, qint64(target));
        QCOMPARE(*picked.property, QColor(1, 2, 3));
        QCOMPARE(textColour(picked.label), QColor(1, 2, 3));
        // The buttons share one picker and one target number, so a wrong target would colour
        // another label.
        for (const Colour& other : colours)
            if (&other != &picked)
                QCOMPARE(textColour(other.label), *other.setting);
        QCOMPARE(*picked.setting, stored); // not before Save

        // Reload takes the unsaved colour back; Save stores a new one.
        d.cmdReload_Pressed();
        QCOMPARE(textColour(picked.label), stored);
        // Another colour than before, so that Save cannot pass with the one Reload took back.
        seam.colorAnswers << QColor(4, 5, 6);
        picked.button->click();
        d.cmdSave_Pressed();
        QCOMPARE(*picked.setting, QColor(4, 5, 6));
    }

    void reloadBringsBackTheFile()
    {
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        writeSettingsFile("K1FILE");
        Dialog d;
        d.txtCallsign->setText("K1EDIT");
        // The file has no grid, so Reload must clear this field, not merely overwrite fields that
        // have a value.
        d.txtHomeGrid->setText("FN31");
        d.btnShowQRZPassword->click();
        d.cmdReload_Pressed();
        QCOMPARE(d.txtCallsign->text(), QString("K1FILE"));
        QCOMPARE(d.txtHomeGrid->text(), QString());
        // The password stays in clear, and a second press masks it again.
        QCOMPARE(d.txtQRZPassword->echoMode(), QLineEdit::Normal);
        QCOMPARE(d.btnShowQRZPassword->text(), QString("Hide"));
        d.btnShowQRZPassword->click();
        QCOMPARE(d.txtQRZPassword->echoMode(), QLineEdit::Password);
        QCOMPARE(d.btnShowQRZPassword->text(), QString("Show"));
        QVERIFY(!d.WasSaved);
        QVERIFY(seam.messages.isEmpty());
    }

    void keyboard()
    {
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        writeSettingsFile("K1ABC", folders.home());
        Dialog d;
        d.show();
        d.activateWindow();
        // Focus and key presses go to the active window only, so the test waits until the dialog
        // is active.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        // Return presses no button, Escape does not close.
        d.txtCallsign->setFocus();
        QTest::keyClick(d.txtCallsign, Qt::Key_Return);
        // Escape is sent both to a field and to the dialog itself, because a plain QDialog closes
        // on it by either way.
        QTest::keyClick(d.txtCallsign, Qt::Key_Escape);
        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(d.isVisible());
        QVERIFY(!d.WasSaved);
        // Push buttons in a QDialog are autoDefault unless told otherwise, and Return would then
        // press one of them.
        for (QPushButton* b : d.findChildren<QPushButton*>())
            QVERIFY(!b->isDefault() && !b->autoDefault());

        // The form's own focus order.
        d.chkIncludeOptOut->setFocus();
        // Each key goes to the widget that has the focus at that moment, as Tab moves it on.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), d.txtCallsign);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), d.txtHomeGrid);
        d.tpSettings->setCurrentIndex(1);
        // The tab widget passes the focus on to its tab bar, so Tab leads from there to the first
        // control of the page.
        d.tpSettings->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), d.cmdBodyTect3);

        // One tooltip only; captions and check boxes as the form has them.
        QStringList tips;
        for (QWidget* w : d.findChildren<QWidget*>())
            if (!w->toolTip().isEmpty())
                tips << w->toolTip();
        QCOMPARE(tips, QStringList{"Gmail = 587 + STARTTLS, Legacy SSL = 465"});
        QVERIFY(d.cbResendBand->text().isEmpty());
        // The caption is compared letter for letter.
        QCOMPARE(d.WSJT_ENABLE->text(), QString("Enable Listerner"));
    }

    void browseButtons()
    {
        testsupport::FreshUserFolders folders;
        ChooserSeam seam;
        Dialog d;
        const QString cards = QDir(folders.home()).filePath("cards");
        QVERIFY(QDir().mkpath(cards));
        testsupport::writeFile(QDir(cards).filePath("mine.icf"), "IMAGEFILE:x.jpg\n");

        // The blanks show that the path is trimmed before its folder is worked out.
        d.txtCardImage->setText(" " + QDir(cards).filePath("mine.icf") + " ");
        d.txtDefaultBackupLocation->setText(folders.home());
        // A folder that does not exist. The chooser then gets an empty start folder.
        d.txtDefaultInputFolder->setText(QDir(folders.home()).filePath("gone"));
        // The answers are used up in the order of the clicks below: a file for the card layout,
        // then two empty ones, which stand for cancelled choosers.
        seam.fileAnswers << QDir(cards).filePath("other.icf") << "" << "";
        d.cmdBodyTect1->click();
        d.cmdBodyTect3->click();
        d.cmdBodyTect2->click();
        QCOMPARE(seam.fileCaptions,
                 (QStringList{"Select Card Image Config (ICF)", "Select Backup Folder", "Select ADIF Import Folder"}));
        // The layout chooser starts in the folder of the current file, the backup chooser in the
        // folder itself. Both are compared as canonical paths, since the temporary home may be
        // reached through a link.
        QCOMPARE(seam.startedIn, (QStringList{QFileInfo(cards).canonicalFilePath(),
                                              QFileInfo(folders.home()).canonicalFilePath(), QString()}));
        QCOMPARE(d.txtCardImage->text(), QDir::toNativeSeparators(QDir(cards).filePath("other.icf")));
        QCOMPARE(d.txtDefaultBackupLocation->text(), folders.home()); // cancelled: unchanged
    }

    void addressButtons()
    {
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        modSettings::WeatherURL = "https://weather.example.org/";
        modSettings::BandPlanURL = "https://plan.example.org/";
        writeSettingsFile("K1ABC", folders.home());
        Dialog d;
        QCOMPARE(d.txtBandPlanURL->text(), QString("https://plan.example.org/"));
        // One click resets all three address fields, not only the band plan beside it.
        d.btnTestBandPlan1->click(); // US Defaults
        QCOMPARE(d.txtBandPlanURL->text(), QString("US"));
        QCOMPARE(d.txtWeatherURL->text(), modSettings::DefaultWeatherURL());
        QCOMPARE(d.txtRadarURL->text(), modSettings::DefaultRadarURL());
        d.btnTestWeather->click();
        d.btnTestBandPlan->click(); // "US" is no web address
        // Just one address was opened: the weather button uses the text now in the field, not the
        // stored setting, and the refused "US" adds nothing.
        QCOMPARE(seam.openedUrls, QList<QUrl>{QUrl(modSettings::DefaultWeatherURL())});
        QCOMPARE(seam.messages, QStringList{"Only web addresses that begin with http:// or https:// can be opened."});
        // Nothing is stored before Save.
        d.cmdCancel_Pressed();
        QCOMPARE(modSettings::BandPlanURL, QString("https://plan.example.org/"));
        QCOMPARE(modSettings::WeatherURL, QString("https://weather.example.org/"));
    }
};

ORV_TEST_MAIN(TestSettingsDialog)
#include "test_settings_dialog.moc"
