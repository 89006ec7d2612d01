#include "core/App.h"

#include "core/Errors.h"

#include <SQLiteCpp/Database.h>

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

Application::~Application() { setDb(nullptr); }

Application& App() { return *static_cast<Application*>(QCoreApplication::instance()); }

void Application::setDb(std::unique_ptr<SQLite::Database> db)
{
    if (mDb)
        Q_EMIT dbReleasing();
    ++mDbGeneration;
    mDb = std::move(db);
}

std::unique_ptr<SQLite::Database> Application::takeDb()
{
    if (mDb)
        Q_EMIT dbReleasing();
    ++mDbGeneration;
    return std::move(mDb);
}

void Application::openDb(const QString& path)
{
    setDb(std::make_unique<SQLite::Database>(path.toStdString(),
                                             SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE));
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        Event_UnhandledException(e);
    } catch (...) {
    }
    return false;
}

bool Application::Event_UnhandledException(const std::exception&) { return false; }
