// Card pictures as files: the file-name rule, JPEG output, Save As, the
// e-mail attachment in the managed folder, and emptying that folder.
#include "CardTestSupport.h"
#include "RecordingSeam.h"
#include "TestMain.h"

#include "card/CardFiles.h"
#include "core/modLog.h"
#include "core/modPaths.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

using namespace cardtest;

// Drives Window1 and cardfiles::BuildCardFileName with real files and checks what lands on disk.
// The contact, the layout and the settings are global variables, so init() puts a known window,
// picture and contact in place before each test, and a test changes just the values it is about.
// Where dialogs or messages matter, a RecordingSeam supplies the answer of the file chooser and
// collects captions and message texts. Files go into temporary folders, except in the tests of the
// managed folder, which work in the QSOCards folder under the application data and tidy up after
// themselves where they leave something behind.
class TestCardFiles : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // BuildCardFileName takes just the clock as argument and finds the contact in these globals,
    // so a test of the file name has to call this first.
    static void setContact(const QString& call, const QString& year, const QString& month, const QString& day,
                           const QString& time, const QString& band, const QString& mode)
    {
        using namespace GlobalVariables;
        Callsign = call;
        ContactYear = year;
        ContactMonth = month;
        ContactDay = day;
        ContactTime = time;
        ContactBand = band;
        ContactMode = mode;
    }

    // A file that cannot be opened reads as empty bytes, just like an empty file. A comparison
    // with this result therefore needs an expected value that is known not to be empty.
    static QByteArray readAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // the contact or the picture of the row before.
    void init()
    {
        Window1& w = freshWindow();
        w.fakereadImageCongfigFile();
        // The plain 320x200 picture replaces the background after the default layout is loaded;
        // the size checks further down rely on these numbers.
        w.mBaseCard = solidPicture(320, 200, QColor(30, 60, 90));
        setContact(QStringLiteral("MYCALL/P"), QStringLiteral("2025"), QStringLiteral("01"), QStringLiteral("01"),
                   QStringLiteral("13:01"), QStringLiteral("40"), QStringLiteral("FT8"));
    }

    void namesTheFileAfterTheContact_data()
    {
        QTest::addColumn<QStringList>("contact"); // call, year, month, day, time, band, mode
        QTest::addColumn<QString>("expected");
        // Decodes as UTF-8 because the last row passes umlauts. The order of the seven parts must
        // match the indexes contact[0] to contact[6] in the test.
        const auto c = [](const char* call, const char* year, const char* month, const char* day, const char* time,
                          const char* band, const char* mode) {
            return QStringList{QString::fromUtf8(call), QString::fromUtf8(year), QString::fromUtf8(month),
                               QString::fromUtf8(day),  QString::fromUtf8(time), QString::fromUtf8(band),
                               QString::fromUtf8(mode)};
        };
        // The clock stands at 2026-07-04 09:05 local time.
        QTest::newRow("portable call") << c("MYCALL/P", "2025", "01", "01", "13:01", "40", "FT8")
                                       << "MYCALL_P_20250101_1301_40_FT8.jpg";
        // Blanks vanish, also inside a part: "ft 8" becomes FT8, not FT_8. Month "1" and day "5"
        // are padded to 01 and 05.
        QTest::newRow("lower case, blanks") << c(" k1ab ", "2025", "1", "5", "9:5", " 20m ", "ft 8")
                                            << "K1AB_20250105_0905_20M_FT8.jpg";
        // A missing call, band or mode becomes UNKNOWN, whereas a missing date or time is taken
        // from the clock.
        QTest::newRow("empty call") << c("", "2025", "01", "01", "13:01", "40", "FT8")
                                    << "UNKNOWN_20250101_1301_40_FT8.jpg";
        QTest::newRow("blank call, band and mode") << c("   ", "2025", "01", "01", "13:01", " ", "")
                                                   << "UNKNOWN_20250101_1301_UNKNOWN_UNKNOWN.jpg";
        // "1301" is not read as 13:01. Without a colon the time counts as missing and the clock's
        // 0905 is used, while the date still comes from the contact.
        QTest::newRow("time without colon from the clock") << c("K1AB", "2025", "01", "01", "1301", "40", "FT8")
                                                           << "K1AB_20250101_0905_40_FT8.jpg";
        QTest::newRow("time with seconds") << c("K1AB", "2025", "01", "01", "9:5:30", "40", "FT8")
                                           << "K1AB_20250101_0905_40_FT8.jpg";
        QTest::newRow("empty date from the clock") << c("K1AB", "", "", "", "", "40", "FT8")
                                                   << "K1AB_20260704_0905_40_FT8.jpg";
        // The year goes in as it stands, the month keeps its last two digits and the day is
        // padded: "25", "123" and "7" give 25, 23 and 07, joined to 252307.
        QTest::newRow("short year kept, long month cut") << c("K1AB", "25", "123", "7", "23:59", "40", "FT8")
                                                         << "K1AB_252307_2359_40_FT8.jpg";
        // Each forbidden character turns into one underscore, in the date too: month "0/" becomes
        // "0_", so the date reads 2025, 0_, 01. The time 1:2 is padded to 0102.
        QTest::newRow("forbidden characters") << c("A\\B:C*D?E\"F<G>H|I", "2025", "0/", "01", "1:2", "2/m", "A:B")
                                              << "A_B_C_D_E_F_G_H_I_20250_01_0102_2_M_A_B.jpg";
        // The tab inside the call becomes an underscore, but the newline at its end is trimmed
        // away. The literals are split after \x01 and \x7f because a hex escape would otherwise
        // take the following digits as its own.
        QTest::newRow("control characters") << c("K1\tAB\n", "20\x01" "25", "01", "01", "13:01", "40", "FT\x7f" "8")
                                            << "K1_AB_20_250101_1301_40_FT_8.jpg";
        // The call is cut from 50 to 40 characters and the mode from 24 to 20. The limit counts
        // characters, not bytes: 20 umlauts take 40 bytes in UTF-8.
        QTest::newRow("long parts capped")
            << c("ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJ", "2025", "01", "01", "13:01", "40",
                 "ÄÖÜÄÖÜÄÖÜÄÖÜÄÖÜÄÖÜÄÖÜÄÖÜ")
            << "ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJ_20250101_1301_40_ÄÖÜÄÖÜÄÖÜÄÖÜÄÖÜÄÖÜÄÖ.jpg";
    }

    void namesTheFileAfterTheContact()
    {
        QFETCH(QStringList, contact);
        QFETCH(QString, expected);
        setContact(contact[0], contact[1], contact[2], contact[3], contact[4], contact[5], contact[6]);
        // The clock is passed in, which keeps the rows independent of the real time. Its 40
        // seconds must not show up in a name.
        const QDateTime now(QDate(2026, 7, 4), QTime(9, 5, 40));
        QCOMPARE(cardfiles::BuildCardFileName(now), expected);
    }

    // Trimming comes before padding, so " 7 " gives 07. Text that is blank stays empty instead of
    // turning into 00.
    void twoDigits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one digit") << "5" << "05";
        QTest::newRow("two digits") << "12" << "12";
        QTest::newRow("longer keeps the last two") << "2025" << "25";
        QTest::newRow("blanks") << " 7 " << "07";
        QTest::newRow("empty stays empty") << "  " << "";
    }

    void twoDigits()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(Window1::TwoDigits(text), expected);
    }

    void savesJpegOfQuality90AtTheBackgroundsSize()
    {
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        const QImage picture = w.RenderCurrentCardPicture();
        QCOMPARE(picture.size(), QSize(320, 200));
        const QString file = dir.filePath(QStringLiteral("card.jpg"));
        // The older file makes the save prove that it overwrites an existing target.
        writeText(file, "an older file");
        QVERIFY(w.SavePictureAsJPG(picture, file));

        QImageReader reader(file);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), QSize(320, 200));
        // Encodes the same picture in memory at quality 90 and compares byte for byte. Both files
        // come from the same JPEG encoder in the same run, so no stored reference file is needed.
        QByteArray q90;
        QBuffer buffer(&q90);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(90);
        QVERIFY(writer.write(picture));
        QCOMPARE(readAll(file), q90);

        // The copy is the caller's: later renders leave it alone.
        const QImage kept = picture.copy();
        // QImage shares its pixels between copies, but copy() above made a deep one. If the next
        // render drew into the shared pixels, picture would change and kept would not.
        GlobalVariables::CALLSIGN_X = 20;
        GlobalVariables::CALLSIGN_Y = 50;
        w.RefreshCard();
        QVERIFY(picture == kept);
        // Makes sure that moving the call really changed the card; otherwise the check above would
        // pass without proving anything.
        QVERIFY(picture != w.mRenderedCard);
        QCOMPARE(seam.messages, QStringList());
    }

    void failedWriteIsReported()
    {
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        // A null picture is refused silently, with false as the sole sign. A write that fails,
        // here because the folder no/such does not exist, also returns false but shows one
        // message.
        QVERIFY(!w.SavePictureAsJPG(QImage(), dir.filePath(QStringLiteral("x.jpg"))));
        QVERIFY(seam.messages.isEmpty());
        QVERIFY(!w.SavePictureAsJPG(solidPicture(4, 4, Qt::red), dir.filePath(QStringLiteral("no/such/x.jpg"))));
        QCOMPARE(seam.messages.size(), 1);
        QVERIFY(seam.lastMessage().startsWith(QStringLiteral("Save failed: ")));
    }

    // The ending is compared without regard to case, and .jpg and .jpeg are kept as typed. Another
    // ending is not replaced but extended, so card.png becomes card.png.jpg.
    void saveAsAddsTheExtensionWhereNeeded_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "card" << "card.jpg";
        QTest::newRow("upper-case JPEG") << "card.JPEG" << "card.JPEG";
        QTest::newRow("jpg") << "card.Jpg" << "card.Jpg";
        QTest::newRow("png") << "card.png" << "card.png.jpg";
    }

    void saveAsAddsTheExtensionWhereNeeded()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        testsupport::RecordingSeam seam;
        modSettings::TestMode = true;
        QTemporaryDir target;
        seam.fileAnswers << target.filePath(chosen);
        Window1::instance().SaveCardAsJPG();
        // Reset before the first check, because a failing QCOMPARE leaves the function at once and
        // would skip this line.
        modSettings::TestMode = false;
        QCOMPARE(seam.fileCaptions, QStringList{QStringLiteral("Save Card As JPG")});
        // The folder is new for each row, so comparing the whole list also shows that no second
        // file, such as a bare "card", was left beside the right one.
        QCOMPARE(QDir(target.path()).entryList(QDir::Files), QStringList{written});
        QCOMPARE(QImageReader(target.filePath(written)).size(), QSize(320, 200));
        QVERIFY(readAll(modLog::GetLogFile()).endsWith(" | Card saved at 1800x1200.\n"));
        QCOMPARE(seam.messages, QStringList());
    }

    void saveAsCancelledOrWithoutCard()
    {
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        w.SaveCardAsJPG(); // the chooser answers nothing
        QCOMPARE(seam.fileCaptions.size(), 1);
        QCOMPARE(seam.messages, QStringList());

        // With both pictures null there is nothing to render from or to fall back on.
        w.mBaseCard = QImage();
        w.mRenderedCard = QImage();
        w.SaveCardAsJPG();
        QCOMPARE(seam.messages, QStringList{QStringLiteral("Could not render full-size card.")});
        // Still one caption, the one from the cancelled call: a card that cannot be rendered is
        // reported before the chooser opens.
        QCOMPARE(seam.fileCaptions.size(), 1);
        QVERIFY(w.ResolveCurrentAttachmentFile().isEmpty());
        // The attachment path returns an empty name and adds no message of its own.
        QCOMPARE(seam.messages.size(), 1);
    }

    void attachmentIsRenderedAfreshIntoTheManagedFolder()
    {
        testsupport::RecordingSeam seam;
        Window1& w = Window1::instance();
        const QString folder = w.GetQSOCardsFolder();
        QCOMPARE(folder, QDir(modPaths::GetAppDataFolder()).filePath(QStringLiteral("QSOCards")));
        QVERIFY(QFileInfo(folder).isDir());
        const QString first = w.ResolveCurrentAttachmentFile();
        QCOMPARE(first, QDir(folder).filePath(QStringLiteral("MYCALL_P_20250101_1301_40_FT8.jpg")));
        const QByteArray before = readAll(first);
        // Changes what is drawn but nothing that goes into the file name. The second call must
        // therefore give the same path with other bytes, which shows that an existing file is
        // written anew rather than reused.
        GlobalVariables::FST1 = QStringLiteral("changed");
        GlobalVariables::FST1_X = 10;
        GlobalVariables::FST1_Y = 10;
        GlobalVariables::FST1FONTCOLOR = QStringLiteral("WHITE");
        QCOMPARE(w.ResolveCurrentAttachmentFile(), first);
        QVERIFY(readAll(first) != before);
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
    }

    void emptiesTheManagedFolderOneItemAtATime()
    {
        Window1& w = Window1::instance();
        const QString folder = w.GetQSOCardsFolder();
        QDir cards(folder);
        QTemporaryDir elsewhere;
        writeText(elsewhere.filePath(QStringLiteral("keep.txt")), "keep");
        writeText(cards.filePath(QStringLiteral("a.jpg")), "a");
        writeText(cards.filePath(QStringLiteral(".hidden.jpg")), "h");
        cards.mkdir(QStringLiteral("b-empty"));
        // Removing the link must not touch the file it points to, which is checked after the
        // emptying.
        QFile::link(elsewhere.filePath(QStringLiteral("keep.txt")), cards.filePath(QStringLiteral("c-link")));
        writeText(cards.filePath(QStringLiteral("d.jpg")), "d");
        w.ClearManagedQSOCardsFolder();
        // Hidden has to be among the filters, or a leftover .hidden.jpg would go unnoticed.
        QCOMPARE(cards.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                 QStringList());
        QVERIFY(QFile::exists(elsewhere.filePath(QStringLiteral("keep.txt"))));

        // A sub-folder with content is not visited: the emptying stops there.
        cards.mkpath(QStringLiteral("a-full/inner"));
        // The name sorts after a-full, so the file survives if the emptying works in name order
        // and stops at the full folder. Skipping that folder and carrying on would delete it.
        writeText(cards.filePath(QStringLiteral("z.jpg")), "z");
        w.ClearManagedQSOCardsFolder();
        QVERIFY(QFileInfo::exists(cards.filePath(QStringLiteral("a-full/inner"))));
        QVERIFY(QFile::exists(cards.filePath(QStringLiteral("z.jpg"))));
        cards.removeRecursively();
    }

    void doesNotEmptyAFolderThroughALink()
    {
        Window1& w = Window1::instance();
        // The real folder has to go first, since QFile::link does not replace an existing entry of
        // that name.
        QDir(w.GetQSOCardsFolder()).removeRecursively();
        QTemporaryDir target;
        writeText(target.filePath(QStringLiteral("precious.jpg")), "p");
        QVERIFY(QFile::link(target.path(), QDir(modPaths::GetAppDataFolder()).filePath(QStringLiteral("QSOCards"))));
        w.ClearManagedQSOCardsFolder();
        QVERIFY(QFile::exists(target.filePath(QStringLiteral("precious.jpg"))));
        // Removes the link itself, not the folder behind it, so that QSOCards can be a real folder
        // again.
        QFile::remove(QDir(modPaths::GetAppDataFolder()).filePath(QStringLiteral("QSOCards")));
    }
};

// The Q_OBJECT class is defined in this source file, so its moc code has to be included below it;
// without that the meta-object would be missing at link time.
ORV_TEST_MAIN(TestCardFiles)
#include "test_card_files.moc"
