/*
 * Puts the database, the window, the global mail settings and the files on disk into a known
 * state, then reads back what a send left behind. A test builds its rows, opens the window,
 * adjusts settings or points them at a peer, and supplies a lookup result for the selected row.
 * After the send it checks the stored flags, the time stamp and the history file.
 */
#pragma once
// The main window over a small contacts database, with a kept lookup for
// the selected contact and the mail settings pointed at a loopback server.
#include "../mainwindow/ContactListFixture.h"
#include "RecordingSeam.h"
#include "SmtpPeer.h"
#include "TestFiles.h"

#include "core/modLog.h"
#include "core/modPaths.h"
#include "mail/SmtpClient.h"

#include <QDir>
#include <QPushButton>

namespace mailtest {

using testsupport::ContactValues;

inline ContactValues Contact(const QString& call, const QString& flags = QString(), const QVariant& stamp = {})
{
    ContactValues c;
    c["Callsign"] = call;
    c["ContactDate"] = "2024-05-01";
    c["ContactTime"] = "14:03";
    c["Band"] = "20M";
    c["Mode"] = "FT8";
    // A null QString stores NULL, while an empty but non-null one would store an empty text.
    c["QSOFlags"] = flags.isNull() ? QVariant() : QVariant(flags);
    c["RST_Sent"] = "-10";
    c["RST_Rcvd"] = "+03";
    c["fldFrequency"] = "14.074";
    c["LastCardSentTimestamp"] = stamp;
    return c;
}

// A fresh window over these contacts, first row selected, no mail sent yet.
inline Window1& OpenWindow(const QList<ContactValues>& rows)
{
    // Opening resets the settings below, so a test must change delays, port or offline mode after
    // this call, not before.
    testsupport::OpenContactsDb(rows);
    Window1& w = listtest::OpenWindow();
    w.mOfflineMode = false;
    modSettings::TestMode = false;
    modSettings::TestModeEmail = "tester@example.org";
    modSettings::KeepHistory = true;
    modSettings::ResendHoldoffDays = 0;
    modSettings::CardsBeforeDelay = 0;
    modSettings::DelaySeconds = 0;
    modSettings::EmailSMTPServer = "127.0.0.1";
    modSettings::EmailSMTPPort = 1;
    modSettings::EmailSMTPSecurity = "STARTTLS";
    modSettings::EmailUsername = "op";
    modSettings::EmailPassword = "pw secret";
    modSettings::FromEmail = "me@example.org";
    modSettings::DefaultEmailSubject = "QSL <QRZCALL>";
    modSettings::DefaultEmailBody = "<p>Tnx <QRZCALL></p>";
    modSettings::DefaultCardComment = "tnx";
    // Files left by an earlier test would add to the history counts and log texts that a test
    // checks.
    QFile::remove(QDir(modPaths::GetAppDataFolder()).filePath("Blacklist.txt"));
    QFile::remove(QDir(modPaths::GetAppDataFolder()).filePath("CARDSENT.CSV"));
    QFile::remove(modLog::GetLogFile());
    w.mIsSending = false;
    w.mBatchRunning = false;
    return w;
}

// The lookup of the selected contact succeeded with this record.
inline void GiveLookup(Window1& w, const QString& email, const QString& qslInfo = QString())
{
    // The lookup is tied to the row selected now, so select the contact before calling this.
    w.mQRZLookupPK = w.CurrentContactKey();
    w.mQRZLookupCall = w.CurrentCallsign();
    modQRZ::QRZRecord r;
    r.Useremail = email;
    r.Userqslmgr = qslInfo;
    w.mCurrentQRZRec = r;
    w.mHasQRZData = true;
}

inline QString Flags(qint64 key)
{
    SQLite::Statement q(*App().db(), "SELECT QSOFlags, LastCardSentTimestamp FROM Contacts WHERE PriKey = ?");
    q.bind(1, int64_t(key));
    // A missing row gives "?", so it cannot be mistaken for a contact without flags, which gives
    // an empty text.
    if (!q.executeStep())
        return "?";
    return q.getColumn(0).isNull() ? QString() : QString::fromStdString(q.getColumn(0).getString());
}

inline QString SentStamp(qint64 key)
{
    SQLite::Statement q(*App().db(), "SELECT LastCardSentTimestamp FROM Contacts WHERE PriKey = ?");
    q.bind(1, int64_t(key));
    // The key must exist: without a row, reading the column throws.
    q.executeStep();
    return q.getColumn(0).isNull() ? QString() : QString::fromStdString(q.getColumn(0).getString());
}

// The card-sent history lines.
inline QStringList History()
{
    const QString text = testsupport::readText(QDir(modPaths::GetAppDataFolder()).filePath("CARDSENT.CSV"));
    QStringList lines = text.split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
    if (!lines.isEmpty() && lines.first().startsWith("Call|Date|"))
        lines.removeFirst(); // the header
    return lines;
}

inline void UsePeer(const testsupport::SmtpPeer& peer, const QString& security)
{
    // Call this after OpenWindow, which sets the port back to 1.
    modSettings::EmailSMTPPort = peer.port();
    modSettings::EmailSMTPSecurity = security;
    mail::SmtpClient::SetCaFileForTesting(testsupport::TestCertificates::get().caFile());
}

} // namespace mailtest
