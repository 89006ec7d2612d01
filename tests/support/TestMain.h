#pragma once
// Test entry point: every test runs inside the program's own application
// object, with a fresh HOME and XDG folders so the per-user folders
// (application data, desktop, documents) are private to the run, with an
// in-memory keyring. The build writes the program's resources (template
// database, pictures) beside the test programs too.
#include "core/App.h"
#include "core/Secrets.h"
#include "mainwindow/Window1.h"
#include "pota/modPOTASpots.h"
#include "RecordingSeam.h"

#include <QTemporaryDir>
#include <QTest>

namespace testsupport {
// Points HOME and the XDG folders into dir; call before the application exists.
void isolateUserFolders(const QString& dir);
// Tests have no use for the web engine's sandbox, and a normal user in a
// container without user namespaces has none: switched off for such users.
// For root nothing is set here, so that the program's own handling of root
// is what the tests run on. Call before the application exists.
void webEngineWithoutSandboxForUsers();

// Fresh per-user folders for one test case: HOME and the XDG folders point
// into a new temporary folder until this object goes.
class FreshUserFolders {
public:
    FreshUserFolders();
    ~FreshUserFolders();
    FreshUserFolders(const FreshUserFolders&) = delete;
    FreshUserFolders& operator=(const FreshUserFolders&) = delete;

    QString home() const { return mDir.path(); }
    // The program's application-data folder (it may not exist yet).
    QString appData() const;
    QString desktop() const;

private:
    QTemporaryDir mDir;
    QList<QPair<QByteArray, QByteArray>> mSaved;
};
// An in-memory keyring for one test case; the previous store comes back
// when it goes.
class ScopedKeyring {
public:
    ScopedKeyring() : mPrevious(secrets::setStore(&store)) {}
    ~ScopedKeyring() { secrets::setStore(mPrevious); }
    ScopedKeyring(const ScopedKeyring&) = delete;
    ScopedKeyring& operator=(const ScopedKeyring&) = delete;

    secrets::MemoryStore store;

private:
    secrets::Store* mPrevious;
};
} // namespace testsupport

#define ORV_TEST_MAIN(TestClass)                                                \
    int main(int argc, char** argv)                                             \
    {                                                                           \
        QTemporaryDir home;                                                     \
        testsupport::isolateUserFolders(home.path());                           \
        testsupport::webEngineWithoutSandboxForUsers();                         \
        Application app(argc, argv);                                            \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                \
        secrets::MemoryStore keyring;                                           \
        secrets::setStore(&keyring);                                            \
        Window1::sSelectionLookupsOn = false;                                   \
        modPOTASpots::ApiBaseUrl.clear(); /* no spot requests to the internet */ \
        testsupport::RecordingSeam unexpectedModals;                            \
        unexpectedModals.warnUnexpected = true;                                 \
        TestClass tc;                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                              \
        const int rc = QTest::qExec(&tc, argc, argv);                           \
        secrets::setStore(nullptr);                                             \
        return rc;                                                              \
    }
