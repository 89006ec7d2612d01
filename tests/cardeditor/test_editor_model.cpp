// The editor's fields and the card layout values, the layout file reader
// (shared with the main window) and the editor's writer.
#include "EditorTestSupport.h"
#include "RecordingSeam.h"
#include "TestFiles.h"
#include "TestMain.h"

#include "card/CardLayout.h"
#include "cardeditor/EditorControls.h"
#include "cardeditor/EditorRules.h"
#include "core/Errors.h"

#include <QTemporaryDir>
#include <QTest>
#include <limits>

using namespace editortest;

// Follows layout values along both of their routes: between the editor's fields and the
// GlobalVariables, and between those and an ICF file. The GlobalVariables are shared by the editor
// and the main window, so a test creates its editor first and sets the values it depends on
// afterwards. Values are reached by key through the table in cardlayout, which lets data rows name
// them as text. Messages the code would show are collected by the seam and compared instead. Files
// go into one temporary folder that lives as long as the test object.
class TestEditorModel : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    testsupport::RecordingSeam seam;

    // Returns the full path, so a file can be written and loaded in one expression. The folder is
    // shared by the tests, and a name used twice is meant to replace the earlier file.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        testsupport::writeFile(path, bytes);
        return path;
    }

    // Takes the values as text in the order of the key table. A key points either to an integer or
    // to a text, and the pointers lead to the live values, so two snapshots taken at different
    // times can be compared. The writer test also relies on the order when it replaces entry 31.
    static QStringList valueSnapshot()
    {
        QStringList out;
        for (const cardlayout::Key& k : cardlayout::Keys())
            out << (k.integer ? QString::number(*k.integer) : *k.text);
        return out;
    }

private Q_SLOTS:
    // Qt Test calls this before each test and each data row, so a message from one row cannot
    // satisfy or fail the check of the next.
    void init() { seam.messages.clear(); }

    void defaultLayoutSurvivesARoundTripThroughTheFields()
    {
        // Field text goes out and comes back through two separate conversions; comparing the
        // complete snapshot shows a value that either of them drops or changes, whichever key it
        // belongs to.
        auto e = newEditor();
        GlobalVariables::SAT_NAME_X = 0; // what the first refresh stored from the empty fields
        const QStringList before = valueSnapshot();
        e->UpdateUIFromSettings();
        e->ReadSettingsFromUI();
        QCOMPARE(valueSnapshot(), before);
        // The editor's default differs from the main window's in two places.
        QCOMPARE(GlobalVariables::CALLSIGN_X, qint64(180));
        // The main window's default layout has 1090 here and 200 for CALLSIGN_X, so the two sets
        // of defaults must not be merged.
        QCOMPARE(GlobalVariables::RST_X, qint64(1080));
    }

    void fieldsReadBackByTheirConversion_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("negative X") << "txtCALLSIGN_X" << "-15" << "CALLSIGN_X" << "-15";
        // Fractions are cut toward zero and not rounded: 12.9 becomes 12, and -3.7 in the next row
        // becomes -3, where rounding down would give -4.
        QTest::newRow("satellite 12.9") << "txtSATNameX" << "12.9" << "SAT_NAME_X" << "12";
        QTest::newRow("satellite -3.7") << "txtSATNameY" << "-3.7" << "SAT_NAME_Y" << "-3";
        QTest::newRow("empty satellite") << "txtSATNameX" << "" << "SAT_NAME_X" << "0";
        QTest::newRow("letters") << "txtRST_X" << "abc" << "RST_X" << "0";
        QTest::newRow("style keeps its case") << "txtINFOFONTSTYLE" << "bold" << "INFOFONTSTYLE" << "bold";
        // The field route keeps outer blanks, whereas a value read from a file loses them. A name
        // with a leading blank therefore changes once it has been saved and loaded.
        QTest::newRow("font keeps its blank") << "txtInfoFontName" << " Arial" << "INFOFONT" << " Arial";
        QTest::newRow("free text as typed") << "txtFST2" << "  73 <MYCALL> " << "FST2" << "  73 <MYCALL> ";
        QTest::newRow("size") << "txtFST3FontSize" << "24" << "FST3FONTSIZE" << "24";
        QTest::newRow("comment length") << "txtMAXCOMMENTLEN" << "12.9" << "MAXCOMMENTLEN" << "12";
    }
    void fieldsReadBackByTheirConversion()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, value);
        auto e = newEditor();
        e->field(field)->setText(text);
        e->ReadSettingsFromUI();
        const cardlayout::Key* k = cardlayout::FindKey(key);
        QCOMPARE(k->integer ? QString::number(*k->integer) : *k->text, value);
        e->UpdateUIFromSettings();
        // Only text that already is the plain form of its number can be expected back unchanged.
        // For 12.9 the stored value is 12, so that row is left out.
        if (k->integer && value == text)
            QCOMPARE(e->field(field)->text(), text); // -15 shows as -15
    }

    void imageFieldAndPadsAreNeverReadBack()
    {
        // The pads have no field to be read from, and the image field only displays. Several
        // refreshes are run because a value leaking back from the fields might show up only in a
        // later pass.
        auto e = newEditor();
        GlobalVariables::CALLSIGN_PAD = 9;
        fieldOf(*e, "txtImageFile")->setText(QStringLiteral("other.jpg"));
        for (int i = 0; i < 3; ++i)
            e->DoRefresh();
        QCOMPARE(GlobalVariables::IMAGEFILE, QStringLiteral("ZIZEdudaz.jpg"));
        QCOMPARE(GlobalVariables::CALLSIGN_PAD, qint64(9));
    }

    void readOrderCoversEveryValueOnce()
    {
        QList<int> orders;
        for (const editorform::Field& f : editorform::Fields())
            if (f.conversion != editorform::Conversion::None)
                orders << f.readOrder;
        // Size, first and last alone would accept a list such as 1, 2, 2, 4 with a gap hidden by a
        // duplicate. Together with the set's size they prove that the numbers 1 to 60 each occur
        // once.
        std::sort(orders.begin(), orders.end());
        QCOMPARE(orders.size(), 60);
        QCOMPARE(orders.first(), 1);
        QCOMPARE(orders.last(), 60);
        QCOMPARE(QSet<int>(orders.begin(), orders.end()).size(), 60);
    }

    void readerTakesLinesAsTheyCome_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // Blanks before the apostrophe do not turn the line into a value; if it were read,
        // CALLSIGN_X would be 5.
        QTest::newRow("comment line") << QByteArray("  'CALLSIGN_X:5\nMONTH_X:1\n") << "CALLSIGN_X" << "0";
        QTest::newRow("lower-case key, blanks") << QByteArray(" callsign_x : 77 \n") << "CALLSIGN_X" << "77";
        QTest::newRow("fraction") << QByteArray("CALLSIGN_X:12.9\n") << "CALLSIGN_X" << "12";
        QTest::newRow("negative fraction") << QByteArray("CALLSIGN_X:-12.9\n") << "CALLSIGN_X" << "-12";
        QTest::newRow("letters") << QByteArray("CALLSIGN_X:abc\n") << "CALLSIGN_X" << "0";
        QTest::newRow("empty value") << QByteArray("CALLSIGN_X:\n") << "CALLSIGN_X" << "0";
        // Only the first colon separates key from value, so a text may contain more of them. The
        // blanks around the value go, those inside it stay.
        QTest::newRow("inner colons") << QByteArray("FST1:Time: 12:00\n") << "FST1" << "Time: 12:00";
        QTest::newRow("quotes kept") << QByteArray("FST1:\"hi\"\n") << "FST1" << "\"hi\"";
        QTest::newRow("later line wins") << QByteArray("RST_X:1\nRST_X:2\n") << "RST_X" << "2";
        // An unknown key is passed over without a message, and the lines after it are still read.
        QTest::newRow("misspelt key") << QByteArray("RTS_X:4\nRST_X:3\n") << "RST_X" << "3";
        QTest::newRow("no colon") << QByteArray("RST_X 4\n") << "RST_X" << "0";
        QTest::newRow("lone CR") << QByteArray("A:1\rRST_X:2\rMONTH_X:3") << "RST_X" << "2";
        QTest::newRow("CR LF") << QByteArray("RST_X:2\r\nMONTH_X:3\r\n") << "MONTH_X" << "3";
        // The mark has to be dropped before the key is compared, or the first key of the file
        // would match nothing. Take care when changing the key in this literal: a hex escape
        // swallows following hex digits, so a key starting with A to F needs the string split
        // after the mark.
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFRST_X:6\n") << "RST_X" << "6";
        QTest::newRow("no IMAGEFILE empties it") << QByteArray("RST_X:6\n") << "IMAGEFILE" << "";
    }
    void readerTakesLinesAsTheyCome()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, key);
        QFETCH(QString, value);
        auto e = newEditor();
        // A new editor starts with its default layout, 180 and 1080 here. Zero makes a skipped
        // line visible as 0.
        GlobalVariables::CALLSIGN_X = 0;
        GlobalVariables::RST_X = 0;
        e->LoadICFFile(write(QStringLiteral("case.icf"), file));
        const cardlayout::Key* k = cardlayout::FindKey(key);
        QCOMPARE(k->integer ? QString::number(*k->integer) : *k->text, value);
        QVERIFY(seam.messages.isEmpty());
        // Loading also refreshes the fields, so what is shown matches the value just read.
        QCOMPARE(fieldOf(*e, "txtRST_X")->text(), QString::number(GlobalVariables::RST_X));
    }

    // One number reading for the editor's reader, the main window's reader
    // and the satellite fields: the leading decimal number with its sign,
    // fraction and exponent, cut toward zero.
    void numberFormsReadAlikeEverywhere_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("value");
        // The value column is of type qint64, and Qt Test insists on the exact type in each row,
        // hence the casts around the small numbers below.
        const qint64 max = std::numeric_limits<qint64>::max();
        const qint64 min = std::numeric_limits<qint64>::min();
        QTest::newRow("exponent") << "1e2" << qint64(100);
        QTest::newRow("capital E") << "1E2" << qint64(100);
        QTest::newRow("exponent with plus") << "1e+2" << qint64(100);
        QTest::newRow("fraction and exponent") << "2.5e1" << qint64(25);
        QTest::newRow("negative with exponent") << "-1.5e2" << qint64(-150);
        // The exponent is applied before the cut: 25e-1 is 2.5 and gives 2. In the same way 0.05e2
        // gives 5, where cutting first would leave 0.
        QTest::newRow("negative exponent") << "25e-1" << qint64(2);
        QTest::newRow("negative exponent below one") << "2e-1" << qint64(0);
        QTest::newRow("zeros after the point") << "0.05e2" << qint64(5);
        QTest::newRow("no digit before the point") << ".5e1" << qint64(5);
        QTest::newRow("point without fraction") << "5." << qint64(5);
        QTest::newRow("plus sign") << "+7" << qint64(7);
        QTest::newRow("fraction") << "12.9" << qint64(12);
        QTest::newRow("negative fraction") << "-12.9" << qint64(-12);
        // An e counts as an exponent only if digits follow, with or without a sign. Otherwise the
        // number ends before it and what was read so far stands.
        QTest::newRow("e without digits ends the number") << "1e" << qint64(1);
        QTest::newRow("e and sign without digits") << "1e+" << qint64(1);
        QTest::newRow("text after the exponent") << "7e2px" << qint64(700);
        QTest::newRow("second point ends the number") << "1.2.3" << qint64(1);
        QTest::newRow("comma ends the number") << "1,5" << qint64(1);
        QTest::newRow("no other bases") << "0x1A" << qint64(0);
        QTest::newRow("letters") << "abc" << qint64(0);
        QTest::newRow("exponent alone") << "e5" << qint64(0);
        QTest::newRow("infinity is no number") << "inf" << qint64(0);
        QTest::newRow("sign alone") << "-" << qint64(0);
        QTest::newRow("point alone") << "." << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("largest") << "9223372036854775807" << max;
        // Values out of range stop at the nearest limit of 64 bits instead of wrapping round or
        // turning into 0.
        QTest::newRow("beyond 64 bits") << "1e30" << max;
        QTest::newRow("beyond 64 bits, negative") << "-1e30" << min;
        // The exponent itself is too large for an integer and must not overflow while it is read.
        // Zero stays zero whatever its exponent, as the next row shows.
        QTest::newRow("huge exponent") << "1e99999999999999999999" << max;
        QTest::newRow("zero with huge exponent") << "0e999999" << qint64(0);
    }
    void numberFormsReadAlikeEverywhere()
    {
        QFETCH(QString, text);
        QFETCH(qint64, value);
        QCOMPARE(cardlayout::ReadLayoutInteger(text), value);
        const QString icf = write(QStringLiteral("numbers.icf"),
                                  "CALLSIGN_X:" + text.toUtf8() + "\nSAT_NAME_Y:" + text.toUtf8() + "\n");
        auto e = newEditor();
        // 77 is the result of none of the rows, so a value still at 77 means that the reader left
        // it alone. It is set again before the main window's turn, because both readers store into
        // the same variables.
        GlobalVariables::CALLSIGN_X = GlobalVariables::SAT_NAME_Y = 77;
        e->LoadICFFile(icf);
        QCOMPARE(GlobalVariables::CALLSIGN_X, value);
        QCOMPARE(GlobalVariables::SAT_NAME_Y, value);
        GlobalVariables::CALLSIGN_X = GlobalVariables::SAT_NAME_Y = 77;
        Window1::instance().LoadICFFile(icf);
        QCOMPARE(GlobalVariables::CALLSIGN_X, value);
        QCOMPARE(GlobalVariables::SAT_NAME_Y, value);
        fieldOf(*e, "txtSATNameX")->setText(text);
        e->ReadSettingsFromUI();
        QCOMPARE(GlobalVariables::SAT_NAME_X, value);
    }

    void mainWindowReaderSplitsALoneCarriageReturn()
    {
        Window1& w = cardtest::freshWindow();
        cardtest::clearLayout();
        // Without the split at each carriage return the file would be one line, and CALLSIGN_X
        // would still read as 1 from its leading digit. The checks on MONTH_X and DAY_X are the
        // ones that notice.
        w.LoadICFFile(write(QStringLiteral("cr.icf"), "CALLSIGN_X:1\rMONTH_X:2\rDAY_X:3"));
        QCOMPARE(GlobalVariables::CALLSIGN_X, qint64(1));
        QCOMPARE(GlobalVariables::MONTH_X, qint64(2));
        QCOMPARE(GlobalVariables::DAY_X, qint64(3));
    }

    void secondFileKeepsWhatItDoesNotName()
    {
        auto e = newEditor();
        savePicture(dir.filePath(QStringLiteral("bg.png")), 60, 40, Qt::blue);
        e->LoadICFFile(write(QStringLiteral("one.icf"), "IMAGEFILE:bg.png\nMONTH_X:11\nDAY_X:12\n"));
        QCOMPARE(e->mBaseCard.size(), QSize(60, 40));
        QCOMPARE(fieldOf(*e, "txtImageFile")->text(), QStringLiteral("bg.png"));
        e->LoadICFFile(write(QStringLiteral("two.icf"), "DAY_X:22\n"));
        // Loading does not reset the layout first: MONTH_X stays at 11 from the first file because
        // the second does not name it. IMAGEFILE is the exception and is emptied when absent.
        QCOMPARE(GlobalVariables::MONTH_X, qint64(11));
        QCOMPARE(GlobalVariables::DAY_X, qint64(22));
        // Without IMAGEFILE the picture goes: the Starter background, no message.
        QCOMPARE(e->mBaseCard.size(), Starter().size());
        QVERIFY(e->mCurrentImageFile.isEmpty());
        QCOMPARE(fieldOf(*e, "txtImageFile")->text(), QString());
        QVERIFY(seam.messages.isEmpty());
    }

    void pictureOutsideTheLayoutsFolderIsNotOpened_data()
    {
        QTest::addColumn<QString>("imageFile");
        QTest::addColumn<bool>("outside"); // else the picture is just not there
        QTest::newRow("absolute path") << "ABSOLUTE" << true;
        // The place is judged before existence: nothing is there, yet the message says outside and
        // not missing.
        QTest::newRow("absolute path, missing") << "/no/such/folder/pic.png" << true;
        QTest::newRow("parent folder") << "../outside.png" << true;
        // Only a picture directly beside the layout file counts; a folder below it is refused like
        // one above.
        QTest::newRow("sub-folder") << "sub/inner.png" << true;
        QTest::newRow("Windows path") << "C:\\Cards\\outside.png" << true;
        // The name looks harmless, so the link has to be followed to its target before the folder
        // is compared.
        QTest::newRow("link leading out") << "link.png" << true;
        // Quotes are not stripped but taken as part of the file name, so no such file is found.
        QTest::newRow("quoted") << "\"bg.png\"" << false;
        QTest::newRow("missing beside") << "nothere.png" << false;
    }
    void pictureOutsideTheLayoutsFolderIsNotOpened()
    {
        QFETCH(QString, imageFile);
        QFETCH(bool, outside);
        QTemporaryDir outer;
        const QString inner = outer.filePath(QStringLiteral("layouts"));
        QVERIFY(QDir().mkpath(inner + QStringLiteral("/sub")));
        savePicture(outer.filePath(QStringLiteral("outside.png")), 30, 20, Qt::red);
        savePicture(inner + QStringLiteral("/sub/inner.png"), 30, 20, Qt::red);
        QVERIFY(QFile::link(outer.filePath(QStringLiteral("outside.png")), inner + QStringLiteral("/link.png")));
        // The temporary folder's path is known only while the test runs, so the data row carries a
        // placeholder. QFETCH gives a local copy that may be changed.
        if (imageFile == QLatin1String("ABSOLUTE"))
            imageFile = outer.filePath(QStringLiteral("outside.png"));
        auto e = newEditor();
        const QString icf = QDir(inner).filePath(QStringLiteral("x.icf"));
        testsupport::writeFile(icf, "IMAGEFILE:" + imageFile.toUtf8() + "\n");
        e->LoadICFFile(icf);
        QCOMPARE(seam.messages, QStringList{(outside ? QStringLiteral("Image lies outside the ICF's folder: ")
                                                     : QStringLiteral("Image not found for ICF: "))
                                            + imageFile});
        QVERIFY(e->mCurrentImageFile.isEmpty());
        QCOMPARE(e->mBaseCard.size(), Starter().size());
        // The refused name stays in the layout value; only the picture is not used.
        QCOMPARE(GlobalVariables::IMAGEFILE, imageFile);
    }

    void aFileBesideThatIsNoPictureIsStillTheImageFile()
    {
        auto e = newEditor();
        testsupport::writeFile(dir.filePath(QStringLiteral("notpic.jpg")), "text");
        // The message is the same as for a missing file, but the path is kept, whereas a picture
        // outside the folder leaves mCurrentImageFile empty.
        e->LoadICFFile(write(QStringLiteral("np.icf"), "IMAGEFILE:notpic.jpg\n"));
        QCOMPARE(seam.lastMessage(), QStringLiteral("Image not found for ICF: notpic.jpg"));
        QCOMPARE(QFileInfo(e->mCurrentImageFile).fileName(), QStringLiteral("notpic.jpg"));
    }

    void missingOrUnreadableFileChangesNothing()
    {
        auto e = newEditor();
        const QStringList before = valueSnapshot();
        const QImage rendered = e->mRenderedCard;
        QVERIFY_THROWS_EXCEPTION(FileError, e->LoadICFFile(dir.filePath(QStringLiteral("none.icf"))));
        const QString unreadable = write(QStringLiteral("locked.icf"), "RST_X:5\n");
        QFile::setPermissions(unreadable, QFileDevice::Permissions());
        // Root can open the file in spite of the removed permissions, and then there is no failure
        // to test.
        if (!QFile(unreadable).open(QIODevice::ReadOnly)) { // not when running as root
            QVERIFY_THROWS_EXCEPTION(FileError, e->LoadICFFile(unreadable));
            // Equal cache keys mean the very same image data, so the card was not even drawn again
            // with an equal result.
            QCOMPARE(e->mRenderedCard.cacheKey(), rendered.cacheKey());
        }
        QCOMPARE(valueSnapshot(), before);
        QVERIFY(e->mLoadedICFFile.isEmpty());
    }

    void writerPutsSixtyNineLinesInOrder()
    {
        auto e = newEditor();
        fieldOf(*e, "txtFST1")->setText(QStringLiteral(" two\nlines "));
        fieldOf(*e, "txtCALLSIGN_X")->setText(QStringLiteral("-15"));
        fieldOf(*e, "txtSATNameX")->setText(QStringLiteral("33"));
        GlobalVariables::CALLSIGN_PAD = 9;
        const QString path = dir.filePath(QStringLiteral("out.icf"));
        // The fields were changed without a call to ReadSettingsFromUI, so saving has to take in
        // their text itself. The pad set above comes straight from its variable.
        QVERIFY(e->SaveICFFile(path));
        const QString text = testsupport::readText(path);
        QVERIFY(text.endsWith(QLatin1Char('\n')));
        QVERIFY(!text.contains(QLatin1Char('\r')));
        // The final newline is removed before splitting, as it would otherwise add an empty
        // seventieth entry.
        const QStringList lines = text.chopped(1).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 69);
        QStringList keys;
        for (const QString& l : lines)
            keys << l.section(QLatin1Char(':'), 0, 0);
        QCOMPARE(keys.first(), QStringLiteral("IMAGEFILE"));
        QCOMPARE(keys.mid(66), (QStringList{"SAT_NAME_X", "SAT_NAME_Y", "MAXCOMMENTLEN"}));
        QCOMPARE(keys.indexOf(QStringLiteral("FST1")), 31);
        QCOMPARE(keys.indexOf(QStringLiteral("FREQ_X")), 52);
        // The line break inside the text becomes a blank. Written as it was, "lines" would start a
        // line of its own, and a text like "a\nRST_X:5" would set RST_X on the next load.
        QVERIFY(lines.contains(QStringLiteral("FST1: two lines "))); // no key can be smuggled in
        QVERIFY(lines.contains(QStringLiteral("CALLSIGN_X:-15")));
        QVERIFY(lines.contains(QStringLiteral("CALLSIGN_PAD:9")));
        QVERIFY(lines.contains(QStringLiteral("IMAGEFILE:ZIZEdudaz.jpg")));

        // Read back: every value returns (texts lose their outer blanks).
        const QStringList written = valueSnapshot();
        cardtest::clearLayout();
        e->LoadICFFile(path);
        QStringList expected = written;
        // Entry 31 is FST1, the same position as in the file. Its outer blanks are written but
        // trimmed on reading.
        expected[31] = QStringLiteral("two lines");
        QCOMPARE(valueSnapshot(), expected);
    }

    void writerReportsAFileItCannotWrite()
    {
        auto e = newEditor();
        // Folders that do not exist are not created; the failure comes back as false along with a
        // message, not as an exception. An empty path is refused with false as well.
        QVERIFY(!e->SaveICFFile(dir.filePath(QStringLiteral("no/such/folder/x.icf"))));
        QVERIFY(seam.lastMessage().startsWith(QStringLiteral("SaveICFFile failed: ")));
        QVERIFY(!e->SaveICFFile(QString()));
    }
};

ORV_TEST_MAIN(TestEditorModel)
#include "test_editor_model.moc"
