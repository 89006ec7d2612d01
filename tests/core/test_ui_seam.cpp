#include "RecordingSeam.h"
#include "TestMain.h"

#include "core/Ui.h"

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
        QVERIFY(ui::OpenPath(QStringLiteral("/tmp/x.txt")));
        QCOMPARE(seam.openedUrls.value(0), QUrl::fromLocalFile(QStringLiteral("/tmp/x.txt")));
    }
};

ORV_TEST_MAIN(TestUiSeam)
#include "test_ui_seam.moc"
