// A Qt plugin that sends the real program a quit signal from inside one of
// its SQLite statements: loaded into `orvandel` through
// QT_QPA_GENERIC_PLUGINS=orvquitat, it watches every connection the program
// opens, and when the statement whose text is ORVANDEL_QUIT_AT_SQL begins to
// run it raises the signal ORVANDEL_QUIT_SIGNAL on that thread. The
// program's handler has then run before the statement's first row is read,
// so the statement is running when the signal comes, however fast or
// loaded the machine. It reports that on standard output
// ("signal N during: SQL"), once, and the thread it ran on ("on the
// window's thread" or "aside"). Qt and SQLite only: nothing of the program
// is linked.
#include <QCoreApplication>
#include <QGenericPlugin>
#include <QObject>
#include <QThread>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <sqlite3.h>

namespace {

std::atomic_flag gRaised = ATOMIC_FLAG_INIT;

// SQLITE_TRACE_STMT: the statement's own text as it starts (a trigger's
// start comes as a "--" comment instead).
int onStatementStart(unsigned, void*, void*, void* text)
{
    const QByteArray target = qgetenv("ORVANDEL_QUIT_AT_SQL");
    if (target.isEmpty() || target != static_cast<const char*>(text) || gRaised.test_and_set())
        return 0;
    const int signal = qEnvironmentVariableIntValue("ORVANDEL_QUIT_SIGNAL");
    const bool windowThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    std::printf("signal %d during: %s\n%s\n", signal, target.constData(),
                windowThread ? "on the window's thread" : "aside");
    std::fflush(stdout);
    std::raise(signal);
    return 0;
}

int watchConnection(sqlite3* db, char**, const sqlite3_api_routines*)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, onStatementStart, nullptr);
    return SQLITE_OK;
}

} // namespace

class QuitAtStatementPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "quitat.json")

public:
    // Asked for by its one key only; called as the application object is
    // made, before the start opens the log.
    QObject* create(const QString&, const QString&) override
    {
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(watchConnection));
        return new QObject(this);
    }
};

#include "QuitAtStatement.moc"
