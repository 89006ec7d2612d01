// Every writer of the shared connection while a file import keeps its batch
// open between slices: the writer's rows and the import's rows are both
// kept, the import counts only its own, and a writer's rows survive a
// later rollback of the import's batch.
#include "../adif/AdifTestSupport.h"
#include "ParkList.h"
#include "FlrigFake.h"
#include "ImportRun.h"
#include "RecordingSeam.h"
#include "TestMain.h"
#include "../mainwindow/WindowFixture.h"

#include "core/modSettings.h"
#include "database/WriteScope.h"
#include "logbooks/ContactMarks.h"
#include "logger/wndStandardLogger.h"
#include "mainwindow/Window1.h"
#include "maps/MapQSORecord.h"
#include "menus/mnuOrvandel.h"
#include "pota/modPOTA.h"
#include "pota/wndPOTALogger.h"
#include "recordeditor/wndADIFDBEditor.h"
#include "stationlinks/modFLRig.h"
#include "status/BulkEdit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <sqlite3.h>

namespace {

// The writer must run while rows are still waiting, so the file has to hold more than one slice:
// after the first 50 rows, 70 are left, taken as 50 and 20.
constexpr int kImported = 120; // three slices of at most 50

// Builds calls I0001 to I0120 with the same date, time, band and mode, so the call alone tells the
// records apart. Four padded digits keep the tag length of 5 right and give each call the prefix
// I0, by which the test later counts imported rows; a count of 1000 or more would break that
// prefix.
QByteArray importFile()
{
    QByteArray out = "<EOH>\n";
    for (int i = 1; i <= kImported; ++i)
        out += "<CALL:5>" + QStringLiteral("I%1").arg(i, 4, 10, QLatin1Char('0')).toLatin1()
               + "<QSO_DATE:8>20240101<TIME_ON:4>1200<BAND:3>20m<MODE:3>SSB<EOR>\n";
    return out;
}

// Reads the figure after "label: " in the import's summary. A missing label gives -1, which can't
// be mistaken for a real count of 0. The label goes into the pattern unescaped, so it must hold no
// regular expression characters.
qint64 number(const QString& text, const QString& label)
{
    const auto match = QRegularExpression(label + QStringLiteral(": (\\d+)")).match(text);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// Turns the next commit into a rollback, as a commit that meets a full disk does.
int refuseCommit(void*) { return 1; }

// A new entry in a record editor, saved with the Save button.
void saveInEditor(Window1& w, const QString& call, const QString& theirParks)
{
    // The editor is filled and its Save handler called directly, so the save has been attempted by
    // the time this function returns, with no event loop in between.
    auto* e = new wndADIFDBEditor(&w);
    e->PrepareNewLogEntry();
    e->txtCallsign->setText(call);
    e->txtContactDate->setText(QStringLiteral("2024-05-07"));
    e->txtContactTime->setText(QStringLiteral("08:00"));
    e->cbBand->setEditText(QStringLiteral("40M"));
    e->cbMode->setEditText(QStringLiteral("CW"));
    // A list such as "K-0001,K-0002" is expected to give one contact row per park, which the check
    // joins again with GROUP_CONCAT.
    e->txtTheirPark->setText(theirParks);
    e->btnSave_Pressed();
    delete e;
}

} // namespace

// Runs each writer against an import stopped after its first slice, then lets the import complete
// or roll back. The writer is named by a string in the data row, and runWriter turns it into the
// real call on the window, dialog or helper. The window is shared by all rows, while the database
// is opened anew for each.
class TestWritersDuringImport : public QObject {
    Q_OBJECT

    Window1* w = nullptr;

    // Each writer does its work and names the check of what it stored: a
    // query whose first column must read `expected`; a writer that is
    // refused writes nothing and shows its refusal.
    void runWriter(const QString& writer)
    {
        // The strings here must match those in the data table; one without a branch ends in QFAIL.
        // The checks in these branches leave this function only, so the caller has to look for a
        // failure itself.
        if (writer == "record editor") {
            saveInEditor(*w, QStringLiteral("W1REC"), QString());
        } else if (writer == "record editor, two parks") {
            saveInEditor(*w, QStringLiteral("W1PRK"), QStringLiteral("K-0001,K-0002"));
        } else if (writer == "standard logger") {
            w->btnEditRecord_Pressed();
            // The cast gives null when the button opened no logger or one of another type, and the
            // check after it stops the row before the fields are touched.
            auto* logger = qobject_cast<wndStandardLogger*>(w->mStandardLogger.data());
            QVERIFY(logger);
            logger->txtCallsign->setText(QStringLiteral("W1STD"));
            logger->txtRSTSent->setText(QStringLiteral("59"));
            logger->txtRSTRcvd->setText(QStringLiteral("59"));
            logger->txtFrequency->setText(QStringLiteral("14.250"));
            logger->txtPower->setText(QStringLiteral("100"));
            logger->cbBand->setEditText(QStringLiteral("20m"));
            logger->cbMode->setEditText(QStringLiteral("SSB"));
            logger->btnSave_Pressed();
            logger->close();
        } else if (writer == "POTA logger") {
            w->btnPOTA->click();
            // The click is what opens the logger, so CurrentLogger is read after it.
            wndPOTALogger* logger = modPOTA::CurrentLogger;
            QVERIFY(logger);
            logger->txtMyPark->setText(QStringLiteral("K-1234"));
            logger->txtCallsign->setText(QStringLiteral("W1POT"));
            logger->txtTheirPark->setText(QStringLiteral("K-0001,K-0002"));
            QVERIFY(logger->SavePOTAQSO());
            logger->close();
        } else if (writer == "WSJT-X contact") {
            w->ImportOneADIFRecord(QStringLiteral("<CALL:5>W1WSJ<QSO_DATE:8>20240507<TIME_ON:6>080000"
                                                  "<BAND:3>20m<MODE:3>FT8<EOR>"),
                                   true, true, QString());
        } else if (writer == "bulk edit") {
            // Both keys must be reported as changed, besides the stored text being checked later.
            QCOMPARE(bulkedit::Apply(*App().db(), 6, {1, 2}, QString(), QStringLiteral("BULK"), false).changed,
                     qint64(2));
        } else if (writer == "bulk flag") {
            // The flag call works on the grid's selection, so contact 1 has to be selected first.
            QVERIFY(w->SelectContactByPK(1));
            w->ApplyQSOFlagToSelectedRows(QStringLiteral("3"));
        } else if (writer == "flag dialog") {
            QVERIFY(w->SelectContactByPK(1));
            w->ApplyQSOFlagToCurrentRow(QStringLiteral("M"));
        } else if (writer == "blacklist") {
            QVERIFY(w->SelectContactByPK(1));
            w->AddSelectedToBlacklist();
        } else if (writer == "map write-back") {
            MapQSORecord r;
            r.PriKey = 2;
            r.Callsign = QStringLiteral("K2AA");
            // Given in lower case on purpose: the table expects FN42 to be stored.
            r.TheirGrid = QStringLiteral("fn42");
            w->SaveMappedGrids({r});
        } else if (writer == "logbook marks") {
            // The marks are gathered first and written by commit. The upload flag Q and the two
            // QSL marks on contact 1 read back joined as "QYY".
            logbooks::MarkBatch marks;
            marks.addUploadFlag(1, QStringLiteral("Q"));
            marks.markQSL(1, true, true);
            marks.commit();
        } else if (writer == "POTA export") {
            // Date and park pick out contact 3, the one inserted with My_Sig_Info K-1234. Its
            // POTA_Logged starts as 'Y' and must read empty after the export.
            QVERIFY(w->ExportSelectedPOTAActivationToADIF(mExportDir.filePath("export.adi"),
                                                          QStringLiteral("2024-05-06"), QStringLiteral("K-1234")));
        } else if (writer == "card sent record") {
            w->UpdateSendMetadataForPriKey(1, QStringLiteral("card.jpg"));
        } else if (writer == "rebuild") {
            // This writer and "clear all" are expected to be refused: the three starting contacts
            // stay and the import's batch remains open.
            w->StartRebuildDatabase();
        } else if (writer == "clear all") {
            App()._mnuItemClearRecords_Action();
        } else {
            QFAIL("unknown writer");
        }
    }

    QTemporaryDir mExportDir;

private Q_SLOTS:
    void initTestCase()
    {
        w = &testsupport::openMainWindow();
        testsupport::PointRigAtNothing();
        // Set after the window is opened, so that opening it can't replace these values.
        modSettings::UseFLRig = false;
        modSettings::UserCallsign = QStringLiteral("N0CALL");
    }
    void cleanupTestCase() { modFLRig::ResetEndpoint(); }

    void writerAndImportBothKept_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<bool>("importFails");
        QTest::addColumn<QString>("check");    // a query of one text value
        QTest::addColumn<QString>("expected"); // what it must read
        QTest::addColumn<QString>("refusal");  // the writer's own refusal, if any
        const struct {
            const char* writer;
            const char* check;
            const char* expected;
            const char* refusal;
        } writers[] = {
            {"record editor", "SELECT COUNT(*) FROM Contacts WHERE Callsign='W1REC'", "1", ""},
            {"record editor, two parks", "SELECT GROUP_CONCAT(Sig_Info) FROM Contacts WHERE Callsign='W1PRK'",
             "K-0001,K-0002", ""},
            {"standard logger", "SELECT COUNT(*) FROM Contacts WHERE Callsign='W1STD'", "1", ""},
            {"POTA logger", "SELECT GROUP_CONCAT(Sig_Info) FROM Contacts WHERE Callsign='W1POT'", "K-0001,K-0002",
             ""},
            {"WSJT-X contact", "SELECT COUNT(*) FROM Contacts WHERE Callsign='W1WSJ'", "1", ""},
            {"bulk edit", "SELECT GROUP_CONCAT(Comment) FROM Contacts WHERE PriKey IN (1, 2)", "BULK,BULK", ""},
            {"bulk flag", "SELECT QSOFlags FROM Contacts WHERE PriKey=1", "3", ""},
            {"flag dialog", "SELECT QSOFlags FROM Contacts WHERE PriKey=1", "M", ""},
            {"blacklist", "SELECT QSOFlags FROM Contacts WHERE PriKey=1", "2", ""},
            {"map write-back", "SELECT THEIR_GRID FROM Contacts WHERE PriKey=2", "FN42", ""},
            {"logbook marks", "SELECT QSOFlags || QSL_Sent || QSL_Rcvd FROM Contacts WHERE PriKey=1", "QYY", ""},
            {"POTA export", "SELECT POTA_Logged FROM Contacts WHERE PriKey=3", "", ""},
            {"card sent record", "SELECT LastCardSentFile FROM Contacts WHERE PriKey=1", "card.jpg", ""},
            {"rebuild", "SELECT COUNT(*) FROM Contacts WHERE PriKey <= 3", "3",
             "A file import is in progress.\nStart the rebuild when the import has finished."},
            {"clear all", "SELECT COUNT(*) FROM Contacts WHERE PriKey <= 3", "3",
             "The contacts can't be cleared while an ADIF import is running."},
        };
        // Fifteen writers, each with an import that completes and one that is rolled back, give 30
        // rows, named like "bulk edit, import rolled back".
        for (const auto& row : writers)
            for (const bool fails : {false, true})
                QTest::addRow("%s, import %s", row.writer, fails ? "rolled back" : "completes")
                    << QString::fromLatin1(row.writer) << fails << QString::fromLatin1(row.check)
                    << QString::fromLatin1(row.expected) << QString::fromLatin1(row.refusal);
    }
    void writerAndImportBothKept()
    {
        QFETCH(QString, writer);
        QFETCH(bool, importFails);
        QFETCH(QString, check);
        QFETCH(QString, expected);
        QFETCH(QString, refusal);
        adiftest::TestDb t;
        testsupport::RecordingSeam seam;
        testsupport::UseParks({{"K-0001", "FN31"}, {"K-0002", "EM12"}, {"K-1234", "FN54"}});
        // The calls begin with K, so they stay out of the count of I0 calls. Fixed keys 1 to 3 let
        // the writers and their checks address the contacts directly.
        t.db().exec("INSERT INTO Contacts (PriKey, Callsign, ContactDate, ContactTime, Band, Mode, QSOFlags, "
                    "My_Sig_Info, Sig_Info, POTA_Logged, My_Call) VALUES "
                    "(1, 'K1AA', '2024-05-06', '10:00', '20M', 'SSB', '', '', '', '', 'N0CALL'), "
                    "(2, 'K2AA', '2024-05-06', '10:05', '20M', 'SSB', '', '', '', '', 'N0CALL'), "
                    "(3, 'K3AA', '2024-05-06', '10:10', '20M', 'SSB', '', 'K-1234', '', 'Y', 'N0CALL')");
        // The window outlives the rows, so it has to load the contacts of this row's database
        // before a writer selects any.
        w->ReloadContacts();

        w->StartADIFImport(adiftest::writeFile(t.dir, QStringLiteral("import.adi"), importFile()));
        // The timer's handler is called by hand, which runs exactly one slice and leaves the
        // import at a known point: 50 of 120 records.
        w->tmrImport_Action();
        QCOMPARE(w->mImpProcessed, qint64(50));
        QVERIFY(dbwrite::BatchOpen()); // the import's batch is open between slices

        runWriter(writer);
        // A failed check inside runWriter returns from there alone; without this test the row
        // would go on with a writer that didn't finish.
        if (QTest::currentTestFailed())
            return;
        // A writer that wrote had the batch committed; a refused one left it open.
        QCOMPARE(dbwrite::BatchOpen(), !refusal.isEmpty());
        // The hook goes in after the writer has run, so the writer's commit, with the first 50
        // imported rows in it, is already through. What it turns back is the import's own later
        // commit.
        if (importFails)
            sqlite3_commit_hook(t.db().getHandle(), &refuseCommit, nullptr);
        // The result is kept and checked after the hook is removed, because a failing QVERIFY
        // returns at once and would leave the hook on the connection.
        const bool ended = testsupport::RunImportToEnd(*w);
        sqlite3_commit_hook(t.db().getHandle(), nullptr, nullptr);
        QVERIFY(ended);

        // The writer's rows are there whatever became of the import.
        QCOMPARE(QString::fromUtf8(t.db().execAndGet(check.toStdString()).getText()), expected);

        // What the writer committed of the import stays; the rest of the
        // import is its own to keep or lose.
        const bool wrote = refusal.isEmpty();
        const qint64 imported = t.count("WHERE Callsign LIKE 'I0%'");
        // A completed import keeps all 120. A rolled back one keeps the 50 rows that the writer's
        // commit took along, or none if the writer was refused and committed nothing.
        const qint64 kept = !importFails ? kImported : wrote ? 50 : 0;
        QCOMPARE(imported, kept);
        const QString summary = seam.lastMessage();
        QVERIFY2(summary.startsWith(importFails ? "Import failed:\n" : "ADIF Import Complete"), qPrintable(summary));
        // The import must report its own rows alone: with the two-park writer the table gains 122
        // rows, but the summary still has to say 120.
        QVERIFY2(number(summary, QStringLiteral("Inserted")) == kept, qPrintable(summary));
        QVERIFY(!dbwrite::BatchOpen());
        // Asks SQLite itself, which reports nonzero when no transaction is open, so the check
        // doesn't rest on the program's own record of the batch.
        QVERIFY(sqlite3_get_autocommit(t.db().getHandle()));

        // The writer says nothing about transactions; a refusal is its own.
        for (const QString& m : seam.messages)
            QVERIFY2(!m.contains("transaction") && !m.startsWith("Save failed") && !m.startsWith("Could not"),
                     qPrintable(m));
        // The writer ran before the import ended, so its refusal comes ahead of the import's
        // summary, which is the last message.
        if (!refusal.isEmpty())
            QCOMPARE(seam.messages.first(), refusal);
        testsupport::UseParks();
    }
};

ORV_TEST_MAIN(TestWritersDuringImport)
#include "test_writers_during_import.moc"
