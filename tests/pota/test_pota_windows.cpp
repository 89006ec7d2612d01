// The POTA analysis, duplicate review and export windows over a seeded
// contacts table: the upload file and its marks, Locate Record, single
// instances and the main window's close guard.
#include "PotaFixture.h"
#include "Deadlines.h"
#include "TestMain.h"

#include "adif/AdifWriter.h"
#include "core/modSettings.h"
#include "pota/PotaExport.h"
#include "pota/wndExportActivation.h"
#include "pota/wndPOTAAnalyze.h"
#include "pota/wndPOTADuplicateReview.h"
#include "recordeditor/wndADIFDBEditor.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTreeWidget>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

using potatest::Contacts;

namespace {

// Answers like RecordingSeam; while the export's completion box is up a
// contact of the same activation arrives (as from the station software).
class ArrivalSeam : public testsupport::RecordingSeam {
public:
    // Off unless a test asks for it; left on, each completed export would add one more contact.
    bool arrive = false;
    // The export shows its completion box after writing the file and before clearing the marks. A
    // contact inserted here is thus pending but not in the file, which shows whether the clearing
    // goes by the records written or by a new search for the activation.
    void message(QWidget* parent, const QString& text) override
    {
        RecordingSeam::message(parent, text);
        if (arrive && text.startsWith("POTA ADIF export complete."))
            testsupport::InsertContacts(*App().db(), Contacts({"K9NEW|20M|SSB|2024-05-06|K-0001|~|Y|12:30"}));
    }
};

// Gives "key=mark" in key order, such as "4=Y". A null mark is spelled out as NULL, so that it
// cannot pass for the empty text that a cleared mark holds.
QStringList marks()
{
    QStringList out;
    SQLite::Statement q(*App().db(), "SELECT PriKey, COALESCE(POTA_Logged, 'NULL') FROM Contacts ORDER BY PriKey");
    while (q.executeStep())
        out << QString::number(q.getColumn(0).getInt64()) + '=' + QString::fromUtf8(q.getColumn(1).getText());
    return out;
}

// The rows get the keys 1 to 6 in this order, and the tests refer to them by key. Keys 1 to 3 are
// the activation of K-0001 on 2024-05-06, the first with its park in lower case and padded. Key 4
// has another park, key 5 another date, and key 6 a lower-case y, which does not count as pending.
QStringList activation()
{
    return {"K3C|20M|FT8|2024-05-06| k-0001 |~|Y|12:10", "K1A|20M|SSB|2024-05-06|K-0001|US-0001|Y|12:00",
            "K2B|40M|CW|2024-05-06|K-0001|~|Y|12:10",     "K4D|20M|SSB|2024-05-06|K-0002|~|Y|12:00",
            "K5E|20M|SSB|2024-05-07|K-0001|~|Y|12:00",     "K6F|20M|SSB|2024-05-06|K-0001|~|y|12:00"};
}

// Call it after opening the test's database: the reload makes the window show the contacts just
// seeded.
Window1& mainWindow()
{
    Window1& w = Window1::instance();
    w.ReloadContacts();
    return w;
}

// Looks at direct children of the main window and does not descend into them. A closed window is
// still counted until it has been deleted.
template <class T>
QList<T*> windows()
{
    return Window1::instance().findChildren<T*>(QString(), Qt::FindDirectChildrenOnly);
}

// Selects `length` characters from `offset` of the first report line that
// starts with `prefix` (a negative offset reaches into the line before).
void selectInReport(QPlainTextEdit& area, const QString& prefix, int offset, int length)
{
    // The offset counts from the start of the line in the whole document. For "5  " with offset -1
    // and length 4, the selection takes the line break before, the 5 and both spaces. The first
    // position sets the anchor, and the second moves the cursor away from it. If no line matches,
    // the test fails rather than going on with an old selection.
    for (QTextBlock b = area.document()->begin(); b.isValid(); b = b.next()) {
        if (b.text().startsWith(prefix)) {
            QTextCursor c(area.document());
            c.setPosition(b.position() + offset);
            c.setPosition(b.position() + offset + length, QTextCursor::KeepAnchor);
            area.setTextCursor(c);
            return;
        }
    }
    QFAIL(qPrintable("no line starts with " + prefix));
}

} // namespace

// Each window test seeds its own contacts and puts up a seam that stands in for the file chooser
// and the message boxes. Paths queued in fileAnswers are what the chooser returns, and with none
// queued it counts as cancelled. The texts shown are collected in messages, so the tests run
// without anyone at the screen.
class TestPotaWindows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt would otherwise ask the application to quit when a test closes the last visible window,
    // which would disturb the tests after it.
    void init() { QApplication::setQuitOnLastWindowClosed(false); }
    void cleanup()
    {
        // The main window and its children go first, while the database they work on is still set.
        Window1::destroyInstance();
        App().setDb(nullptr);
        modSettings::UserCallsign.clear();
    }

    void suggestedName_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << " n0call " << "N0CALL@K-0001.2024-05-06.adi";
        QTest::newRow("no call") << "" << "@K-0001.2024-05-06.adi";
        // The slash and the backslash each become an underscore, as they would split a path; the
        // tab and the line feed vanish. So the call ends up as N0CALL_P_X.
        QTest::newRow("portable and control characters")
            << "n0call/p\\x\t\n" << "N0CALL_P_X@K-0001.2024-05-06.adi";
    }
    void suggestedName()
    {
        QFETCH(QString, call);
        QFETCH(QString, expected);
        // Park and date are padded here too, and the park is in lower case, so every row also
        // checks that these are tidied.
        QCOMPARE(pota::SuggestedExportName(call, " k-0001", "2024-05-06 "), expected);
    }

    void exportWritesTheFileAndClearsOnlyWhatItWrote()
    {
        testsupport::OpenContactsDb(Contacts(activation()));
        Window1& w = mainWindow();
        modSettings::UserCallsign = "n0call";
        QTemporaryDir dir;
        const QString path = dir.filePath("out.adi");
        ArrivalSeam seam;
        seam.arrive = true;
        seam.fileAnswers << path;

        // Both arguments are padded and the park is in lower case. They must still find keys 1 to
        // 3, whose own parks are written in two different ways.
        QVERIFY(w.ExportPOTAActivation(" 2024-05-06 ", " k-0001 "));
        QCOMPARE(seam.fileSuggestions, QStringList{"N0CALL@K-0001.2024-05-06.adi"});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const QByteArray common = "<STATION_CALLSIGN:4>W1AW<OPERATOR:4>W1AW";
        // The records come in order of time and, at the same time, of key: K1A at 12:00, then K3C
        // (key 1) and K2B (key 3), both at 12:10. FT8 is written as a submode of MFSK, and the
        // lower-case park of key 1 comes out as K-0001. SIG and SIG_INFO appear just for K1A, the
        // one contact with a park of its own. The mark is still Y in the file because it is
        // cleared afterwards.
        QCOMPARE(bytes,
                 adif::FileHeader()
                     + common + "<CALL:3>K1A<QSO_DATE:8>20240506<TIME_ON:4>1200<BAND:3>20M<MODE:3>SSB<FREQ:6>14.250"
                       "<MY_SIG:4>POTA<MY_SIG_INFO:6>K-0001<SIG:4>POTA<SIG_INFO:7>US-0001<APP_ORVANDEL_POTA_LOGGED:1>Y<EOR>\r\n"
                     + common + "<CALL:3>K3C<QSO_DATE:8>20240506<TIME_ON:4>1210<BAND:3>20M<MODE:4>MFSK<SUBMODE:3>FT8"
                       "<FREQ:6>14.250<MY_SIG:4>POTA<MY_SIG_INFO:6>K-0001<APP_ORVANDEL_POTA_LOGGED:1>Y<EOR>\r\n"
                     + common + "<CALL:3>K2B<QSO_DATE:8>20240506<TIME_ON:4>1210<BAND:3>40M<MODE:2>CW<FREQ:6>14.250"
                       "<MY_SIG:4>POTA<MY_SIG_INFO:6>K-0001<APP_ORVANDEL_POTA_LOGGED:1>Y<EOR>\r\n");
        QCOMPARE(seam.messages, QStringList{"POTA ADIF export complete.\n\nRecords exported: 3\n"
                                            + QDir::toNativeSeparators(path)});
        // Cleared to '' exactly where written; the other park, the other date
        // and the contact that arrived meanwhile stay pending.
        QCOMPARE(marks(), QStringList({"1=", "2=", "3=", "4=Y", "5=Y", "6=y", "7=Y"}));

        // The one left now exports alone; then nothing is left.
        seam.arrive = false;
        // Choosing the same path again must work as well: the file from the first export is
        // already there.
        seam.fileAnswers << path;
        QVERIFY(w.ExportPOTAActivation("2024-05-06", "K-0001"));
        // The message splits at line feeds into the headline, an empty line and the count, so
        // section 2 is the count.
        QCOMPARE(seam.messages.last().section('\n', 2, 2), QString("Records exported: 1"));
        seam.fileAnswers << path;
        QVERIFY(!w.ExportPOTAActivation("2024-05-06", "K-0001"));
        QCOMPARE(seam.lastMessage(), QString("No POTA QSOs were found for the selected activation."));
    }

    void exportRefusals()
    {
        // The added contact has a park of blanks, so a search for a blank park could find
        // something. The refusal below must come from the missing park, not from an empty result.
        testsupport::OpenContactsDb(Contacts(activation() + QStringList{"K7G|20M|SSB|2024-05-08|  "}));
        Window1& w = mainWindow();
        testsupport::RecordingSeam seam;
        QVERIFY(!w.ExportPOTAActivation("2024-05-08", "  "));
        QCOMPARE(seam.messages, QStringList{"No activation was selected."});
        // No path is queued, so the chooser gives none: the export returns false and adds no
        // message.
        QVERIFY(!w.ExportPOTAActivation("2024-05-06", "K-0001")); // chooser cancelled
        QCOMPARE(seam.messages.size(), 1);

        QTemporaryDir dir;
        // The folder "missing" does not exist, so the file cannot be created. The marks must stay,
        // or the contacts would drop out of later exports without ever having been written.
        const QString path = dir.filePath("missing/out.adi");
        seam.fileAnswers << path;
        QVERIFY(!w.ExportPOTAActivation("2024-05-06", "K-0001"));
        QVERIFY(seam.lastMessage().startsWith("The POTA ADIF file could not be written:\n"));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(marks().mid(0, 3), QStringList({"1=Y", "2=Y", "3=Y"}));

        // A refused clearing keeps every mark (all or none) after the file.
        App().db()->exec("CREATE TRIGGER refuse BEFORE UPDATE OF POTA_Logged ON Contacts "
                         "WHEN OLD.PriKey=2 BEGIN SELECT RAISE(ABORT, 'refused'); END");
        // The trigger refuses key 2 alone. Keys 1 and 3 could be cleared, so finding all three at
        // Y proves that the clearing is undone as a whole.
        seam.fileAnswers << dir.filePath("out.adi");
        QVERIFY(!w.ExportPOTAActivation("2024-05-06", "K-0001"));
        QVERIFY(QFile::exists(dir.filePath("out.adi")));
        // The failure comes after the completion box, so the count is in the last message but one.
        // The file stays although the call returns false.
        QCOMPARE(seam.messages.at(seam.messages.size() - 2).section('\n', 2, 2),
                 QString("Records exported: 3"));
        QCOMPARE(seam.lastMessage(), QString("POTA export succeeded, but the export flags could not be cleared:\nrefused"));
        QCOMPARE(marks().mid(0, 3), QStringList({"1=Y", "2=Y", "3=Y"}));

        // Inside a running import's batch the clearing nests.
        App().db()->exec("DROP TRIGGER refuse");
        // SQLite refuses a second BEGIN inside an open transaction, so the clearing has to work
        // within this one. The marks are read after the COMMIT, which shows that the change lasts.
        App().db()->exec("BEGIN");
        seam.fileAnswers << dir.filePath("out.adi");
        QVERIFY(w.ExportPOTAActivation("2024-05-06", "K-0001"));
        App().db()->exec("COMMIT");
        QCOMPARE(marks().mid(0, 3), QStringList({"1=", "2=", "3="}));
    }

    void analysisWindowIsSingleAndGuardsTheMainWindow()
    {
        testsupport::OpenContactsDb(Contacts(activation()));
        Window1& w = mainWindow();
        testsupport::RecordingSeam seam;
        w.StartPOTAAnalysis();
        wndPOTAAnalyze* analysis = wndPOTAAnalyze::existing();
        QVERIFY(analysis && analysis->isVisible());
        QVERIFY(analysis->txtAnalysis->isReadOnly());
        // The 3 are keys 1 to 3. Once the mark of key 1 is emptied below, the new report must say
        // 2.
        QVERIFY(analysis->txtAnalysis->toPlainText().contains("Total QSOs: 3"));
        QCOMPARE(analysis->AnalysisText, analysis->txtAnalysis->toPlainText());

        // The menu command again: the same window with a fresh report.
        SQLite::Statement(*App().db(), "UPDATE Contacts SET POTA_Logged='' WHERE PriKey=1").exec();
        w.StartPOTAAnalysis();
        QCOMPARE(windows<wndPOTAAnalyze>().size(), 1);
        QVERIFY(analysis->txtAnalysis->toPlainText().contains("Total QSOs: 2"));

        QVERIFY(w.mAnalyzingOpen);
        // True means that closing is refused. The main window stays open until the analysis is
        // closed, and the message tells the user why.
        QVERIFY(w.Event_CancelClosing(false));
        QCOMPARE(seam.lastMessage(), QString("Close the POTA Analysis window first."));
        analysis->btnClose->click();
        // The flag drops within the click, while the window object itself is deleted later. That
        // is why the next check on it waits.
        QVERIFY(!w.mAnalyzingOpen);
        QVERIFY(!w.Event_CancelClosing(false));
        QTRY_VERIFY_WITH_TIMEOUT(!wndPOTAAnalyze::existing(), testsupport::kPeerWaitMs);
        // The close box clears the flag too.
        w.StartPOTAAnalysis();
        QVERIFY(w.mAnalyzingOpen);
        wndPOTAAnalyze::existing()->close();
        QVERIFY(!w.mAnalyzingOpen);
    }

    void reviewIsSingleAndExportWindowsAreMany()
    {
        testsupport::OpenContactsDb(Contacts(activation()));
        Window1& w = mainWindow();
        testsupport::RecordingSeam seam;
        w.StartPOTAAnalysis();
        wndPOTAAnalyze& analysis = *wndPOTAAnalyze::existing();
        // Each button is clicked twice: the second click must find the review already open, but
        // must open another export window.
        analysis.btnReviewDuplicates->click();
        analysis.btnReviewDuplicates->click();
        QCOMPARE(windows<wndPOTADuplicateReview>().size(), 1);
        wndPOTADuplicateReview* review = wndPOTADuplicateReview::existing();
        QVERIFY(review->isVisible());
        QCOMPARE(review->txtReport->font().pointSize(), 12);
        // QFontInfo describes the font actually in use, not the one asked for. The report lines up
        // its columns with spaces, so it needs a fixed pitch.
        QVERIFY(QFontInfo(review->txtReport->font()).fixedPitch());
        QVERIFY(review->txtReport->toPlainText().contains("No possible duplicates were found."));

        analysis.btnExportActivation->click();
        analysis.btnExportActivation->click();
        QCOMPARE(windows<wndExportActivation>().size(), 2);
        QVERIFY(seam.messages.isEmpty());
    }

    void exportWindowListsAndExports()
    {
        // The second batch repeats contacts of the first, so K-0009 has 12 QSOs but just 9
        // different ones and stays an ATTEMPT. K-0001 reaches 10 different ones and is a SUCCESS.
        // The list shows the full count, while the verdict goes by the distinct contacts.
        testsupport::OpenContactsDb(Contacts(potatest::Distinct(9, "2024-05-05", "K-0009")
                                             + potatest::Distinct(3, "2024-05-05", "K-0009")
                                             + potatest::Distinct(10, "2024-05-06", "K-0001")));
        Window1& w = mainWindow();
        testsupport::RecordingSeam seam;
        auto* exporter = new wndExportActivation(&w);
        exporter->show();
        QTreeWidget& list = *exporter->lbActivations;
        QCOMPARE(list.topLevelItemCount(), 2);
        QStringList cells;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 4; ++c)
                cells << list.topLevelItem(r)->text(c);
        QCOMPARE(cells, QStringList({"2024-05-05", "K-0009", "12", "ATTEMPT", "2024-05-06", "K-0001", "10", "SUCCESS"}));
        QCOMPARE(list.headerItem()->text(2), QString("QSOs"));
        // The first row is selected from the start, so the clicks on Export below act on K-0009
        // without a choice being made.
        QCOMPARE(list.currentItem(), list.topLevelItem(0));

        // A cancelled chooser keeps the window and its list.
        exporter->btnExport->click();
        // No path was queued for this click. The analysis window must stay away too, since it
        // follows a completed export.
        QCOMPARE(list.topLevelItemCount(), 2);
        QVERIFY(!wndPOTAAnalyze::existing());

        // Export: the analysis window comes up with the new report, and this one closes.
        QTemporaryDir dir;
        seam.fileAnswers << dir.filePath("a.adi");
        // Turns null when the window is deleted, so the test can wait for that without touching a
        // dangling pointer.
        QPointer<wndExportActivation> guard(exporter);
        exporter->btnExport->click();
        QTRY_VERIFY_WITH_TIMEOUT(!guard, testsupport::kPeerWaitMs);
        wndPOTAAnalyze* analysis = wndPOTAAnalyze::existing();
        QVERIFY(analysis && analysis->isVisible());
        // The export cleared the marks of K-0009, so the new report no longer lists it.
        QVERIFY(!analysis->txtAnalysis->toPlainText().contains("K-0009"));
        QVERIFY(w.mAnalyzingOpen);
        analysis->close();

        // Nothing pending: nothing listed, nothing selected.
        SQLite::Statement(*App().db(), "UPDATE Contacts SET POTA_Logged=''").exec();
        // The first window has been deleted by now, so the pointer is given a new one. This one is
        // filled when nothing is pending.
        exporter = new wndExportActivation(&w);
        exporter->show();
        QCOMPARE(exporter->lbActivations->topLevelItemCount(), 0);
        // With no row to select, the click must end in a message and not in an export.
        exporter->btnExport->click();
        QCOMPARE(seam.lastMessage(), QString("Please select an activation to export."));
        exporter->close();
    }

    void locateRecord_data()
    {
        QTest::addColumn<QString>("linePrefix");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("length");
        QTest::addColumn<qint64>("opened");
        QTest::addColumn<QString>("message");
        // Offsets count from the start of the report line: the key is at 0, and 14, 21 and 30 fall
        // in the date, the time and the call. An opened value of 0 means that no editor may
        // appear.
        QTest::newRow("key on a detail line") << "3  " << 0 << 1 << qint64(3) << "";
        QTest::newRow("key dragged with the spaces around") << "5  " << -1 << 4 << qint64(5) << "";
        QTest::newRow("nothing selected") << "3  " << 0 << 0 << qint64(0) << "Double-click a record number first.";
        QTest::newRow("a call sign") << "3  " << 30 << 3 << qint64(0) << "Please select a record number.";
        QTest::newRow("a time") << "3  " << 21 << 5 << qint64(0) << "Please select a record number.";
        // The selected digit is also the key of a contact, so checking that the text is a number
        // is not enough: its place in the line decides.
        QTest::newRow("a digit of the date that is a key") << "3  " << 14 << 1 << qint64(0) << "Please select a record number.";
        // Offset 16 is the 1 after "Duplicate Group ", and a contact with key 1 exists. It must
        // still be refused, because this is not a detail line.
        QTest::newRow("a group number") << "Duplicate Group 1" << 16 << 1 << qint64(0) << "Please select a record number.";
        QTest::newRow("the count line") << "2 possible" << 0 << 1 << qint64(0) << "Please select a record number.";
        // The test deletes contact 6 after the report is made, so the line is still there to
        // select.
        QTest::newRow("a key no longer there") << "6  " << 0 << 1 << qint64(0) << "Unable to locate record 6";
    }
    void locateRecord()
    {
        QFETCH(QString, linePrefix);
        QFETCH(int, offset);
        QFETCH(int, length);
        QFETCH(qint64, opened);
        QFETCH(QString, message);
        // Keys 1 to 3 are K1A and 4 to 6 are K2A, which gives two groups. The first K1A contacts
        // differ by a minute and still land in the report.
        testsupport::OpenContactsDb(Contacts({"K1A|20M|SSB|2024-05-06|K-1|~|Y|12:00|14.074",
                                              "K1A|20M|SSB|2024-05-06|K-1|~|Y|12:01", "K1A|20M|SSB|2024-05-06|K-1",
                                              "K2A|20M|SSB|2024-05-06|K-1", "K2A|20M|SSB|2024-05-06|K-1",
                                              "K2A|20M|SSB|2024-05-06|K-1"}));
        Window1& w = mainWindow();
        testsupport::RecordingSeam seam;
        wndPOTADuplicateReview& review = wndPOTADuplicateReview::instance();
        // The order matters: the report is built while key 6 exists, and the contact is deleted
        // after that. Refreshing later would remove the line that the last row selects.
        review.RefreshReport();
        review.show();
        SQLite::Statement(*App().db(), "DELETE FROM Contacts WHERE PriKey=6").exec();
        w.ReloadContacts();
        selectInReport(*review.txtReport, linePrefix, offset, length);
        review.btnLocateRecord->click();
        const QList<wndADIFDBEditor*> editors = w.findChildren<wndADIFDBEditor*>();
        QCOMPARE(seam.lastMessage(), message);
        // The editors are counted as well as the message, so a refusal that still opened one would
        // be noticed.
        QCOMPARE(editors.size(), opened ? 1 : 0);
        if (opened) {
            QCOMPARE(editors.first()->mCurrentPK, opened);
            // This flag makes the editor bring the review up to date when it closes; the next test
            // relies on it.
            QVERIFY(editors.first()->RefreshDuplicateReviewOnClose);
        }
    }

    void editorClosingRefreshesAnOpenReviewOnly()
    {
        testsupport::OpenContactsDb(Contacts({"K1A|20M|SSB|2024-05-06", "K1A|20M|SSB|2024-05-06"}));
        Window1& w = mainWindow();
        testsupport::RecordingSeam seam;
        wndPOTADuplicateReview& review = wndPOTADuplicateReview::instance();
        review.RefreshReport();
        review.show();
        selectInReport(*review.txtReport, "2  ", 0, 1);
        review.btnLocateRecord->click();
        // value(0) gives null for an empty list, so a missing editor fails the check below instead
        // of reading past the end.
        wndADIFDBEditor* editor = w.findChildren<wndADIFDBEditor*>().value(0);
        QVERIFY(editor);
        // The band is changed directly in the database, so the open review still shows the old
        // pair. With 20M against 40M the two are no longer duplicates, and the review can learn
        // this from the refresh on closing the editor.
        SQLite::Statement(*App().db(), "UPDATE Contacts SET Band='40M' WHERE PriKey=2").exec();
        editor->close();
        QVERIFY(review.txtReport->toPlainText().contains("No possible duplicates were found."));

        // With the review closed, an editor's closing brings none up.
        review.close();
        // The review is deleted some time after close(), so the test waits until it is really
        // gone. Otherwise the last check could find the old window.
        QTRY_VERIFY_WITH_TIMEOUT(!wndPOTADuplicateReview::existing(), testsupport::kPeerWaitMs);
        // Passing true sets the refresh flag without going through the review, so this editor has
        // a refresh to do and no window to do it on.
        w.OpenADIFEditor(1, true);
        editor = w.findChildren<wndADIFDBEditor*>().value(0);
        QVERIFY(editor && editor->RefreshDuplicateReviewOnClose);
        editor->close();
        QVERIFY(!wndPOTADuplicateReview::existing());
        QVERIFY(seam.messages.isEmpty());
    }
};

ORV_TEST_MAIN(TestPotaWindows)
#include "test_pota_windows.moc"
