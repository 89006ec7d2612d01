// Card layout files: the reader's syntax, the background beside the file,
// the default layout, the layout named in the settings, and the writer.
#include "CardTestSupport.h"
#include "RecordingSeam.h"
#include "TestMain.h"

#include "core/Errors.h"
#include "mainwindow/ConRightPanel.h"

#include <QLabel>
#include <QTemporaryDir>

using namespace cardtest;

// Feeds small layout files to Window1 and checks the values, the background picture and the
// messages that result. The layout lives in GlobalVariables, and cardlayout::Keys() is a table
// that links each key name to its integer or text variable, so a test can set or read values by
// name. Reading a file changes just the keys it names, apart from IMAGEFILE; tests therefore plant
// a value first and see whether it survives. The later tests cover the default layout, the choice
// between it and the file from the settings, and a full save and reload.
class TestCardLayout : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // The folder lives as long as the test object, so files stay there from one test to the next,
    // and tests that need their own file use a name of their own.
    QString writeIcf(const QString& name, const QByteArray& text)
    {
        const QString path = dir.filePath(name);
        writeText(path, text);
        return path;
    }

    // The value of a key as text, integers in decimal.
    static QString valueOf(const QString& key)
    {
        // The key must be in the table, since the result is used unchecked. A key has either an
        // integer or a text variable, and the integer pointer being null marks a text key.
        const cardlayout::Key* k = cardlayout::FindKey(key);
        return k->integer ? QString::number(*k->integer) : *k->text;
    }

private Q_SLOTS:
    // Runs before each data row as well, so values planted by one row do not reach the next.
    void init()
    {
        freshWindow();
        clearLayout();
    }

    void readsEntries_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("key");
        // The value planted before the read. A result of 77 means the line was ignored or did not
        // concern the key, whereas 0 means it was read and gave zero.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");

        // Blanks around key and value are trimmed and the key is matched without regard to case.
        QTest::newRow("lower-case key, blanks around") << QByteArray("  callsign_x  :  250  \n") << "CALLSIGN_X" << "77" << "250";
        QTest::newRow("comment line") << QByteArray("'CALLSIGN_X:5\n") << "CALLSIGN_X" << "77" << "77";
        // The apostrophe is looked for after trimming, so an indented comment is still a comment.
        QTest::newRow("comment after blanks") << QByteArray("   'CALLSIGN_X:5\n") << "CALLSIGN_X" << "77" << "77";
        QTest::newRow("no colon") << QByteArray("CALLSIGN_X 5\n") << "CALLSIGN_X" << "77" << "77";
        QTest::newRow("empty key") << QByteArray(":5\n") << "CALLSIGN_X" << "77" << "77";
        QTest::newRow("unknown key") << QByteArray("CALLSIGN_Z:5\n") << "CALLSIGN_X" << "77" << "77";
        // The line is split at its first colon and the value is trimmed at both ends; later colons
        // and inner blanks stay, which free text such as FST1 needs.
        QTest::newRow("extra colons stay in the value") << QByteArray("FST1 : Hi: <QRZCALL> : 73 \n") << "FST1" << "x" << "Hi: <QRZCALL> : 73";
        QTest::newRow("text keeps its case") << QByteArray("infofont:DejaVu Sans\n") << "INFOFONT" << "x" << "DejaVu Sans";
        QTest::newRow("fraction cut") << QByteArray("MONTH_X:12.9\n") << "MONTH_X" << "77" << "12";
        // Tells cutting from rounding down: -3.7 must give -3, where rounding down would give -4.
        QTest::newRow("negative fraction cut toward zero") << QByteArray("MONTH_X:-3.7\n") << "MONTH_X" << "77" << "-3";
        // A known key with an unreadable number is set to 0 and does not keep its 77. An empty
        // value does the same, and "12px" counts as far as its digits go.
        QTest::newRow("no digits") << QByteArray("MONTH_X:abc\n") << "MONTH_X" << "77" << "0";
        QTest::newRow("empty value") << QByteArray("MAXCOMMENTLEN:\n") << "MAXCOMMENTLEN" << "77" << "0";
        QTest::newRow("leading number") << QByteArray("MONTH_X:12px\n") << "MONTH_X" << "77" << "12";
        // Entries are applied in file order, so the second DAY_X overwrites the first. The row
        // also covers CR LF line ends.
        QTest::newRow("last duplicate wins") << QByteArray("DAY_X:1\r\nDAY_X:2\r\n") << "DAY_X" << "77" << "2";
        // The reader does not reset keys that the file leaves out; they keep what an earlier
        // layout gave them.
        QTest::newRow("missing key keeps its value") << QByteArray("DAY_X:1\n") << "MODE_X" << "77" << "77";
        // If the mark were not skipped it would become part of the first key, which would then be
        // unknown and leave the 77 in place. The literal is split because C and A are hex digits
        // and would be taken into the \xBF escape.
        QTest::newRow("byte-order mark skipped") << QByteArray("\xEF\xBB\xBF" "CALLSIGN_X:9\n") << "CALLSIGN_X" << "77" << "9";
        // The exception to the rule for missing keys: IMAGEFILE is emptied first, so a file that
        // names no picture does not inherit the previous one.
        QTest::newRow("IMAGEFILE cleared before the read") << QByteArray("'nothing\n") << "IMAGEFILE" << "old.jpg" << "";
    }

    void readsEntries()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, key);
        QFETCH(QString, before);
        QFETCH(QString, after);
        testsupport::RecordingSeam seam;
        // Plants the value as text by key name, which works for integer and text keys alike.
        cardlayout::ApplyKeyValue(key, before);
        Window1::instance().LoadICFFile(writeIcf(QStringLiteral("entries.icf"), file));
        QCOMPARE(valueOf(key), after);
        // Comments, unknown keys and unreadable numbers pass without a message.
        QCOMPARE(seam.messages, QStringList());
    }

    void backgroundIsLookedUpOnlyBesideTheFile_data()
    {
        QTest::addColumn<QString>("imageFile");
        QTest::addColumn<bool>("found");
        QTest::newRow("bare name beside the layout") << "card.jpg" << true;
        QTest::newRow("name padded by blanks") << "  card.jpg  " << true;
        // The placeholder is swapped for the real path in the test, because the temporary folder
        // does not exist yet when the rows are built.
        QTest::newRow("absolute path elsewhere") << "@OUTSIDE@" << false;
        QTest::newRow("parent folder") << "../outside.jpg" << false;
        // Both sub/card.jpg and a card.jpg beside the layout exist, yet neither is loaded: a name
        // with a path is refused rather than cut down to its last part. The Windows path below
        // also ends in card.jpg and fares the same.
        QTest::newRow("sub-folder path") << "sub/card.jpg" << false;
        QTest::newRow("Windows path") << "C:\\Cards\\card.jpg" << false;
        // The name is a plain one beside the layout, but the file behind it lies in the parent
        // folder, so where the link leads decides.
        QTest::newRow("link leading out") << "link.jpg" << false;
        QTest::newRow("missing") << "nothere.jpg" << false;
        // The file exists but does not decode as a picture, and this is reported with the same
        // text as a missing one.
        QTest::newRow("not a picture") << "notapicture.jpg" << false;
    }

    void backgroundIsLookedUpOnlyBesideTheFile()
    {
        QFETCH(QString, imageFile);
        QFETCH(bool, found);
        QTemporaryDir root;
        // Lays out designs with the layout and its picture, designs/sub with another picture, and
        // outside.jpg one level up. The refused paths thus point to real pictures, and a failed
        // lookup cannot be put down to an absent file, except in the rows for the missing file and
        // the Windows path.
        QDir(root.path()).mkpath(QStringLiteral("designs/sub"));
        const QString designs = root.filePath(QStringLiteral("designs"));
        solidPicture(300, 200, Qt::red).save(designs + QStringLiteral("/card.jpg"));
        solidPicture(300, 200, Qt::red).save(designs + QStringLiteral("/sub/card.jpg"));
        solidPicture(300, 200, Qt::blue).save(root.filePath(QStringLiteral("outside.jpg")));
        QFile::link(root.filePath(QStringLiteral("outside.jpg")), designs + QStringLiteral("/link.jpg"));
        writeText(designs + QStringLiteral("/notapicture.jpg"), "text");
        imageFile.replace(QStringLiteral("@OUTSIDE@"), root.filePath(QStringLiteral("outside.jpg")));
        writeText(designs + QStringLiteral("/card.icf"), "IMAGEFILE:" + imageFile.toUtf8() + "\n");

        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        w.LoadICFFile(designs + QStringLiteral("/card.icf"));
        if (found) {
            QCOMPARE(w.mBaseCard.size(), QSize(300, 200));
            QCOMPARE(w.mCurrentImagePath, QDir::toNativeSeparators(designs + QStringLiteral("/card.jpg")));
            QCOMPARE(seam.messages, QStringList());
        } else {
            // A background that is refused does not stop the load: the starter picture takes its
            // place, the image path is empty and one message names the entry without its outer
            // blanks.
            QCOMPARE(w.mBaseCard.size(), Starter().size());
            QVERIFY(w.mCurrentImagePath.isEmpty());
            QCOMPARE(seam.messages,
                     QStringList{QStringLiteral("Image not found next to ICF: ") + imageFile.trimmed()});
        }
        // Holds in both branches: the card file name follows the IMAGEFILE entry even when that
        // picture could not be loaded.
        QCOMPARE(w.CurrentCardFileName, cardlayout::ImageFileNamePart(imageFile));
        // The rendered card has the size of whichever background was chosen, so the card is drawn
        // again after a refused picture too.
        QCOMPARE(w.mRenderedCard.size(), w.mBaseCard.size());
    }

    void fileWithoutPictureUsesStarterAndKeepsTheCardFileName()
    {
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        // Planted to show that a layout without a picture leaves this name alone, unlike one whose
        // picture is merely not found.
        w.CurrentCardFileName = QStringLiteral("earlier.jpg");
        GlobalVariables::MAXCOMMENTLEN = 33;
        w.LoadICFFile(writeIcf(QStringLiteral("empty.icf"), "' only a comment\n\n   \n"));
        QVERIFY(GlobalVariables::IMAGEFILE.isEmpty());
        QCOMPARE(w.CurrentCardFileName, QStringLiteral("earlier.jpg"));
        // Equal cache keys mean that the two QImage objects share the same contents, a stricter
        // test than comparing sizes.
        QCOMPARE(w.mBaseCard.cacheKey(), Starter().cacheKey());
        // The file does not set MAXCOMMENTLEN, so the 33 planted above stays, and loading must
        // still bring the label up to date with it.
        QCOMPARE(w.ConRightPanel1->lblMaxComment->text(), QStringLiteral("Max Comment Length: 33"));
        QVERIFY(!w.mRenderedCard.isNull());
        QCOMPARE(seam.messages, QStringList());
    }

    void missingFileIsAnErrorAndChangesNothing()
    {
        Window1& w = Window1::instance();
        w.mBaseCard = solidPicture(10, 10, Qt::green);
        GlobalVariables::IMAGEFILE = QStringLiteral("keep.jpg");
        // An empty path, a missing file and a folder must all end in the same error.
        for (const QString& path : {QString(), dir.filePath(QStringLiteral("none.icf")), dir.path()}) {
            try {
                w.LoadICFFile(path);
                // Reached when LoadICFFile returns normally; QFAIL then ends the test.
                QFAIL("no error raised");
            } catch (const FileError& e) {
                QCOMPARE(e.message(), QStringLiteral("ICF file not found."));
            }
        }
        // Shows the order inside the load: the file is checked before IMAGEFILE is cleared, so a
        // wrong path leaves the current layout and background as they were.
        QCOMPARE(GlobalVariables::IMAGEFILE, QStringLiteral("keep.jpg"));
        QCOMPARE(w.mBaseCard.size(), QSize(10, 10));
    }

    void defaultLayoutSetsEveryKey()
    {
        clearLayout();
        Window1::instance().fakereadImageCongfigFile();
        // Fixes the size of the key table at 69, of which 16 hold text and the other 53 integers.
        // The texts are IMAGEFILE, three INFOFONT entries and four for each of FST1 to FST3.
        // Adding a key means changing these numbers and the table of the next test.
        QCOMPARE(cardlayout::Keys().size(), size_t(69));
        int texts = 0;
        for (const cardlayout::Key& k : cardlayout::Keys())
            texts += k.text ? 1 : 0;
        QCOMPARE(texts, 16);
        QCOMPARE(GlobalVariables::IMAGEFILE, QStringLiteral("ZIZEdudaz.jpg"));
        QCOMPARE(GlobalVariables::CALLSIGN_X, qint64(200));
        QCOMPARE(GlobalVariables::COMMENT_Y, qint64(1075));
        QCOMPARE(GlobalVariables::FST3FONTSIZE, qint64(18));
        QCOMPARE(GlobalVariables::INFOFONTCOLOR, QStringLiteral("WHITE"));
        QCOMPARE(GlobalVariables::MAXCOMMENTLEN, qint64(200));
        QCOMPARE(GlobalVariables::SAT_NAME_X, qint64(0));
    }

    // The default layout, value by value: each one changes every card of a
    // fresh installation. Every value is first spoiled, so one the default
    // leaves alone shows too.
    void defaultLayoutHasEveryValue()
    {
        struct Row {
            const char* key;
            // A function rather than a value, because the table is built before the layout is
            // loaded and has to read the variables afterwards. The lambdas capture nothing and so
            // convert to this pointer. They name each variable directly instead of going through
            // cardlayout::Keys(), so a key tied to the wrong variable shows up.
            QString (*value)();
            const char* expected;
        };
        const Row rows[] = {
            {"IMAGEFILE", [] { return GlobalVariables::IMAGEFILE; }, "ZIZEdudaz.jpg"},
            {"CALLSIGN_PAD", [] { return QString::number(GlobalVariables::CALLSIGN_PAD); }, "12"},
            {"MONTH_PAD", [] { return QString::number(GlobalVariables::MONTH_PAD); }, "2"},
            {"DAY_PAD", [] { return QString::number(GlobalVariables::DAY_PAD); }, "2"},
            {"YEAR_PAD", [] { return QString::number(GlobalVariables::YEAR_PAD); }, "4"},
            {"TIME_PAD", [] { return QString::number(GlobalVariables::TIME_PAD); }, "5"},
            {"BAND_PAD", [] { return QString::number(GlobalVariables::BAND_PAD); }, "5"},
            {"MODE_PAD", [] { return QString::number(GlobalVariables::MODE_PAD); }, "12"},
            {"RST_PAD", [] { return QString::number(GlobalVariables::RST_PAD); }, "4"},
            {"INFOFONT", [] { return GlobalVariables::INFOFONT; }, "Calibri"},
            {"INFOFONTSIZE", [] { return QString::number(GlobalVariables::INFOFONTSIZE); }, "5"},
            {"INFOFONTSTYLE", [] { return GlobalVariables::INFOFONTSTYLE; }, "BOLD"},
            {"INFOFONTCOLOR", [] { return GlobalVariables::INFOFONTCOLOR; }, "WHITE"},
            {"CALLSIGN_X", [] { return QString::number(GlobalVariables::CALLSIGN_X); }, "200"},
            {"CALLSIGN_Y", [] { return QString::number(GlobalVariables::CALLSIGN_Y); }, "1035"},
            {"MONTH_X", [] { return QString::number(GlobalVariables::MONTH_X); }, "570"},
            {"MONTH_Y", [] { return QString::number(GlobalVariables::MONTH_Y); }, "1035"},
            {"DAY_X", [] { return QString::number(GlobalVariables::DAY_X); }, "655"},
            {"DAY_Y", [] { return QString::number(GlobalVariables::DAY_Y); }, "1035"},
            {"YEAR_X", [] { return QString::number(GlobalVariables::YEAR_X); }, "475"},
            {"YEAR_Y", [] { return QString::number(GlobalVariables::YEAR_Y); }, "1035"},
            {"TIME_X", [] { return QString::number(GlobalVariables::TIME_X); }, "760"},
            {"TIME_Y", [] { return QString::number(GlobalVariables::TIME_Y); }, "1035"},
            {"BAND_X", [] { return QString::number(GlobalVariables::BAND_X); }, "920"},
            {"BAND_Y", [] { return QString::number(GlobalVariables::BAND_Y); }, "1035"},
            {"MODE_X", [] { return QString::number(GlobalVariables::MODE_X); }, "1200"},
            {"MODE_Y", [] { return QString::number(GlobalVariables::MODE_Y); }, "1035"},
            {"RST_X", [] { return QString::number(GlobalVariables::RST_X); }, "1090"},
            {"RST_Y", [] { return QString::number(GlobalVariables::RST_Y); }, "1035"},
            {"COMMENT_X", [] { return QString::number(GlobalVariables::COMMENT_X); }, "125"},
            {"COMMENT_Y", [] { return QString::number(GlobalVariables::COMMENT_Y); }, "1075"},
            {"FST1", [] { return GlobalVariables::FST1; }, ""},
            {"FST1_X", [] { return QString::number(GlobalVariables::FST1_X); }, "0"},
            {"FST1_Y", [] { return QString::number(GlobalVariables::FST1_Y); }, "0"},
            {"FST1FONT", [] { return GlobalVariables::FST1FONT; }, "Calibri"},
            {"FST1FONTSIZE", [] { return QString::number(GlobalVariables::FST1FONTSIZE); }, "18"},
            {"FST1FONTSTYLE", [] { return GlobalVariables::FST1FONTSTYLE; }, "BOLD"},
            {"FST1FONTCOLOR", [] { return GlobalVariables::FST1FONTCOLOR; }, "WHITE"},
            {"FST2", [] { return GlobalVariables::FST2; }, ""},
            {"FST2_X", [] { return QString::number(GlobalVariables::FST2_X); }, "0"},
            {"FST2_Y", [] { return QString::number(GlobalVariables::FST2_Y); }, "0"},
            {"FST2FONT", [] { return GlobalVariables::FST2FONT; }, "Calibri"},
            {"FST2FONTSIZE", [] { return QString::number(GlobalVariables::FST2FONTSIZE); }, "18"},
            {"FST2FONTSTYLE", [] { return GlobalVariables::FST2FONTSTYLE; }, "BOLD"},
            {"FST2FONTCOLOR", [] { return GlobalVariables::FST2FONTCOLOR; }, "WHITE"},
            {"FST3", [] { return GlobalVariables::FST3; }, ""},
            {"FST3_X", [] { return QString::number(GlobalVariables::FST3_X); }, "0"},
            {"FST3_Y", [] { return QString::number(GlobalVariables::FST3_Y); }, "0"},
            {"FST3FONT", [] { return GlobalVariables::FST3FONT; }, "Calibri"},
            {"FST3FONTSIZE", [] { return QString::number(GlobalVariables::FST3FONTSIZE); }, "18"},
            {"FST3FONTSTYLE", [] { return GlobalVariables::FST3FONTSTYLE; }, "BOLD"},
            {"FST3FONTCOLOR", [] { return GlobalVariables::FST3FONTCOLOR; }, "WHITE"},
            {"FREQ_X", [] { return QString::number(GlobalVariables::FREQ_X); }, "0"},
            {"FREQ_Y", [] { return QString::number(GlobalVariables::FREQ_Y); }, "0"},
            {"PWR_X", [] { return QString::number(GlobalVariables::PWR_X); }, "0"},
            {"PWR_Y", [] { return QString::number(GlobalVariables::PWR_Y); }, "0"},
            {"RSTR_X", [] { return QString::number(GlobalVariables::RSTR_X); }, "0"},
            {"RSTR_Y", [] { return QString::number(GlobalVariables::RSTR_Y); }, "0"},
            {"THEIR_PARK_X", [] { return QString::number(GlobalVariables::THEIR_PARK_X); }, "0"},
            {"THEIR_PARK_Y", [] { return QString::number(GlobalVariables::THEIR_PARK_Y); }, "0"},
            {"YOUR_PARK_X", [] { return QString::number(GlobalVariables::YOUR_PARK_X); }, "0"},
            {"YOUR_PARK_Y", [] { return QString::number(GlobalVariables::YOUR_PARK_Y); }, "0"},
            {"THEIR_GRID_X", [] { return QString::number(GlobalVariables::THEIR_GRID_X); }, "0"},
            {"THEIR_GRID_Y", [] { return QString::number(GlobalVariables::THEIR_GRID_Y); }, "0"},
            {"YOUR_GRID_X", [] { return QString::number(GlobalVariables::YOUR_GRID_X); }, "0"},
            {"YOUR_GRID_Y", [] { return QString::number(GlobalVariables::YOUR_GRID_Y); }, "0"},
            {"MAXCOMMENTLEN", [] { return QString::number(GlobalVariables::MAXCOMMENTLEN); }, "200"},
            {"SAT_NAME_X", [] { return QString::number(GlobalVariables::SAT_NAME_X); }, "0"},
            {"SAT_NAME_Y", [] { return QString::number(GlobalVariables::SAT_NAME_Y); }, "0"},
        };
        // Matches the key count checked in the test before, so a row dropped from this table does
        // not go unnoticed.
        QCOMPARE(std::size(rows), size_t(69));
        // Neither 7777 nor "spoiled" is among the expected values. Without this step the many
        // zeros and empty texts could be leftovers of a cleared layout rather than values the
        // default has set.
        for (const cardlayout::Key& k : cardlayout::Keys()) {
            if (k.integer)
                *k.integer = 7777;
            else
                *k.text = QStringLiteral("spoiled");
        }
        Window1::instance().fakereadImageCongfigFile();
        // Collects "KEY=value" lines and compares them in one go, so that a failure shows the name
        // of the key along with both values.
        QStringList actual, expected;
        for (const Row& row : rows) {
            actual << QLatin1String(row.key) + u'=' + row.value();
            expected << QLatin1String(row.key) + u'=' + QLatin1String(row.expected);
        }
        QCOMPARE(actual, expected);
    }

    // In each of these cases the settings path falls back quietly to the default layout, even for
    // the missing file, for which a direct call of LoadICFFile raises FileError.
    void settingsWithoutUsableFileGiveTheDefaultLayout_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::newRow("empty") << "";
        QTest::newRow("blank") << "   ";
        QTest::newRow("missing file") << "/nonexistent/card.icf";
    }

    void settingsWithoutUsableFileGiveTheDefaultLayout()
    {
        QFETCH(QString, setting);
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        // A marker for the rendered card: its cache key is compared afterwards to see whether the
        // fallback drew anything.
        const QImage previous = solidPicture(4, 4, Qt::red);
        w.mRenderedCard = previous;
        modSettings::CardImageICF = setting;
        w.LoadICFFileFromSettings();
        // 200 is the default layout's value, so finding it here shows that the default was loaded.
        QCOMPARE(GlobalVariables::MAXCOMMENTLEN, qint64(200));
        QCOMPARE(w.mBaseCard.cacheKey(), Starter().cacheKey());
        // The fallback sets the layout and the starter background but does not render; the old
        // card stays until something else draws it.
        QCOMPARE(w.mRenderedCard.cacheKey(), previous.cacheKey());
        QCOMPARE(seam.messages, QStringList());
    }

    void settingsNameTheFileToRead()
    {
        Window1& w = Window1::instance();
        modSettings::CardImageICF = writeIcf(QStringLiteral("named.icf"), "CALLSIGN_X:321\n");
        w.LoadICFFileFromSettings();
        QCOMPARE(GlobalVariables::CALLSIGN_X, qint64(321));
        // With a usable file the card is rendered as part of the load, in contrast to the fallback
        // above.
        QVERIFY(!w.mRenderedCard.isNull());
    }

    void writerRoundTripsAllButTheSatelliteName()
    {
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        // The picture starts in a folder other than the layout's, so finding bg.jpg beside
        // saved.icf later proves that the writer copied it.
        QTemporaryDir source;
        const QString picture = source.filePath(QStringLiteral("bg.jpg"));
        solidPicture(60, 40, Qt::blue).save(picture);
        w.mCurrentImagePath = picture;
        Window1::instance().fakereadImageCongfigFile();
        GlobalVariables::IMAGEFILE = QStringLiteral("bg.jpg");
        // Covers what could break on the way: a colon inside the value, a placeholder in angle
        // brackets and letters outside ASCII, which must be written and read in the same encoding.
        // The -12 below does the same for the sign.
        GlobalVariables::FST2 = QStringLiteral("Hello: <QRZFNAME> ünïcödé");
        GlobalVariables::MODE_Y = -12;
        GlobalVariables::SAT_NAME_X = 5;
        // Taken before the save, so a value changed by the writer itself would also show in the
        // final comparison.
        QStringList written;
        for (const cardlayout::Key& k : cardlayout::Keys())
            written << valueOf(QLatin1String(k.name));

        const QString icf = dir.filePath(QStringLiteral("saved.icf"));
        w.SaveICFFile(icf);
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("bg.jpg"))));
        QFile f(icf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // 67 line ends fit one line for each of the 69 keys less SAT_NAME_X and SAT_NAME_Y, with
        // no heading or blank line.
        QCOMPARE(f.readAll().count("\r\n"), 67);

        // Wipes the values so that whatever matches afterwards has come from the file.
        clearLayout();
        // A value other than the 5 from before the save. If the file held the key, the load would
        // bring back 5; the 9 staying in place shows that it does not.
        GlobalVariables::SAT_NAME_X = 9;
        w.LoadICFFile(icf);
        QCOMPARE(GlobalVariables::SAT_NAME_X, qint64(9));
        // Puts back the one value the file does not carry, so that the lists can be compared
        // whole.
        GlobalVariables::SAT_NAME_X = 5;
        QStringList read;
        for (const cardlayout::Key& k : cardlayout::Keys())
            read << valueOf(QLatin1String(k.name));
        QCOMPARE(read, written);
        // The 60x40 size shows that the reload found the copied picture by its bare name beside
        // the layout.
        QCOMPARE(w.mBaseCard.size(), QSize(60, 40));
        QCOMPARE(seam.messages, QStringList());
    }
};

// The moc code for the class above is included after its definition because it needs the complete
// class.
ORV_TEST_MAIN(TestCardLayout)
#include "test_card_layout.moc"
