// The editor's file commands and where a saved layout's picture goes.
#include "EditorTestSupport.h"
#include "RecordingSeam.h"
#include "TestFiles.h"
#include "TestMain.h"

#include "card/CardSupport.h"
#include "cardeditor/EditorRules.h"
#include "core/modSettings.h"

#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

using namespace editortest;

// Runs the layout editor's load and save commands on real files in temporary folders and checks
// what is written, what is asked and what is reported. The seam stands in for file dialogs,
// questions and messages: a test queues the answers, presses the command and then reads what the
// seam recorded. The main theme is the link between a layout and its picture, which must still
// hold after the layout is saved elsewhere. Saving through the button also changes the active
// layout in the settings, while calling SaveICFFile directly gives a success value to test.
class TestEditorFiles : public QObject {
    Q_OBJECT

    testsupport::RecordingSeam seam;

    static QByteArray bytesOf(const QString& path)
    {
        // A file that cannot be opened gives empty bytes, not an error.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A layout "a.icf" beside its picture "bg.png" in folder a/ of root.
    static QString makeLayout(const QTemporaryDir& root)
    {
        const QString a = root.filePath(QStringLiteral("a"));
        QDir().mkpath(a);
        // The layout names its picture without a folder, so the picture has to lie in the layout's
        // own folder to be found. Its size and colour differ from the other pictures used here, so
        // their bytes differ too.
        savePicture(QDir(a).filePath(QStringLiteral("bg.png")), 90, 60, Qt::darkGreen);
        testsupport::writeFile(QDir(a).filePath(QStringLiteral("a.icf")), "IMAGEFILE:bg.png\nCALLSIGN_X:10\n");
        return QDir(a).filePath(QStringLiteral("a.icf"));
    }

private Q_SLOTS:
    void init()
    {
        // The seam is a member and outlives a single test or data row. An answer left in its
        // queues would be taken by the next dialog, and old messages would spoil the next
        // comparison.
        seam.messages.clear();
        seam.questions.clear();
        seam.answers.clear();
        seam.fileAnswers.clear();
        seam.fileCaptions.clear();
        seam.fileSuggestions.clear();
    }

    void pictureGoesBesideTheLayout_data()
    {
        QTest::addColumn<QString>("target");     // folder the layout is saved into
        QTest::addColumn<QString>("thirdPicture"); // picture loaded from a third folder
        QTest::addColumn<QString>("existing");   // "", "same" or "different" file of that name there
        QTest::addColumn<int>("answer");         // to the Replace/Keep question
        QTest::addColumn<QString>("result");     // what lies beside the layout: "source", "old", "none"
        QTest::addColumn<bool>("asked");
        // An answer of -1 queues nothing, since no question is expected in that row.
        QTest::newRow("same folder") << "a" << "" << "" << -1 << "source" << false;
        QTest::newRow("other folder") << "b" << "" << "" << -1 << "source" << false;
        // The layout goes back to folder a, but the picture in use is third.png from folder c. No
        // file of that name lies in a, so it is copied there without a question.
        QTest::newRow("third-folder picture") << "a" << "c" << "" << -1 << "source" << false;
        // A file of the same name with the same bytes needs no decision; the question comes up
        // just for a different one.
        QTest::newRow("identical there") << "b" << "" << "same" << -1 << "source" << false;
        QTest::newRow("different there, replace") << "b" << "" << "different" << 0 << "source" << true;
        // Answer 0 replaces the file there and 1 keeps it. After "keep" the old bytes remain, and
        // the layout still names the file.
        QTest::newRow("different there, keep") << "b" << "" << "different" << 1 << "old" << true;
    }
    void pictureGoesBesideTheLayout()
    {
        QFETCH(QString, target);
        QFETCH(QString, thirdPicture);
        QFETCH(QString, existing);
        QFETCH(int, answer);
        QFETCH(QString, result);
        QFETCH(bool, asked);
        QTemporaryDir root;
        auto e = newEditor();
        e->LoadICFFile(makeLayout(root));
        QString source = root.filePath(QStringLiteral("a/bg.png"));
        if (!thirdPicture.isEmpty()) {
            QDir().mkpath(root.filePath(thirdPicture));
            source = root.filePath(thirdPicture + QStringLiteral("/third.png"));
            savePicture(source, 30, 20, Qt::yellow);
            // The path must be queued before the command runs, because the file dialog takes its
            // answer from this list.
            seam.fileAnswers << source;
            e->btnLoadImage_Pressed();
        }
        const QString folder = root.filePath(target);
        QDir().mkpath(folder);
        const QString beside = QDir(folder).filePath(QFileInfo(source).fileName());
        QByteArray old;
        if (existing == QLatin1String("same"))
            QVERIFY(QFile::copy(source, beside));
        if (existing == QLatin1String("different")) {
            savePicture(beside, 10, 10, Qt::magenta);
            // Recorded before the save, so that "keep" can be compared with what lay there
            // originally.
            old = bytesOf(beside);
        }
        if (answer >= 0)
            seam.answers << answer;

        // True means that the layout was written. Keeping the old picture counts as success as
        // well.
        QVERIFY(e->SaveICFFile(QDir(folder).filePath(QStringLiteral("saved.icf"))));
        QCOMPARE(!seam.questions.isEmpty(), asked);
        QVERIFY(seam.messages.isEmpty());
        QCOMPARE(bytesOf(beside), result == QLatin1String("old") ? old : bytesOf(source));
        // The picture's line comes first and holds the bare file name without a folder, so layout
        // and picture can move together.
        QVERIFY(testsupport::readText(QDir(folder).filePath(QStringLiteral("saved.icf")))
                    .startsWith(QStringLiteral("IMAGEFILE:") + QFileInfo(source).fileName() + QLatin1Char('\n')));
    }

    // With no picture file in use, Save ICF names only a picture that lies
    // beside the saved layout: the editor's own background is written there
    // under the image field's name, and a layout whose picture could not be
    // used keeps its own reference.
    void savedLayoutNamesOnlyAPictureThatIsThere_data()
    {
        QTest::addColumn<QString>("start");     // "design": the built-in design; else the picture a read layout names
        QTest::addColumn<QString>("typed");     // typed into the image field, "-" for nothing typed
        QTest::addColumn<QString>("present");   // already in the target folder: a picture, or a folder ("name/")
        QTest::addColumn<QString>("imageFile"); // the IMAGEFILE line written
        QTest::addColumn<QString>("written");   // the picture the save wrote, "" for none
        const QString design = QStringLiteral("design");
        // The built-in design has no picture file, so the save writes its background under the
        // name in the image field, here ZIZEdudaz.jpg.
        QTest::newRow("built-in design") << design << "-" << "" << "ZIZEdudaz.jpg" << "ZIZEdudaz.jpg";
        QTest::newRow("typed name, blanks around") << design << "  mine.jpg " << "" << "mine.jpg" << "mine.jpg";
        QTest::newRow("typed path: its bare name") << design << "pics/mine.png" << "" << "mine.png" << "mine.png";
        // A picture that already has this name is named in the layout but not overwritten, so the
        // save adds no picture.
        QTest::newRow("picture of that name kept") << design << "-" << "ZIZEdudaz.jpg" << "ZIZEdudaz.jpg" << "";
        // The trailing slash makes the test create a folder of that name. The background cannot be
        // written there, so the layout names no picture at all.
        QTest::newRow("folder in the way") << design << "-" << "ZIZEdudaz.jpg/" << "" << "";
        QTest::newRow("blank field") << design << "   " << "" << "" << "";
        // Here a layout that was read names a picture by its full path outside the folder. It is
        // not used, but the reference must survive the save word for word.
        QTest::newRow("picture outside the folder") << "@OUTSIDE@" << "-" << "" << "@OUTSIDE@" << "";
        QTest::newRow("picture missing") << "bg.jpg" << "-" << "" << "bg.jpg" << "";
        // Once a layout has been read, a typed name is taken over if such a picture exists in the
        // folder. The next row types a name that does not exist, so the layout's own "bg.jpg" is
        // written back.
        QTest::newRow("typed name of a picture there") << "bg.jpg" << "there.png" << "there.png" << "there.png" << "";
        QTest::newRow("typed name of nothing") << "bg.jpg" << "new.jpg" << "" << "bg.jpg" << "";
    }
    void savedLayoutNamesOnlyAPictureThatIsThere()
    {
        QFETCH(QString, start);
        QFETCH(QString, typed);
        QFETCH(QString, present);
        QFETCH(QString, imageFile);
        QFETCH(QString, written);
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("cards"));
        QVERIFY(QDir().mkpath(folder));
        const QString outside = root.filePath(QStringLiteral("elsewhere.png"));
        savePicture(outside, 40, 30, Qt::red);
        // The table is built before the temporary folder exists, so the real path is put in here,
        // both in the start value and in the expected line.
        start.replace(QStringLiteral("@OUTSIDE@"), outside);
        imageFile.replace(QStringLiteral("@OUTSIDE@"), outside);

        auto e = newEditor();
        if (start == QLatin1String("design")) {
            e->InitForTestMode();
        } else {
            const QString layout = QDir(folder).filePath(QStringLiteral("FullPath.icf"));
            testsupport::writeFile(layout, "IMAGEFILE:" + start.toUtf8() + "\nCALLSIGN_X:5\n");
            // Loaded through the button, as a user would do it, so that the image field is filled
            // from the layout's reference even if that picture cannot be used.
            seam.fileAnswers << layout;
            e->btnLoadICF_Pressed();
            QCOMPARE(fieldOf(*e, "txtImageFile")->text(), start);
        }
        // The dash stands for "leave the field alone", because blanks are a case of their own in
        // the table.
        if (typed != QLatin1String("-"))
            fieldOf(*e, "txtImageFile")->setText(typed);
        QByteArray presentBytes;
        if (present.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(QDir(folder).filePath(present)));
        } else if (!present.isEmpty()) {
            savePicture(QDir(folder).filePath(present), 10, 10, Qt::magenta);
            presentBytes = bytesOf(QDir(folder).filePath(present));
        }
        // Taken after the picture or folder has been set up and right before the save. Whatever is
        // in the folder later and not in this list was added by the save.
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // Loading a layout whose picture is missing or outside may have left messages; from here
        // on just those of the save count.
        seam.messages.clear();

        const QString saved = QDir(folder).filePath(QStringLiteral("saved.icf"));
        seam.fileAnswers << saved;
        e->btnSaveICF_Pressed();
        QCOMPARE(seam.messages, QStringList());
        QCOMPARE(testsupport::readLines(saved).value(0), QStringLiteral("IMAGEFILE:") + imageFile);
        QStringList added = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // Takes out what was there before and the layout itself. What is left must be the one
        // picture the save wrote, or nothing.
        for (const QString& name : before + QStringList{QStringLiteral("saved.icf")})
            added.removeAll(name);
        QCOMPARE(added, written.isEmpty() ? QStringList() : QStringList{written});
        // A picture that was there before must keep its exact bytes, whether or not the layout
        // names it.
        if (!presentBytes.isEmpty())
            QCOMPARE(bytesOf(QDir(folder).filePath(present)), presentBytes);
        if (!written.isEmpty()) {
            // The background as shown, in the format its name asks for.
            QImageReader reader(QDir(folder).filePath(written));
            // The written picture has the full size of the base card, and its real format follows
            // the ending: "mine.png" gives PNG, the .jpg names give JPEG.
            QCOMPARE(reader.size(), e->mBaseCard.size());
            QCOMPARE(reader.format(), written.endsWith(QLatin1String(".png")) ? QByteArray("png") : QByteArray("jpeg"));
        }
        if (start == QLatin1String("design")) {
            // The main window finds what the layout names.
            Window1::instance().LoadICFFile(saved);
            QCOMPARE(seam.messages, QStringList());
        }
    }

    void aBackgroundThatCannotBeWrittenIsNotNamed()
    {
        QTemporaryDir root;
        auto e = newEditor();
        e->InitForTestMode();
        e->mBaseCard = QImage(); // nothing to write
        // Still a success: the layout itself is written, and just the picture fails. Its line
        // stays empty, so the layout does not point to a file that was never made.
        QVERIFY(e->SaveICFFile(root.filePath(QStringLiteral("t.icf"))));
        QCOMPARE(seam.lastMessage(), QStringLiteral("ICF saved, but could not copy matching JPG:\nNo background picture is loaded."));
        QCOMPARE(testsupport::readLines(root.filePath(QStringLiteral("t.icf"))).value(0), QStringLiteral("IMAGEFILE:"));
        QCOMPARE(QDir(root.path()).entryList(QDir::Files), QStringList{QStringLiteral("t.icf")});
    }

    void unwritableTargetIsReported()
    {
        QTemporaryDir root;
        auto e = newEditor();
        e->LoadICFFile(makeLayout(root));
        // A "folder" that is a file: no one can write into it.
        const QString locked = root.filePath(QStringLiteral("locked"));
        testsupport::writeFile(locked, "a file");
        // When the layout cannot be written the result is false, and nothing has been asked about
        // the picture.
        QVERIFY(!e->SaveICFFile(QDir(locked).filePath(QStringLiteral("x.icf"))));
        QVERIFY(seam.lastMessage().startsWith(QStringLiteral("SaveICFFile failed: ")));
        QVERIFY(seam.questions.isEmpty());
    }

    void aPictureThatCannotBeCopiedIsReported()
    {
        QTemporaryDir root;
        auto e = newEditor();
        e->LoadICFFile(makeLayout(root));
        const QString b = root.filePath(QStringLiteral("b"));
        QDir().mkpath(QDir(b).filePath(QStringLiteral("bg.png"))); // a folder in the way
        // Answer 0 is "replace", so a question about the folder's name would not stop the save
        // before it tries the copy.
        seam.answers << 0;
        // As with a missing background, a failed copy does not undo the layout: the result is
        // true, the file exists and the message tells of the picture.
        QVERIFY(e->SaveICFFile(QDir(b).filePath(QStringLiteral("x.icf"))));
        QVERIFY(seam.lastMessage().startsWith(QStringLiteral("ICF saved, but could not copy matching JPG:\n")));
        QVERIFY(QFileInfo(QDir(b).filePath(QStringLiteral("x.icf"))).isFile());
    }

    void cancelledDialogsChangeNothing()
    {
        // No file answers are queued, so the seam treats the four dialogs below as cancelled. The
        // field text and render count are noted first to show that nothing was reloaded or drawn
        // again.
        auto e = newEditor();
        const QString field = fieldOf(*e, "txtImageFile")->text();
        const qint64 renders = e->mRenderCount;
        // A marker path: a cancelled save must leave the active layout as it was.
        modSettings::CardImageICF = QStringLiteral("/keep/this.icf");
        e->btnLoadImage_Pressed();
        e->btnLoadICF_Pressed();
        e->btnSaveICF_Pressed();
        e->btnSaveSample_Pressed();
        QCOMPARE(seam.fileCaptions, (QStringList{"Choose a card image", "Load ICF", "Save ICF", "Save Sample Card (JPEG)"}));
        QVERIFY(seam.messages.isEmpty());
        QCOMPARE(fieldOf(*e, "txtImageFile")->text(), field);
        QCOMPARE(e->mRenderCount, renders);
        QCOMPARE(modSettings::CardImageICF, QStringLiteral("/keep/this.icf"));
        QVERIFY(e->CurrentICFPath.isEmpty());
    }

    void suggestedNames()
    {
        auto e = newEditor();
        // A blank field offers no name, so the defaults "MyCard.icf" and "Sample_SampleCard.jpg"
        // are suggested.
        fieldOf(*e, "txtImageFile")->setText(QStringLiteral("  "));
        e->btnSaveICF_Pressed();
        e->btnSaveSample_Pressed();
        // The name is cut at its first dot, not the last: "card.v2.jpg" gives "card.icf" and
        // "Sample_card.jpg".
        fieldOf(*e, "txtImageFile")->setText(QStringLiteral("card.v2.jpg"));
        e->btnSaveICF_Pressed();
        e->btnSaveSample_Pressed();
        QCOMPARE(seam.fileSuggestions,
                 (QStringList{"MyCard.icf", "Sample_SampleCard.jpg", "card.icf", "Sample_card.jpg"}));
        // A picture in another folder while no layout file is known: its own name.
        QCOMPARE(editorrules::SuggestedLayoutName(" ../pics/photo.v2.png ", QString()), QStringLiteral("photo.icf"));
        // A path that ends in a separator has no file name, which leads to the same default as a
        // blank field.
        QCOMPARE(editorrules::SuggestedLayoutName("C:\\cards\\", QString()), QStringLiteral("MyCard.icf"));
        // The sample is named after the picture, whatever folder holds it.
        QCOMPARE(editorrules::SuggestedSampleName(" ../pics/photo.v2.png "), QStringLiteral("Sample_photo.jpg"));
        QCOMPARE(editorrules::SuggestedSampleName("/home/op/cards/back.jpg"), QStringLiteral("Sample_back.jpg"));
        QCOMPARE(editorrules::SuggestedSampleName("C:\\cards\\"), QStringLiteral("Sample_SampleCard.jpg"));

        // The active layout's folder when none was opened here; the one
        // opened here once there is one, even if it no longer exists.
        QTemporaryDir root;
        // The active layout now supplies the folder for suggestions, because this editor has not
        // opened a layout of its own.
        modSettings::CardImageICF = root.filePath(QStringLiteral("active.icf"));
        // Emptied so that the comparison at the end covers the next three saves and nothing from
        // above.
        seam.fileSuggestions.clear();
        e->btnSaveICF_Pressed();
        // A picture in another folder: the active layout's own name, as for
        // a layout opened here.
        fieldOf(*e, "txtImageFile")->setText(QStringLiteral("../pics/photo.png"));
        // The field now has a folder part, so the suggestion is the layout's own "active.icf"
        // instead of "photo.icf".
        e->btnSaveICF_Pressed();
        fieldOf(*e, "txtImageFile")->setText(QStringLiteral("card.v2.jpg"));
        // This folder does not exist. The path still takes precedence over the active layout, so
        // the suggestion is the bare "card.icf" with no folder.
        e->CurrentICFPath = root.filePath(QStringLiteral("gone/x.icf"));
        e->btnSaveICF_Pressed();
        QCOMPARE(seam.fileSuggestions, (QStringList{root.filePath(QStringLiteral("card.icf")),
                                                    root.filePath(QStringLiteral("active.icf")), "card.icf"}));
    }

    void loadICFTakesTheLayoutAndItsPath()
    {
        QTemporaryDir root;
        auto e = newEditor();
        const QString layout = root.filePath(QStringLiteral("Card.icf"));
        // No picture line at all, so the image field must end up empty while the other values are
        // still read.
        testsupport::writeFile(layout, "CALLSIGN_X:44\n");
        seam.fileAnswers << layout;
        e->btnLoadICF_Pressed();
        QCOMPARE(fieldOf(*e, "txtImageFile")->text(), QString()); // it names no picture
        QCOMPARE(e->CurrentICFPath, cardsupport::NativePath(layout));
        QCOMPARE(fieldOf(*e, "txtCALLSIGN_X")->text(), QStringLiteral("44"));

        // A layout that cannot be found is reported, and the path of the one loaded before stays
        // current.
        seam.fileAnswers << root.filePath(QStringLiteral("vanished.icf"));
        e->btnLoadICF_Pressed();
        QCOMPARE(seam.lastMessage(), QStringLiteral("LoadICF failed: ICF file not found."));
        QCOMPARE(e->CurrentICFPath, cardsupport::NativePath(layout));
    }

    // After Load ICF the image field shows the picture the layout names, and
    // a save back into its folder names that picture again. A picture
    // "Card.jpg" beside the layout "Card.icf" is there in every case: only
    // the layout that names it gets it. Save ICF suggests a name made from
    // the field, or the layout's own when the field holds a folder part.
    void loadICFShowsThePictureTheLayoutNames_data()
    {
        QTest::addColumn<QString>("reference"); // the layout's IMAGEFILE; @ELSEWHERE@ is another folder
        QTest::addColumn<QString>("inUse");     // the picture file the editor uses, "" for none
        QTest::addColumn<bool>("outside");      // the picture lies outside the layout's folder
        QTest::addColumn<QString>("suggested"); // Save ICF's suggested name, in the layout's folder
        // The suggestion comes from the picture's name, which here happens to equal the layout's.
        // The next row tells the two apart: "bg.png" suggests "bg.icf".
        QTest::newRow("named like the layout") << "Card.jpg" << "Card.jpg" << false << "Card.icf";
        QTest::newRow("another picture beside") << "bg.png" << "bg.png" << false << "bg.icf";
        // The reference holds a folder part, so the layout's own name is suggested. The picture
        // exists but lies outside the folder, so it is reported and not used.
        QTest::newRow("full path to another folder") << "@ELSEWHERE@/photo.png" << "" << true << "Card.icf";
        QTest::newRow("relative path to another folder") << "../pics/photo.png" << "" << true << "Card.icf";
        // Card.jpg lies beside Card.icf, yet a layout without a reference must not pick it up. The
        // field stays empty, hence the default "MyCard.icf".
        QTest::newRow("no picture") << "" << "" << false << "MyCard.icf";
    }
    void loadICFShowsThePictureTheLayoutNames()
    {
        QFETCH(QString, reference);
        QFETCH(QString, inUse);
        QFETCH(bool, outside);
        QFETCH(QString, suggested);
        QTemporaryDir root;
        const QString cards = root.filePath(QStringLiteral("cards"));
        const QString pics = root.filePath(QStringLiteral("pics"));
        QVERIFY(QDir().mkpath(cards) && QDir().mkpath(pics));
        reference.replace(QStringLiteral("@ELSEWHERE@"), pics);
        savePicture(QDir(pics).filePath(QStringLiteral("photo.png")), 50, 40, Qt::red);
        savePicture(QDir(cards).filePath(QStringLiteral("Card.jpg")), 70, 50, Qt::blue, "JPEG");
        savePicture(QDir(cards).filePath(QStringLiteral("bg.png")), 60, 40, Qt::green);
        const QString layout = QDir(cards).filePath(QStringLiteral("Card.icf"));
        // An empty reference leaves the picture line out completely instead of writing one without
        // a name.
        testsupport::writeFile(layout, (reference.isEmpty() ? QString() : "IMAGEFILE:" + reference + "\n").toUtf8()
                                           + "CALLSIGN_X:44\n");

        auto e = newEditor();
        seam.fileAnswers << layout;
        e->btnLoadICF_Pressed();
        QCOMPARE(fieldOf(*e, "txtImageFile")->text(), reference);
        // Comparing bare names also covers the rows without a picture, since an empty path has an
        // empty file name.
        QCOMPARE(QFileInfo(e->mCurrentImageFile).fileName(), inUse);
        QCOMPARE(seam.messages, outside ? QStringList{"Image lies outside the ICF's folder: " + reference}
                                        : QStringList());

        // The report about an outside picture belongs to the load. Cleared here, so that the later
        // check proves the save itself reports nothing.
        seam.messages.clear();
        const QString saved = QDir(cards).filePath(QStringLiteral("saved.icf"));
        seam.fileAnswers << saved;
        e->btnSaveICF_Pressed();
        QCOMPARE(seam.fileSuggestions.last(), QDir(cards).filePath(suggested));
        QCOMPARE(seam.messages, QStringList());
        // The reference goes back out exactly as it was read, folder part included. With no
        // reference the line is still written, with nothing after the colon.
        QCOMPARE(testsupport::readLines(saved).value(0), QStringLiteral("IMAGEFILE:") + reference);
        QStringList files = QDir(cards).entryList(QDir::Files);
        // Sorted by character code, so the capital "Card" names come before "bg.png" whatever
        // order the folder listing uses.
        files.sort();
        QCOMPARE(files, (QStringList{"Card.icf", "Card.jpg", "bg.png", "saved.icf"})); // no picture written
    }

    void loadImageRejectsWhatIsNoPicture()
    {
        QTemporaryDir root;
        auto e = newEditor();
        const QString text = root.filePath(QStringLiteral("notes.png"));
        // The name promises a PNG but the content is text, so the check has to go by what the file
        // holds.
        testsupport::writeFile(text, "not a picture");
        const QImage before = e->mBaseCard;
        seam.fileAnswers << text;
        e->btnLoadImage_Pressed();
        QCOMPARE(seam.lastMessage(), QStringLiteral("That file is not a valid image."));
        // Copies of a QImage share their data and cache key until one is changed, so an equal key
        // shows that the editor's picture was not replaced.
        QCOMPARE(e->mBaseCard.cacheKey(), before.cacheKey());
    }

    void saveICFMakesTheWrittenFileActive()
    {
        QTemporaryDir root;
        auto e = newEditor();
        const QString path = root.filePath(QStringLiteral("new/MyCard.icf"));
        // The folder is made by the test: saving does not create one, as the failing save into
        // "missing" further down shows.
        QDir().mkpath(root.filePath(QStringLiteral("new")));
        seam.fileAnswers << path;
        e->btnSaveICF_Pressed();
        // After a successful save the written file is both the active layout in the settings and
        // the editor's current one. The setting is also on disk at once, which the check of the
        // settings file proves.
        QCOMPARE(modSettings::CardImageICF, cardsupport::NativePath(path));
        QCOMPARE(e->CurrentICFPath, cardsupport::NativePath(path));
        QVERIFY(testsupport::readText(modSettings::GetSettingsFile())
                    .contains(QStringLiteral("CardImageICF=") + cardsupport::NativePath(path)));

        // A file that could not be written changes neither.
        seam.fileAnswers << root.filePath(QStringLiteral("missing/x.icf"));
        e->btnSaveICF_Pressed();
        QVERIFY(seam.lastMessage().startsWith(QStringLiteral("SaveICFFile failed: ")));
        QCOMPARE(modSettings::CardImageICF, cardsupport::NativePath(path));
        QCOMPARE(e->CurrentICFPath, cardsupport::NativePath(path));
    }

    void saveSampleWritesTheFullSizeJpeg()
    {
        QTemporaryDir root;
        auto e = newEditor();
        // With no rendered card the command reports that and stops before it opens a file dialog,
        // so no caption is recorded.
        e->mRenderedCard = QImage();
        e->btnSaveSample_Pressed();
        QCOMPARE(seam.lastMessage(), QStringLiteral("Nothing rendered yet."));
        QVERIFY(seam.fileCaptions.isEmpty());

        const QString picture = root.filePath(QStringLiteral("big.png"));
        savePicture(picture, 1200, 800, Qt::darkBlue);
        seam.fileAnswers << picture;
        e->btnLoadImage_Pressed(); // renders at once
        // No file ending on purpose: the sample must be JPEG data even when the chosen name does
        // not say so.
        const QString sample = root.filePath(QStringLiteral("sample-card"));
        seam.fileAnswers << sample;
        e->btnSaveSample_Pressed();
        QImageReader reader(sample);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        // The sample has the loaded picture's own 1200 by 800 pixels, not a size reduced for
        // display.
        QCOMPARE(reader.size(), QSize(1200, 800));
    }
};

ORV_TEST_MAIN(TestEditorFiles)
#include "test_editor_files.moc"
