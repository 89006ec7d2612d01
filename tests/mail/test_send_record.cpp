// The send record of a delivered card and the resend hold-off, on a
// temporary contacts database.
#include "GeneratedContacts.h"
#include "TestMain.h"

#include "core/modSettings.h"
#include "mainwindow/CurrentContact.h"
#include "mainwindow/Window1.h"

using testsupport::ContactValues;

namespace {

// Gives local time in whole seconds, in the layout ParseSQLDateTime accepts. The sign is flipped
// before adding, so 2.9 goes back 250560 seconds and a negative argument gives a stamp in the
// future.
QString Stamp(double daysAgo)
{
    return QDateTime::currentDateTime()
        .addSecs(qint64(-daysAgo * 86400))
        .toString("yyyy-MM-dd HH:mm:ss");
}

// A null QVariant as stamp stands for a contact that was never sent a card. No key is set here;
// the tests address the rows as 1, 2 and so on, in list order.
ContactValues Contact(const QString& call, const QString& band, const QString& mode, const QVariant& stamp)
{
    ContactValues c;
    c["Callsign"] = call;
    c["ContactDate"] = "2024-05-01";
    c["ContactTime"] = "12:00";
    c["Band"] = band;
    c["Mode"] = mode;
    c["LastCardSentTimestamp"] = stamp;
    return c;
}

} // namespace

// The slots share the Window1 instance, the open database, modSettings and GlobalVariables, and
// nothing is put back afterwards. Each slot that reads the database therefore opens its own
// contacts and sets the hold-off values it depends on. Qt Test runs the slots in the order they
// are declared, so the one that removes the database comes last.
class TestSendRecord : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parseSQLDateTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime may(QDate(2024, 5, 1), QTime(14, 3, 7), Qt::LocalTime);
        QTest::newRow("plain") << "2024-05-01 14:03:07" << may;
        QTest::newRow("blanks around") << "  2024-05-01 14:03:07 " << may;
        // An invalid QDateTime in the expected column means that the parser must return no value.
        QTest::newRow("T separator") << "2024-05-01T14:03:07" << QDateTime();
        QTest::newRow("no seconds") << "2024-05-01 14:03" << QDateTime();
        QTest::newRow("two blanks") << "2024-05-01  14:03:07" << QDateTime();
        QTest::newRow("29 Feb non-leap") << "2023-02-29 10:00:00" << QDateTime();
        QTest::newRow("29 Feb leap") << "2024-02-29 10:00:00"
                                     << QDateTime(QDate(2024, 2, 29), QTime(10, 0), Qt::LocalTime);
        QTest::newRow("month 13") << "2024-13-01 10:00:00" << QDateTime();
        QTest::newRow("hour 24") << "2024-05-01 24:00:00" << QDateTime();
        QTest::newRow("not a number") << "2024-05-0x 10:00:00" << QDateTime();
        QTest::newRow("sign") << "2024-+5-01 10:00:00" << QDateTime();
        QTest::newRow("year 0") << "0000-05-01 10:00:00" << QDateTime();
        QTest::newRow("empty") << "  " << QDateTime();
    }
    void parseSQLDateTime()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const auto parsed = Window1::ParseSQLDateTime(text);
        QCOMPARE(parsed.has_value(), expected.isValid());
        if (parsed)
            QCOMPARE(*parsed, expected);
    }

    void holdOff_data()
    {
        QTest::addColumn<double>("daysAgo");
        QTest::addColumn<QString>("sentBand");
        QTest::addColumn<bool>("matchBand");
        QTest::addColumn<bool>("matchMode");
        QTest::addColumn<bool>("holds");
        QTest::newRow("2.9 of 3 days") << 2.9 << "20M" << true << true << true;
        // The hold ends once the full period has passed. Time spent between making the stamp and
        // checking it only adds to its age, so this row cannot slip back under three days.
        QTest::newRow("3.0 of 3 days") << 3.0 << "20M" << true << true << false;
        // A stamp ahead of the clock has a negative age, which is below the limit and so still
        // holds.
        QTest::newRow("future stamp") << -1.0 << "20M" << true << true << true;
        QTest::newRow("other band") << 1.0 << "40M" << true << false << false;
        QTest::newRow("other band, band not matched") << 1.0 << "40M" << false << true << true;
        // With band matching on, an empty recorded band counts as a different band, not as a
        // wildcard.
        QTest::newRow("empty band") << 1.0 << "" << true << false << false;
        QTest::newRow("band in other case") << 1.0 << "20m" << true << true << true;
        QTest::newRow("no matching") << 1.0 << "6M" << false << false << true;
    }
    void holdOff()
    {
        QFETCH(double, daysAgo);
        QFETCH(QString, sentBand);
        QFETCH(bool, matchBand);
        QFETCH(bool, matchMode);
        QFETCH(bool, holds);
        // The queried contact has no stamp of its own, so a hold can only come from the second row
        // with the same callsign. The recent W1AW card must not count, or the rows that expect a
        // release would fail.
        testsupport::OpenContactsDb({Contact("K1ABC", "20M", "FT8", QVariant()),
                                     Contact("K1ABC", sentBand, "FT8", Stamp(daysAgo)),
                                     Contact("W1AW", "20M", "FT8", Stamp(0.1))});
        Window1& w = Window1::instance(); // its opening sets the sample contact
        modSettings::ResendHoldoffDays = 3;
        modSettings::ResendMatchBand = matchBand;
        modSettings::ResendMatchMode = matchMode;
        // Set after the instance exists, because opening it would overwrite these values.
        GlobalVariables::ContactBand = "20M";
        GlobalVariables::ContactMode = "FT8";
        const auto days = w.ResendHoldOffDays(1);
        QCOMPARE(days.has_value(), holds);
        // The tolerance of 0.01 day is 864 seconds, enough for the dropped fraction of a second
        // and a slow run.
        if (days)
            QVERIFY(qAbs(*days - daysAgo) < 0.01);
    }

    // Only the newest card counts: an unreadable newest stamp releases even
    // with an older, readable one inside the period.
    void newestStampDecides()
    {
        // The one-day-old stamp alone would hold for the seven days set below. The newer one has a
        // T separator, which the parser rejects.
        testsupport::OpenContactsDb({Contact("K1ABC", "20M", "FT8", Stamp(1)),
                                     Contact("K1ABC", "20M", "FT8", "2099-01-01T00:00:00")});
        modSettings::ResendHoldoffDays = 7;
        modSettings::ResendMatchBand = false;
        modSettings::ResendMatchMode = false;
        Window1& w = Window1::instance();
        QCOMPARE(w.GetLastSentInfo(1).value("Timestamp"), QString("2099-01-01T00:00:00"));
        QVERIFY(!w.ResendHoldOffDays(1));
        // Keys that belong to no contact give an empty map.
        QVERIFY(w.GetLastSentInfo(0).isEmpty());
        QVERIFY(w.GetLastSentInfo(99).isEmpty());
    }

    // The card is recorded on contact 2 and looked up through contact 1, which has the same
    // callsign but another band and mode.
    void sendRecordWrittenAndFound()
    {
        testsupport::OpenContactsDb({Contact("K1ABC", "20M", "FT8", QVariant()),
                                     Contact("K1ABC", "40M", "SSB", QVariant())});
        Window1& w = Window1::instance();
        QVERIFY(w.GetLastSentInfo(1).isEmpty());
        // The stamp lies between the clock's readings around the write
        // (whole seconds, as it is stored), however long the write took.
        QDateTime before = QDateTime::currentDateTime();
        // Without this cut, a start at 12:00:00.700 would lie after a stamp stored as 12:00:00,
        // and the range check would fail.
        before = before.addMSecs(-before.time().msec());
        w.UpdateSendMetadataForPriKey(2, "card.jpg");
        // Key 0 matches no contact; the checks below show that card.jpg on contact 2 is left
        // alone.
        w.UpdateSendMetadataForPriKey(0, "nothing.jpg");
        const QDateTime after = QDateTime::currentDateTime();
        const QMap<QString, QString> info = w.GetLastSentInfo(1);
        QCOMPARE(info.value("Band"), QString("40M"));
        QCOMPARE(info.value("Mode"), QString("SSB"));
        const auto sent = Window1::ParseSQLDateTime(info.value("Timestamp"));
        QVERIFY2(sent && *sent >= before && *sent <= after, qPrintable(info.value("Timestamp")));
        // The file name is read straight from the table, which also proves that the write reached
        // the row with key 2.
        SQLite::Statement q(*App().db(), "SELECT LastCardSentFile FROM Contacts WHERE PriKey = 2");
        QVERIFY(q.executeStep());
        QCOMPARE(QString::fromStdString(q.getColumn(0).getString()), QString("card.jpg"));
    }

    void noDatabase()
    {
        App().setDb(nullptr);
        QVERIFY(Window1::instance().GetLastSentInfo(1).isEmpty());
        Window1::instance().UpdateSendMetadataForPriKey(1, "x"); // nothing to write to, no failure
    }
};

ORV_TEST_MAIN(TestSendRecord)
#include "test_send_record.moc"
