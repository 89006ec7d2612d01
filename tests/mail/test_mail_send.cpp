// The send of the selected contact: the pre-send rules, the delivery and
// what it records, failures, the in-flight guard, stale results, the
// manual and one-time test sends, and the card commands with no contact.
#include "CheckMail.h"
#include "MailSendFixture.h"
#include "Deadlines.h"
#include "PrintedPage.h"
#include "TestMain.h"

#include "mail/wndEnterEmail.h"
#include "mainwindow/ConRightPanel.h"
#include "mainwindow/CurrentContact.h"
#include "menus/mnuOrvandel.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace mailtest;

namespace {

// Gives the local time d days ago as text for a contact's sent stamp. Fractions count, so 2.5 goes
// back 216000 seconds.
QString Days(double d) { return QDateTime::currentDateTime().addSecs(qint64(-d * 86400)).toString("yyyy-MM-dd HH:mm:ss"); }

} // namespace

// A send runs in two stages. SendCurrentEmail either refuses at once and returns false, or returns
// true and goes on from the event loop, where the hold-off is tested and the mail delivered. Tests
// of the second stage therefore wait on mIsSending, a flag or a message before they look. Contacts
// get keys from 1 in the order given to OpenWindow, and Flags, SentStamp and History read back
// what was recorded.
class TestMailSend : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each rule in three runs: recorded, in test mode (nothing written) and
    // silent (no box).
    void preSendRules_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("message");
        // The letter is the flag expected on the contact afterwards, and history the reason
        // expected in its history line. An empty history marks a rule that records nothing; the
        // "2" of the flagged row is there before the send.
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("history");
        QTest::newRow("no contact current") << "none" << "No contact is selected." << "" << "";
        QTest::newRow("lookup of another contact")
            << "otherLookup"
            << "A successful QRZ lookup is required before processing this card.\nNo contact flags were changed by "
               "this send attempt."
            << "" << "";
        QTest::newRow("already flagged")
            << "flagged"
            << "This contact is already flagged: Callsign is blacklisted.\n\nClick the QSO Flag cell, or use Cards > "
               "Clear Flag, then send again."
            << "2" << "";
        QTest::newRow("no address") << "noAddress"
                                    << "No recipient email address is available for the selected contact." << "1"
                                    << "No-Email";
        QTest::newRow("blacklisted") << "blacklist" << "This callsign is in your blacklist." << "2" << "Blacklisted";
        QTest::newRow("opt-out") << "optOut" << "QRZ indicates this station does not want QSO confirmation emails."
                                 << "4" << "VIDIDUR or NOEQSL On QRZ";
        QTest::newRow("hold-off") << "holdOff"
                                  << "E-mail was already sent recently (2.0 days ago).\n\nHold-off is set to 7 days."
                                  << "5" << "Hold-Off";
    }
    void preSendRules()
    {
        QFETCH(QString, rule);
        QFETCH(QString, message);
        QFETCH(QString, letter);
        QFETCH(QString, history);
        // The window is opened anew in each pass, so that a flag or history line written by one
        // run does not count in the next.
        for (const QString run : {"recorded", "test mode", "silent"}) {
            const bool flagged = rule == "flagged";
            Window1& w = OpenWindow({Contact("K1ABC", flagged ? "2" : QString(),
                                             rule == "holdOff" ? QVariant(Days(2.0)) : QVariant()),
                                     Contact("W1AW")});
            // The lookup decides two of the rules: one row gives it no address, the other a
            // keyword inside a longer word.
            GiveLookup(w, rule == "noAddress" ? QString() : "dx@example.net",
                       rule == "optOut" ? "pse qsl via bureau, novididur" : QString());
            // The sample contact replaces the opened one, so no contact is current although the
            // log has two.
            if (rule == "none")
                w.SetSampleGlobals();
            // Key 2 is W1AW while K1ABC, key 1, is current, so the lookup no longer belongs to the
            // card.
            if (rule == "otherLookup")
                w.mQRZLookupPK = 2;
            // Lower case with blanks around it: the entry has to be trimmed and compared without
            // regard to case to match K1ABC.
            if (rule == "blacklist")
                testsupport::writeFile(QDir(modPaths::GetAppDataFolder()).filePath("Blacklist.txt"), " k1abc \n");
            if (rule == "holdOff")
                modSettings::ResendHoldoffDays = 7;
            modSettings::TestMode = run == "test mode";
            testsupport::RecordingSeam seam;
            // The hold-off is tested once the card's file is written.
            const bool afterTheCard = rule == "holdOff";
            QCOMPARE(w.SendCurrentEmail(run != "silent"), afterTheCard);
            // After a refusal at once the flag is already down and this passes immediately; for
            // the hold-off it waits until the second stage has ended.
            QTRY_VERIFY_WITH_TIMEOUT(!w.mIsSending, testsupport::kPeerWaitMs);
            QCOMPARE(seam.messages, run == "silent" ? QStringList() : QStringList{message});
            const bool writes = run != "test mode" && !history.isEmpty();
            // In test mode the rule still stops the send and shows its box, but the contact keeps
            // the flag it had: none, or the "2" it came with.
            QCOMPARE(Flags(1), writes || flagged ? letter : QString());
            QCOMPARE(History().size(), writes ? 1 : 0);
            if (writes) {
                QVERIFY2(History().first().contains("|" + history + "|"), qPrintable(History().first()));
                QCOMPARE(w.lbContacts->cellText(0, 6).isEmpty(), false); // reloaded: the Status cell shows it
            }
            if (rule == "otherLookup") {
                // The mismatched lookup is marked as gone as well, not just refused for this one
                // send.
                QVERIFY(!w.mHasQRZData);
                QCOMPARE(listtest::StatusLine(w), QString("Card processing stopped: no successful QRZ lookup."));
            }
        }
    }

    // Both opt-out keywords, in any case and anywhere in the QSL
    // information, stop the send with "4"; text without them passes the
    // rule (the hold-off behind it stops the send instead).
    void optOutKeywords_data()
    {
        QTest::addColumn<QString>("qslInfo");
        QTest::addColumn<bool>("optedOut");
        QTest::newRow("VIDIDUR") << "VIDIDUR" << true;
        QTest::newRow("NOEQSL") << "NOEQSL" << true;
        QTest::newRow("noeqsl in lower case") << "qsl via buro, noeqsl" << true;
        QTest::newRow("vididur inside a word, blanks around") << "  pse novididur!  " << true;
        QTest::newRow("NoEqsl in mixed case inside a word") << "LoTW+NoEqslPlease" << true;
        QTest::newRow("neither") << "eQSL and LoTW welcome" << false;
        QTest::newRow("no QSL information") << "" << false;
    }
    void optOutKeywords()
    {
        QFETCH(QString, qslInfo);
        QFETCH(bool, optedOut);
        Window1& w = OpenWindow({Contact("K1ABC", QString(), Days(2.0))});
        GiveLookup(w, "dx@example.net", qslInfo);
        // A stamp 2.0 days old within 7 days makes the hold-off the next stop for text without a
        // keyword, so no server is needed in either case.
        modSettings::ResendHoldoffDays = 7;
        testsupport::RecordingSeam seam;
        // The opt-out rule refuses at once; the hold-off is checked once the
        // card file is written.
        QCOMPARE(w.SendCurrentEmail(true), !optedOut);
        QTRY_COMPARE_WITH_TIMEOUT(seam.messages.size(), 1, testsupport::kPeerWaitMs);
        if (optedOut)
            QCOMPARE(seam.messages.first(), QString("QRZ indicates this station does not want QSO confirmation emails."));
        else
            QVERIFY2(seam.messages.first().startsWith("E-mail was already sent recently"), qPrintable(seam.messages.first()));
        // Both outcomes leave one flag and one history line, so the letter and the reason are what
        // tell them apart.
        QCOMPARE(Flags(1), QString(optedOut ? "4" : "5"));
        QCOMPARE(History().size(), 1);
        QVERIFY(History().first().contains(optedOut ? "|VIDIDUR or NOEQSL On QRZ|" : "|Hold-Off|"));
    }

    // The card is made before the hold-off stops the send.
    void holdOffStillMakesTheCard()
    {
        Window1& w = OpenWindow({Contact("K1ABC", QString(), Days(2.5))});
        GiveLookup(w, "dx@example.net");
        modSettings::ResendHoldoffDays = 7;
        testsupport::RecordingSeam seam;
        // Emptied once the window is open, so the single file counted at the end comes from this
        // send.
        QDir(w.GetQSOCardsFolder()).removeRecursively();
        QVERIFY(w.SendCurrentEmail(true));
        QTRY_COMPARE_WITH_TIMEOUT(seam.messages.size(), 1, testsupport::kPeerWaitMs);
        QVERIFY(seam.messages.first().contains("(2.5 days ago)"));
        QCOMPARE(QDir(w.GetQSOCardsFolder()).entryList(QDir::Files).size(), 1);
    }

    // Delivery over STARTTLS with the test CA: one message, "M", the send
    // record and one "Mailed" line; sending again is refused. The message
    // carries the contact's values plainly in its text part and escaped in
    // its HTML part, and the card under its own file name.
    void deliversAndRecordsOnce()
    {
        testsupport::SmtpPeer peer({"starttls", "op:pw secret", false, false});
        ContactValues dx = Contact("K1ABC");
        // HTML escapes the ampersand and the quotation marks, so these two values show whether
        // each part of the mail got its own form.
        dx["RST_Sent"] = "5&9";
        dx["RST_Rcvd"] = "\"57\"";
        Window1& w = OpenWindow({dx, Contact("W1AW")});
        UsePeer(peer, "STARTTLS");
        modSettings::IncludeContactData = true;
        // The angle brackets around the address are taken off before the send; the To line checked
        // below has the bare address.
        GiveLookup(w, "<dx@example.net>");
        testsupport::RecordingSeam seam;
        QVERIFY(w.SendCurrentEmail(true));
        // Nothing can have been delivered yet: the transfer needs the event loop, which runs in
        // the waiting macros below.
        QVERIFY(w.mIsSending);
        QCOMPARE(Flags(1), QString()); // nothing before the server accepts
        QTRY_COMPARE_WITH_TIMEOUT(Flags(1), QString("M"), testsupport::kPeerWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!w.mIsSending, testsupport::kPeerWaitMs);
        QVERIFY(seam.messages.isEmpty());
        QCOMPARE(peer.messages().size(), 1);
        const QByteArray mail = peer.messages().first();
        QVERIFY(mail.contains("To: dx@example.net\r\n"));
        QVERIFY(mail.contains("Subject: QSL K1ABC\r\n"));
        const QStringList facts = CheckMail(mail);
        // CheckMail gives texts of the form name=value. indexOf with an expression needs a match
        // of the whole text, hence the escaped start followed by a wildcard. A missing entry comes
        // back empty, so the check on it fails and prints the full list.
        const auto fact = [&facts](const QString& start) {
            const qsizetype at = facts.indexOf(QRegularExpression(QRegularExpression::escape(start) + ".*"));
            return at < 0 ? QString() : facts.at(at);
        };
        // Line ends appear in this list as a backslash and an n, which is why the backslash is
        // doubled here.
        QVERIFY2(fact("text/plain=").contains("RSTS: 5&9\\nRSTR: \"57\"\\n"), qPrintable(facts.join('\n')));
        QVERIFY2(fact("text/html=").contains("RSTS: 5&amp;9<br>RSTR: &quot;57&quot;<br>"),
                 qPrintable(facts.join('\n')));
        // The file name is made of call, date, time without its colon, band and mode.
        QVERIFY2(fact("attachment=").startsWith("attachment=K1ABC_20240501_1403_20M_FT8.jpg image/jpeg "),
                 qPrintable(facts.join('\n')));
        QVERIFY(!SentStamp(1).isEmpty());
        QCOMPARE(History().size(), 1);
        QVERIFY(History().first().startsWith("K1ABC|20240501|14:03|20M|FT8|"));
        QVERIFY(History().first().contains("|dx@example.net|Mailed|"));
        QCOMPARE(w.lbContacts->cellText(0, 6), QString("Mailed"));

        // Neither the password nor the AUTH exchange reaches the log.
        const QString log = testsupport::readText(modLog::GetLogFile());
        QVERIFY(log.contains("SEND DEBUG actual=[dx@example.net] intended=[dx@example.net]"));
        QVERIFY(!log.contains("pw secret"));
        // The length is given because the text starts with a zero byte, at which the constructor
        // would otherwise stop: 1 + 2 + 1 + 9 = 13 for zero, user, zero and password, the form
        // that AUTH PLAIN sends in base64.
        QVERIFY(!log.contains(QByteArray("\0op\0pw secret", 13).toBase64()));

        // A lookup is given again so that the lookup rule cannot be what stops the second send;
        // the "M" flag has to.
        GiveLookup(w, "dx@example.net");
        QVERIFY(!w.SendCurrentEmail(true));
        QVERIFY(seam.messages.last().startsWith("This contact is already flagged: E-mail already sent."));
    }

    // These values pass the rules on the contact and stop the send when the mail is set up. A row
    // spoils one value and leaves the others as they were.
    void sendChecks_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("server") << "server" << " " << "SMTP server is blank in Setup.";
        QTest::newRow("password of blanks") << "password" << "   " << "Email password is blank in Setup.";
        // A line break in the From address would begin a header line of its own, here a Bcc.
        QTest::newRow("from with a line break") << "from" << "me@example.org\r\nBcc: x@y.z"
                                                << "From Email is not a valid address in Setup.";
        QTest::newRow("recipient with a comma") << "recipient" << "a@b.c,d@e.f"
                                                << "Invalid recipient email address:\na@b.c,d@e.f";
        // The placeholder counts as no address at all, so the address line of the message stays
        // empty.
        QTest::newRow("test address placeholder") << "testAddress" << "EMAIL" << "Invalid recipient email address:\n";
    }
    void sendChecks()
    {
        QFETCH(QString, setting);
        QFETCH(QString, value);
        QFETCH(QString, message);
        Window1& w = OpenWindow({Contact("K1ABC")});
        // The recipient comes from the lookup and not from the settings, so that row is set up
        // here and the others below.
        GiveLookup(w, setting == "recipient" ? value : "dx@example.net");
        if (setting == "server")
            modSettings::EmailSMTPServer = value;
        if (setting == "password")
            modSettings::EmailPassword = value;
        if (setting == "from")
            modSettings::FromEmail = value;
        if (setting == "testAddress") {
            // In test mode the mail goes to TestModeEmail instead of the looked-up address, so the
            // mode has to be on for this row to reach the check.
            modSettings::TestMode = true;
            modSettings::TestModeEmail = value;
        }
        testsupport::RecordingSeam seam;
        w.SendCurrentEmail(true);
        QTRY_COMPARE_WITH_TIMEOUT(seam.messages, QStringList{message}, testsupport::kPeerWaitMs);
        QCOMPARE(listtest::StatusLine(w), QString("Card processing stopped: email send did not start."));
        // Zero means that no contact is left waiting to be marked as sent.
        QCOMPARE(w.mPendingSentPriKey, 0);
        QVERIFY(!w.mIsSending);
    }

    // Off-line: the simulated delivery records as a real one, once.
    void offlineRecordsOnce()
    {
        Window1& w = OpenWindow({Contact("K1ABC")});
        w.mOfflineMode = true;
        GiveLookup(w, "dx@example.net");
        testsupport::RecordingSeam seam;
        QVERIFY(w.SendCurrentEmail(true));
        QTRY_COMPARE_WITH_TIMEOUT(Flags(1), QString("M"), testsupport::kPeerWaitMs);
        QCOMPARE(History().size(), 1);
        QVERIFY(!w.mIsSending);
        // A late result of no current client is ignored.
        w.MailSocket_ServerError(nullptr, 550, "late", "");
        // This client was never the window's own. If the slot recorded a result for it, a second
        // history line would appear.
        mail::SmtpClient stale;
        w.MailSocket_MailSent(&stale);
        QCOMPARE(History().size(), 1);
        QVERIFY(seam.messages.isEmpty());
    }

    // Results of a client that is no longer current change nothing.
    void staleResultsIgnored()
    {
        Window1& w = OpenWindow({Contact("K1ABC")});
        // The pending values are filled in by hand, as a send under way would leave them. A slot
        // that did not compare its client with the current one would then have a contact to mark
        // and a recipient to record.
        w.mPendingSentPriKey = 1;
        w.mPendingRealRecipient = "dx@example.net";
        mail::SmtpClient stale;
        testsupport::RecordingSeam seam;
        w.MailSocket_MailSent(&stale);
        w.MailSocket_ServerError(&stale, 535, "5.7.8 no", "");
        w.MailSocket_Error(&stale, true, "gone", 7);
        QCOMPARE(Flags(1), QString());
        QVERIFY(seam.messages.isEmpty());
        // Still 1: a stale result must not clear the pending contact either, since the current
        // send needs it when its own result comes.
        QCOMPARE(w.mPendingSentPriKey, 1);
    }

    void inFlightGuard()
    {
        Window1& w = OpenWindow({Contact("K1ABC"), Contact("W1AW")});
        w.mOfflineMode = true;
        GiveLookup(w, "dx@example.net");
        // Set by hand, so no transfer has to be kept open for the test.
        w.mIsSending = true;
        testsupport::RecordingSeam seam;
        // These two commands return without a box, while the one-time test and the manual entry
        // show one each, which makes the two messages expected below.
        w.HandleSendEmailAction();
        w.btnSendEmail_Pressed();
        QCOMPARE(Flags(1), QString());
        w.RunOneTimeTestEmail();
        w.RunManualEmailEntry();
        QCOMPARE(seam.messages, QStringList({"A send is already in progress.", "A send is already in progress."}));
        QVERIFY(seam.dialogTitles.isEmpty());
        // The one-time test must meet the guard before it turns test mode on; otherwise the mode
        // would stay on with no send of its own to end it.
        QVERIFY(!modSettings::TestMode);
        // Stop still works during a batch.
        w.mBatchRunning = true;
        // During a batch the same button means stop, and that is decided ahead of the guard, as
        // mIsSending is still true here.
        w.btnSendEmail_Pressed();
        QVERIFY(!w.mBatchRunning);
        QCOMPARE(listtest::StatusLine(w), QString("Batch aborted by user."));
    }

    // The one-time test forces test mode for one send and puts it back on
    // every path.
    void oneTimeTestRestores_data()
    {
        // The path says how the send ends, and before is the value test mode has at the start. In
        // the last row that is true, so the restore has to bring back the old value and not just
        // switch the mode off.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("before");
        QTest::newRow("refused by a rule") << "rule" << false;
        QTest::newRow("delivered") << "sent" << false;
        QTest::newRow("server error") << "serverError" << false;
        QTest::newRow("connection error") << "error" << false;
        QTest::newRow("already on") << "sent" << true;
    }
    void oneTimeTestRestores()
    {
        QFETCH(QString, path);
        QFETCH(bool, before);
        // The third value makes the peer answer with an error and is set on the server error path
        // alone.
        testsupport::SmtpPeer peer({"starttls", "op:pw secret", path == "serverError", false});
        // A contact already flagged "M" is refused by a rule, before there is a connection.
        Window1& w = OpenWindow({Contact("K1ABC", path == "rule" ? "M" : QString())});
        UsePeer(peer, "STARTTLS");
        // Has to follow UsePeer, which points the settings at the peer.
        if (path == "error")
            modSettings::EmailSMTPPort = 1; // nothing listens there
        GiveLookup(w, "dx@example.net");
        modSettings::TestMode = before;
        testsupport::RecordingSeam seam;
        w.RunOneTimeTestEmail();
        // A refusal by a rule is over when the call returns, so the mode is already back. On the
        // other paths the send goes on after the return: the mode must still be on here, and the
        // message marks the end.
        if (path != "rule") {
            QVERIFY(modSettings::TestMode);
            QTRY_VERIFY_WITH_TIMEOUT(!seam.messages.isEmpty(), testsupport::kPeerWaitMs);
        }
        QCOMPARE(modSettings::TestMode, before);
        QVERIFY(!w.mOneTimeTestActive);
        // A test send leaves the contact unmarked even when the mail was delivered.
        QCOMPARE(Flags(1), path == "rule" ? QString("M") : QString());
        if (path == "sent") {
            QCOMPARE(peer.messages().size(), 1);
            QVERIFY(peer.messages().first().contains("To: tester@example.org"));
            QCOMPARE(seam.messages.first(), QString("Test e-mail sent successfully.\n\nActual recipient used: "
                                                    "tester@example.org\nIntended recipient: dx@example.net"));
        }
    }

    // The contact marked sent is the one whose card went: the current
    // contact (the row clicked last), whatever is selected.
    void manualSend_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("marked"); // 0: none
        QTest::addColumn<QStringList>("messages");
        // The blanks typed around the address have to be trimmed. The letter "2" stops an ordinary
        // send but not this one, and "M" replaces it.
        QTest::newRow("the first row, blacklisted, is sent and marked") << "first" << "  dx@example.net " << qint64(1)
                                                                         << QStringList();
        // Rows count from 0 and keys from 1: pressing row 1 and then row 3 makes key 4 the
        // expected one.
        QTest::newRow("two rows clicked: the one clicked last") << "two" << "dx@example.net" << qint64(4)
                                                                << QStringList();
        QTest::newRow("Ctrl+A after a click: the row clicked") << "all" << "dx@example.net" << qint64(3)
                                                               << QStringList();
        QTest::newRow("no selected row held: the card's contact") << "none" << "dx@example.net" << qint64(1)
                                                                  << QStringList();
        QTest::newRow("blank address") << "first" << "   " << qint64(0)
                                       << QStringList{"Please enter an email address."};
    }
    void manualSend()
    {
        QFETCH(QString, how);
        QFETCH(QString, typed);
        QFETCH(qint64, marked);
        QFETCH(QStringList, messages);
        const QStringList calls{"K1ABC", "W1AW", "N0XYZ", "K2DEF"};
        const QStringList before{"2", "", "", ""};
        Window1& w = OpenWindow({Contact(calls[0], before[0]), Contact(calls[1]), Contact(calls[2]), Contact(calls[3])});
        w.mOfflineMode = true;
        if (how == "two") {
            w.lbContacts_RowPressed(1, Qt::NoModifier);
            w.lbContacts_RowPressed(3, Qt::ControlModifier);
        } else if (how == "all") {
            w.lbContacts_RowPressed(2, Qt::NoModifier);
            w.SelectAllGridRows();
        } else if (how == "none") {
            // Clearing the selection leaves the current contact alone, so key 1 is still the
            // contact of the card.
            w.Selection().clear();
        }
        testsupport::RecordingSeam seam;
        seam.onDialog = [&](QDialog& d) {
            // The plain cast relies on the address entry being the dialog that this command opens;
            // a test that meets other dialogs has to check the type first.
            auto& dialog = static_cast<wndEnterEmail&>(d);
            dialog.txtEmail->setText(typed);
            // Clicking OK lets the dialog handle the typed text itself; the value returned below
            // is handed back as the dialog's result.
            dialog.btnOK->click();
            return int(QDialog::Accepted);
        };
        w.RunManualEmailEntry();
        QTRY_VERIFY_WITH_TIMEOUT(!w.mIsSending, testsupport::kPeerWaitMs);
        QCOMPARE(seam.messages, messages);
        // All four contacts are looked at, so a mark on the wrong row fails as well as a missing
        // one, and the unmarked rows must keep the flag they had.
        for (qint64 key = 1; key <= calls.size(); ++key) {
            QCOMPARE(Flags(key), key == marked ? QString("M") : before[key - 1]);
            QCOMPARE(SentStamp(key).isEmpty(), key != marked);
        }
        if (marked) {
            // The card that went is the marked contact's.
            QCOMPARE(History().size(), 1);
            QVERIFY2(History().first().startsWith(calls[marked - 1] + "|"), qPrintable(History().first()));
            QVERIFY(History().first().contains("|dx@example.net|Mailed|"));
        }
    }

    // With no contact current (a search that matches nothing, or the sample
    // contact standing in: on an empty log, or after the card layout editor
    // opened with none current) no command puts out a card: each says why, asks
    // nothing, writes no card file and mails nothing. Print writes and
    // sends nothing: it prints the card's background alone, never the card
    // last drawn, and says so when there is no picture at all.
    void commandsWithoutAContact_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("background"); // a background picture is loaded
        QTest::addColumn<QString>("message"); // "" for the background printed
        const QString first = "Please select a contact first.";
        // Three states by six rows make 18 runs.
        for (const QString state : {"search finds nothing", "sample contact", "sample after the editor"}) {
            // An empty message stands for a page that gets printed. The row's name says so when no
            // background picture is loaded.
            const auto row = [&](const char* item, const QString& message, bool background = true) {
                QTest::addRow("%s: %s%s", qPrintable(state), item, background ? "" : ", no picture")
                    << state << item << background << message;
            };
            row("mnuItemManUalEmailEntry", first);
            row("mnuItemSaveAs", first);
            row("mnuItemPrint", "");
            row("mnuItemPrint", "No card image to print yet.", false);
            row("mnuItemSendemail", "No contact is selected.");
            row("mnuItemOneTimeTest", "No contact is selected.");
        }
    }
    void commandsWithoutAContact()
    {
        QFETCH(QString, state);
        QFETCH(QString, item);
        QFETCH(bool, background);
        QFETCH(QString, message);
        // A working peer is set up even though no mail is expected, so that one sent by mistake
        // could arrive and be counted.
        testsupport::SmtpPeer peer({"starttls", "op:pw secret", false, false});
        const bool emptyLog = state == "sample contact";
        Window1& w = OpenWindow(emptyLog ? QList<ContactValues>{} : QList<ContactValues>{Contact("K1ABC")});
        UsePeer(peer, "STARTTLS");
        if (emptyLog) {
            w.SetSampleGlobals(); // as the window's opening does
            w.DoRefresh();
        } else if (state == "search finds nothing") {
            w.ApplySearchFilter("ZZ9ZZZ");
            QCOMPARE(w.lbContacts->rowCount(), 0);
        } else {
            w.SetSampleGlobals(); // no contact current when the editor opens
            // This seam answers the editor's dialog with a rejection and ends with the block, so
            // that dialog is not among the titles counted below.
            testsupport::RecordingSeam closesTheEditor;
            QVERIFY(mnuOrvandel::instance().Dispatch("mnuToolsRditCardLayout"));
            QCOMPARE(GlobalVariables::ContactTime, QString("13:01")); // the sample's
        }
        // The three states are reached in different ways but must agree on this, as the rest of
        // the test rests on it.
        QVERIFY(!w.HasCurrentContact());
        // The card last drawn (green) and the background (magenta), told
        // apart on paper.
        w.mRenderedCard = QImage(300, 200, QImage::Format_RGB32);
        w.mRenderedCard.fill(Qt::green);
        // The card last drawn stays in place in the row without a picture too, so Print has to
        // refuse although that card exists.
        w.mBaseCard = QImage();
        if (background) {
            w.mBaseCard = QImage(300, 200, QImage::Format_RGB32);
            w.mBaseCard.fill(Qt::magenta);
        }
        // Emptied after the set-up, so a file found there at the end was written by the command.
        QDir(w.GetQSOCardsFolder()).removeRecursively();
        QTemporaryDir target, paper;
        const QString pdf = paper.filePath("page.pdf");
        const bool prints = message.isEmpty();
        // Only the rows that print need the tool that turns a PDF page into an image; the others
        // run without it.
        if (prints && !testsupport::CanReadPdfPages())
            QSKIP("pdftoppm is not installed");
        testsupport::RecordingSeam seam;
        // Whatever is asked is answered as an operator would.
        seam.fileAnswers << target.filePath("card.jpg");
        seam.onDialog = [&](QDialog& d) {
            // Print opens dialogs of another class, for which the cast gives null, and PrintToPdf
            // answers those. An address entry that came up by mistake would be filled in and
            // accepted, so the wrong command would run on and be caught by the checks below.
            auto* dialog = qobject_cast<wndEnterEmail*>(&d);
            if (!dialog)
                return testsupport::PrintToPdf(pdf, QSizeF(300, 200))(d);
            dialog->txtEmail->setText("dx@example.net");
            dialog->btnOK->click();
            return int(QDialog::Accepted);
        };
        QVERIFY(mnuOrvandel::instance().Dispatch(item));
        if (prints) {
            QCOMPARE(seam.messages, QStringList());
            QCOMPARE(seam.dialogTitles.size(), 2); // page set-up, then the printer
            const QImage page = testsupport::PdfPage(pdf, paper.path());
            QCOMPARE(page.size(), QSize(300, 200));
            // The middle of the page. Green would mean that the card last drawn was printed
            // instead of the background.
            QVERIFY2(testsupport::NearColour(page.pixelColor(150, 100), Qt::magenta),
                     qPrintable(page.pixelColor(150, 100).name()));
        } else {
            QCOMPARE(seam.messages, QStringList{message});
            QCOMPARE(seam.dialogTitles, QStringList());
            QVERIFY(!QFileInfo::exists(pdf));
        }
        // Holds for Save As as well: it has to refuse before it asks for a file name.
        QCOMPARE(seam.fileCaptions, QStringList());
        // Nothing is under way that could still send or write.
        QVERIFY(!w.mIsSending);
        // With no transfer left, the empty list of the peer checked below is final and not merely
        // early.
        QCOMPARE(mail::SmtpClient::ActiveTransfers(), 0);
        QVERIFY(!modSettings::TestMode);
        QVERIFY(peer.messages().isEmpty());
        QVERIFY(QDir(target.path()).isEmpty());
        QVERIFY(QDir(w.GetQSOCardsFolder()).isEmpty());
    }

    void manualSendCancelled()
    {
        Window1& w = OpenWindow({Contact("K1ABC")});
        w.mOfflineMode = true;
        testsupport::RecordingSeam seam; // the dialog is rejected
        // Cancelling is no error and shows no box, unlike a blank address confirmed with OK.
        w.RunManualEmailEntry();
        QVERIFY(seam.messages.isEmpty());
        QCOMPARE(Flags(1), QString());
    }
};

ORV_TEST_MAIN(TestMailSend)
#include "test_mail_send.moc"
