// The LoTW window: TQSL handed the file and the station location as single
// arguments (a stub records them; the real TQSL reads the same argv), the
// temporary file's folder and links, and the report downloads from the fake.
#include "logbooks/wndLotW.h"

#include "core/modLog.h"
#include "core/modPaths.h"
#include "core/modSettings.h"
#include "mainwindow/ContactListView.h"
#include "mainwindow/Window1.h"
#include "menus/mnuOrvandel.h"
#include "LogbookFake.h"
#include "LogbookTestSupport.h"
#include "TestFiles.h"
#include "TestMain.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <SQLiteCpp/Statement.h>

using namespace testsupport;

namespace {

constexpr int kWait = 30000;
const QString kLocation = QStringLiteral("Home \"QTH\" $(id) `id`; echo x");

// A TQSL stand-in that writes its arguments, one a line, and a copy of the
// file it was given beside itself.
QString writeStub(const QString& folder)
{
    QDir().mkpath(folder);
    const QString path = folder + "/tqsl stub";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\nd=$(dirname \"$0\")\ncp \"$6\" \"$d/copy.adi\"\n"
            "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$d/args.tmp\"\nmv \"$d/args.tmp\" \"$d/args.txt\"\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

class TestLoTW : public QObject {
    Q_OBJECT

private slots:
    // The main window is there, as in the program (its opening reads the
    // settings, so it comes before the tests set theirs).
    void initTestCase() { Window1::instance(); }

    void init()
    {
        modSettings::LoTWUserName = "n0call";
        modSettings::LoTWPassword = "a+b&c=d#e%f é";
        modSettings::LoTWStationLocation = kLocation;
        modSettings::LoTWLastQSORX.clear();
        modSettings::LoTWLastQSL.clear();
        modSettings::TQSLSoftwarePath.clear();
        logbooks::net::SetTransferTimeoutForTesting(0);
        logbooks::net::SetBaseForTesting(logbooks::net::Service::LoTW, ClosedPortBase());
    }

    void menuCommandsRunTheWindows()
    {
        Window1& main = Window1::instance();
        RecordingSeam seam;
        QStringList open;
        seam.onDialog = [&](QDialog&) {
            open << QStringLiteral("%1%2%3").arg(main.mQRZLogbookOpen).arg(main.mClubLogOpen).arg(main.mLoTWOpen);
            return int(QDialog::Rejected);
        };
        for (const char* item : {"mnuUploadsQRZLogbook", "mnuUploadsClubLog", "mnuUploadsLotW"}) {
            QAction* action = mnuOrvandel::instance().item(item);
            QVERIFY(action && action->isEnabled());
            action->trigger();
        }
        QCOMPARE(seam.dialogTitles, (QStringList{"QRZ Logbook Upload/Download", "Club log Upload", "LoTW Uploads/Downloads"}));
        QCOMPARE(open, (QStringList{"100", "010", "001"}));
        QVERIFY(!main.mQRZLogbookOpen && !main.mClubLogOpen && !main.mLoTWOpen);
    }

    void openingFillsTheForm()
    {
        RecordingSeam seam;
        modSettings::LoTWLastQSORX = "2024-05-01 12:00:00";
        modSettings::LoTWLastQSL = "20240501";
        wndLotW w;
        QCOMPARE(w.btnAllSince->text(), QStringLiteral("All Since 2024-05-01"));
        QCOMPARE(w.btnConfirmedSince->text(), QStringLiteral("Confirmed Since 20240501"));
        QCOMPARE(w.lblTQSLPath->text(), QStringLiteral("TQSL Executable:"));
        const QString found = QStandardPaths::findExecutable("tqsl");
        QCOMPARE(w.txtTQSLSoftwarePath->text(), found.isEmpty() ? QStringLiteral("/usr/bin/tqsl") : found);
        QCOMPARE(w.txtLoTWPassword->echoMode(), QLineEdit::Password);
        QVERIFY(w.lblStatus->text().isEmpty());
    }

    void tqslGetsTheLocationAsOneArgument()
    {
        QList<ContactValues> rows = NumberedContacts(3);
        rows[1]["QSOFlags"] = "l";               // processed
        rows << NumberedContact(2, " n0call ");  // equal to key 3 but for case and blanks: counted once
        rows[3]["Callsign"] = "k2 ";
        rows << NumberedContact(9, "W1AW");      // another station
        OpenContactsDb(rows);
        Window1::instance();
        QTemporaryDir dir;
        const QString stub = writeStub(dir.path() + "/T Q S L");
        // A link planted at the file's name must not be written through.
        const QString victim = dir.filePath("victim.txt");
        QFile v(victim);
        v.open(QIODevice::WriteOnly);
        v.write("keep");
        v.close();
        const QString temp = QDir(modPaths::GetPrivateTempFolder()).filePath("LoTW.adi");
        QFile::remove(temp);
        QVERIFY(QFile::link(victim, temp));

        RecordingSeam seam;
        seam.answers << 0; // Prepare
        wndLotW w;
        w.txtTQSLSoftwarePath->setText(stub);
        w.txtLoTWUserName->setText(" n0call ");
        w.txtLoTWStationLocation->setText(kLocation);
        w.btnAllContactsNotUpLoaded_Pressed();
        QCOMPARE(seam.questionTitles, QStringList{"LoTW Upload"});
        QCOMPARE(seam.questions, QStringList{"2 contact(s) have not been processed by LoTW.\n"
                                             "Do you want to prepare these contacts and send them to TQSL?"});
        QVERIFY2(seam.messages.isEmpty(), qPrintable(seam.messages.join('|')));
        QCOMPARE(w.lblStatus->text(), QStringLiteral("2 contact(s) prepared. Starting TQSL..."));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.path() + "/T Q S L/args.txt"), kWait);
        const QStringList args = testsupport::readLines(dir.path() + "/T Q S L/args.txt");
        QCOMPARE(args, (QStringList{"-d", "-u", "-x", "-l", kLocation, temp}));
        QVERIFY(!QFileInfo(temp).isSymLink());
        QCOMPARE(testsupport::readLines(victim), QStringList{"keep"});
        QCOMPARE(QFile::permissions(modPaths::GetPrivateTempFolder()) & 0x0077, QFileDevice::Permissions());
        const QStringList copy = testsupport::readLines(dir.path() + "/T Q S L/copy.adi");
        QCOMPARE(copy.filter("<EOR>").size(), 2);
        QVERIFY(copy.filter("<EOR>").first().startsWith("<CALL:2>K0"));

        // The real TQSL on the same argument list: an unknown location stops
        // it before anything is signed.
        const QString tqsl = QStandardPaths::findExecutable("tqsl");
        const QString xvfb = QStandardPaths::findExecutable("xvfb-run");
        if (tqsl.isEmpty() || xvfb.isEmpty())
            QSKIP("tqsl or xvfb-run is not installed");
        QTemporaryDir home;
        QProcess real;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        real.setProcessEnvironment(env);
        QStringList realArgs = args;
        realArgs[4] = "Orvandel test location";
        real.start(xvfb, QStringList{"-a", tqsl} + realArgs);
        QVERIFY(real.waitForFinished(60000));
        QCOMPARE(real.exitCode(), 10);
        QVERIFY(real.readAllStandardError().contains("The selected station location could not be found"));
    }

    // "Selected Contacts" sends exactly the rows selected in the main list,
    // processed or not and whatever their station, in date and time order.
    void selectedContactsGoToTQSL()
    {
        QList<ContactValues> rows = NumberedContacts(4);
        rows[2]["QSOFlags"] = "L";
        rows[3]["My_Call"] = "W1AW";
        OpenContactsDb(rows);
        Window1& main = Window1::instance();
        main.ReloadContacts();
        QTemporaryDir dir;
        const QString stub = writeStub(dir.path() + "/stub");
        RecordingSeam seam;
        wndLotW w;
        w.txtTQSLSoftwarePath->setText(stub);
        w.txtLoTWStationLocation->setText(kLocation);

        main.lbContacts->setSelectedRows(QBitArray());
        main.lbContacts_SelectionChanged();
        w.btnSelected_Pressed();
        QCOMPARE(seam.messages, QStringList{"No selected contacts were found."});
        QVERIFY(w.lblStatus->text().isEmpty());

        seam.messages.clear();
        for (int row = 0; row < main.lbContacts->rowCount(); ++row)
            main.lbContacts->setRowSelected(row, main.lbContacts->rowTag(row) >= 3); // K2 and K3
        main.lbContacts_SelectionChanged();
        QCOMPARE(main.SelectedPriKeys().size(), 2);
        w.btnSelected_Pressed();
        QVERIFY2(seam.messages.isEmpty(), qPrintable(seam.messages.join('|')));
        QCOMPARE(w.lblStatus->text(), QStringLiteral("2 contact(s) prepared. Starting TQSL..."));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.path() + "/stub/args.txt"), kWait);
        const QString temp = QDir(modPaths::GetPrivateTempFolder()).filePath("LoTW.adi");
        QCOMPARE(testsupport::readLines(dir.path() + "/stub/args.txt"), (QStringList{"-d", "-u", "-x", "-l", kLocation, temp}));
        const QStringList records = testsupport::readLines(dir.path() + "/stub/copy.adi").filter("<EOR>");
        QCOMPARE(records.size(), 2);
        QVERIFY2(records[0].startsWith("<CALL:2>K2") && records[1].startsWith("<CALL:2>K3"), qPrintable(records.join('|')));
    }

    void uploadRefusals()
    {
        OpenContactsDb(NumberedContacts(1));
        Window1::instance();
        QTemporaryDir dir;
        const QString stub = writeStub(dir.path() + "/stub");
        RecordingSeam seam;
        seam.answers << 0;
        wndLotW w;
        w.txtTQSLSoftwarePath->setText(stub);
        w.txtLoTWStationLocation->setText("  ");
        w.btnAllContactsNotUpLoaded_Pressed();
        QCOMPARE(seam.messages, QStringList{"Please enter the TQSL Station Location."});
        QCOMPARE(w.lblStatus->text(), QStringLiteral("1 contact(s) prepared. Starting TQSL..."));
        QVERIFY(QFile::exists(QDir(modPaths::GetPrivateTempFolder()).filePath("LoTW.adi")));

        seam.messages.clear();
        w.txtTQSLSoftwarePath->setText(dir.filePath("missing tqsl"));
        w.btnOpenTQSL_Pressed();
        QCOMPARE(seam.messages, QStringList{"TQSL could not be found at:\n" + dir.filePath("missing tqsl")});
        QTest::qWait(200);
        QVERIFY(!QFile::exists(dir.path() + "/stub/args.txt"));
    }

    void reportMarksWhatItLists()
    {
        QList<ContactValues> rows = NumberedContacts(3);
        OpenContactsDb(rows);
        const QString report =
            "ARRL Logbook of the World Status Report\n<PROGRAMID:4>LoTW\n<APP_LoTW_LASTQSORX:19>2024-05-01 18:07:00\n<eoh>\n"
            "<CALL:2>K0<QSO_DATE:8>20240501<TIME_ON:6>000000<BAND:3>20M<MODE:3>FT8<STATION_CALLSIGN:6>N0CALL<EoR>\n"
            "<CALL:2>K1<QSO_DATE:8>20240501<TIME_ON:6>000100<BAND:3>20M<MODE:3>FT8<STATION_CALLSIGN:6>N0CALL<eor>\n"
            "<CALL:2>K9<QSO_DATE:8>20240501<TIME_ON:6>000900<BAND:3>20M<MODE:3>FT8<STATION_CALLSIGN:6>N0CALL<EOR>\n";
        LogbookFake fake;
        QVERIFY(fake.start({{"lotw", QJsonObject{{"login", "n0call"}, {"password", modSettings::LoTWPassword},
                                                  {"report", report}}}}));
        modSettings::LoTWLastQSORX = "2024-04-01 10:00:00";
        modSettings::TestMode = true;
        modLog::Clear();
        RecordingSeam seam;
        wndLotW w;
        w.btnAllSince_Pressed();
        QCOMPARE(w.lblStatusDownLoads->text(), QStringLiteral("Downloading LoTW QSOs..."));
        w.btnConfirmedSince_Pressed();
        QCOMPARE(seam.messages, QStringList{"A LoTW download is already in progress."});
        QTRY_VERIFY_WITH_TIMEOUT(seam.messages.size() == 2, kWait);
        modSettings::TestMode = false;
        QCOMPARE(seam.messages.last(), QStringLiteral("LoTW sync complete.\n\nMatched in Orvandel: 2\nNot found in Orvandel: 1"));
        QCOMPARE(ContactColumn(1, "QSOFlags"), QStringLiteral("L"));
        QCOMPARE(ContactColumn(2, "QSOFlags"), QStringLiteral("L"));
        QCOMPARE(ContactColumn(3, "QSOFlags"), QString());
        QCOMPARE(w.btnAllSince->text(), QStringLiteral("All Since 2024-05-01"));
        QCOMPARE(modSettings::LoTWLastQSORX, QStringLiteral("2024-05-01 18:07:00"));
        QCOMPARE(w.lblStatusDownLoads->text(), QStringLiteral("Matched: 2    Not found: 1"));

        const QList<QJsonObject> sent = fake.requests();
        QCOMPARE(sent.size(), 1);
        const QJsonObject query = sent.first().value("query").toObject();
        QCOMPARE(query.value("password").toString(), modSettings::LoTWPassword);
        QCOMPARE(query.value("qso_qsorxsince").toString(), QStringLiteral("2024-04-01 10:00:00"));
        QCOMPARE(query.value("qso_qsl").toString(), QStringLiteral("no"));
        // The program sets no header of its own here.
        QVERIFY(!sent.first().value("headers").toObject().value("User-Agent").toString().startsWith("Orvandel"));
        QFile log(modLog::GetLogFile());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(!log.readAll().contains("d#e"));
    }

    void unsuccessfulDownloads_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("status");
        QTest::newRow("login page") << "password" << "LoTW did not return valid ADIF data.\nPlease verify your user "
                                                     "name and password." << "LoTW login or query failed.";
        QTest::newRow("closed port") << "closed" << QStringLiteral("LoTW download failed.\n") + kRefused
                                     << "LoTW download failed.";
        QTest::newRow("silent") << "silent" << QStringLiteral("LoTW download failed.\n") + kTimedOut
                                << "LoTW download failed.";
        QTest::newRow("untrusted") << "untrusted" << QStringLiteral("LoTW download failed.\n") + kUntrusted << "LoTW download failed.";
        // A reply over the cap ends at once, whether it says so or not.
        QTest::newRow("endless") << "endless" << QStringLiteral("LoTW download failed.\nreply too large")
                                 << "LoTW download failed.";
        QTest::newRow("declared too large") << "declared" << QStringLiteral("LoTW download failed.\nreply too large")
                                            << "LoTW download failed.";
    }
    void unsuccessfulDownloads()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        QFETCH(QString, status);
        OpenContactsDb(NumberedContacts(1));
        LogbookFake fake;
        QVERIFY(fake.start({{"lotw", QJsonObject{{"login", "n0call"}, {"password", "other"}, {"report", "<eoh>"}}},
                            {"silent", failure == "silent"},
                            {"huge", failure == "endless" || failure == "declared" ? failure : QString()}},
                           failure != "untrusted"));
        if (failure == "closed")
            logbooks::net::SetBaseForTesting(logbooks::net::Service::LoTW, ClosedPortBase());
        if (failure == "silent")
            logbooks::net::SetTransferTimeoutForTesting(200);
        modSettings::LoTWLastQSL = "2024-01-01";
        RecordingSeam seam;
        wndLotW w;
        w.btnConfirmedSince_Pressed();
        QTRY_VERIFY_WITH_TIMEOUT(!seam.messages.isEmpty(), kWait);
        QCOMPARE(seam.messages, QStringList{message});
        QCOMPARE(w.lblStatusDownLoads->text(), status);
        QVERIFY(!w.mLoTWDownloadInProgress && w.mLoTWDownloadMode.isEmpty());
        QCOMPARE(modSettings::LoTWLastQSL, QStringLiteral("2024-01-01"));
        QCOMPARE(ContactColumn(1, "QSOFlags"), QString());
    }
};

ORV_TEST_MAIN(TestLoTW)
#include "test_lotw.moc"
