#pragma once
// Test entry point: every test runs inside the program's own application
// object, with a fresh HOME and XDG folders so the per-user folders
// (application data, desktop, documents) are private to the run.
#include "core/App.h"

#include <QTemporaryDir>
#include <QTest>

namespace testsupport {
// Points HOME and the XDG folders into dir; call before the application exists.
void isolateUserFolders(const QString& dir);
}

#define ORV_TEST_MAIN(TestClass)                                                \
    int main(int argc, char** argv)                                             \
    {                                                                           \
        QTemporaryDir home;                                                     \
        testsupport::isolateUserFolders(home.path());                           \
        Application app(argc, argv);                                            \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                \
        TestClass tc;                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                              \
        return QTest::qExec(&tc, argc, argv);                                   \
    }
