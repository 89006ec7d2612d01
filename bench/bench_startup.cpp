// Times the start-up stages 9 to 21 on a generated 100,000-contact database:
// a first (cold) start that still has to build the duplicate index, then
// warm starts as an operator sees them every day. Run by hand:
//   build/bench/bench_startup [contacts]
#include "TestMain.h"
#include "BenchSupport.h"

#include "core/App.h"
#include "core/Secrets.h"
#include "core/modPaths.h"
#include "database/ContactsSchema.h"
#include "mainwindow/Window1.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <cstdio>

namespace {

void makeContacts(const QString& path, int count)
{
    QDir().mkpath(QFileInfo(path).path());
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(ContactsSchema::kCreateTable);
    SQLite::Transaction tx(db);
    SQLite::Statement insert(db,
                             "INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, "
                             "QSOFlags, QSL_Sent, QSL_Rcvd, RST_Sent, RST_Rcvd, fldFrequency, fldPower, "
                             "Comment, My_Sig_Info, Sig_Info, YOUR_GRID, THEIR_GRID, LastCardSentFile, "
                             "LastCardSentTimestamp, My_Call, POTA_Logged, SAT_NAME) VALUES "
                             "(?, ?, ?, ?, ?, '', '', '', '59', '57', ?, '100', 'tnx', '', '', 'FN42', "
                             "'EM12', '', '', 'K1ABC', '', '')");
    static const char* bands[] = {"160M", "80M", "40M", "20M", "15M", "10M"};
    static const char* modes[] = {"SSB", "CW", "FT8", "FT4"};
    for (int i = 0; i < count; ++i) {
        const QDate day = QDate(2010, 1, 1).addDays(i / 40);
        insert.bind(1, QStringLiteral("W%1XYZ").arg(i % 9973).toStdString());
        insert.bind(2, day.toString(Qt::ISODate).toStdString());
        insert.bind(3, QTime(0, 0).addSecs((i % 40) * 1800 + i % 60).toString("HH:mm").toStdString());
        insert.bind(4, bands[i % 6]);
        insert.bind(5, modes[i % 4]);
        insert.bind(6, "14.074");
        insert.exec();
        insert.reset();
    }
    tx.commit();
}

void runOnce(const char* label)
{
    // A backup is named by the second it is taken in: start in a new one.
    QThread::msleep(1000 - QTime::currentTime().msec() + 5);
    QList<QPair<int, qint64>> marks;
    QElapsedTimer clock;
    clock.start();
    App().stageHook = [&](int stage, const QString&) { marks << qMakePair(stage, clock.nsecsElapsed()); };
    const bool started = App().Event_Opening();
    marks << qMakePair(0, clock.nsecsElapsed());
    App().stageHook = nullptr;

    std::printf("%s start (%s)\n", label, started ? "ok" : "FAILED");
    qint64 from9 = -1;
    for (int i = 0; i + 1 < marks.size(); ++i) {
        const int stage = marks[i].first;
        if (stage < 9)
            continue;
        if (from9 < 0)
            from9 = marks[i].second;
        std::printf("  stage %2d  %8.2f ms\n", stage, (marks[i + 1].second - marks[i].second) / 1e6);
    }
    std::printf("  stages 9-21 in all: %.2f ms\n\n", (marks.last().second - from9) / 1e6);

    App().Event_Closing();
    Window1::destroyInstance();
    Application::closeDb(App().takeDb());
}

} // namespace

int main(int argc, char** argv)
{
    bench::Session session(argc, argv);
    session.seam.warnUnexpected = true;
    secrets::MemoryStore keyring;
    secrets::setStore(&keyring);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;

    QTemporaryDir backups;
    const QString appData = modPaths::GetAppDataFolder();
    QFile settings(appData + "/Orvandel.ovd");
    settings.open(QIODevice::WriteOnly);
    settings.write("SetupVersion=1\nKeepCards=1\nDefaultBULoc=" + backups.filePath("OrvandelBackup").toUtf8()
                   + "\n");
    settings.close();

    QElapsedTimer made;
    made.start();
    makeContacts(appData + "/database/Orvandel.sqlite", count);
    std::printf("generated %d contacts in %.0f ms\n\n", count, made.nsecsElapsed() / 1e6);

    runOnce("cold");
    for (int i = 1; i <= 3; ++i)
        runOnce(qPrintable(QStringLiteral("warm %1").arg(i)));
    secrets::setStore(nullptr);
    return 0;
}
