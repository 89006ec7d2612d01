// The helper that drives a job slice by slice: it ends when the job gets
// where it should, and gives up, saying why, on a job that stops short of
// it or never gets there.
#include "Deadlines.h"
#include "TestMain.h"

#include <QRegularExpression>

class TestDeadlines : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runSlicesUntil_data()
    {
        QTest::addColumn<int>("reachedAt"); // the slice after which the job is there; -1: never
        QTest::addColumn<int>("endsAt");    // the slice after which the job stops; -1: never
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("warning"); // a pattern; "" for none
        QTest::newRow("gets there") << 3 << -1 << true << "";
        QTest::newRow("gets there as it ends") << 3 << 3 << true << "";
        QTest::newRow("stops short")
            << -1 << 3 << false << "^Waited for the job: the job stopped short of it; 3 slices run$";
        QTest::newRow("never ends")
            << -1 << -1 << false << "^Waited for the job: not within the deadline; [1-9][0-9]* slices run$";
    }
    void runSlicesUntil()
    {
        QFETCH(int, reachedAt);
        QFETCH(int, endsAt);
        QFETCH(bool, result);
        QFETCH(QString, warning);
        int slices = 0;
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
        // A helper that never gives up fails here instead of hanging the run.
        const QDeadlineTimer farPast(testsupport::kPeerWaitMs / 3);
        const auto slice = [&] {
            ++slices;
            if (farPast.hasExpired())
                QFAIL("the helper went on far past its deadline");
        };
        const bool done = testsupport::RunSlicesUntil(
            "the job", [&] { return reachedAt >= 0 && slices >= reachedAt; }, slice,
            [&] { return QString::number(slices) + QStringLiteral(" slices run"); },
            [&] { return endsAt >= 0 && slices >= endsAt; }, 200);
        QCOMPARE(done, result);
        if (reachedAt >= 0)
            QCOMPARE(slices, reachedAt);
    }
};

ORV_TEST_MAIN(TestDeadlines)
#include "test_deadlines.moc"
