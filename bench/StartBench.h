#pragma once
// Shared by the benchmarks of whole starts: the per-user setting they start
// with, and a log of contacts as an operator keeps one.
#include "core/App.h"
#include "core/Secrets.h"
#include "core/modPaths.h"
#include "database/ContactsSchema.h"
#include "mainwindow/Window1.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <cstdio>
#include <cstdlib>

namespace bench {

// A keyring in memory and settings of an earlier run that keep the card
// folder and put the startup backups in a folder of their own; `database`
// is where the start looks for the log.
class StartSettings {
public:
    StartSettings()
    {
        secrets::setStore(&mKeyring);
        QFile settings(modPaths::GetAppDataFolder() + "/Orvandel.ovd");
        settings.open(QIODevice::WriteOnly);
        settings.write("SetupVersion=1\nKeepCards=1\nDefaultBULoc=" + mBackups.filePath("OrvandelBackup").toUtf8()
                       + "\n");
    }
    ~StartSettings() { secrets::setStore(nullptr); }
    StartSettings(const StartSettings&) = delete;
    StartSettings& operator=(const StartSettings&) = delete;

    const QString database = modPaths::GetAppDataFolder() + "/database/Orvandel.sqlite";

private:
    secrets::MemoryStore mKeyring;
    QTemporaryDir mBackups;
};

// A new log of `count` contacts, 40 a day, each with its own call, date and
// time, then `twins` of them again spread over them with the band in lower
// case (as the import stored what a logger had stored before the duplicate
// rule left case out).
inline void MakeLogOfDays(const QString& path, int count, int twins = 0)
{
    QFile::remove(path);
    QDir().mkpath(QFileInfo(path).path());
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(ContactsSchema::kCreateTable);
    SQLite::Transaction tx(db);
    SQLite::Statement insert(db,
                             "INSERT INTO Contacts (Callsign, ContactDate, ContactTime, Band, Mode, "
                             "QSOFlags, QSL_Sent, QSL_Rcvd, RST_Sent, RST_Rcvd, fldFrequency, fldPower, "
                             "Comment, My_Sig_Info, Sig_Info, YOUR_GRID, THEIR_GRID, LastCardSentFile, "
                             "LastCardSentTimestamp, My_Call, POTA_Logged, SAT_NAME) VALUES "
                             "(?, ?, ?, ?, ?, '', '', '', '59', '57', ?, '100', ?, '', '', 'FN42', "
                             "'EM12', '', '', 'K1ABC', '', '')");
    static const char* bands[] = {"160M", "80M", "40M", "20M", "15M", "10M"};
    static const char* modes[] = {"SSB", "CW", "FT8", "FT4"};
    const auto add = [&insert](int i, bool twin) {
        const QDate day = QDate(2010, 1, 1).addDays(i / 40);
        const QString band = QString::fromLatin1(bands[i % 6]);
        insert.bind(1, QStringLiteral("W%1XYZ").arg(i % 9973).toStdString());
        insert.bind(2, day.toString(Qt::ISODate).toStdString());
        insert.bind(3, QTime(0, 0).addSecs((i % 40) * 1800 + i % 60).toString("HH:mm").toStdString());
        insert.bind(4, (twin ? band.toLower() : band).toStdString());
        insert.bind(5, modes[i % 4]);
        insert.bind(6, "14.074");
        insert.bind(7, i % 3 ? "tnx fer the QSO, 73" : "worked from the park, good signal both ways");
        insert.exec();
        insert.reset();
    };
    for (int i = 0; i < count; ++i)
        add(i, false);
    for (int j = 0; j < twins; ++j)
        add(int(qint64(j) * count / twins), true);
    tx.commit();
}

// After a start (`started`: what Event_Opening answered), the main window
// shown and painted as the operator first sees it. A failed start ends the
// benchmark.
inline void ShowMainWindow(bool started)
{
    if (!started) {
        std::printf("start FAILED\n");
        std::exit(1);
    }
    Window1& window = Window1::instance();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::printf("# window not exposed\n");
    QCoreApplication::processEvents();
}

// The program's end after a start: the lock removed, the window and the
// connection gone.
inline void EndStart()
{
    App().Event_Closing();
    Window1::destroyInstance();
    Application::closeDb(App().takeDb());
}

} // namespace bench
