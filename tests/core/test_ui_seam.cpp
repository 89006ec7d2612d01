#include "RecordingSeam.h"
#include "TestMain.h"

#include "core/DesktopOpener.h"
#include "core/Ui.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

// Records what is shown, but hands what is opened to the real opener.
class OpenerSeam : public testsupport::RecordingSeam {
public:
    int answered = 0; // how many openings the opener has ended
    void openUrl(const QUrl& url, std::function<void(const QString&)> done) override
    {
        openedUrls << url;
        ui::RunOpener(url, [this, done = std::move(done)](const QString& failure) {
            ++answered;
            done(failure);
        });
    }
};

// A stand-in for xdg-open that writes its arguments beside itself and ends
// with the given code. Beside the test program: a temporary folder may not
// allow programs to run.
QString writeOpener(const QTemporaryDir& dir, int exitCode)
{
    const QString path = dir.filePath(QStringLiteral("xdg-open"));
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return {};
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\nexit %2\n")
                     .arg(dir.filePath(QStringLiteral("arguments")))
                     .arg(exitCode)
                     .toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

class TestUiSeam : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void recordsMessagesAndAnswers()
    {
        testsupport::RecordingSeam seam;
        ui::Message(QStringLiteral("Hello"));
        seam.answers << 0;
        QCOMPARE(ui::Ask(QStringLiteral("Rebuild?"), QStringLiteral("Why"),
                         {QStringLiteral("Rebuild"), QStringLiteral("Cancel")}, 0, 1),
                 0);
        QCOMPARE(ui::Ask(QStringLiteral("Again?"), QString(),
                         {QStringLiteral("Rebuild"), QStringLiteral("Cancel")}, 0, 1),
                 1);
        QCOMPARE(seam.messages, QStringList{QStringLiteral("Hello")});
        QCOMPARE(seam.questions.size(), 2);
        ui::OpenPath(QStringLiteral("/tmp/x.txt"));
        QCOMPARE(seam.openedUrls.value(0), QUrl::fromLocalFile(QStringLiteral("/tmp/x.txt")));
    }

    // The opener is watched to its end: a code other than 0 (3: nothing on
    // the desktop handles the type) is told with the file or address and
    // the reason; an opener that cannot start is told too.
    void openerOutcomeIsTold_data()
    {
        QTest::addColumn<QUrl>("target");
        QTest::addColumn<int>("exitCode"); // -1: no opener program at all
        QTest::addColumn<QString>("message");
        const QUrl file = QUrl::fromLocalFile(QStringLiteral("/home/op/Orvandel Resources/Orvandel.pdf"));
        const QUrl site(QStringLiteral("https://example.org/help?call=Q1ABC"));
        const QString fileLine = QStringLiteral("Could not open the file:\n/home/op/Orvandel Resources/Orvandel.pdf\n");
        const QString siteLine = QStringLiteral("Could not open the address:\nhttps://example.org/help?call=Q1ABC\n");
        QTest::newRow("file opened") << file << 0 << QString();
        QTest::newRow("address opened") << site << 0 << QString();
        QTest::newRow("file, no program for the type")
            << file << 3 << fileLine + "No program on this desktop is set to open it (xdg-open exit code 3).";
        QTest::newRow("address, no program for the type")
            << site << 3 << siteLine + "No program on this desktop is set to open it (xdg-open exit code 3).";
        QTest::newRow("file, the program failed")
            << file << 4 << fileLine + "The program for it failed to open it (xdg-open exit code 4).";
        QTest::newRow("address, the program failed")
            << site << 4 << siteLine + "The program for it failed to open it (xdg-open exit code 4).";
        QTest::newRow("no opener installed")
            << site << -1
            << siteLine + "The desktop's opener xdg-open could not be started; is the xdg-utils package installed?";
    }
    void openerOutcomeIsTold()
    {
        QFETCH(QUrl, target);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QTemporaryDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/opener-XXXXXX"));
        QVERIFY(dir.isValid());
        const QString program = exitCode < 0 ? dir.filePath(QStringLiteral("xdg-open")) : writeOpener(dir, exitCode);
        QVERIFY(!program.isEmpty());
        ui::SetOpenerProgram(program);
        const auto restore = qScopeGuard([] { ui::SetOpenerProgram(QString()); });
        OpenerSeam seam;

        if (target.isLocalFile())
            ui::OpenPath(target.toLocalFile());
        else
            ui::OpenUrl(target);
        QCOMPARE(seam.messages, QStringList()); // nothing is waited for
        QTRY_COMPARE_WITH_TIMEOUT(seam.answered, 1, 30000);
        QCOMPARE(seam.messages, message.isEmpty() ? QStringList() : QStringList{message});
        if (exitCode >= 0) { // the file or address as the one argument
            QFile arguments(dir.filePath(QStringLiteral("arguments")));
            QVERIFY(arguments.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(arguments.readAll()),
                     (target.isLocalFile() ? target.toLocalFile() : target.toString()) + QLatin1Char('\n'));
        }
    }

    // What a box shows of a long text (a reply quoted whole).
    void boxText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString limit(ui::kMaxBoxText, u'a');
        const QString ellipsis(QChar(0x2026));
        QTest::newRow("short") << "Club Log upload failed." << "Club Log upload failed.";
        QTest::newRow("at the limit") << limit << limit;
        QTest::newRow("over it") << limit + "bbb" << limit + ellipsis;
        QTest::newRow("a megabyte") << QString(1 << 20, u'x') << QString(ui::kMaxBoxText, u'x') + ellipsis;
        QTest::newRow("no half character") << limit.left(ui::kMaxBoxText - 1) + QString::fromUcs4(U"\U0001F600") + "b"
                                           << limit.left(ui::kMaxBoxText - 1) + ellipsis;
    }
    void boxText()
    {
        QFETCH(QString, text);
        QTEST(ui::BoxText(text), "shown");
    }
};

ORV_TEST_MAIN(TestUiSeam)
#include "test_ui_seam.moc"
