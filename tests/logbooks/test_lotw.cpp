// The LoTW window: TQSL handed the file and the station location as single
// arguments (a stub records them; the real TQSL reads the same argv), the
// temporary file's folder and links, and the report downloads from the fake.
#include "logbooks/TQSLRun.h"
#include "logbooks/wndLotW.h"

#include "adif/AdifText.h"
#include "core/modLog.h"
#include "core/modPaths.h"
#include "core/modSettings.h"
#include "mainwindow/ContactListView.h"
#include "mainwindow/Window1.h"
#include "menus/mnuOrvandel.h"
#include "LogbookFake.h"
#include "LogbookTestSupport.h"
#include "Deadlines.h"
#include "XvfbRun.h"
#include "TestFiles.h"
#include "TestMain.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <SQLiteCpp/Statement.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

constexpr int kWait = testsupport::kPeerWaitMs;
// Quotes, $(id), backquotes and a semicolon would all be changed or run if the location ever
// passed through a shell. TQSL has to receive the text exactly as it is here.
const QString kLocation = QStringLiteral("Home \"QTH\" $(id) `id`; echo x");

// An executable shell script in the folder.
QString writeScript(const QString& folder, const QByteArray& body, const QString& name = "tqsl")
{
    QDir().mkpath(folder);
    const QString path = folder + "/" + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\n" + body);
    f.close();
    // The script is closed by now, as Linux refuses to execute a file still open for writing. The
    // execute bit makes it a program; tqslThatCannotStart takes it away again.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// A TQSL stand-in that writes its arguments, one a line, and a copy of the
// file it was given beside itself.
QString writeStub(const QString& folder)
{
    // $6 is the ADIF file, because the arguments are -d -u -x -l, the location and the file. The
    // copy is made first and args.txt appears last, by renaming a finished file, so a test that
    // waits for args.txt finds both complete. The blank in the stub's name tests that the path is
    // not split either.
    return writeScript(folder,
                       "d=$(dirname \"$0\")\ncp \"$6\" \"$d/copy.adi\"\n"
                       "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$d/args.tmp\"\nmv \"$d/args.tmp\" \"$d/args.txt\"\n",
                       "tqsl stub");
}

// The QSOFlags of every contact, in key order.
QStringList allFlags()
{
    QStringList flags;
    SQLite::Statement q(*App().db(), "SELECT COALESCE(QSOFlags, '') FROM Contacts ORDER BY PriKey");
    while (q.executeStep())
        flags << QString::fromStdString(q.getColumn(0).getString());
    return flags;
}

bool tqslIdle() { return logbooks::TQSLRun::Running() == nullptr; }

// "All Contactts Not Uploaded" for N0CALL while one contact carries no own
// call: stored without one, or "UNKNOWN", with the call sign setting empty.
const QString kNoOwnCall = "No contacts are available for the N0CALL LoTW upload.\n\nContacts belong to:\n"
                           "(NO STATION CALLSIGN): 1\n\n" + kFillInCall + "\n\nNo contacts were uploaded.";

// Follows the way the run ended in each failure message, for example "TQSL ended with exit code 3"
// and then this text. TQSL's last output lines, if there are any, come after it.
const QString kNotMarked = QStringLiteral(": the contacts may not have reached LoTW. Nothing was marked; they are "
                                          "offered again until a LoTW report lists them.");

} // namespace

// The tests call the window's button handlers directly. RecordingSeam stands in for the message
// boxes: it keeps titles and texts, and takes the replies from answers, where 0 is the Prepare
// button. TQSL runs on after a handler has returned, so its outcome is awaited with the QTRY
// macros, which keep the event loop going.
class TestLoTW : public QObject {
    Q_OBJECT

private slots:
    // The main window is there, as in the program (its opening reads the
    // settings, so it comes before the tests set theirs).
    void initTestCase() { Window1::instance(); }

    // A run a test left going is killed, so that the next test starts with
    // none (a second upload would be refused while it runs).
    void cleanup()
    {
        if (logbooks::TQSLRun* run = logbooks::TQSLRun::Running()) {
            if (auto* process = run->findChild<QProcess*>())
                KillProgram(*process);
            // Killing the process is not enough: Running() is cleared only when the event loop has
            // delivered the end of the run, and this wait lets it do so.
            QTRY_VERIFY_WITH_TIMEOUT(tqslIdle(), kWait);
            QFAIL("TQSL was still running at the end of the test: killed");
        }
    }

    void init()
    {
        // The settings are static and outlive each test, so all that a LoTW window reads are set
        // anew. The password has characters with a meaning in a web address, which the download
        // test relies on.
        modSettings::LoTWUserName = "n0call";
        modSettings::LoTWPassword = "a+b&c=d#e%f é";
        modSettings::LoTWStationLocation = kLocation;
        modSettings::LoTWLastQSORX.clear();
        modSettings::LoTWLastQSL.clear();
        modSettings::TQSLSoftwarePath.clear();
        modSettings::UserCallsign.clear();
        // Takes back the 200 ms that the silent download case sets.
        logbooks::net::SetTransferTimeoutForTesting(0);
        // Until a test starts its fake, LoTW's address is a closed port, so a test that downloads
        // by mistake fails at once instead of reaching the real service.
        logbooks::net::SetBaseForTesting(logbooks::net::Service::LoTW, ClosedPortBase());
    }

    void menuCommandsRunTheWindows()
    {
        Window1& main = Window1::instance();
        RecordingSeam seam;
        QStringList open;
        // Called in place of running each dialog, at the moment the program counts it as open. The
        // three flags are written as digits, so "010" means that only the Club Log window is
        // marked open. Rejected then closes it.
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
        // Each flag has to be cleared again when its window closes.
        QVERIFY(!main.mQRZLogbookOpen && !main.mClubLogOpen && !main.mLoTWOpen);
    }

    void openingFillsTheForm()
    {
        RecordingSeam seam;
        // Set before the window is built, because the captions are made from them as it opens. The
        // button shows the date without its time, and a value without dashes is shown as stored.
        modSettings::LoTWLastQSORX = "2024-05-01 12:00:00";
        modSettings::LoTWLastQSL = "20240501";
        wndLotW w;
        QCOMPARE(w.btnAllSince->text(), QStringLiteral("All Since 2024-05-01"));
        QCOMPARE(w.btnConfirmedSince->text(), QStringLiteral("Confirmed Since 20240501"));
        QCOMPARE(w.lblTQSLPath->text(), QStringLiteral("TQSL Executable:"));
        // The path setting was cleared in init, so the window looks for tqsl in PATH, as done
        // here, and falls back to /usr/bin/tqsl when there is none. The test therefore passes with
        // or without TQSL installed.
        const QString found = QStandardPaths::findExecutable("tqsl");
        QCOMPARE(w.txtTQSLSoftwarePath->text(), found.isEmpty() ? QStringLiteral("/usr/bin/tqsl") : found);
        QCOMPARE(w.txtLoTWPassword->echoMode(), QLineEdit::Password);
        QVERIFY(w.lblStatus->text().isEmpty());
    }

    void tqslGetsTheLocationAsOneArgument()
    {
        QList<ContactValues> rows = NumberedContacts(3);
        // Of the five contacts two are to be sent. Key 2 is processed, and the lower-case l is
        // enough for that; key 4 repeats key 3; key 5 belongs to W1AW. Keys 1 and 3 remain, with
        // the calls K0 and K2.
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
        // A file left there by an earlier upload has to go first, as QFile::link fails when the
        // name is taken.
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
        // The handler returns before TQSL has done its work, so the test waits for the file the
        // stub writes last.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.path() + "/T Q S L/args.txt"), kWait);
        const QStringList args = testsupport::readLines(dir.path() + "/T Q S L/args.txt");
        // The whole location is one entry of this list. Had it been split or expanded, there would
        // be more entries or a different text.
        QCOMPARE(args, (QStringList{"-d", "-u", "-x", "-l", kLocation, temp}));
        // The program put a file of its own in place of the link, and the link's target still has
        // its old content.
        QVERIFY(!QFileInfo(temp).isSymLink());
        QCOMPARE(testsupport::readLines(victim), QStringList{"keep"});
        // The mask 0x0077 covers the read, write and execute bits of group and others, and none
        // may be set on the folder.
        QCOMPARE(QFile::permissions(modPaths::GetPrivateTempFolder()) & 0x0077, QFileDevice::Permissions());
        const QStringList copy = testsupport::readLines(dir.path() + "/T Q S L/copy.adi");
        QCOMPARE(copy.filter("<EOR>").size(), 2);
        QVERIFY(copy.filter("<EOR>").first().startsWith("<CALL:2>K0"));
        QTRY_VERIFY_WITH_TIMEOUT(tqslIdle(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(w.lblStatus->text(), QStringLiteral("TQSL finished the upload to LoTW."), kWait);
        QVERIFY(seam.messages.isEmpty());
    }

    // A contact stored without its own call, or with "UNKNOWN", is the
    // operator's: it waits for the operator's LoTW upload, and its record
    // carries that call.
    void stationCallOfTheUpload_data() { StationCallRows(); }
    void stationCallOfTheUpload()
    {
        // Gives the own call the stored contact should count under, or an empty string when there
        // is none. The three branches below follow from it: no call at all, another station's
        // call, and N0CALL, which alone starts an upload.
        const QString station = OpenStationCallCase();
        Window1::instance();
        QTemporaryDir dir;
        const QString stub = writeStub(dir.path() + "/stub");
        RecordingSeam seam;
        seam.answers << 0; // Prepare
        wndLotW w;
        w.txtTQSLSoftwarePath->setText(stub);
        w.txtLoTWUserName->setText("n0call");
        w.txtLoTWStationLocation->setText(kLocation);
        w.btnAllContactsNotUpLoaded_Pressed();
        if (station.isEmpty()) {
            // None was sent: the message says why, not that LoTW has them.
            QCOMPARE(seam.messages, QStringList{kNoOwnCall});
            QVERIFY(seam.questions.isEmpty() && tqslIdle());
            // Once LoTW lists it, that is true.
            SQLite::Statement(*App().db(), "UPDATE Contacts SET QSOFlags = 'L'").exec();
            // Cleared so that the next comparison sees only the message of the second press.
            seam.messages.clear();
            w.btnAllContactsNotUpLoaded_Pressed();
            QCOMPARE(seam.messages, QStringList{"All contacts have already been processed by LoTW."});
            return;
        }
        if (station != "N0CALL") {
            QCOMPARE(seam.messages, QStringList{"No contacts are available for the N0CALL LoTW upload.\n\n"
                                                "Contacts belong to:\n"
                                                + station + ": 1\n\nNo contacts were uploaded."});
            QVERIFY(seam.questions.isEmpty() && tqslIdle());
            return;
        }
        QVERIFY2(seam.messages.isEmpty(), qPrintable(seam.messages.join('|')));
        QCOMPARE(seam.questions, QStringList{"1 contact(s) have not been processed by LoTW.\n"
                                             "Do you want to prepare these contacts and send them to TQSL?"});
        // Once args.txt exists the copy of the ADIF file is complete as well.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.path() + "/stub/args.txt"), kWait);
        const QStringList records = testsupport::readLines(dir.path() + "/stub/copy.adi").filter("<EOR>");
        QCOMPARE(records.size(), 1);
        QCOMPARE(adif::TagValue(records.first(), u"STATION_CALLSIGN"), station);
        QTRY_VERIFY_WITH_TIMEOUT(tqslIdle(), kWait);
    }

    // With nothing left to send under the LoTW user name, the message says
    // which calls the contacts never sent carry (each contact once), as the
    // QRZ logbook's does; only when there are none did LoTW process them all.
    // A stored call "K1ORV|L" is a contact LoTW has processed.
    void nothingLeftNamesTheCallsOfTheUnsent_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("user");
        // Each entry is an own call and, after a |, the letters in QSOFlags: "W1AW|L" is a
        // processed contact of W1AW, and "|L" a processed one without a call.
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("message");
        const QString none =
            QStringLiteral("No contacts are available for the W1AW LoTW upload.\n\nContacts belong to:\n");
        const QString end = QStringLiteral("\n\nNo contacts were uploaded.");
        // The 30 contacts without an own call count as the operator's K1ORV, and the 20 stored as
        // " k1orv " join them once trimmed and in capitals: 30 + 20 = 50 under a single name.
        QTest::newRow("call K1ORV, user W1AW, 50 never sent")
            << "K1ORV" << " w1aw " << QStringList(30, "") + QStringList(20, " k1orv ") << none + "K1ORV: 50" + end;
        // With the call setting empty, "" and "UNKNOWN" have no call to take and are counted
        // together as 2. The processed contacts, two of W1AW and one of K2XYZ, are left out, so
        // K2XYZ comes to 1.
        QTest::newRow("other calls, some without one, some processed")
            << "" << "W1AW" << QStringList{"K1ORV", "K1ORV", "", "UNKNOWN", "W1AW|L", "W1AW|l", "K2XYZ|L", "K2XYZ"}
            << none + "(NO STATION CALLSIGN): 2\nK1ORV: 2\nK2XYZ: 1\n\n" + kFillInCall + end;
        QTest::newRow("every contact processed")
            << "K1ORV" << "W1AW" << QStringList{"|L", "K1ORV|L", "W1AW|l", "K2XYZ|lr"}
            << "All contacts have already been processed by LoTW.";
    }
    void nothingLeftNamesTheCallsOfTheUnsent()
    {
        QFETCH(QString, setting);
        QFETCH(QString, user);
        QFETCH(QStringList, stored);
        QFETCH(QString, message);
        QList<ContactValues> rows;
        for (const QString& contact : std::as_const(stored)) {
            // The running number makes each contact a different one. Equal contacts are counted
            // once, so without it the figures would be too small.
            rows << NumberedContact(int(rows.size()), contact.section('|', 0, 0));
            rows.last()["QSOFlags"] = contact.section('|', 1);
        }
        OpenContactsDb(rows);
        modSettings::UserCallsign = setting;
        Window1::instance();
        RecordingSeam seam;
        wndLotW w;
        w.txtLoTWUserName->setText(user);
        w.btnAllContactsNotUpLoaded_Pressed();
        QCOMPARE(seam.messages, QStringList{message});
        QVERIFY(seam.questions.isEmpty() && tqslIdle());
        QCOMPARE(w.lblStatus->text(), QString());
    }

    // The real TQSL through the window: an unknown station location stops it
    // before anything is signed, and the window says so with TQSL's words.
    void realTqslFailureIsReported()
    {
        const QString tqsl = QStandardPaths::findExecutable("tqsl");
        const QString xvfb = QStandardPaths::findExecutable("xvfb-run");
        if (tqsl.isEmpty() || xvfb.isEmpty())
            QSKIP("tqsl or xvfb-run is not installed");
        OpenContactsDb(NumberedContacts(2));
        Window1::instance();
        QTemporaryDir dir;
        // TQSL needs a display and reads its station locations from its home;
        // its messages in English whatever the machine's language. A TQSL
        // that never ends (waiting on a dialog) is ended with its X server
        // by `timeout`, which signals its whole process group.
        const QByteArray seconds = QByteArray::number(kProgramDeadlineMs / 1000);
        const QString xvfbOptions = "'" + XvfbRunOptions(dir.filePath("Xauthority")).join("' '") + "'";
        // exec replaces the shell, so the exit code the window sees is the one `timeout` passes on
        // from TQSL. "$@" hands the window's arguments on unsplit. If the first signal does not
        // end the group, -k 10 sends KILL ten seconds later.
        const QString wrapper = writeScript(dir.path() + "/bin", "unset LANGUAGE; LANG=C.UTF-8 LC_ALL=C.UTF-8 HOME='"
                                                                     + dir.path().toUtf8() + "' exec timeout -k 10 "
                                                                     + seconds + " '" + xvfb.toUtf8() + "' "
                                                                     + xvfbOptions.toUtf8() + " '" + tqsl.toUtf8()
                                                                     + "' \"$@\"\n");
        RecordingSeam seam;
        seam.answers << 0;
        wndLotW w;
        w.txtTQSLSoftwarePath->setText(wrapper);
        w.txtLoTWUserName->setText("n0call");
        // HOME is a fresh folder, so no station location of this name exists there.
        w.txtLoTWStationLocation->setText("Orvandel test location");
        w.btnAllContactsNotUpLoaded_Pressed();
        // The extra 30 seconds leave room for the ten of -k, so that `timeout` ends the run before
        // this wait gives up.
        QTRY_VERIFY_WITH_TIMEOUT(!seam.messages.isEmpty(), kProgramDeadlineMs + 30000);
        QCOMPARE(seam.messages.size(), 1);
        // 124 is the code `timeout` itself returns when the time is up, so it says nothing about
        // TQSL's own result.
        if (seam.messages.first().startsWith("TQSL ended with exit code 124"))
            QFAIL(qPrintable("TQSL did not end within " + seconds + " s: killed"));
        QVERIFY2(seam.messages.first().startsWith("TQSL ended with exit code 10" + kNotMarked + "\n\nLast lines from TQSL:\n"),
                 qPrintable(seam.messages.first()));
        QVERIFY2(seam.messages.first().contains("The selected station location could not be found"),
                 qPrintable(seam.messages.first()));
        QCOMPARE(w.lblStatus->text(), QStringLiteral("TQSL ended with exit code 10: the upload did not finish."));
        QCOMPARE(allFlags(), (QStringList{"", ""}));
    }

    // How a run ends, as the window reports it; an upload never marks a
    // contact, whatever TQSL did.
    void tqslOutcome_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("message"); // "" for no box
        QTest::newRow("exit 0") << QByteArray("echo 'Final Status: Success(0)'\nexit 0\n")
                                << "TQSL finished the upload to LoTW." << "";
        // Output and error lines reach the message together, in the order they were written.
        QTest::newRow("exit 10")
            << QByteArray("echo 'Signing using Callsign N0CALL'\n"
                          "echo 'The selected station location could not be found' >&2\n"
                          "echo 'Final Status: Command syntax error(10)' >&2\nexit 10\n")
            << "TQSL ended with exit code 10: the upload did not finish."
            << "TQSL ended with exit code 10" + kNotMarked
                   + "\n\nLast lines from TQSL:\nSigning using Callsign N0CALL\n"
                     "The selected station location could not be found\nFinal Status: Command syntax error(10)";
        // The script kills itself with a signal, so there is no exit code to name, and the message
        // says that instead.
        QTest::newRow("killed")
            << QByteArray("echo 'Uploading to LoTW'\nkill -KILL $$\n")
            << "TQSL stopped unexpectedly, without an exit code: the upload did not finish."
            << "TQSL stopped unexpectedly, without an exit code" + kNotMarked
                   + "\n\nLast lines from TQSL:\nUploading to LoTW";
        // A run that printed nothing gets no "Last lines" part.
        QTest::newRow("failed quietly") << QByteArray("exit 3\n")
                                        << "TQSL ended with exit code 3: the upload did not finish."
                                        << "TQSL ended with exit code 3" + kNotMarked;
        QStringList last;
        // The script prints 20 numbered lines, each followed by a blank one. The message keeps the
        // last eight that are not blank, 13 to 20; counting the blank ones too would leave only 17
        // to 20.
        for (int i = 13; i <= 20; ++i)
            last << QStringLiteral("line %1").arg(i);
        QTest::newRow("only the last lines, blank ones left out")
            << QByteArray("i=1; while [ $i -le 20 ]; do echo \"line $i\"; echo '  '; i=$((i+1)); done\nexit 1\n")
            << "TQSL ended with exit code 1: the upload did not finish."
            << "TQSL ended with exit code 1" + kNotMarked + "\n\nLast lines from TQSL:\n" + last.join('\n');
    }
    void tqslOutcome()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, status);
        QFETCH(QString, message);
        OpenContactsDb(NumberedContacts(2));
        Window1::instance();
        QTemporaryDir dir;
        RecordingSeam seam;
        wndLotW w;
        w.txtTQSLSoftwarePath->setText(writeScript(dir.path(), script));
        w.txtLoTWUserName->setText("n0call");
        w.txtLoTWStationLocation->setText(kLocation);
        seam.answers << 0;
        w.btnAllContactsNotUpLoaded_Pressed();
        // The handler returns as soon as the run is under way, so this is still the text from
        // before the result.
        QCOMPARE(w.lblStatus->text(), QStringLiteral("2 contact(s) prepared. Starting TQSL..."));
        QTRY_COMPARE_WITH_TIMEOUT(w.lblStatus->text(), status, kWait);
        // By the time the status shows the outcome, the run is already over and the next upload is
        // free to start.
        QVERIFY(tqslIdle());
        QCOMPARE(seam.messages, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(allFlags(), (QStringList{"", ""}));
        // The same contacts are offered again.
        seam.answers << 1;
        w.btnAllContactsNotUpLoaded_Pressed();
        QCOMPARE(seam.questions.last(), QStringLiteral("2 contact(s) have not been processed by LoTW.\n"
                                                       "Do you want to prepare these contacts and send them to TQSL?"));
    }

    void tqslThatCannotStart()
    {
        OpenContactsDb(NumberedContacts(1));
        Window1::instance();
        QTemporaryDir dir;
        const QString script = writeScript(dir.path(), "exit 0\n");
        // The file exists, so the check for a missing program lets it pass and the failure comes
        // from starting it.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner); // not executable
        RecordingSeam seam;
        wndLotW w;
        w.txtTQSLSoftwarePath->setText(script);
        w.txtLoTWStationLocation->setText(kLocation);
        // Called directly with the path of the prepared file, without the question and the choice
        // of contacts that a button press brings.
        w.UploadADIFWithTQSL(wndLotW::PrepareTemporaryADIFFile());
        QTRY_COMPARE_WITH_TIMEOUT(w.lblStatus->text(), QStringLiteral("TQSL could not be started."), kWait);
        QCOMPARE(seam.messages.size(), 1);
        // "Could not start TQSL:" and its line end make 22 characters, so anything longer means
        // the reason follows.
        QVERIFY2(seam.messages.first().startsWith("Could not start TQSL:\n") && seam.messages.first().size() > 22,
                 qPrintable(seam.messages.first()));
        QVERIFY(tqslIdle());
    }

    // While TQSL runs a second upload is refused; a window closed meanwhile
    // leaves TQSL running, and its failure still reaches the operator.
    void windowClosedWhileTqslRuns()
    {
        OpenContactsDb(NumberedContacts(2));
        Window1& main = Window1::instance();
        QTemporaryDir dir;
        const QString go = dir.filePath("go");
        QVERIFY(::mkfifo(QFile::encodeName(go).constData(), 0600) == 0);
        // Runs until the test opens the pipe (at most a minute).
        const QString script = writeScript(dir.path() + "/bin", ": > '" + dir.filePath("started").toUtf8()
                                                                    + "'\ntimeout 60 cat '" + go.toUtf8()
                                                                    + "' > /dev/null\n"
                                                                      "echo 'Upload failed: no network' >&2\nexit 11\n");
        RecordingSeam seam;
        // Made with new because the test deletes the window while TQSL is still running.
        auto* w = new wndLotW;
        w->txtTQSLSoftwarePath->setText(script);
        w->txtLoTWUserName->setText("n0call");
        w->txtLoTWStationLocation->setText(kLocation);
        seam.answers << 0;
        w->btnAllContactsNotUpLoaded_Pressed();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("started")), kWait);
        QVERIFY(!tqslIdle());
        QCOMPARE(w->lblStatus->text(), QStringLiteral("2 contact(s) prepared. Starting TQSL...")); // still waiting

        const QByteArray adi = testsupport::readText(wndLotW::PrepareTemporaryADIFFile()).toUtf8();
        // Both buttons have to refuse before they prepare anything: TQSL may still be reading
        // LoTW.adi, and a new file would change the upload under way. So the file stays the same
        // and no second question is asked.
        w->btnSelected_Pressed();
        w->btnAllContactsNotUpLoaded_Pressed();
        const QString refused = "TQSL is still running the previous upload. Please wait until it has finished.";
        QCOMPARE(seam.messages, (QStringList{refused, refused}));
        QCOMPARE(seam.questions.size(), 1);
        QCOMPARE(testsupport::readText(wndLotW::PrepareTemporaryADIFFile()).toUtf8(), adi); // untouched
        delete w;

        // Opening and closing the pipe lets the stand-in go on (once it reads it).
        bool released = false;
        const auto release = [&] {
            // With O_NONBLOCK the open fails while no reader has the pipe open, so it does not
            // hang but is tried again. Closing then gives cat its end of file.
            const int fd = released ? -1 : ::open(QFile::encodeName(go).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
                released = true;
            }
            // The QTRY macro evaluates its condition once more after it has come true. Because
            // released is remembered, that call answers true without opening the pipe again.
            return released;
        };
        QTRY_VERIFY_WITH_TIMEOUT(release(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(seam.messages.size(), 3, kWait);
        QCOMPARE(seam.messages.last(), "TQSL ended with exit code 11" + kNotMarked
                                           + "\n\nLast lines from TQSL:\nUpload failed: no network");
        // The window that started the upload is gone, so the message gets the main window as its
        // parent.
        QCOMPARE(seam.messageParents.last(), static_cast<QWidget*>(&main));
        QVERIFY(tqslIdle());
        QCOMPARE(allFlags(), (QStringList{"", ""}));
    }

    // "Selected Contacts" sends exactly the rows selected in the main list,
    // processed or not and whatever their station, in date and time order.
    void selectedContactsGoToTQSL()
    {
        QList<ContactValues> rows = NumberedContacts(4);
        // Key 3 is already processed and key 4 belongs to W1AW. "All Contacts Not Uploaded" would
        // leave both out, so their arrival in the file shows that the selection alone decides.
        rows[2]["QSOFlags"] = "L";
        rows[3]["My_Call"] = "W1AW";
        OpenContactsDb(rows);
        Window1& main = Window1::instance();
        // The list has to show the table just opened, since the selection below goes by its rows.
        main.ReloadContacts();
        QTemporaryDir dir;
        const QString stub = writeStub(dir.path() + "/stub");
        RecordingSeam seam;
        wndLotW w;
        w.txtTQSLSoftwarePath->setText(stub);
        w.txtLoTWStationLocation->setText(kLocation);

        // An empty bit array clears the selection, and the handler is then called by hand to pass
        // the change on to the main window.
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
        QTRY_VERIFY_WITH_TIMEOUT(tqslIdle(), kWait);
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
        // Only blanks count as no location. The check comes after the file is prepared, so the
        // status still speaks of a start and LoTW.adi exists, but no run begins.
        w.txtLoTWStationLocation->setText("  ");
        w.btnAllContactsNotUpLoaded_Pressed();
        QCOMPARE(seam.messages, QStringList{"Please enter the TQSL Station Location."});
        QCOMPARE(w.lblStatus->text(), QStringLiteral("1 contact(s) prepared. Starting TQSL..."));
        QVERIFY(QFile::exists(QDir(modPaths::GetPrivateTempFolder()).filePath("LoTW.adi")));
        // A run is watched from its start until its end is handled: the
        // command has returned without one, so none was started.
        QVERIFY(tqslIdle());

        seam.messages.clear();
        // The path does not exist, so the window names it in the message and does not try to start
        // anything.
        w.txtTQSLSoftwarePath->setText(dir.filePath("missing tqsl"));
        w.btnOpenTQSL_Pressed();
        QCOMPARE(seam.messages, QStringList{"TQSL could not be found at:\n" + dir.filePath("missing tqsl")});
        QVERIFY(tqslIdle());
    }

    void reportMarksWhatItLists()
    {
        QList<ContactValues> rows = NumberedContacts(3);
        OpenContactsDb(rows);
        // K0 and K1 are keys 1 and 2, while K9 is not in the table: two matched, one not found.
        // Key 3 (K2) is not in the report and must stay without a letter.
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
        // The log is emptied so that the search for the password at the end covers this download
        // only.
        modLog::Clear();
        RecordingSeam seam;
        wndLotW w;
        w.btnAllSince_Pressed();
        QCOMPARE(w.lblStatusDownLoads->text(), QStringLiteral("Downloading LoTW QSOs..."));
        // The first download is still running, as its reply needs the event loop. The second press
        // is refused, and the single request counted below shows that nothing was sent for it.
        w.btnConfirmedSince_Pressed();
        QCOMPARE(seam.messages, QStringList{"A LoTW download is already in progress."});
        QTRY_VERIFY_WITH_TIMEOUT(seam.messages.size() == 2, kWait);
        modSettings::TestMode = false;
        QCOMPARE(seam.messages.last(), QStringLiteral("LoTW sync complete.\n\nMatched in Orvandel: 2\nNot found in Orvandel: 1"));
        QCOMPARE(ContactColumn(1, "QSOFlags"), QStringLiteral("L"));
        QCOMPARE(ContactColumn(2, "QSOFlags"), QStringLiteral("L"));
        QCOMPARE(ContactColumn(3, "QSOFlags"), QString());
        QCOMPARE(w.btnAllSince->text(), QStringLiteral("All Since 2024-05-01"));
        // The time in the report's header becomes the starting point of the next download. The
        // request itself went out with the old one, 2024-04-01 10:00:00, as checked further down.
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
        // "d#e" is a piece of the password as typed, which the log must not contain.
        QVERIFY(!log.readAll().contains("d#e"));
    }

    void unsuccessfulDownloads_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("status");
        // The fake expects the password "other" in each row and the window sends the one from
        // init. In this row nothing else goes wrong, so the refused login is what shows.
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
        // Comes after the fake has started, since starting it points LoTW's address at the fake.
        if (failure == "closed")
            logbooks::net::SetBaseForTesting(logbooks::net::Service::LoTW, ClosedPortBase());
        // Short enough to end well within the test's own wait; init sets it back for the next row.
        if (failure == "silent")
            logbooks::net::SetTransferTimeoutForTesting(200);
        modSettings::LoTWLastQSL = "2024-01-01";
        RecordingSeam seam;
        wndLotW w;
        w.btnConfirmedSince_Pressed();
        QTRY_VERIFY_WITH_TIMEOUT(!seam.messages.isEmpty(), kWait);
        QCOMPARE(seam.messages, QStringList{message});
        QCOMPARE(w.lblStatusDownLoads->text(), status);
        // The download has to be marked as over even when it fails, or each later one would be
        // refused as already in progress.
        QVERIFY(!w.mLoTWDownloadInProgress && w.mLoTWDownloadMode.isEmpty());
        // A failed download must not move the starting point, or the confirmations between the two
        // dates would never be asked for.
        QCOMPARE(modSettings::LoTWLastQSL, QStringLiteral("2024-01-01"));
        QCOMPARE(ContactColumn(1, "QSOFlags"), QString());
    }
};

ORV_TEST_MAIN(TestLoTW)
#include "test_lotw.moc"
