// The duplicate rule leaves the letter case of band and mode out, whoever
// writes: every writer that checks for duplicates takes a contact that
// differs from a stored one only there for the same contact. The log's own
// export comes back as duplicates only, and a log that already holds such
// twins opens with them kept and refuses new ones.
#include "../adif/AdifTestSupport.h"
#include "../mainwindow/WindowFixture.h"
#include "../core/ContactsFile.h"
#include "ContactsFixture.h"
#include "Deadlines.h"
#include "FlrigFake.h"
#include "RecordingSeam.h"
#include "TestMain.h"

#include "core/Errors.h"
#include "core/modPaths.h"
#include "core/modSettings.h"
#include "database/ContactsSchema.h"
#include "database/DuplicateRule.h"
#include "database/modDBTools.h"
#include "logger/wndStandardLogger.h"
#include "mainwindow/Window1.h"
#include "pota/modPOTA.h"
#include "pota/wndPOTALogger.h"
#include "recordeditor/wndADIFDBEditor.h"
#include "stationlinks/modFLRig.h"
#include "status/wndEditSelectedQSOs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>

namespace {

const QString kUnique = QStringLiteral("UNIQUE constraint failed: Contacts.Callsign, Contacts.ContactDate, "
                                       "Contacts.ContactTime, Contacts.Band, Contacts.Mode, "
                                       "Contacts.My_Sig_Info, Contacts.Sig_Info");

QString summary(qint64 processed, qint64 inserted, qint64 duplicates)
{
    return QStringLiteral("ADIF Import Complete\n\nProcessed: %1\nInserted: %2\nDuplicates ignored: %3\nSkipped: 0")
        .arg(processed)
        .arg(inserted)
        .arg(duplicates);
}

// Every column of every contact, in key order (NULL told apart from empty).
QList<QStringList> Rows()
{
    QList<QStringList> rows;
    SQLite::Statement q(*App().db(), "SELECT * FROM Contacts ORDER BY PriKey");
    while (q.executeStep()) {
        QStringList row;
        for (int i = 0; i < q.getColumnCount(); ++i)
            row << (q.getColumn(i).isNull() ? QStringLiteral("<null>") : QString::fromUtf8(q.getColumn(i).getText()));
        rows << row;
    }
    return rows;
}

// A contact as a writer stores it; every text column but these is empty.
void Store(const QString& call, const QString& band, const QString& mode, const QString& myPark = QString())
{
    SQLite::Statement s(*App().db(),
                        "INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, QSOFlags, QSL_Sent, "
                        "QSL_Rcvd, RST_Sent, RST_Rcvd, fldFrequency, fldPower, Comment, My_Sig_Info, Sig_Info, "
                        "YOUR_GRID, THEIR_GRID, LastCardSentFile, LastCardSentTimestamp, My_Call, POTA_Logged, "
                        "SAT_NAME) VALUES (?, '2024-05-06', '10:00', ?, ?, '', '', '', '59', '59', '14.250', '100', "
                        "'', ?, '', '', '', '', '', 'N0CALL', '', '')");
    int i = 0;
    for (const QString& v : {call, band, mode, myPark})
        s.bind(++i, v.toStdString());
    s.exec();
}

QDateTime utc(int hour, int minute, int second)
{
    return QDateTime(QDate(2024, 5, 6), QTime(hour, minute, second), Qt::UTC);
}

// K1DUP of 2024-05-06 10:00 as an ADIF record.
QString Record(const QString& band, const QString& mode)
{
    return QStringLiteral("<CALL:5>K1DUP<QSO_DATE:8>20240506<TIME_ON:4>1000<BAND:%1>%2<MODE:%3>%4<EOR>")
        .arg(band.size())
        .arg(band)
        .arg(mode.size())
        .arg(mode);
}

// Every object of the schema with its statement, and every contact: what a
// start must leave as it found it once the rule is in place.
QStringList Schema()
{
    QStringList out;
    SQLite::Statement q(*App().db(), "SELECT type, name, sql FROM sqlite_schema ORDER BY type, name");
    while (q.executeStep())
        out << q.getColumn(0).getString().c_str() + QStringLiteral(" ") + q.getColumn(1).getString().c_str()
                   + QStringLiteral(": ") + q.getColumn(2).getString().c_str();
    return out;
}

// The rule as a start leaves it: the seven-column index, both triggers as
// they are made, and the index that held the folded rule before gone.
bool RuleInPlace(SQLite::Database& db)
{
    const auto stored = [&db](const char* type, const char* name) {
        SQLite::Statement q(db, "SELECT sql FROM sqlite_schema WHERE type = ? AND name = ?");
        q.bind(1, type);
        q.bind(2, name);
        return q.executeStep() ? q.getColumn(0).getString() : std::string("<none>");
    };
    const std::vector<std::string> triggers = ContactsSchema::CreateDuplicateTriggers();
    return stored("index", "ux_contacts_dupekey") != "<none>"
           && stored("trigger", ContactsSchema::kDuplicateInsertTrigger) == triggers[0]
           && stored("trigger", ContactsSchema::kDuplicateUpdateTrigger) == triggers[1]
           && stored("index", duplicaterule::kOldFoldedIndex) == "<none>";
}

// A plain insert of K1ABC of 2024-01-01 12:00 (or the call given), as the
// loggers write: true when the rule refused it with its own words.
bool Refused(const char* band, const char* mode, const char* myPark = "", const char* call = "K1ABC")
{
    try {
        SQLite::Statement s(*App().db(), "INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, "
                                         "My_Sig_Info, Sig_Info, My_Call) VALUES (?, '2024-01-01', ?, ?, ?, ?, '', "
                                         "'N0CALL')");
        s.bind(1, call);
        s.bind(2, std::string(call) == "K2ABC" ? "12:05" : "12:00");
        s.bind(3, band);
        s.bind(4, mode);
        s.bind(5, myPark);
        s.exec();
    } catch (const DbError& e) {
        return errorText(e) == kUnique;
    }
    return false;
}

// A log stored before the folded rule, holding twins under it: K1ABC as
// the standard logger and the import store it, K2ABC as the POTA logger and
// the import do, and K3ABC twice with no parks (NULL: no duplicate). With
// `oldIndex` it is as the last release left it, with the folded index that
// left the later twins out; with `olderTriggers` it holds the triggers as
// an earlier build made them (park edits not looked at, the mode compared
// exactly).
void MakeLogWithTwins(const QString& file, bool oldIndex, bool olderTriggers = false)
{
    startuptest::makeDatabase(file, {});
    SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE);
    db.exec(ContactsSchema::kCreateDupeKeyIndex);
    db.exec("INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, My_Sig_Info, Sig_Info, "
            "My_Call, Comment) VALUES "
            "('K1ABC', '2024-01-01', '12:00', '20M', 'SSB', '', '', 'N0CALL', 'logger'), "
            "('K1ABC', '2024-01-01', '12:00', '20m', 'SSB', '', '', 'N0CALL', 'import'), "
            "('K2ABC', '2024-01-01', '12:05', '20m', 'ssb', 'K-1234', '', 'N0CALL', 'POTA logger'), "
            "('K2ABC', '2024-01-01', '12:05', '20m', 'SSB', 'K-1234', '', 'N0CALL', 'import'), "
            "('K3ABC', '2024-01-01', '12:10', '20M', 'SSB', NULL, NULL, 'N0CALL', 'no parks'), "
            "('K3ABC', '2024-01-01', '12:10', '20m', 'SSB', NULL, NULL, 'N0CALL', 'no parks')");
    if (oldIndex)
        db.exec(std::string("CREATE UNIQUE INDEX ") + duplicaterule::kOldFoldedIndex
                + " ON Contacts (Callsign, ContactDate, ContactTime, Band COLLATE NOCASE, Mode COLLATE NOCASE, "
                  "My_Sig_Info, Sig_Info) WHERE PriKey > 4 OR PriKey NOT IN (2,4)");
    if (olderTriggers) {
        for (std::string trigger : ContactsSchema::CreateDuplicateTriggers()) {
            for (const std::string now : {", My_Sig_Info, Sig_Info ON", "Mode = new.Mode COLLATE NOCASE"}) {
                if (const size_t at = trigger.find(now); at != std::string::npos)
                    trigger.replace(at, now.size(), now[0] == ',' ? " ON" : "Mode = new.Mode");
            }
            db.exec(trigger);
        }
    }
}

QString ImportLog()
{
    QFile f(QDir(modPaths::GetAppDataFolder()).filePath(QStringLiteral("LastImportLog.csv")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<none>");
}

// Runs a file import to its end on the window's own timer.
void RunImport(Window1& w, const QString& file)
{
    w.StartADIFImport(file);
    QTRY_VERIFY_WITH_TIMEOUT(!w.mImpInProgress, testsupport::kPeerWaitMs);
}

wndStandardLogger* OpenStandardLogger(Window1& w)
{
    w.btnEditRecord_Pressed();
    auto* logger = qobject_cast<wndStandardLogger*>(w.mStandardLogger.data());
    if (logger) {
        logger->txtRSTSent->setText(QStringLiteral("59"));
        logger->txtRSTRcvd->setText(QStringLiteral("59"));
        logger->txtFrequency->setText(QStringLiteral("14.250"));
        logger->txtPower->setText(QStringLiteral("100"));
    }
    return logger;
}

wndPOTALogger* OpenPotaLogger(Window1& w)
{
    w.btnPOTA->click();
    wndPOTALogger* logger = modPOTA::CurrentLogger;
    if (logger)
        logger->txtMyPark->setText(QStringLiteral("K-1234"));
    return logger;
}

// Either logger saves K1DUP at 10:00:30 and closes.
template <class Logger>
QString SaveAndClose(Logger* logger, const QString& band, const QString& mode)
{
    if (!logger)
        return QStringLiteral("no logger");
    logger->mUtcNow = [] { return utc(10, 0, 30); };
    logger->txtCallsign->setText(QStringLiteral("K1DUP"));
    logger->cbBand->setEditText(band);
    logger->cbMode->setEditText(mode);
    logger->btnSave_Pressed();
    logger->close();
    return {};
}

} // namespace

class TestDuplicateRule : public QObject {
    Q_OBJECT

    Window1* w = nullptr;

    // The writer writes K1DUP of 2024-05-06 10:00 with the band and mode
    // given (in its own way: a file, a datagram's text, a form) and says
    // how it came out.
    QString write(const QString& writer, const QString& band, const QString& mode, testsupport::RecordingSeam& seam)
    {
        if (writer == "file import") {
            RunImport(*w, adiftest::writeFile(mDir, QStringLiteral("one.adi"),
                                              ("<EOH>\n" + Record(band, mode) + "\n").toLatin1()));
            return seam.messages.join(u'|');
        }
        if (writer == "WSJT-X contact") {
            const auto outcome =
                w->ImportOneADIFRecord("<programid:6>WSJT-X<EOH>" + Record(band, mode), true, true, QString());
            return outcome == Window1::ImportOutcome::Duplicate ? QStringLiteral("duplicate")
                                                                  : QStringLiteral("not a duplicate");
        }
        if (writer == "logbook download") {
            const qint64 added = w->ImportQRZADIFRecords({Record(band, mode)}, QStringLiteral("N0CALL"));
            return QStringLiteral("added %1").arg(added);
        }
        if (writer == "standard logger") {
            if (const QString failed = SaveAndClose(OpenStandardLogger(*w), band, mode); !failed.isEmpty())
                return failed;
        } else if (writer == "POTA logger") {
            if (const QString failed = SaveAndClose(OpenPotaLogger(*w), band, mode); !failed.isEmpty())
                return failed;
        } else if (writer == "record editor, new") {
            auto* e = new wndADIFDBEditor(w);
            e->PrepareNewLogEntry();
            e->txtCallsign->setText(QStringLiteral("K1DUP"));
            e->txtContactDate->setText(QStringLiteral("2024-05-06"));
            e->txtContactTime->setText(QStringLiteral("10:00"));
            e->cbBand->setEditText(band);
            e->cbMode->setEditText(mode);
            e->btnSave_Pressed();
            delete e;
        } else if (writer == "record editor, edited") {
            auto* e = new wndADIFDBEditor(w);
            e->OpenAtPriKey(2);
            e->cbBand->setEditText(band);
            e->cbMode->setEditText(mode);
            e->btnSave_Pressed();
            delete e;
        } else if (writer == "bulk edit") {
            wndEditSelectedQSOs editor(w);
            editor.SelectedPKs = {2};
            editor.cbField->setCurrentIndex(0); // Band
            editor.txtNewValue->setText(band);
            editor.ApplyBulkEdit();
        } else {
            return QStringLiteral("unknown writer");
        }
        return seam.messages.join(u'|');
    }

    QTemporaryDir mDir;

private Q_SLOTS:
    void initTestCase()
    {
        w = &testsupport::openMainWindow();
        testsupport::PointRigAtNothing();
        modSettings::UseFLRig = false;
        modSettings::UserCallsign = QStringLiteral("N0CALL");
    }
    void cleanupTestCase() { modFLRig::ResetEndpoint(); }
    // Tests that start the program as it starts make a main window of their own.
    void init() { w = &testsupport::openMainWindow(); }

    // The stored contact is in the form another writer gives it; the
    // writer's own differs from it in the case of the band, the mode or
    // both. Nothing is stored or changed, and the writer tells a duplicate
    // in its own way.
    void caseTwinIsTheSameContact_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QStringList>("stored"); // band, mode, own park of key 1 (key 2: 40M when edited)
        QTest::addColumn<QStringList>("written"); // band, mode
        QTest::addColumn<QString>("report");
        const QString saveFailed = QStringLiteral("Save failed: ") + kUnique;
        const QString holds = QStringLiteral("\n\nThe log already holds this contact: K1DUP 2024-05-06 10:00 ");
        QTest::newRow("file import, logger's band") << "file import" << QStringList{"20M", "SSB", ""}
                                                    << QStringList{"20m", "SSB"} << summary(1, 0, 1);
        QTest::newRow("file import, typed mode") << "file import" << QStringList{"20m", "ssb", ""}
                                                 << QStringList{"20M", "SSB"} << summary(1, 0, 1);
        QTest::newRow("WSJT-X contact") << "WSJT-X contact" << QStringList{"20M", "ft8", ""}
                                        << QStringList{"20m", "FT8"} << "duplicate";
        QTest::newRow("logbook download") << "logbook download" << QStringList{"20M", "ssb", ""}
                                          << QStringList{"20m", "SSB"} << "added 0";
        QTest::newRow("standard logger") << "standard logger" << QStringList{"20m", "ssb", ""}
                                         << QStringList{"20m", "SSB"} << saveFailed + holds + "20m ssb.";
        QTest::newRow("POTA logger") << "POTA logger" << QStringList{"20m", "SSB", "K-1234"}
                                     << QStringList{"20M", "ssb"}
                                     << QStringLiteral("Could not save POTA QSO:\n") + kUnique + holds
                                            + "20m SSB, My Park K-1234.";
        QTest::newRow("record editor, new") << "record editor, new" << QStringList{"20m", "ssb", ""}
                                            << QStringList{"20m", "ssb"} << saveFailed + holds + "20m ssb.";
        QTest::newRow("record editor, edited") << "record editor, edited" << QStringList{"20m", "Ssb", ""}
                                               << QStringList{"20M", "SSB"} << saveFailed + holds + "20m Ssb.";
        QTest::newRow("bulk edit") << "bulk edit" << QStringList{"20m", "SSB", ""} << QStringList{"20M", "SSB"}
                                   << QStringLiteral("Bulk edit failed.\n\n") + kUnique
                                          + "\n\n1 QSO was not changed, as it would then repeat a contact "
                                            "already in the log:\n- K1DUP 2024-05-06 10:00 40M SSB, which would "
                                            "repeat K1DUP 2024-05-06 10:00 20m SSB";
    }
    void caseTwinIsTheSameContact()
    {
        QFETCH(QString, writer);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, written);
        QFETCH(QString, report);
        adiftest::TestDb t;
        testsupport::RecordingSeam seam;
        Store(QStringLiteral("K1DUP"), stored[0], stored[1], stored[2]);
        if (writer == "record editor, edited" || writer == "bulk edit")
            Store(QStringLiteral("K1DUP"), QStringLiteral("40M"), QStringLiteral("SSB"));
        w->ReloadContacts();
        const QList<QStringList> before = Rows();

        QCOMPARE(write(writer, written[0], written[1], seam), report);
        QCOMPARE(Rows(), before);
        if (writer == "file import")
            QVERIFY2(ImportLog().contains(QStringLiteral(
                         "\"Duplicate ignored\",\"K1DUP\",\"2024-05-06\",\"10:00\",\"20m\",\"SSB\",")),
                     qPrintable(ImportLog()));
    }

    // The whole log of contacts the two loggers made, exported and imported
    // into the same log: all of them duplicates, nothing changed.
    void ownExportImportsNothing()
    {
        adiftest::TestDb t;
        testsupport::RecordingSeam seam;
        const QStringList bands{"20m", "40m", "15m", "10m", "6m"};
        if (wndStandardLogger* logger = OpenStandardLogger(*w)) {
            for (int i = 0; i < bands.size(); ++i) {
                logger->mUtcNow = [i] { return utc(9, i, 0); };
                logger->txtCallsign->setText(QStringLiteral("K%1STD").arg(i));
                logger->cbBand->setEditText(bands[i]);
                logger->cbMode->setEditText(QStringLiteral("SSB"));
                logger->btnSave_Pressed();
            }
            logger->close();
        }
        if (wndPOTALogger* logger = OpenPotaLogger(*w)) {
            logger->cbBand->setEditText(QStringLiteral("20m"));
            logger->cbMode->setEditText(QStringLiteral("ssb"));
            const QStringList parks{QString(), QStringLiteral("K-0001")};
            for (int i = 0; i < parks.size(); ++i) {
                logger->mUtcNow = [i] { return utc(11, i, 0); };
                logger->txtCallsign->setText(QStringLiteral("K1POT"));
                logger->txtTheirPark->setText(parks[i]);
                logger->btnSave_Pressed();
            }
            logger->close();
        }
        QCOMPARE(seam.messages, QStringList());
        QCOMPARE(t.count("WHERE Band = '20M' AND Mode = 'SSB'"), qint64(1)); // the loggers' own forms
        QCOMPARE(t.count("WHERE Mode = 'ssb' AND POTA_Logged = 'Y'"), qint64(2));
        const QList<QStringList> before = Rows();
        QCOMPARE(before.size(), 7);

        const QString file = mDir.filePath(QStringLiteral("whole.adi"));
        w->ExportAllRowsToADIF(file);
        seam.messages.clear();
        RunImport(*w, file);
        QCOMPARE(seam.messages, QStringList{summary(7, 0, 7)});
        QCOMPARE(Rows(), before);
    }

    // Opens the log of this test's user folders as the program does and
    // checks what every start must leave: no message, the rule in place.
    void start(testsupport::RecordingSeam& seam)
    {
        QVERIFY(App().Event_Opening());
        QCOMPARE(seam.messages, QStringList());
        QVERIFY(RuleInPlace(*App().db()));
    }
    void stop(testsupport::RecordingSeam& seam)
    {
        seam.messages.clear();
        App().Event_Closing();
        Window1::destroyInstance();
        Application::closeDb(App().takeDb());
    }

    // A log stored before the rule, or under the last release's folded
    // index, holds twins: the first start keeps every row as it is, says
    // nothing and drops the old index; every old twin refuses a new twin of
    // its pair, the twins stay editable, a second start changes nothing,
    // the remaining twin of a pair guards it the moment the other goes, and
    // a rebuild keeps all of it.
    void logHoldingTwinsOpensAndKeepsThem_data()
    {
        QTest::addColumn<bool>("oldIndex");
        QTest::addColumn<bool>("olderTriggers");
        QTest::newRow("stored before the folded rule") << false << false;
        QTest::newRow("last release: the folded index leaving the later twins out") << true << false;
        QTest::newRow("triggers of an earlier build") << false << true;
    }
    void logHoldingTwinsOpensAndKeepsThem()
    {
        QFETCH(bool, oldIndex);
        QFETCH(bool, olderTriggers);
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        Window1::destroyInstance();
        const QString file = folders.appData() + "/database/Orvandel.sqlite";
        MakeLogWithTwins(file, oldIndex, olderTriggers);
        QList<QStringList> stored;
        {
            fixture::ConnectApp(file);
            stored = Rows();
            Application::closeDb(App().takeDb());
        }
        start(seam);
        if (QTest::currentTestFailed())
            return stop(seam);
        const QList<QStringList> before = Rows();
        QCOMPARE(before, stored);

        // Guarded: each pair again in the import (in a third form for
        // K1ABC), and a third form of each from a logger; not a contact
        // with NULL parks (never a duplicate, as before).
        Window1& main = Window1::instance();
        QTemporaryDir dir;
        RunImport(main, adiftest::writeFile(dir, QStringLiteral("again.adi"),
                                            "<EOH>\n<CALL:5>K1ABC<QSO_DATE:8>20240101<TIME_ON:4>1200<BAND:3>20M"
                                            "<MODE:3>ssb<EOR>\n<CALL:5>K2ABC<QSO_DATE:8>20240101<TIME_ON:4>1205"
                                            "<BAND:3>20m<MODE:3>SSB<MY_SIG_INFO:6>K-1234<EOR>\n"));
        QCOMPARE(seam.messages, QStringList{summary(2, 0, 2)});
        QVERIFY(Refused("20m", "Ssb"));
        QVERIFY(Refused("20M", "SsB", "K-1234", "K2ABC"));
        QCOMPARE(Rows(), before);
        App().db()->exec("INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, My_Call) "
                         "VALUES ('K3ABC', '2024-01-01', '12:10', '20M', 'SSB', 'N0CALL')");
        QCOMPARE(Rows().size(), 7);
        // (Gone again: a rebuild reads NULL as empty, and such twins stop it.)
        App().db()->exec("DELETE FROM Contacts WHERE PriKey = last_insert_rowid()");

        // Twins stay editable, the later ones too (the editor keeps the
        // stored letter case of band and mode while the key stays).
        seam.messages.clear();
        for (const qint64 key : {1, 4}) {
            auto* e = new wndADIFDBEditor(&main);
            e->OpenAtPriKey(key);
            e->txtComments->setPlainText(QStringLiteral("edited"));
            e->btnSave_Pressed();
            delete e;
        }
        QCOMPARE(seam.messages, (QStringList{"Record updated.", "Record updated."}));
        QCOMPARE(App().db()->execAndGet("SELECT COUNT(*) FROM Contacts WHERE Comment = 'edited'").getInt(), 2);

        // A second start finds the rule in place and changes nothing.
        const QStringList schema = Schema();
        const QList<QStringList> rows = Rows();
        stop(seam);
        start(seam);
        if (QTest::currentTestFailed())
            return stop(seam);
        QCOMPARE(Schema(), schema);
        QCOMPARE(Rows(), rows);

        // The earlier of a pair deleted: the later one holds the rule for
        // both forms at once.
        App().db()->exec("DELETE FROM Contacts WHERE PriKey = 1");
        QVERIFY(Refused("20M", "SSB"));
        QVERIFY(Refused("20m", "ssb"));
        QCOMPARE(Rows().size(), 5);

        // A rebuild copies the twins as they are and keeps the rule.
        seam.messages.clear();
        Window1::instance().StartRebuildDatabase();
        QTRY_VERIFY_WITH_TIMEOUT(!Window1::instance().mRebuildInProgress, testsupport::kPeerWaitMs);
        QCOMPARE(seam.messages, QStringList{"Database rebuilt.\n\nRecords processed: 5\nRecords kept: 5\n"
                                            "The original database was retained as a backup."});
        QVERIFY(RuleInPlace(*App().db()));
        QVERIFY(Refused("20M", "SSB"));
        QVERIFY(Refused("20m", "sSB", "K-1234", "K2ABC"));
        QCOMPARE(App().db()->execAndGet("SELECT COUNT(*) FROM Contacts WHERE Callsign = 'K2ABC'").getInt(), 2);
        stop(seam);
    }

    // The last release made the folded index without a list on a log
    // without twins: the start drops it for the triggers, every row as it
    // was, and the rule holds.
    void lastReleaseIndexWithoutTwinsIsReplaced()
    {
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        Window1::destroyInstance();
        const QString file = folders.appData() + "/database/Orvandel.sqlite";
        startuptest::makeDatabase(file, {"K1ABC", "K2ABC"});
        {
            SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE);
            db.exec(ContactsSchema::kCreateDupeKeyIndex);
            db.exec(std::string("CREATE UNIQUE INDEX ") + duplicaterule::kOldFoldedIndex
                    + " ON Contacts (Callsign, ContactDate, ContactTime, Band COLLATE NOCASE, Mode COLLATE NOCASE, "
                      "My_Sig_Info, Sig_Info)");
        }
        start(seam);
        if (QTest::currentTestFailed())
            return stop(seam);
        QCOMPARE(Rows().size(), 2);
        QVERIFY(Refused("20m", "ft8"));
        QCOMPARE(Rows().size(), 2);
        stop(seam);
    }

    // A new log is made from the template, which has the rule from the start.
    void templateHasTheRule()
    {
        const QString file = modPaths::GetResourceFile(QStringLiteral("Orvandel.sqlite"));
        SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY);
        QVERIFY(RuleInPlace(db));
    }

    // An update is looked at only when it changes the folded key. Key 1 and
    // key 2 are old twins, key 3 another contact at the same time, keys 4
    // and 5 the pair's contact in another case with a park of one side; the
    // rule compares call and parks exactly, and a NULL repeats nothing: key
    // 6 is key 1's call in lower case, key 7 key 5 with its park in lower
    // case, key 8 key 3 with NULL parks.
    void editsOfTwinsAndTheirKeys_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<qint64>("key");
        QTest::addColumn<bool>("refused");
        QTest::newRow("other column of the later twin") << "Comment = 'edited'" << qint64(2) << false;
        QTest::newRow("other column of the earlier twin") << "RST_Sent = '57'" << qint64(1) << false;
        QTest::newRow("key rewritten unchanged") << "Band = '20m', Mode = 'SSB', Callsign = 'K1ABC'" << qint64(2)
                                                 << false;
        QTest::newRow("case of the mode only") << "Mode = 'ssb'" << qint64(2) << false;
        QTest::newRow("later twin to the earlier's exact key") << "Band = '20M'" << qint64(2) << true;
        QTest::newRow("earlier twin to another band") << "Band = '40m'" << qint64(1) << false;
        QTest::newRow("later twin to the other contact's key") << "Callsign = 'K9XYZ', Band = '40M'" << qint64(2)
                                                               << true;
        QTest::newRow("other contact onto the pair, folded") << "Callsign = 'K1ABC', Band = '20m', Mode = 'ssb'"
                                                             << qint64(3) << true;
        QTest::newRow("other contact onto the pair's call, own band") << "Callsign = 'K1ABC'" << qint64(3)
                                                                      << false;
        QTest::newRow("a key column made NULL") << "Mode = NULL" << qint64(3) << false;
        QTest::newRow("My Park cleared onto the pair, folded") << "My_Sig_Info = ''" << qint64(4) << true;
        QTest::newRow("Their Park cleared onto the pair, folded") << "Sig_Info = ''" << qint64(5) << true;
        QTest::newRow("My Park changed, no twin") << "My_Sig_Info = 'K-0003'" << qint64(4) << false;
        QTest::newRow("the call's case twin, other column") << "RST_Sent = '57'" << qint64(6) << false;
        QTest::newRow("the call's case twin to its twin's call") << "Callsign = 'K1ABC'" << qint64(6) << true;
        QTest::newRow("the park's case twin to its twin's park") << "Sig_Info = 'K-0002'" << qint64(7) << true;
        QTest::newRow("NULL parks, band's case changed") << "Band = '40M'" << qint64(8) << false;
        QTest::newRow("NULL parks made empty onto the other contact, folded")
            << "My_Sig_Info = '', Sig_Info = ''" << qint64(8) << true;
        QTest::newRow("every contact, the mode's case only") << "Mode = lower(Mode)" << qint64(0) << false;
    }
    void editsOfTwinsAndTheirKeys()
    {
        QFETCH(QString, set);
        QFETCH(qint64, key);
        QFETCH(bool, refused);
        adiftest::TestDb t;
        App().db()->exec("DROP TRIGGER " + std::string(ContactsSchema::kDuplicateInsertTrigger));
        App().db()->exec("INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, My_Sig_Info, "
                         "Sig_Info, My_Call) VALUES "
                         "('K1ABC', '2024-01-01', '12:00', '20M', 'SSB', '', '', 'N0CALL'), "
                         "('K1ABC', '2024-01-01', '12:00', '20m', 'SSB', '', '', 'N0CALL'), "
                         "('K9XYZ', '2024-01-01', '12:00', '40M', 'SSB', '', '', 'N0CALL'), "
                         "('K1ABC', '2024-01-01', '12:00', '20m', 'ssb', 'K-0001', '', 'N0CALL'), "
                         "('K1ABC', '2024-01-01', '12:00', '20m', 'ssb', '', 'K-0002', 'N0CALL'), "
                         "('k1abc', '2024-01-01', '12:00', '20M', 'SSB', '', '', 'N0CALL'), "
                         "('K1ABC', '2024-01-01', '12:00', '20m', 'ssb', '', 'k-0002', 'N0CALL'), "
                         "('K9XYZ', '2024-01-01', '12:00', '40m', 'SSB', NULL, NULL, 'N0CALL')");
        modDBTools::ApplyLiveConnectionSettings(); // the twins are old ones now
        QVERIFY(RuleInPlace(*App().db()));
        const QList<QStringList> before = Rows();

        const std::string sql = "UPDATE Contacts SET " + set.toStdString() + (key > 0 ? " WHERE PriKey = ?" : "");
        QString error;
        int changed = 0;
        try {
            SQLite::Statement update(*App().db(), sql);
            if (key > 0)
                update.bind(1, int64_t(key));
            changed = update.exec();
        } catch (const DbError& e) {
            error = errorText(e);
        }
        QCOMPARE(error, refused ? kUnique : QString());
        if (refused)
            QCOMPARE(Rows(), before);
        else
            QCOMPARE(changed, key > 0 ? 1 : 8);
    }

    // Only the rule's own refusal counts as a duplicate: a writer that
    // skips duplicates must not skip a contact another constraint refused.
    void onlyTheRuleIsARefusal_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("refusal");
        const QString insert = QStringLiteral("INSERT INTO Contacts (PriKey, Callsign, ContactDate, ContactTime, "
                                              "Band, Mode, My_Sig_Info, Sig_Info, Comment, My_Call) VALUES ");
        QTest::newRow("the insert trigger's refusal")
            << insert + "(NULL, 'K1ABC', '2024-01-01', '12:00', '20m', 'ssb', '', '', '', 'N0CALL')" << true;
        QTest::newRow("the update trigger's refusal") << "UPDATE Contacts SET Band = '20m' WHERE PriKey = 2" << true;
        QTest::newRow("the index's own, an old twin made exact")
            << "UPDATE Contacts SET Band = '20M' WHERE PriKey = 3" << true;
        QTest::newRow("another trigger's RAISE")
            << insert + "(NULL, 'ZZ1ZZ', '2024-01-01', '12:00', '20M', 'SSB', '', '', '', 'N0CALL')" << false;
        QTest::newRow("NOT NULL")
            << insert + "(NULL, 'K2ABC', '2024-01-01', '12:00', '20M', 'SSB', '', '', '', NULL)" << false;
        QTest::newRow("another unique index")
            << insert + "(NULL, 'K2ABC', '2024-01-01', '12:00', '20M', 'SSB', '', '', 'taken', 'N0CALL')" << false;
        QTest::newRow("the primary key")
            << insert + "(1, 'K2ABC', '2024-01-01', '12:00', '20M', 'SSB', '', '', '', 'N0CALL')" << false;
    }
    void onlyTheRuleIsARefusal()
    {
        QFETCH(QString, statement);
        QFETCH(bool, refusal);
        adiftest::TestDb t;
        SQLite::Database& db = *App().db();
        db.exec("DROP TRIGGER " + std::string(ContactsSchema::kDuplicateInsertTrigger));
        db.exec("INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, My_Sig_Info, Sig_Info, "
                "Comment, My_Call) VALUES "
                "('K1ABC', '2024-01-01', '12:00', '20M', 'SSB', '', '', 'taken', 'N0CALL'), "
                "('K1ABC', '2024-01-01', '12:00', '40M', 'SSB', '', '', '', 'N0CALL'), "
                "('K1ABC', '2024-01-01', '12:00', '20m', 'SSB', '', '', '', 'N0CALL')");
        modDBTools::ApplyLiveConnectionSettings(); // key 3 an old twin of key 1
        db.exec("CREATE UNIQUE INDEX ux_test_comment ON Contacts (Comment) WHERE Comment <> ''");
        db.exec("CREATE TRIGGER test_no_zz BEFORE INSERT ON Contacts WHEN new.Callsign LIKE 'ZZ%' "
                "BEGIN SELECT RAISE(ABORT, 'no ZZ calls'); END");
        try {
            db.exec(statement.toStdString());
            QFAIL("the statement was not refused");
        } catch (const DbError& e) {
            QCOMPARE(duplicaterule::IsRefusal(e), refusal);
        }
    }

    // The import's batch goes on past a refused twin: the rows around it
    // are kept, the twin is counted and logged as the exact repeat is.
    void refusedTwinLeavesTheImportBatchOpen()
    {
        adiftest::TestDb t;
        testsupport::RecordingSeam seam;
        Store(QStringLiteral("K1DUP"), QStringLiteral("20M"), QStringLiteral("SSB"));
        w->ReloadContacts();
        QByteArray file = "<EOH>\n";
        for (int i = 0; i < 120; ++i) {
            const QString call = QStringLiteral("K%1NEW").arg(i);
            file += QStringLiteral("<CALL:%1>%2<QSO_DATE:8>20240506<TIME_ON:4>1000<BAND:3>20m<MODE:3>SSB<EOR>\n")
                        .arg(call.size())
                        .arg(call)
                        .toLatin1();
            if (i % 40 == 7)
                file += (i % 80 == 7 ? Record(QStringLiteral("20m"), QStringLiteral("ssb"))
                                     : Record(QStringLiteral("20M"), QStringLiteral("SSB")))
                            .toLatin1()
                        + "\n";
        }
        RunImport(*w, adiftest::writeFile(mDir, QStringLiteral("many.adi"), file));
        QCOMPARE(seam.messages, QStringList{summary(123, 120, 3)});
        QCOMPARE(t.count("WHERE Callsign LIKE 'K%NEW'"), qint64(120));
        QCOMPARE(t.count(), qint64(121));
        QCOMPARE(ImportLog().count(QStringLiteral("\"Duplicate ignored\",\"K1DUP\"")), 3);
    }

    // The kept contact of a pair goes through the record editor (deleted, or
    // its call corrected): its twin guards the pair at once, so the log's
    // own export, taken before, brings back nothing in the same run.
    void keptTwinGoneInTheEditorLeavesItsTwinGuarding_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("deleted") << "deleted";
        QTest::newRow("call corrected") << "call corrected";
    }
    void keptTwinGoneInTheEditorLeavesItsTwinGuarding()
    {
        QFETCH(QString, how);
        testsupport::FreshUserFolders folders;
        testsupport::RecordingSeam seam;
        Window1::destroyInstance();
        const QString file = folders.appData() + "/database/Orvandel.sqlite";
        MakeLogWithTwins(file, false);
        {
            SQLite::Database db(file.toStdString(), SQLite::OPEN_READWRITE);
            db.exec("DELETE FROM Contacts WHERE Callsign = 'K3ABC'"); // NULL parks come back as empty ones
        }
        start(seam);
        if (QTest::currentTestFailed())
            return stop(seam);
        Window1& main = Window1::instance();
        const QString exported = mDir.filePath(QStringLiteral("before.adi"));
        main.ExportAllRowsToADIF(exported);

        auto* e = new wndADIFDBEditor(&main);
        e->OpenAtPriKey(1);
        if (how == "deleted") {
            seam.answers << 0; // "Delete"
            e->btnDelete_Pressed();
        } else {
            e->txtCallsign->setText(QStringLiteral("K1ABD"));
            e->btnSave_Pressed();
        }
        delete e;
        const QList<QStringList> before = Rows();
        QCOMPARE(before.size(), how == "deleted" ? 3 : 4);

        seam.messages.clear();
        RunImport(main, exported);
        QCOMPARE(seam.messages, QStringList{summary(4, 0, 4)});
        QCOMPARE(Rows(), before);
        stop(seam);
    }
};

ORV_TEST_MAIN(TestDuplicateRule)
#include "test_duplicate_rule.moc"
