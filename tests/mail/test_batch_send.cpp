// The batch send with lookups answered by the test: pauses, refusals,
// "not found", lookup failures, Stop, an SMTP failure and the watchdog.
#include "MailSendFixture.h"
#include "Deadlines.h"
#include "TestMain.h"

#include "mainwindow/ConRightPanel.h"

#include <QLabel>
#include <QTimer>

using namespace mailtest;

namespace {

// How the fake service answers each call sign ("ok" when not listed).
QMap<QString, QString> gAnswers;

void AnswerLookups()
{
    Window1::sBatchLookupForTests = [](Window1& w) {
        QTimer::singleShot(0, &w, [&w] {
            const QString answer = gAnswers.value(w.CurrentCallsign(), "ok");
            if (answer == "silent")
                return;
            w.mQRZLookupPK = w.CurrentContactKey();
            w.mQRZLookupCall = w.CurrentCallsign();
            if (answer == "notfound")
                w.BatchLookupNotFound();
            else if (answer == "fail")
                w.BatchLookupFailed("Session timeout");
            else {
                GiveLookup(w, w.CurrentCallsign().toLower() + "@example.net",
                           answer == "noeqsl" ? "NOEQSL" : QString());
                if (answer == "smtpDown") {
                    w.mOfflineMode = false;
                    modSettings::EmailSMTPPort = 1; // nothing listens there
                }
                w.BatchLookupSucceeded();
            }
        });
    };
}

// Every text the process status line showed while the batch ran.
struct StatusRecorder {
    QStringList texts;
    QTimer timer;
    explicit StatusRecorder(Window1& w)
    {
        QObject::connect(&timer, &QTimer::timeout, [this, &w] {
            const QString t = listtest::StatusLine(w);
            if (texts.isEmpty() || texts.last() != t)
                texts << t;
        });
        timer.start(2);
    }
};

// Nothing of a batch is under way that could still send or mark a card:
// it has ended, none of its timers is armed and no transfer runs.
bool BatchAtRest(Window1& w)
{
    for (QTimer* t : {w.mBatchContinueTimer, w.mBatchDelayTimer, w.mBatchLookupWatchdog})
        if (t && t->isActive())
            return false;
    return !w.mBatchRunning && !w.mIsSending && mail::SmtpClient::ActiveTransfers() == 0;
}

Window1& OpenBatch(const QList<ContactValues>& rows)
{
    Window1& w = OpenWindow(rows);
    w.mOfflineMode = true;
    w.lbContacts->selectAllRows();
    gAnswers.clear();
    AnswerLookups();
    return w;
}

} // namespace

class TestBatchSend : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        Window1::sBatchLookupForTests = nullptr;
        mail::SmtpClient::SetTimeoutsForTesting(0, 0);
    }

    // Five contacts, one refused: pauses after the 2nd and 4th delivered card.
    void pausesCountDeliveredCards()
    {
        Window1& w = OpenBatch({Contact("K1A"), Contact("K1B", "2"), Contact("K1C"), Contact("K1D"), Contact("K1E")});
        modSettings::CardsBeforeDelay = 2;
        modSettings::DelaySeconds = 1;
        testsupport::RecordingSeam seam;
        StatusRecorder status(w);
        w.btnSendEmail_Pressed();
        QVERIFY(w.mBatchRunning);
        QCOMPARE(w.btnSendEmail->text(), QString("Stop"));
        QTRY_COMPARE_WITH_TIMEOUT(seam.messages, QStringList{"Batch send complete."}, testsupport::kPeerWaitMs);
        for (qint64 key : {1, 3, 4, 5})
            QCOMPARE(Flags(key), QString("M"));
        QCOMPARE(Flags(2), QString("2"));
        QVERIFY(status.texts.contains("Processing 1 of 5"));
        QVERIFY(status.texts.contains("Processing 5 of 5"));
        QCOMPARE(status.texts.count("Pausing 1 seconds..."), 2);
        // The second pause follows the 4th delivered card (the 5th contact).
        QVERIFY(status.texts.lastIndexOf("Pausing 1 seconds...") > status.texts.indexOf("Processing 5 of 5"));
        QCOMPARE(History().size(), 4);
        QCOMPARE(w.btnSendEmail->text(), QString("Send"));
        QVERIFY(!w.mBatchRunning);
    }

    // The list shows its second page; one selected contact there is refused.
    // The refusal changes its Status cell in place, and the rest of the page
    // is still sent (a reload would go back to the first page).
    void secondPageBatchWithARefusal()
    {
        QList<ContactValues> rows;
        for (int i = 0; i < 12; ++i)
            rows << Contact(QString("K1A") + QChar('A' + i));
        Window1& w = OpenWindow(rows);
        w.mOfflineMode = true;
        w.mPageSize = 5;
        w.LoadContactPagePreservingSelection(5);
        QCOMPARE(listtest::HeldKeys(w), listtest::KeyRange(6, 10));
        w.lbContacts->selectAllRows();
        gAnswers.clear();
        gAnswers["K1AG"] = "noeqsl"; // key 7
        AnswerLookups();
        testsupport::RecordingSeam seam;
        StatusRecorder status(w);
        w.btnSendEmail_Pressed();
        QVERIFY(w.mBatchRunning);
        QTRY_COMPARE_WITH_TIMEOUT(seam.messages, QStringList{"Batch send complete."}, testsupport::kPeerWaitMs);
        for (qint64 key = 1; key <= 12; ++key) {
            const QString expected = key == 7 ? "4" : (key >= 6 && key <= 10 ? "M" : QString());
            QCOMPARE(Flags(key), expected);
        }
        QVERIFY(status.texts.contains("Processing 5 of 5"));
        const QStringList history = History();
        QCOMPARE(history.size(), 5);
        QVERIFY(history.at(1).startsWith("K1AG|"));
        QVERIFY(history.at(1).contains("VIDIDUR or NOEQSL On QRZ"));
    }

    void notFoundGetsNoEmailAndGoesOn()
    {
        Window1& w = OpenBatch({Contact("K1A"), Contact("K1B"), Contact("K1C")});
        gAnswers["K1B"] = "notfound";
        testsupport::RecordingSeam seam;
        w.btnSendEmail_Pressed();
        QTRY_COMPARE_WITH_TIMEOUT(seam.messages, QStringList{"Batch send complete."}, testsupport::kPeerWaitMs);
        QCOMPARE(Flags(1), QString("M"));
        QCOMPARE(Flags(2), QString("1"));
        QCOMPARE(Flags(3), QString("M"));
        QVERIFY(History().at(1).contains("|No-Email: QRZ callsign not found|"));
    }

    void lookupFailureAborts_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("failure");
        QTest::newRow("service failure") << "fail" << "Session timeout";
        QTest::newRow("no answer at all") << "silent" << "No lookup result arrived.";
    }
    void lookupFailureAborts()
    {
        QFETCH(QString, answer);
        QFETCH(QString, failure);
        Window1::sBatchLookupWatchdogMs = 300;
        Window1& w = OpenBatch({Contact("K1A"), Contact("K1B"), Contact("K1C")});
        gAnswers["K1B"] = answer;
        testsupport::RecordingSeam seam;
        w.btnSendEmail_Pressed();
        const QString message = failure + "\n\nProcessing stopped. No No-Email status was assigned for this failure.";
        QTRY_COMPARE_WITH_TIMEOUT(seam.messages, QStringList{message}, testsupport::kPeerWaitMs);
        Window1::sBatchLookupWatchdogMs = 130000;
        QVERIFY(!w.mBatchRunning);
        QCOMPARE(listtest::StatusLine(w), QString("Processing stopped: QRZ lookup failed."));
        QCOMPARE(Flags(1), QString("M"));
        QCOMPARE(Flags(2), QString());
        QTRY_VERIFY_WITH_TIMEOUT(BatchAtRest(w), testsupport::kPeerWaitMs);
        QCOMPARE(Flags(3), QString());
    }

    void smtpFailureStopsAndKeepsEarlierCards()
    {
        Window1& w = OpenBatch({Contact("K1A"), Contact("K1B"), Contact("K1C")});
        gAnswers["K1B"] = "smtpDown";
        testsupport::RecordingSeam seam;
        w.btnSendEmail_Pressed();
        QTRY_COMPARE_WITH_TIMEOUT(seam.messages.size(), 1, testsupport::kPeerWaitMs);
        QVERIFY(seam.messages.first().startsWith("SMTP error:\n"));
        QCOMPARE(listtest::StatusLine(w), QString("Batch stopped: email delivery failed."));
        QVERIFY(!w.mBatchRunning);
        QCOMPARE(Flags(1), QString("M"));
        QCOMPARE(Flags(2), QString());
        QCOMPARE(Flags(3), QString());
    }

    void stopDuringAPause()
    {
        Window1& w = OpenBatch({Contact("K1A"), Contact("K1B"), Contact("K1C")});
        modSettings::CardsBeforeDelay = 1;
        modSettings::DelaySeconds = 30;
        testsupport::RecordingSeam seam;
        w.btnSendEmail_Pressed();
        QTRY_COMPARE_WITH_TIMEOUT(listtest::StatusLine(w), QString("Pausing 30 seconds..."), testsupport::kPeerWaitMs);
        w.btnSendEmail_Pressed();
        QVERIFY(!w.mBatchRunning);
        QCOMPARE(listtest::StatusLine(w), QString("Batch aborted by user."));
        QCOMPARE(w.btnSendEmail->text(), QString("Send"));
        QVERIFY(!w.mBatchDelayTimer->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(BatchAtRest(w), testsupport::kPeerWaitMs);
        QCOMPARE(Flags(2), QString());
        QVERIFY(seam.messages.isEmpty());
    }

    // Stop while a card is with the SMTP server: the batch ends; the
    // delivery that follows is still recorded, as for a single send.
    void stopDuringASend()
    {
        testsupport::SmtpPeer peer({.mode = "plain", .auth = "op:pw secret", .silent = "hold"});
        Window1& w = OpenBatch({Contact("K1A"), Contact("K1B")});
        w.mOfflineMode = false;
        UsePeer(peer, "NONE");
        testsupport::RecordingSeam seam;
        w.btnSendEmail_Pressed();
        QTRY_COMPARE_WITH_TIMEOUT(peer.silences(), QStringList{"DATA"}, testsupport::kPeerWaitMs);
        QVERIFY(w.mMailSocket);
        w.btnSendEmail_Pressed();
        QVERIFY(!w.mBatchRunning);
        peer.release();
        QTRY_COMPARE_WITH_TIMEOUT(Flags(1), QString("M"), testsupport::kPeerWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(BatchAtRest(w), testsupport::kPeerWaitMs);
        QCOMPARE(Flags(2), QString());
        QCOMPARE(peer.messages().size(), 1);
    }

    // A server that takes every card and never answers QUIT: nothing waits
    // for that answer, so the batch goes from card to card at once.
    void quitNeverAnswered()
    {
        testsupport::SmtpPeer peer({.mode = "plain", .auth = "op:pw secret", .silent = "quit"});
        Window1& w = OpenBatch({Contact("K1A"), Contact("K1B"), Contact("K1C")});
        w.mOfflineMode = false;
        UsePeer(peer, "NONE");
        mail::SmtpClient::SetTimeoutsForTesting(0, 0, 600000); // longer than any wait below
        testsupport::RecordingSeam seam;
        w.btnSendEmail_Pressed();
        QTRY_COMPARE_WITH_TIMEOUT(seam.messages, QStringList{"Batch send complete."}, testsupport::kPeerWaitMs);
        mail::SmtpClient::SetTimeoutsForTesting(0, 0);
        for (qint64 key : {1, 2, 3})
            QCOMPARE(Flags(key), QString("M"));
        QCOMPARE(peer.messages().size(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(peer.silences().count("QUIT"), 3, testsupport::kPeerWaitMs);
        QVERIFY(mail::SmtpClient::StopAllTransfers(10000));
    }

    // Stop while the card's file is being written: that card is not sent.
    void stopWhileTheCardIsWritten()
    {
        testsupport::SmtpPeer peer({.mode = "plain", .auth = "op:pw secret"});
        Window1& w = OpenWindow({Contact("K1A"), Contact("K1B")});
        UsePeer(peer, "NONE");
        w.lbContacts->selectAllRows();
        w.StartBatchEmailSend();
        w.mBatchContinueTimer->stop();
        w.SelectRowByPriKey(1);
        GiveLookup(w, "k1a@example.net");
        QVERIFY(w.SendCurrentEmail(false));
        QVERIFY(w.mIsSending);
        w.btnSendEmail_Pressed();
        QCOMPARE(listtest::StatusLine(w), QString("Batch aborted by user."));
        QTRY_VERIFY_WITH_TIMEOUT(!w.mIsSending, testsupport::kPeerWaitMs);
        QVERIFY(!w.mMailSocket);
        QCOMPARE(w.mPendingSentPriKey, 0);
        QCOMPARE(Flags(1), QString());
        QVERIFY(peer.messages().isEmpty());
    }

    // Rows the list no longer holds are skipped and counted at the end.
    void missingRowsAreReported()
    {
        Window1& w = OpenBatch({Contact("K1A"), Contact("K1B")});
        w.BuildBatchQueue();
        testsupport::RecordingSeam seam;
        w.StartBatchEmailSend();
        w.mBatchQueue.insert(1, 99); // a key no loaded row holds
        QTRY_COMPARE_WITH_TIMEOUT(seam.messages.size(), 1, testsupport::kPeerWaitMs);
        QCOMPARE(seam.messages.first(), QString("Batch send complete.\n\n1 selected contacts were skipped."));
        QCOMPARE(Flags(1), QString("M"));
        QCOMPARE(Flags(2), QString("M"));
        QVERIFY(testsupport::readText(modLog::GetLogFile()).contains("Batch: contact 99 is not in the list; skipped."));
    }

    // Contacts another program mailed after the rows were read (their
    // Status cells still empty) are not mailed again: "already flagged" is
    // read from the flags as stored.
    void flaggedElsewhereAfterTheRowsWereRead()
    {
        Window1& w = OpenBatch({Contact("K1A"), Contact("K1B"), Contact("K1C"), Contact("K1D")});
        {
            SQLite::Database other(App().db()->getFilename(), SQLite::OPEN_READWRITE);
            other.exec("UPDATE Contacts SET QSOFlags = 'M' WHERE PriKey IN (2, 4)");
        }
        QCOMPARE(w.lbContacts->cellText(1, 6), QString()); // the row as it was read
        testsupport::RecordingSeam seam;
        w.btnSendEmail_Pressed();
        QVERIFY(w.mBatchRunning);
        QTRY_COMPARE_WITH_TIMEOUT(seam.messages, QStringList{"Batch send complete."}, testsupport::kPeerWaitMs);
        QCOMPARE(History().size(), 2);
        QVERIFY(History()[0].startsWith("K1A|") && History()[1].startsWith("K1C|"));
        for (qint64 key : {2, 4}) {
            QCOMPARE(Flags(key), QString("M"));
            QCOMPARE(SentStamp(key), QString());
        }
        QCOMPARE(Flags(3), QString("M"));
    }

    void emptySelection()
    {
        Window1& w = OpenBatch({Contact("K1A")});
        w.lbContacts->setSelectedRowIndex(-1);
        testsupport::RecordingSeam seam;
        w.StartBatchEmailSend();
        QCOMPARE(seam.messages, QStringList{"Select one or more contacts first."});
        QVERIFY(!w.mBatchRunning);
    }
};

ORV_TEST_MAIN(TestBatchSend)
#include "test_batch_send.moc"
