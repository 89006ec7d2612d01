// The logbooks' text rules: reply reader, FETCH ADIF, INSERT results, log-id
// scan, LoTW field reader and report address, FETCH option, captions, and
// the Club Log body's boundary rule.
#include "logbooks/LogbookText.h"
#include "TestMain.h"

#include <QUrlQuery>

using namespace logbooks;

// These tests pass strings in and compare strings or numbers that come out, with no database or
// window. Each function ending in _data fills the table for the test of the same name, which Qt
// Test then runs once a row, so a new case is usually just a new row.
class TestLogbookText : public QObject {
    Q_OBJECT

private slots:
    void responseValue_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("count") << "RESULT=OK&COUNT=0" << "count" << "0";
        QTest::newRow("name trimmed, any case") << "RESULT=OK&COUNT=0" << " Result " << "OK";
        // A piece is cut at its first = only. Cutting at each one would give "a" and lose the rest
        // of the reason.
        QTest::newRow("first = only") << "RESULT=FAIL&REASON=a=b" << "REASON" << "a=b";
        // The first piece has no = and the second has no name before it. Neither counts as an
        // occurrence of REASON, so the third gives the value.
        QTest::newRow("no = and leading = skipped") << "REASON&=x&REASON=y" << "REASON" << "y";
        QTest::newRow("first occurrence wins") << "A=1&A=2" << "A" << "1";
        QTest::newRow("value trimmed") << "A=  v  " << "A" << "v";
        // Percent escapes are left as they came: the reader does not decode them.
        QTest::newRow("percent kept") << "A=a%20b" << "A" << "a%20b";
        // A name that is not there gives an empty string, so a caller cannot tell it from a name
        // with an empty value.
        QTest::newRow("absent") << "A=1" << "B" << "";
        QTest::newRow("empty pieces") << "&&A=1&" << "A" << "1";
        // The escaped ADIF has & characters of its own, so splitting there leaves pieces such as
        // "lt;CALL:1". They have no = and are skipped, and COUNT after them is still found.
        QTest::newRow("escaped page before it") << "ADIF=&lt;CALL:1&gt;K&lt;EOR&gt;&COUNT=1" << "COUNT" << "1";
    }
    void responseValue()
    {
        QFETCH(QString, body);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(QRZResponseValue(body, name), expected);
    }

    void fetchAdif_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << "RESULT=OK&COUNT=0" << "";
        QTest::newRow("lower-case marker") << "RESULT=OK&adif=&lt;BAND:3&gt;20M" << "<BAND:3>20M";
        // Each entity is decoded a single time: &amp;gt; becomes &gt; and stops there. A second
        // pass would turn it into > and change text the operator typed. Entity names count in any
        // case.
        QTest::newRow("decoded once") << "X=1&ADIF=a&amp;gt;b&QUOT;&#39;&apos;" << "a&gt;b\"''";
        // ADIF runs to the end of the body, because the text may hold a bare & and there is no
        // telling where it would end. What follows it is taken as part of the records.
        QTest::newRow("pairs after it stay ADIF") << "&ADIF=<CALL:1>K&COUNT=1" << "<CALL:1>K&COUNT=1";
        // A bare & directly before an entity stays as it is and must not swallow the entity after
        // it.
        QTest::newRow("entities side by side") << "&ADIF=&lt;&gt;&&lt;&amp;amp;" << "<>&<&amp;";
        // What is not a known entity is kept letter for letter, and so is an & at the very end
        // with nothing after it.
        QTest::newRow("unknown entity and a last &") << "&ADIF=&foo;&LT;x&" << "&foo;<x&";
    }
    void fetchAdif()
    {
        QFETCH(QString, body);
        QFETCH(QString, expected);
        QCOMPARE(QRZFetchADIF(body), expected);
    }

    void insertResult_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("expected");
        // The enum travels as int, a type Qt Test can store in a column and print on failure
        // without further registration.
        const int up = int(InsertResult::Uploaded), dup = int(InsertResult::AlreadyPresent),
                  fail = int(InsertResult::Failed);
        QTest::newRow("lower-case ok") << 200 << "result=ok&logid=5" << up;
        QTest::newRow("duplicate in reason") << 200 << "RESULT=FAIL&REASON=Unable to add QSO: duplicate" << dup;
        // The OK is looked at before the word "duplicate", so a reply that has both is an upload.
        QTest::newRow("both: uploaded wins") << 200 << "RESULT=OK&REASON=duplicate" << up;
        // The HTTP status comes first: outside 200 to 299 the body's RESULT=OK does not count. The
        // next three rows test the edges of that range.
        QTest::newRow("500 with ok") << 500 << "RESULT=OK" << fail;
        QTest::newRow("199") << 199 << "RESULT=OK" << fail;
        QTest::newRow("299") << 299 << "RESULT=OK" << up;
        QTest::newRow("300") << 300 << "RESULT=OK" << fail;
        QTest::newRow("other text") << 200 << "RESULT=FAIL&REASON=bad" << fail;
    }
    void insertResult()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(int, expected);
        QCOMPARE(int(ClassifyInsertReply(status, body)), expected);
    }

    void highestLogId_data()
    {
        QTest::addColumn<QString>("adif");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("none") << "<CALL:4>K1AB<EOR>" << qint64(0);
        // The ids are compared as numbers. As text, 9 would be the highest of the three. The field
        // name counts in any case.
        QTest::newRow("17, 9, 123") << "<app_qrzlog_logid:2>17<EOR><APP_QRZLOG_LOGID:1>9<EOR><APP_QRZLOG_LOGID:3>123<EOR>"
                                   << qint64(123);
        // The declared length decides how many digits are read. With length 0 the 99 is not part
        // of the value, so 5 is the highest.
        QTest::newRow("length 0 skipped") << "<APP_QRZLOG_LOGID:0>99<APP_QRZLOG_LOGID:1>5" << qint64(5);
        QTest::newRow("type letter") << "<APP_QRZLOG_LOGID:3:N>917" << qint64(917);
        // The second field never closes its tag, so it has no value to read. The scan ends there
        // and keeps the 17 found before.
        QTest::newRow("no closing >") << "<APP_QRZLOG_LOGID:2>17<APP_QRZLOG_LOGID:3 900" << qint64(17);
    }
    void highestLogId()
    {
        QFETCH(QString, adif);
        QFETCH(qint64, expected);
        QCOMPARE(HighestQRZLogID(adif), expected);
    }

    void lotwTagValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("lower-case field, name any case") << "<call:4>K1AB" << " Call " << "K1AB";
        // The six characters are " K1AB " and the blanks go only after the length has been
        // applied.
        QTest::newRow("trimmed") << "<CALL:6> K1AB <EOR>" << "CALL" << "K1AB";
        // The length says 19 but only 11 characters are left. The reader takes what there is
        // instead of refusing the field, then trims it.
        QTest::newRow("length past the end") << "<APP_LoTW_LASTQSL:19>2024-05-01 " << "APP_LOTW_LASTQSL" << "2024-05-01";
        // Without a usable length the value is empty, even though text follows the tag. The two
        // rows after this one give the same result for a missing length and for a tag that never
        // closes.
        QTest::newRow("length 0") << "<CALL:0>K1AB" << "CALL" << "";
        QTest::newRow("no length") << "<CALL:>K1AB" << "CALL" << "";
        QTest::newRow("no >") << "<CALL:4 K1AB" << "CALL" << "";
        QTest::newRow("type letter") << "<QSO_DATE:8:D>20240501" << "QSO_DATE" << "20240501";
        QTest::newRow("absent") << "<CALL:4>K1AB" << "BAND" << "";
    }
    void lotwTagValue()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(LoTWTagValue(text, name), expected);
    }

    void fetchOption()
    {
        // The clock: a UTC evening that is already the next day in Sydney.
        qputenv("TZ", "Australia/Sydney");
        // At 20:00 UTC on 1 May it is 06:00 on 2 May in Sydney, so a date taken from local time
        // would be a day ahead here.
        SetClockForTesting([] { return QDateTime(QDate(2024, 5, 1), QTime(20, 0), Qt::UTC); });
        QCOMPARE(UtcToday(), QDate(2024, 5, 1));
        // Without a start date there is no BETWEEN part at all. With one, the range ends at the
        // day passed in.
        QCOMPARE(QRZFetchOption(250, 0, {}, UtcToday()), QStringLiteral("MAX:250,AFTERLOGID:0"));
        QCOMPARE(QRZFetchOption(250, 918, "2024-01-15", UtcToday()),
                 QStringLiteral("MAX:250,AFTERLOGID:918,BETWEEN:2024-01-15+2024-05-01"));
        // The option travels as one encoded value.
        QCOMPARE(FormValue("MAX:250,BETWEEN:a+b"), QByteArray("MAX%3A250%2CBETWEEN%3Aa%2Bb"));
        // The test clock and the time zone hold for the whole process, so both are put back for
        // the tests that follow.
        SetClockForTesting({});
        qunsetenv("TZ");
    }

    void lotwReportUrl()
    {
        // Each of these characters has a meaning in a query: a bare & would end the password, #
        // would end the query, and + could arrive as a blank. The test decodes the address again
        // and expects the same text.
        const QString password = QStringLiteral("a+b&c=d#e%f é");
        const QString since = QStringLiteral("2024-05-01 12:30:00");
        const QUrl url = LoTWReportUrl("https://lotw.example", "n0call", password, false, since);
        QVERIFY(url.isValid());
        QCOMPARE(url.path(), QStringLiteral("/lotwuser/lotwreport.adi"));
        const QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
        QVERIFY(query.startsWith("login=n0call&password="));
        QVERIFY(query.contains("&qso_query=1&qso_qsl=no&qso_withown=yes&qso_qsorxsince="));
        const QUrlQuery decoded(url);
        QCOMPARE(decoded.queryItemValue("password", QUrl::FullyDecoded), password);
        QCOMPARE(decoded.queryItemValue("qso_qsorxsince", QUrl::FullyDecoded), since);

        // With no since value the parameter is left out instead of being sent empty, and qso_qsl
        // turns to yes for confirmed contacts.
        const QUrl confirmed = LoTWReportUrl("https://lotw.example", "N0CALL", "pw", true, {});
        QCOMPARE(confirmed.query(), QStringLiteral("login=N0CALL&password=pw&qso_query=1&qso_qsl=yes&qso_withown=yes"));
    }

    void captions()
    {
        // The opening caption has two blanks and a placeholder when no date is stored. After a
        // scan there is one blank and no placeholder. Both turn the dashes into slashes, while the
        // LoTW captions below keep them.
        QCOMPARE(QRZAllSinceOpeningCaption(""), QStringLiteral("All Since  YYYY/MM/DD"));
        QCOMPARE(QRZAllSinceOpeningCaption(" 2024-05-01 "), QStringLiteral("All Since  2024/05/01"));
        QCOMPARE(QRZAllSinceAfterScanCaption(""), QStringLiteral("All Since"));
        QCOMPARE(QRZAllSinceAfterScanCaption("2024-05-01"), QStringLiteral("All Since 2024/05/01"));
        QCOMPARE(LoTWSinceCaption("All Since ", "  "), QStringLiteral("All Since YYYY-MM-DD"));
        // Only the date part is shown. A stored value without dashes or time, as in the next line,
        // is shown whole.
        QCOMPARE(LoTWSinceCaption("All Since ", "2024-05-01 12:00:00"), QStringLiteral("All Since 2024-05-01"));
        QCOMPARE(LoTWSinceCaption("Confirmed Since ", "20240501"), QStringLiteral("Confirmed Since 20240501"));
    }

    void clubLogBoundaryAvoidsTheContent()
    {
        // The first boundary drawn occurs in the ADIF; the second is taken.
        QList<QByteArray> draws = {QByteArray(32, 'a'), QByteArray(32, 'b')};
        // A line made of "--" and the first boundary would end the file part in the middle of the
        // log, so a boundary that occurs in the content has to be drawn again.
        const QByteArray adif = "<COMMENT:40>x\r\n------Orvandel" + QByteArray(32, 'a') + "<EOR>\n";
        QByteArray boundary;
        // The source of random text is passed in, which lets the test decide the draws. The list
        // holds just two, so a boundary refused twice would find nothing left to take.
        const QByteArray body = BuildClubLogMultipartBody({"e@x", "pw", "N0CALL", "key"}, adif, boundary,
                                                          [&] { return draws.takeFirst(); });
        QCOMPARE(boundary, "----Orvandel" + QByteArray(32, 'b'));
        // The log is the last part of the body and goes in byte for byte. The two dashes after the
        // final boundary close the whole body.
        QVERIFY(body.endsWith("\r\n\r\n" + adif + "\r\n--" + boundary + "--\r\n"));
        QVERIFY(body.startsWith("--" + boundary + "\r\nContent-Disposition: form-data; name=\"email\"\r\n\r\ne@x\r\n"));
        QCOMPARE(RandomHex32().size(), 32);
    }
};

ORV_TEST_MAIN(TestLogbookText)
#include "test_logbook_text.moc"
