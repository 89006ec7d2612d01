#pragma once
// Contacts, logbook records and readers for the logbook tests.
#include "GeneratedContacts.h"
#include "core/modSettings.h"
#include "logbooks/LogbookNet.h"

#include <SQLiteCpp/Statement.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace testsupport {

// Contact i: call "K" + i, one minute apart from 2024-05-01 00:00, 20M FT8.
inline ContactValues NumberedContact(int i, const QString& myCall = "N0CALL")
{
    const QDateTime at = QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::UTC).addSecs(60LL * i);
    return {{"Callsign", QStringLiteral("K%1").arg(i)}, {"ContactDate", at.toString("yyyy-MM-dd")},
            {"ContactTime", at.toString("HH:mm")}, {"Band", "20M"}, {"Mode", "FT8"}, {"My_Call", myCall}};
}

// The logbook's record of NumberedContact(i), with log id i + 1.
inline QJsonObject NumberedRecord(int i, const QString& station = "N0CALL")
{
    const QDateTime at = QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::UTC).addSecs(60LL * i);
    return {{"CALL", QStringLiteral("K%1").arg(i)}, {"QSO_DATE", at.toString("yyyyMMdd")},
            {"TIME_ON", at.toString("HHmm")}, {"BAND", "20M"}, {"MODE", "FT8"}, {"STATION_CALLSIGN", station},
            {"APP_QRZLOG_LOGID", QString::number(i + 1)}};
}

inline QJsonArray NumberedRecords(int count)
{
    QJsonArray records;
    for (int i = 0; i < count; ++i)
        records << NumberedRecord(i);
    return records;
}

inline QList<ContactValues> NumberedContacts(int count, const QString& myCall = "N0CALL")
{
    QList<ContactValues> rows;
    for (int i = 0; i < count; ++i)
        rows << NumberedContact(i, myCall);
    return rows;
}

// One column of a contact ("" for NULL or a missing contact).
inline QString ContactColumn(qint64 key, const char* name)
{
    SQLite::Statement q(*App().db(), std::string("SELECT COALESCE(") + name + ", '') FROM Contacts WHERE PriKey = ?");
    q.bind(1, static_cast<int64_t>(key));
    return q.executeStep() ? QString::fromStdString(q.getColumn(0).getString()) : QString();
}

// One contact's stored own call against the operator's call setting, for an
// account of N0CALL: the call the contact's record carries ("" for none),
// and so whether the upload takes it (it does when that call is N0CALL).
inline void StationCallRows()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("station");
    QTest::newRow("own call empty") << "" << "N0CALL" << "N0CALL";
    QTest::newRow("UNKNOWN") << "UNKNOWN" << " n0call " << "N0CALL";
    QTest::newRow("unknown, lower case, blanks") << " unknown " << "N0CALL" << "N0CALL";
    QTest::newRow("the operator's call") << " n0call " << "N0CALL" << "N0CALL";
    QTest::newRow("the account's call, no setting") << "N0CALL" << "" << "N0CALL";
    QTest::newRow("another call") << "W1AW" << "N0CALL" << "W1AW";
    QTest::newRow("own call empty, operator W1AW") << "" << "W1AW" << "W1AW";
    QTest::newRow("own call empty, no setting") << "" << "" << "";
    QTest::newRow("UNKNOWN, no setting") << "UNKNOWN" << "" << "";
}

// The log of the current row of StationCallRows: its one contact, key 1,
// with the operator's call set. Returns the call the contact's record carries.
inline QString OpenStationCallCase()
{
    QFETCH(QString, stored);
    QFETCH(QString, setting);
    QFETCH(QString, station);
    OpenContactsDb({NumberedContact(0, stored)});
    modSettings::UserCallsign = setting;
    return station;
}

// What an upload's message says of contacts that carry no call.
inline const QString kFillInCall = QStringLiteral(
    "The Callsign setting (Setup \u203A Preferences..) is empty, so contacts stored without an own call sign carry "
    "none. Enter your call sign there to upload them as yours.");

// What each transport failure is called in the messages.
inline const QString kRefused = logbooks::net::FailureKind(QNetworkReply::ConnectionRefusedError);
inline const QString kTimedOut = logbooks::net::FailureKind(QNetworkReply::OperationCanceledError);
inline const QString kUntrusted = logbooks::net::FailureKind(QNetworkReply::SslHandshakeFailedError);

} // namespace testsupport
