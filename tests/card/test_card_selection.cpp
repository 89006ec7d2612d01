// The card design picker: listing a folder's pictures, filtering, choosing a
// design by its layout file, and the "Select" button that takes it up.
#include "CardTestSupport.h"
#include "RecordingSeam.h"
#include "TestMain.h"

#include "card/wndCardSelection.h"
#include "core/modPaths.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace cardtest;

// Drives the card picker through its own methods instead of real mouse events. LoadDirectory()
// fills mAllImages, the search text narrows that list to mImages, and the table shows mImages in
// rows of three. A press remembers a cell; a double press looks for the .icf file next to that
// picture and, if it exists, stores its path and closes the window. The last test runs the same
// path from the main window's button, with the RecordingSeam playing the user.
class TestCardSelection : public QObject {
    Q_OBJECT

    static QStringList names(const QStringList& paths)
    {
        QStringList out;
        for (const QString& p : paths)
            out << QFileInfo(p).fileName();
        return out;
    }

    static void picture(const QString& path, const QColor& color = Qt::darkCyan)
    {
        // QVERIFY returns from this helper and not from its caller, so after a failed save the
        // calling test still runs on, though it is marked as failed.
        QVERIFY(solidPicture(360, 240, color).save(path, "JPEG"));
    }

private Q_SLOTS:
    void init() { freshWindow(); }

    void listsTheFoldersJpegPicturesInNameOrder()
    {
        QTemporaryDir folder;
        QDir d(folder.path());
        // The files hold just an x, so the listing has to go by name alone. card.jpe, card.png and
        // the folder x.jpg made below must not appear.
        for (const char* name : {"CARD.JPG", "card2.jpeg", "b.jpg", "A.jpg", "c.JPG", ".jpg", "card.jpe", "card.png"})
            writeText(d.filePath(QString::fromLatin1(name)), "x");
        d.mkdir(QStringLiteral("x.jpg"));

        wndCardSelection picker;
        QCOMPARE(picker.windowTitle(), QStringLiteral("Card Selection"));
        QCOMPARE(picker.size(), QSize(736, 498));
        QCOMPARE(picker.lblDir->text(), QStringLiteral("Dir: "));
        picker.LoadDirectory(folder.path());
        // Case is ignored in the order. The dot sorts before letters and digits, so c.JPG comes
        // before CARD.JPG and that before card2.jpeg.
        const QStringList all{QStringLiteral(".jpg"),  QStringLiteral("A.jpg"), QStringLiteral("b.jpg"),
                              QStringLiteral("c.JPG"), QStringLiteral("CARD.JPG"), QStringLiteral("card2.jpeg")};
        QCOMPARE(names(picker.mAllImages), all);
        // Six pictures in three columns fill two rows, so the sixth is at row 1, column 2.
        QCOMPARE(picker.lbThumbs->rowCount(), 2);
        QCOMPARE(picker.lbThumbs->columnCount(), 3);
        QCOMPARE(picker.lbThumbs->item(1, 2)->text(), QStringLiteral("card2.jpeg"));
        QCOMPARE(picker.lblDir->text(),
                 QStringLiteral("Dir: ") + QDir::toNativeSeparators(folder.path()) + QStringLiteral("   (6 of 6)"));

        // The search text is trimmed and its case ignored. Text made of blanks counts as no
        // filter, so all six pictures come back.
        picker.sfSearch->setText(QStringLiteral("  JPEG "));
        QCOMPARE(names(picker.mImages), QStringList{QStringLiteral("card2.jpeg")});
        QCOMPARE(picker.lbThumbs->rowCount(), 1);
        QVERIFY(picker.lblDir->text().endsWith(QStringLiteral("   (1 of 6)")));
        picker.sfSearch->setText(QStringLiteral("   "));
        QCOMPARE(picker.mImages.size(), 6);

        // A folder that is not one leaves the listing alone.
        picker.LoadDirectory(d.filePath(QStringLiteral("nothere")));
        picker.LoadDirectory(d.filePath(QStringLiteral("card.png")));
        QCOMPARE(picker.mAllImages.size(), 6);
    }

    void emptyFolderListsNothing()
    {
        QTemporaryDir folder;
        wndCardSelection picker;
        picker.LoadDirectory(folder.path());
        QCOMPARE(picker.lbThumbs->rowCount(), 0);
        QCOMPARE(picker.lblDir->text(),
                 QStringLiteral("Dir: ") + QDir::toNativeSeparators(folder.path()) + QStringLiteral("   (0 of 0)"));
    }

    void stripsTheLastExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("base");
        QTest::newRow("plain") << "card.jpg" << "card";
        QTest::newRow("two dots") << "Card.Blue.jpg" << "Card.Blue";
        // A dot in first place does not start an extension, so the name stays whole. The layout
        // file of such a picture is therefore .jpg.icf, which the next test uses.
        QTest::newRow("only dot first") << ".jpg" << ".jpg";
        QTest::newRow("no dot") << "card" << "card";
        QTest::newRow("empty") << "" << "";
    }

    void stripsTheLastExtension()
    {
        QFETCH(QString, name);
        QFETCH(QString, base);
        QCOMPARE(wndCardSelection::StripExtension(name), base);
    }

    void doubleClickChoosesTheLastPressedDesign()
    {
        QTemporaryDir folder;
        QDir d(folder.path());
        for (const char* name : {"Card.Blue.jpg", ".jpg", "plain.jpg", "zz.jpg"})
            writeText(d.filePath(QString::fromLatin1(name)), "x");
        // Two of the four pictures get a layout file; plain.jpg and zz.jpg stay without one.
        writeText(d.filePath(QStringLiteral("Card.Blue.icf")), "IMAGEFILE:Card.Blue.jpg\n");
        writeText(d.filePath(QStringLiteral(".jpg.icf")), "\n");

        testsupport::RecordingSeam seam;
        wndCardSelection picker;
        picker.show();
        picker.LoadDirectory(folder.path());
        QCOMPARE(names(picker.mImages), (QStringList{QStringLiteral(".jpg"), QStringLiteral("Card.Blue.jpg"),
                                                     QStringLiteral("plain.jpg"), QStringLiteral("zz.jpg")}));
        picker.lbThumbs_DoublePressed(); // nothing pressed yet
        // Cell (1, 2) is number 1 * 3 + 2 = 5, counted from 0, but there are four pictures.
        // Pressing it must not choose anything.
        picker.lbThumbs_CellPressed(1, 2); // an empty cell
        picker.lbThumbs_DoublePressed();
        picker.lbThumbs_CellPressed(0, 2);
        picker.lbThumbs_DoublePressed();
        // The single message comes from plain.jpg. The two double presses before it did nothing,
        // and the window stays open after a missing layout file.
        QCOMPARE(seam.messages, QStringList{QStringLiteral("Missing ICF for plain")});
        QVERIFY(picker.isVisible());
        QVERIFY(!picker.WasSelected);

        // A new filter forgets the pressed cell.
        picker.sfSearch->setText(QStringLiteral("blue"));
        // The filter moved Card.Blue.jpg to cell (0, 0). A remembered cell number would now point
        // to a different picture or to none, so a fresh press is needed.
        picker.lbThumbs_DoublePressed();
        QCOMPARE(seam.messages.size(), 1);
        picker.lbThumbs_CellPressed(0, 0);
        picker.lbThumbs_DoublePressed();
        QVERIFY(picker.WasSelected);
        QVERIFY(!picker.isVisible());
        QCOMPARE(picker.SelectedICFPath, QDir::toNativeSeparators(d.filePath(QStringLiteral("Card.Blue.icf"))));

        wndCardSelection second;
        second.LoadDirectory(folder.path());
        second.lbThumbs_CellPressed(0, 0);
        second.lbThumbs_DoublePressed();
        QCOMPARE(second.SelectedICFPath, QDir::toNativeSeparators(d.filePath(QStringLiteral(".jpg.icf"))));
    }

    void changeDirectoryShowsEveryPictureOfTheNewFolder()
    {
        QTemporaryDir first;
        QTemporaryDir second;
        writeText(first.filePath(QStringLiteral("one.jpg")), "x");
        for (const char* name : {"red.jpg", "green.jpg"})
            writeText(QDir(second.path()).filePath(QString::fromLatin1(name)), "x");
        testsupport::RecordingSeam seam;
        wndCardSelection picker;
        picker.LoadDirectory(first.path());
        picker.sfSearch->setText(QStringLiteral("red"));
        // No answer is queued yet, so the folder dialog counts as cancelled and the folder stays
        // as it was.
        picker.btnChangeDir_Pressed(); // cancelled
        QCOMPARE(picker.mDir, first.path());
        seam.fileAnswers << second.path();
        picker.btnChangeDir_Pressed();
        QCOMPARE(seam.fileCaptions.last(), QStringLiteral("Select Card Folder"));
        // Both pictures are listed although the search field still says red: a folder change does
        // not apply the old filter.
        QCOMPARE(picker.mImages.size(), 2);
        QCOMPARE(picker.sfSearch->text(), QStringLiteral("red"));
        QVERIFY(picker.lblDir->text().endsWith(QStringLiteral("   (2 of 2)")));
    }

    void paintsThumbnailAndCaption()
    {
        QTemporaryDir folder;
        picture(folder.filePath(QStringLiteral("wide.jpg")), QColor(0, 160, 0));
        wndCardSelection picker;
        picker.LoadDirectory(folder.path());
        QImage cell(220, 180, QImage::Format_RGB32);
        // Magenta appears nowhere in the expected result, so an area left unpainted is easy to
        // tell.
        cell.fill(Qt::magenta);
        QPainter g(&cell);
        picker.lbThumbs_PaintCellBackground(g, QRect(0, 0, 220, 180), 0, 0);
        // This goes to the same rectangle as the picture before it, so if an empty cell painted
        // anything, the checks below would fail.
        picker.lbThumbs_PaintCellBackground(g, QRect(0, 0, 220, 180), 0, 1); // empty: nothing
        g.end();
        QCOMPARE(cell.pixelColor(2, 2), QColor(30, 30, 30));
        // (110, 76) is the middle of the thumbnail. JPEG does not keep colours exactly, hence the
        // margin of 12.
        QVERIFY(qAbs(cell.pixelColor(110, 76).green() - 160) < 12 && cell.pixelColor(110, 76).red() < 12);
        // With a border of 6 the thumbnail ends at 6 + 208 - 1 = 213 and 6 + 140 - 1 = 145. This
        // is its last corner pixel; two columns further right the cell colour shows again.
        QVERIFY(qAbs(cell.pixelColor(213, 145).green() - 160) < 12); // stretched to 208 x 140
        QCOMPARE(cell.pixelColor(215, 76), QColor(30, 30, 30));
        // The caption is checked by counting light pixels below the thumbnail, which does not
        // depend on the exact shape of the letters.
        int white = 0;
        for (int y = 150; y < 172; ++y)
            for (int x = 6; x < 100; ++x)
                white += qGray(cell.pixel(x, y)) > 200 ? 1 : 0;
        QVERIFY(white > 20);
    }

    void selectButtonStoresAndLoadsTheChoice()
    {
        QTemporaryDir folder;
        picture(folder.filePath(QStringLiteral("blue.jpg")), Qt::blue);
        writeText(folder.filePath(QStringLiteral("blue.icf")), "IMAGEFILE:blue.jpg\nCALLSIGN_X:123\n");
        picture(folder.filePath(QStringLiteral("other.jpg")));
        writeText(folder.filePath(QStringLiteral("other.icf")), "CALLSIGN_X:77\n");

        testsupport::RecordingSeam seam;
        QString listed;
        bool chooseOther = false;
        // The lambda plays the user while the dialog is open: it notes the folder, presses a cell
        // and double presses it. Both returns have to be int, as a lambda needs one return type.
        seam.onDialog = [&](QDialog& dialog) {
            auto& picker = dynamic_cast<wndCardSelection&>(dialog);
            listed = picker.mDir;
            if (picker.mImages.isEmpty())
                return int(QDialog::Rejected);
            picker.lbThumbs_CellPressed(0, chooseOther ? 1 : 0);
            picker.lbThumbs_DoublePressed();
            return picker.result();
        };
        Window1& w = Window1::instance();
        // A value found in neither layout file, so it shows whether a layout has been loaded.
        GlobalVariables::CALLSIGN_X = 5;
        w.btnSelectCard_Pressed(); // no setting: the application-data folder, which has no designs
        QCOMPARE(listed, modPaths::GetAppDataFolder());
        QVERIFY(modSettings::CardImageICF.isEmpty());
        QCOMPARE(GlobalVariables::CALLSIGN_X, qint64(5));

        modSettings::CardImageICF = folder.filePath(QStringLiteral("other.icf"));
        w.btnSelectCard_Pressed();
        // The picker opens in the folder of the stored layout file. blue.jpg sorts before
        // other.jpg and so is cell (0, 0).
        QCOMPARE(listed, folder.path());
        QCOMPARE(modSettings::CardImageICF, QDir::toNativeSeparators(folder.filePath(QStringLiteral("blue.icf"))));
        QCOMPARE(GlobalVariables::CALLSIGN_X, qint64(123));
        QCOMPARE(w.mBaseCard.size(), QSize(360, 240));
        QCOMPARE(w.mRenderedCard.size(), QSize(360, 240));
        QCOMPARE(seam.messages, QStringList());

        // The choice is stored even when its file is gone by the time it is read.
        chooseOther = true;
        seam.onDialog = [&](QDialog& dialog) {
            auto& picker = dynamic_cast<wndCardSelection&>(dialog);
            picker.lbThumbs_CellPressed(0, 1);
            picker.lbThumbs_DoublePressed();
            // The file goes after the picker has accepted it but before the button's code reads
            // it.
            QFile::remove(folder.filePath(QStringLiteral("other.icf")));
            return picker.result();
        };
        w.btnSelectCard_Pressed();
        const QString gone = QDir::toNativeSeparators(folder.filePath(QStringLiteral("other.icf")));
        QCOMPARE(modSettings::CardImageICF, gone);
        QCOMPARE(seam.messages, QStringList{QStringLiteral("ICF not found: ") + gone});
        // The position is still that of blue.icf and not the 77 of other.icf, so a failed load
        // leaves the current layout alone.
        QCOMPARE(GlobalVariables::CALLSIGN_X, qint64(123));
    }
};

ORV_TEST_MAIN(TestCardSelection)
#include "test_card_selection.moc"
