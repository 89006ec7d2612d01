// The main window's two ways into the editor and what it takes back after.
#include "EditorTestSupport.h"
#include "RecordingSeam.h"
#include "TestFiles.h"
#include "TestMain.h"

#include "card/CardSupport.h"
#include "core/modPaths.h"
#include "core/modSettings.h"
#include "mainwindow/CurrentContact.h"

#include <QTemporaryDir>
#include <QTest>

using namespace editortest;

// Opens the editor from the main window the way a user would and checks what is left once it
// closes. The dialog does not wait for input: the seam's onDialog callback runs in its place,
// inside the opening call, plays the user's part and returns the dialog's result. What a test
// wants to know about the editor is copied out there, because the window's pointer is null again
// after the call. Both windows share the GlobalVariables, so the main window must reload its
// layout after each session, and most checks after the call are about that reload.
class TestEditorOpeners : public QObject {
    Q_OBJECT

    testsupport::RecordingSeam seam;
    QTemporaryDir dir;

    // Gives an empty array if the file cannot be opened. Raw bytes are compared because a picture
    // saved again could look the same and still differ.
    static QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString layout(const QString& name, const QByteArray& text)
    {
        const QString path = dir.filePath(name);
        testsupport::writeFile(path, text);
        return path;
    }

private Q_SLOTS:
    void init()
    {
        seam.messages.clear();
        seam.dialogTitles.clear();
        seam.fileAnswers.clear();
        // The callbacks capture local variables of their test by reference. One left in place
        // would write to variables that are gone when the next test opens a dialog.
        seam.onDialog = nullptr;
        cardtest::freshWindow();
    }

    void liveEditingNeedsALayoutFile_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("message");
        // A setting of blanks only counts as no setting, so the message names no path.
        QTest::newRow("none") << "   " << "No card layout (ICF) is currently loaded.";
        QTest::newRow("missing") << "/no/such/card.icf" << "ICF file not found: /no/such/card.icf";
        // Only the sample layout is made when it is missing.
        QTest::newRow("missing beside the sample") << "@APPDATA@/Mine.icf" << "ICF file not found: @APPDATA@/Mine.icf";
    }
    void liveEditingNeedsALayoutFile()
    {
        QFETCH(QString, setting);
        QFETCH(QString, message);
        // The fresh folders must be in place before the application data folder is asked for,
        // since the placeholders in the row are replaced with its path.
        testsupport::FreshUserFolders user;
        const QString appData = modPaths::GetAppDataFolder();
        setting.replace(QStringLiteral("@APPDATA@"), appData);
        message.replace(QStringLiteral("@APPDATA@"), appData);
        modSettings::CardImageICF = setting;
        Window1& w = Window1::instance();
        w.OpenZIZEdudazLive();
        QCOMPARE(seam.messages, QStringList{message});
        QVERIFY(seam.dialogTitles.isEmpty());
        QCOMPARE(w.ZIZEdudazWindow, nullptr);
        // The refusal also leaves nothing on disk, neither the missing layout nor a sample in its
        // place.
        QCOMPARE(QDir(appData).entryList(QDir::Files), QStringList());
    }

    // A new user's settings name the sample layout, which nothing installs:
    // the first live edit writes it, the default layout with its picture.
    void firstLiveEditWritesTheSampleLayout_data()
    {
        QTest::addColumn<bool>("userPicture"); // a picture of the layout's name is already there
        QTest::newRow("nothing there yet") << false;
        QTest::newRow("user's picture kept") << true;
    }
    void firstLiveEditWritesTheSampleLayout()
    {
        QFETCH(bool, userPicture);
        testsupport::FreshUserFolders user;
        const QString sample = modPaths::GetSampleICFFile();
        const QString picture = QDir(modPaths::GetAppDataFolder()).filePath(QStringLiteral("ZIZEdudaz.jpg"));
        QByteArray userBytes;
        if (userPicture) {
            savePicture(picture, 64, 48, Qt::magenta, "JPEG");
            userBytes = bytesOf(picture);
        }
        // The setting holds the path with the platform's separators, so recognising the sample
        // must not depend on how the path is spelled.
        modSettings::CardImageICF = QDir::toNativeSeparators(sample);
        Window1& w = Window1::instance();
        QSize background;
        QString callX;
        // The editor is valid only while the callback runs, so size and text are copied out. The
        // same callback serves the second opening below, which overwrites both; the first results
        // are therefore checked before it.
        seam.onDialog = [&](QDialog& d) {
            auto& e = static_cast<wndZIZEdudaz&>(d);
            background = e.mBaseCard.size();
            callX = fieldOf(e, "txtCALLSIGN_X")->text();
            return int(QDialog::Rejected);
        };
        w.OpenZIZEdudazLive();
        QCOMPARE(seam.dialogTitles, QStringList{QStringLiteral("ICF Editor")});
        QCOMPARE(seam.messages, QStringList()); // the main window's reload finds the picture too
        const QStringList lines = testsupport::readLines(sample);
        QCOMPARE(lines.size(), 69);
        // These are the main window's defaults, such as CALLSIGN_X 200 and RST_X 1090, and not the
        // editor's own 180 and 1080.
        for (const char* line : {"IMAGEFILE:ZIZEdudaz.jpg", "CALLSIGN_PAD:12", "INFOFONT:Calibri", "INFOFONTSIZE:5",
                                 "CALLSIGN_X:200", "RST_X:1090", "COMMENT_Y:1075", "FST3FONTCOLOR:WHITE",
                                 "SAT_NAME_X:0", "MAXCOMMENTLEN:200"})
            QVERIFY2(lines.contains(QLatin1String(line)), line);
        QCOMPARE(callX, QStringLiteral("200"));
        // A picture already there is used as it is, so both windows take on its 64 by 48;
        // otherwise it is the Starter picture's size.
        const QSize expected = userPicture ? QSize(64, 48) : Starter().size();
        QCOMPARE(background, expected);
        QCOMPARE(w.mBaseCard.size(), expected);
        if (userPicture)
            QCOMPARE(bytesOf(picture), userBytes);

        // Once there, the sample is the user's layout: never written again.
        testsupport::writeFile(sample, "CALLSIGN_X:5\n");
        w.OpenZIZEdudazLive();
        QCOMPARE(testsupport::readText(sample), QStringLiteral("CALLSIGN_X:5\n"));
        QCOMPARE(callX, QStringLiteral("5"));
    }

    void aFailedStartIsReportedAndLeavesNoEditorBehind()
    {
        // A regular file that cannot be read.
        modSettings::CardImageICF = QStringLiteral("/proc/self/mem");
        Window1& w = Window1::instance();
        w.OpenZIZEdudazLive();
        QVERIFY(seam.dialogTitles.isEmpty());
        // The path exists, so it passes the check for a missing file and fails only when the
        // content is read. The main window then reloads the same setting and meets the same error,
        // hence the second message.
        QCOMPARE(seam.messages.size(), 2); // the start, then the main window's own reload
        QVERIFY(seam.messages.first().startsWith(QStringLiteral("The card layout editor could not start: ")));
        QCOMPARE(w.ZIZEdudazWindow, nullptr);
    }

    void liveEditingShowsTheLayoutAndReloadsAfterwards()
    {
        savePicture(dir.filePath(QStringLiteral("bg.png")), 300, 200, Qt::darkCyan);
        const QString first = layout(QStringLiteral("first.icf"), "IMAGEFILE:bg.png\nCALLSIGN_X:40\nMONTH_X:50\n");
        modSettings::CardImageICF = first;
        Window1& w = Window1::instance();
        w.LoadICFFileFromSettings();
        const QString second = dir.filePath(QStringLiteral("second.icf"));
        bool live = false;
        QSize background;
        seam.onDialog = [&](QDialog& d) {
            auto& e = static_cast<wndZIZEdudaz&>(d);
            // The main window's pointer must already lead to this editor while the dialog is open,
            // not just after it returns.
            live = e.UseCurrentCardData && w.ZIZEdudazWindow == &e;
            background = e.mBaseCard.size();
            // An unsaved edit, then a saved one under another name.
            fieldOf(e, "txtMonth_X")->setText(QStringLiteral("999"));
            e.DoRefresh();
            fieldOf(e, "txtCALLSIGN_X")->setText(QStringLiteral("77"));
            // The answer to the file dialog has to be queued before the button is pressed, because
            // saving asks for the name at once.
            seam.fileAnswers << second;
            e.btnSaveICF_Pressed();
            // This edit comes after the save and reaches the shared variable through DoRefresh. If
            // the main window did not read the file again, the check after the close would find 88
            // instead of 77.
            fieldOf(e, "txtCALLSIGN_X")->setText(QStringLiteral("88"));
            e.DoRefresh();
            e.close();
            return int(QDialog::Rejected);
        };
        w.OpenZIZEdudazLive();
        QCOMPARE(seam.dialogTitles, QStringList{QStringLiteral("ICF Editor")});
        QVERIFY(live);
        QCOMPARE(background, QSize(300, 200));
        QCOMPARE(w.ZIZEdudazWindow, nullptr);
        // The file the settings name at the close is the one read again.
        QCOMPARE(modSettings::CardImageICF, cardsupport::NativePath(second));
        QCOMPARE(GlobalVariables::CALLSIGN_X, qint64(77));
        QCOMPARE(GlobalVariables::MONTH_X, qint64(999)); // saved with the layout
        // The second layout was saved beside the first, so its IMAGEFILE:bg.png still finds the
        // picture. In another folder the name alone would not lead to it.
        QCOMPARE(w.mRenderedCard.size(), QSize(300, 200));
        QVERIFY(seam.messages.isEmpty());
    }

    void unsavedEditsAreGoneAfterLiveEditing()
    {
        const QString path = layout(QStringLiteral("keep.icf"), "CALLSIGN_X:40\n");
        modSettings::CardImageICF = path;
        Window1& w = Window1::instance();
        // Returning without e.close() means that no close event is sent, so the clean-up and the
        // reload must hang on the end of the dialog and not on that event.
        seam.onDialog = [&](QDialog& d) {
            auto& e = static_cast<wndZIZEdudaz&>(d);
            fieldOf(e, "txtCALLSIGN_X")->setText(QStringLiteral("555"));
            e.DoRefresh();
            return int(QDialog::Rejected); // closed without a close event
        };
        w.OpenZIZEdudazLive();
        QCOMPARE(GlobalVariables::CALLSIGN_X, qint64(40));
        QCOMPARE(w.ZIZEdudazWindow, nullptr);
    }

    void testEditingGivesTheMainWindowItsOwnCardBack()
    {
        const QString path = layout(QStringLiteral("main.icf"), "CALLSIGN_X:66\n");
        modSettings::CardImageICF = path;
        Window1& w = Window1::instance();
        QString sampleDay;
        qint64 editorCallX = 0;
        bool live = true;
        // Day and position are read while the editor is open, since the main window puts its own
        // values back into the same variables before the call returns.
        seam.onDialog = [&](QDialog& d) {
            live = static_cast<wndZIZEdudaz&>(d).UseCurrentCardData;
            sampleDay = GlobalVariables::ContactDay;
            editorCallX = GlobalVariables::CALLSIGN_X;
            return int(QDialog::Rejected);
        };
        w.OpenZIZEdudazTest();
        QVERIFY(!live);
        QCOMPARE(sampleDay, QStringLiteral("19"));
        // Test editing starts from the editor's default layout, even though the setting names a
        // file with 66.
        QCOMPARE(editorCallX, qint64(180));
        QCOMPARE(GlobalVariables::CALLSIGN_X, qint64(66));
        QCOMPARE(GlobalVariables::ContactDay, QStringLiteral("01")); // the main window's sample, no row selected
        QCOMPARE(w.ZIZEdudazWindow, nullptr);

        // With no layout set, the main window's default layout.
        modSettings::CardImageICF.clear();
        w.OpenZIZEdudazTest();
        QCOMPARE(GlobalVariables::CALLSIGN_X, qint64(200));
        QVERIFY(seam.messages.isEmpty());
    }

    void sampleContactTakesTheUsersCall()
    {
        modSettings::UserCallsign = QStringLiteral("  dl1abc ");
        auto e = newEditor();
        // Set again so that InitForTestMode finds this call, whatever creating the editor left in
        // the settings. Blanks are trimmed and letters raised; a call of blanks only falls back to
        // MYCALL.
        modSettings::UserCallsign = QStringLiteral("  dl1abc ");
        e->InitForTestMode();
        QCOMPARE(GlobalVariables::Callsign, QStringLiteral("DL1ABC"));
        modSettings::UserCallsign = QStringLiteral("  ");
        e->SetSampleGlobals();
        QCOMPARE(GlobalVariables::Callsign, QStringLiteral("MYCALL"));
        // Twice in a row: the same values and picture.
        e->InitForTestMode();
        const QImage once = e->mRenderedCard;
        e->InitForTestMode();
        // This compares the pixels, not the identity of the image, so drawing the card again is
        // fine as long as nothing adds up from one start to the next.
        QCOMPARE(e->mRenderedCard, once);
    }
};

ORV_TEST_MAIN(TestEditorOpeners)
#include "test_editor_openers.moc"
