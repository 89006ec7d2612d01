// The default background picture, the picture a layout file names on its
// first line, making a picture the background, and the bare background.
#include "CardTestSupport.h"
#include "RecordingSeam.h"
#include "TestMain.h"

#include <QTemporaryDir>

using namespace cardtest;

// Writes small pictures and layout files into temporary folders, calls Window1 on them, and
// compares the names it finds, the base picture, the rendered card and the messages caught by
// RecordingSeam. Window1, the layout values and the Starter folder are shared by the whole run, so
// init() resets them before a test and cleanup() puts the Starter folder back after it. The member
// `dir` lives as long as the test object, so its files stay from one test to the next; tests that
// depend on what a folder lacks make their own.
class TestCardBackground : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private Q_SLOTS:
    void init()
    {
        freshWindow();
        // freshWindow() does not touch this folder. Left set by an earlier test, it would let a
        // bare picture name be found where the next test expects a miss.
        GlobalVariables::ICFDirLocation.clear();
    }

    // Qt Test runs this also after a failed check, so a test that points the Starter folder at an
    // empty one need not restore it itself.
    void cleanup() { SetStarterFolderForTests(runtimeDir()); }

    // Only the first line counts. The IMAGEFILE key is dropped in upper or lower case, together
    // with quotes and outer blanks; a line without that key comes back whole, so the colon in
    // "C:\Cards\card.jpg" does not cut the path.
    void firstLineNamesThePicture_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("picture");
        QTest::newRow("key upper case") << QByteArray("IMAGEFILE:card.jpg\nCALLSIGN_X:1\n") << "card.jpg";
        QTest::newRow("key lower case, blanks") << QByteArray("imagefile : card.jpg \r\n") << "card.jpg";
        QTest::newRow("double quotes") << QByteArray("\"/cards/my card.jpg\"\n") << "/cards/my card.jpg";
        // Here the quotes enclose key and value, with blanks just inside them; both layers have to
        // go before only the bare name is left.
        QTest::newRow("single quotes around an entry") << QByteArray("' IMAGEFILE: card.jpg '\n") << "card.jpg";
        QTest::newRow("drive letter passes whole") << QByteArray("C:\\Cards\\card.jpg\n") << "C:\\Cards\\card.jpg";
        QTest::newRow("another key's line whole") << QByteArray("FST1: Hello\n") << "FST1: Hello";
        QTest::newRow("not on the first line") << QByteArray("CALLSIGN_X:200\nIMAGEFILE:card.jpg\n") << "CALLSIGN_X:200";
        QTest::newRow("empty first line") << QByteArray("\nIMAGEFILE:card.jpg\n") << "";
        QTest::newRow("empty file") << QByteArray() << "";
    }

    void firstLineNamesThePicture()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, picture);
        const QString path = dir.filePath(QStringLiteral("first.icf"));
        writeText(path, file);
        // The file exists only under the path without blanks, so a result other than empty also
        // shows that the path is trimmed before the file is opened.
        QCOMPARE(Window1::GetImagePathFromICF(QStringLiteral("  ") + path + QStringLiteral(" ")), picture);
    }

    void noLayoutFileGivesNothing()
    {
        // QCOMPARE takes a null and an empty QString as equal, so the checks ask only that no name
        // comes back.
        QCOMPARE(Window1::GetImagePathFromICF(QString()), QString());
        QCOMPARE(Window1::GetImagePathFromICF(QStringLiteral("   ")), QString());
        QCOMPARE(Window1::GetImagePathFromICF(dir.filePath(QStringLiteral("missing.icf"))), QString());
    }

    void starterIsReadOnceAndALaterFileIsPickedUp()
    {
        QTemporaryDir folder;
        SetStarterFolderForTests(folder.path());
        // This miss must not be remembered, or the picture copied in next would never be seen.
        QVERIFY(Starter().isNull());
        const QString file = folder.filePath(QStringLiteral("Starter.png"));
        QVERIFY(QFile::copy(QDir(runtimeDir()).filePath(QStringLiteral("Starter.png")), file));
        const QImage first = Starter();
        QVERIFY(!first.isNull());
        QVERIFY(QFile::remove(file));
        // The cache key identifies the image data itself. An equal key after the file is gone
        // means that the picture held in memory was handed out again, not an equal one loaded
        // anew.
        QCOMPARE(Starter().cacheKey(), first.cacheKey());
    }

    void pictureByPathOrBesideTheProgram()
    {
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        const QString picture = dir.filePath(QStringLiteral("bg.png"));
        solidPicture(90, 60, Qt::darkGreen).save(picture);

        w.LoadImaage(QStringLiteral("  ") + picture + QStringLiteral("  "));
        QCOMPARE(w.mBaseCard.size(), QSize(90, 60));
        QCOMPARE(w.mCurrentImagePath, QDir::toNativeSeparators(picture));
        QCOMPARE(w.mRenderedCard.size(), QSize(90, 60));

        // A bare name is found in the renderer's folder, once it is set.
        w.mBaseCard = QImage();
        GlobalVariables::ICFDirLocation.clear();
        w.LoadImaage(QStringLiteral(" bg.png"));
        // The name is quoted as it was given: its own leading blank follows the one after the
        // colon, hence two blanks in the message.
        QCOMPARE(seam.messages, QStringList{QStringLiteral("The specified file does not exist:  bg.png")});
        GlobalVariables::ICFDirLocation = dir.path();
        w.LoadImaage(QStringLiteral("bg.png"));
        QCOMPARE(w.mBaseCard.size(), QSize(90, 60));

        const QString text = dir.filePath(QStringLiteral("text.png"));
        // The file exists, so it passes the check for a missing file and fails only when read as a
        // picture. The earlier 90 x 60 background must survive that failure.
        writeText(text, "no picture");
        w.LoadImaage(text);
        QCOMPARE(seam.lastMessage(),
                 QStringLiteral("Could not open the picture file: ") + QDir::toNativeSeparators(text));
        QCOMPARE(w.mBaseCard.size(), QSize(90, 60));
    }

    void bareBackgroundShowsNoFields()
    {
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        w.fakereadImageCongfigFile();
        GlobalVariables::Callsign = QStringLiteral("SHOULDNOTSHOW");
        w.mBaseCard = solidPicture(1800, 1200, QColor(10, 20, 30));
        w.RefreshCard();
        // Shows first that the refreshed card differs from the background; without this the
        // comparison below could pass even if the call did nothing.
        QVERIFY(w.mRenderedCard != w.mBaseCard);
        w.ShowSavedCardBackgroundOnly();
        // Equal cache keys mean that the rendered card shares the background's data and is not a
        // repainted copy.
        QCOMPARE(w.mRenderedCard.cacheKey(), w.mBaseCard.cacheKey());
        QCOMPARE(seam.messages, QStringList());
    }

    // Each picture has a size of its own (30 x 20, 16 x 12, 50 x 50), so the size loaded tells
    // which file was taken. @OUTSIDE@ stands for a path the test function fills in, and a default
    // QSize is invalid, which selects the branch that expects a message.
    void bareBackgroundLoadsThePictureTheLayoutNames_data()
    {
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<QSize>("loaded"); // empty: nothing loaded, a message
        QTest::newRow("beside the layout") << "IMAGEFILE:card.jpg" << QSize(30, 20);
        QTest::newRow("bare name beside the program") << "IMAGEFILE:program.jpg" << QSize(16, 12);
        QTest::newRow("path out of the layout's folder") << "IMAGEFILE:@OUTSIDE@" << QSize();
    }

    void bareBackgroundLoadsThePictureTheLayoutNames()
    {
        QFETCH(QString, firstLine);
        QFETCH(QSize, loaded);
        QTemporaryDir layoutFolder;
        QTemporaryDir programFolder;
        solidPicture(30, 20, Qt::yellow).save(layoutFolder.filePath(QStringLiteral("card.jpg")));
        solidPicture(16, 12, Qt::cyan).save(programFolder.filePath(QStringLiteral("program.jpg")));
        solidPicture(50, 50, Qt::red).save(dir.filePath(QStringLiteral("outside.jpg")));
        firstLine.replace(QStringLiteral("@OUTSIDE@"), dir.filePath(QStringLiteral("outside.jpg")));
        const QString icf = layoutFolder.filePath(QStringLiteral("bare.icf"));
        writeText(icf, firstLine.toUtf8() + "\nCALLSIGN_X:5\n");
        modSettings::CardImageICF = icf;
        GlobalVariables::ICFDirLocation = programFolder.path();

        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        w.ShowSavedCardBackgroundOnly();
        if (loaded.isValid()) {
            QCOMPARE(w.mBaseCard.size(), loaded);
            QCOMPARE(w.mRenderedCard.size(), loaded);
            QCOMPARE(seam.messages, QStringList());
        } else {
            // outside.jpg was saved above and does exist, so the refusal comes from where it lies;
            // the message is the one used for a missing file.
            QVERIFY(w.mBaseCard.isNull());
            QCOMPARE(seam.messages, QStringList{QStringLiteral("The specified file does not exist: ")
                                                + dir.filePath(QStringLiteral("outside.jpg"))});
        }
    }

    void bareBackgroundWithNothingAtAllPaintsNothing()
    {
        testsupport::RecordingSeam seam;
        QTemporaryDir empty;
        SetStarterFolderForTests(empty.path());
        Window1& w = Window1::instance();
        // An old card is put in place so that a null result proves it was cleared, not merely that
        // nothing was drawn.
        w.mRenderedCard = solidPicture(5, 5, Qt::red);
        w.ShowSavedCardBackgroundOnly();
        QVERIFY(w.mRenderedCard.isNull());
        QVERIFY(w.mBaseCard.isNull());
        QCOMPARE(seam.messages, QStringList());
    }
};

// A class with Q_OBJECT in a .cpp file needs moc's output included after it; without that include
// its meta-object would be undefined at link time.
ORV_TEST_MAIN(TestCardBackground)
#include "test_card_background.moc"
