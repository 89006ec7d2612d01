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
