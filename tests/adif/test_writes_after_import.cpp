// After a file import and one read by another program, the program's next
// writes (a flag, an edit in the record editor, a card's mail mark) are
// read by another program at once and survive a kill; another program's
// write between two of the program's, then a quit, leaves the log whole
// with nothing lost. The program is this test run again as a child process
// (its function program()), told what to do a line at a time: a kill needs
// a process of its own, and the test's own process must not hold the log
// open, or its lock would keep the write-ahead log in place whatever the
// program did.
#include "Deadlines.h"
#include "LogOutsider.h"
#include "RecordingSeam.h"
#include "TestFiles.h"
#include "TestMain.h"

#include "database/ContactsSchema.h"
#include "database/modDBTools.h"
#include "mainwindow/Window1.h"
#include "recordeditor/ContactStore.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <cstdio>

namespace {

constexpr int kImported = 122;

// The record editor's values of a stored row.
recordeditor::ContactValues editorValues(const QHash<QString, QString>& row)
{
    recordeditor::ContactValues v;
    v.callsign = row["Callsign"];
    v.date = row["ContactDate"];
    v.time = row["ContactTime"];
    v.band = row["Band"];
    v.mode = row["Mode"];
    v.myCall = row["My_Call"];
    v.flags = row["QSOFlags"];
    v.rstSent = row["RST_Sent"];
    v.frequency = row["fldFrequency"];
    v.power = row["fldPower"];
    v.rstRcvd = row["RST_Rcvd"];
    v.comment = row["Comment"];
    v.yourPark = row["My_Sig_Info"];
    v.theirPark = row["Sig_Info"];
    v.yourGrid = row["YOUR_GRID"];
    v.theirGrid = row["THEIR_GRID"];
    v.cardFile = row["LastCardSentFile"];
    v.cardTimestamp = row["LastCardSentTimestamp"];
    v.satName = row["SAT_NAME"];
    return v;
}

// In the child: does what one line asks, through the program's own code,
// and says how it went.
QString carryOut(const QList<QByteArray>& words)
{
    Window1& w = Window1::instance();
    const QByteArray what = words.value(0);
    const qint64 key = words.value(1).toLongLong();
    const QString text = QString::fromUtf8(words.value(2));
    if (what == "import") {
        w.StartADIFImport(QString::fromUtf8(words.value(1)));
        if (!QTest::qWaitFor([&w] { return !w.mImpInProgress; }, testsupport::kPeerWaitMs))
            return QStringLiteral("the import did not end");
        return QStringLiteral("imported %1").arg(w.mImpInserted);
    }
    if (what == "flag")
        return w.SetQSOFlagForPriKey(key, text) ? QStringLiteral("done") : QStringLiteral("failed");
    if (what == "edit") {
        const auto row = recordeditor::ContactStore::ReadRow(key);
        if (!row)
            return QStringLiteral("no such contact");
        recordeditor::ContactValues values = editorValues(*row);
        values.comment = text;
        recordeditor::ContactStore::Update(key, values, recordeditor::ContactStore::KeyColumns().set());
        return QStringLiteral("done");
    }
    if (what == "mark") {
        w.UpdateSendMetadataForPriKey(key, text);
        return QStringLiteral("done");
    }
    return QStringLiteral("unknown: ") + QString::fromUtf8(what);
}

// The program, run as a child of the test: it answers each line it is told.
class ChildProgram {
public:
    explicit ChildProgram(const QString& log, const QString& tempFolder)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORV_LIVE_LOG"), log);
        // Its private folders go where the test removes them: a kill leaves them.
        env.insert(QStringLiteral("TMPDIR"), tempFolder);
        mProcess.setProcessEnvironment(env);
        mProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mProcess.start(QCoreApplication::applicationFilePath(), {QStringLiteral("program")});
    }
    ~ChildProgram() { testsupport::KillProgram(mProcess); }

    qint64 pid() const { return mProcess.processId(); }

    // Its answer to one line (empty when it gave none).
    QString ask(const QByteArray& line)
    {
        mProcess.write(line + '\n');
        for (;;) {
            const QByteArray answer = testsupport::LineWithin(mProcess, "the program", testsupport::kProgramRunDeadlineMs);
            if (answer.isEmpty() && mProcess.state() == QProcess::NotRunning)
                return {};
            if (answer.startsWith("answer "))
                return QString::fromUtf8(answer.mid(7));
        }
    }

    void kill() { testsupport::KillProgram(mProcess); }

    // Asks it to end as the program ends; true when it did, normally.
    bool quit()
    {
        mProcess.write("quit\n");
        return testsupport::FinishWithin(mProcess, "the program", testsupport::kProgramRunDeadlineMs)
               && mProcess.exitStatus() == QProcess::NormalExit && mProcess.exitCode() == 0;
    }

private:
    QProcess mProcess;
};

QString readOutside(const QString& log, const QString& sql) { return testsupport::OutsideRead(log, sql).join('\n'); }

} // namespace

class TestWritesAfterImport : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> mDir;
    QString mLog;
    std::unique_ptr<ChildProgram> mProgram;

    // A new log (as the template makes it, closed again: this process holds
    // no connection), the program started on it, a file imported, and one
    // read by another program.
    void importThenReadOutside()
    {
        mDir = std::make_unique<QTemporaryDir>();
        mLog = mDir->filePath(QStringLiteral("Orvandel.sqlite"));
        SQLite::Database(mLog.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
            .exec(ContactsSchema::kCreateTable);
        const QString adif = mDir->filePath(QStringLiteral("other-logger.adi"));
        QFile file(adif);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(testsupport::adifRecords(kImported)) > 0);
        file.close();
        QVERIFY(QDir().mkpath(mDir->filePath(QStringLiteral("tmp"))));

        mProgram = std::make_unique<ChildProgram>(mLog, mDir->filePath(QStringLiteral("tmp")));
        QCOMPARE(mProgram->ask("import " + QFile::encodeName(adif)), QStringLiteral("imported %1").arg(kImported));
        QCOMPARE(readOutside(mLog, "SELECT COUNT(*) FROM Contacts"), QString::number(kImported));
        QVERIFY(QFileInfo::exists(mLog + QStringLiteral("-wal")));
        QCOMPARE(testsupport::SharedLockOf(mLog, mProgram->pid()), QStringLiteral("held"));
    }

private Q_SLOTS:
    void cleanup()
    {
        mProgram.reset();
        mDir.reset();
    }

    // The program's side; run by the other tests only.
    void program()
    {
        const QString log = qEnvironmentVariable("ORV_LIVE_LOG");
        if (log.isEmpty())
            QSKIP("the program's side of the other tests, run by them as a child");
        testsupport::RecordingSeam seam;
        Window1::instance();
        App().openDb(log);
        modDBTools::ApplyLiveConnectionSettings();
        QFile in;
        QVERIFY(in.open(stdin, QIODevice::ReadOnly));
        for (QByteArray line; !(line = in.readLine().trimmed()).isEmpty() && line != "quit";) {
            std::printf("answer %s\n", carryOut(line.split(' ')).toUtf8().constData());
            std::fflush(stdout);
        }
    }

    void writesReadAtOnceAndKeptThroughAKill()
    {
        importThenReadOutside();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(mProgram->ask("flag 5 3"), QStringLiteral("done"));
        QCOMPARE(readOutside(mLog, "SELECT QSOFlags FROM Contacts WHERE PriKey = 5"), QStringLiteral("3"));
        QCOMPARE(mProgram->ask("edit 6 edited"), QStringLiteral("done"));
        QCOMPARE(readOutside(mLog, "SELECT Comment FROM Contacts WHERE PriKey = 6"), QStringLiteral("edited"));
        QCOMPARE(mProgram->ask("mark 7 card.jpg"), QStringLiteral("done"));
        QCOMPARE(readOutside(mLog, "SELECT LastCardSentFile FROM Contacts WHERE PriKey = 7"),
                 QStringLiteral("card.jpg"));

        mProgram->kill();
        QCOMPARE(readOutside(mLog, "PRAGMA integrity_check"), QStringLiteral("ok"));
        QCOMPARE(readOutside(mLog, "SELECT COUNT(*), (SELECT QSOFlags FROM Contacts WHERE PriKey = 5), "
                                   "(SELECT Comment FROM Contacts WHERE PriKey = 6), "
                                   "(SELECT LastCardSentFile FROM Contacts WHERE PriKey = 7) FROM Contacts"),
                 QStringLiteral("%1\t3\tedited\tcard.jpg").arg(kImported));
    }

    void anotherProgramsWriteBetweenTwoThenAQuit()
    {
        importThenReadOutside();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(mProgram->ask("flag 5 3"), QStringLiteral("done"));
        QVERIFY(testsupport::OutsideWrite(
            mLog, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                  "INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, My_Call) "
                  "SELECT 'W' || i || 'OUT', '2024-04-01', '12:00', '40M', 'CW', 'N0CALL' FROM n"));
        QCOMPARE(mProgram->ask("flag 6 3"), QStringLiteral("done"));
        QVERIFY(mProgram->quit());

        QCOMPARE(readOutside(mLog, "PRAGMA integrity_check"), QStringLiteral("ok"));
        QCOMPARE(readOutside(mLog, "SELECT COUNT(*), (SELECT QSOFlags FROM Contacts WHERE PriKey = 5), "
                                   "(SELECT QSOFlags FROM Contacts WHERE PriKey = 6) FROM Contacts"),
                 QStringLiteral("%1\t3\t3").arg(kImported + 3000));
    }
};

ORV_TEST_MAIN(TestWritesAfterImport)
#include "test_writes_after_import.moc"
