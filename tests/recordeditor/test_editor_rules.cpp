// The record editor's widget-free rules: status row and flag merge, field
// checks and their message, the state text, park lists and search texts.
#include "TestMain.h"

#include "recordeditor/EditorRules.h"

using namespace recordeditor;

// The functions under test take plain text and forms, so no database, window or fixture is needed.
// Each table gives the input first and the expected result last.
class TestEditorRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void statusRowFromFlags_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<int>("row");
        // Rows follow the order of the status list: 0 is the blank choice, M is row 1, the code 1
        // is row 2 and the code 3 is row 4. Letter case, quotes and leading blanks do not matter.
        QTest::newRow("mailed") << "M" << 1;
        QTest::newRow("lower case") << "m" << 1;
        QTest::newRow("no email with upload") << "1B" << 2;
        QTest::newRow("quoted three") << "\"3\"" << 4;
        QTest::newRow("blank then quoted three") << " \"3\"" << 4;
        // Both characters are status codes. M stands earlier in the list than 5, so it wins though
        // it comes second in the flags.
        QTest::newRow("list order decides") << "5M" << 1;
        QTest::newRow("upload letters only") << "BQ" << 0;
        QTest::newRow("other upload letters") << "LR" << 0;
        QTest::newRow("no status letter") << "X9" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void statusRowFromFlags()
    {
        QFETCH(QString, flags);
        QFETCH(int, row);
        QCOMPARE(StatusRowForFlags(flags), row);
    }

    void flagMerge_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("merged");
        // The merge puts the chosen code first, then the stored flags without their status codes
        // and quotes. Here nothing is chosen: 2 goes, BQ stays.
        QTest::newRow("blank choice keeps uploads") << "" << "2BQ" << "BQ";
        QTest::newRow("mailed over no email") << "M" << "1L" << "ML";
        QTest::newRow("quotes and old status go") << "3" << "\"4\"B" << "3B";
        QTest::newRow("null flags") << "5" << "" << "5";
        // The blanks, m, 5 and 3 are dropped, e is no status letter and is upper-cased, and the
        // new 2 goes in front: 2E.
        QTest::newRow("every status letter goes") << "2" << " m5e3 " << "2E";
    }
    void flagMerge()
    {
        QFETCH(QString, code);
        QFETCH(QString, stored);
        QFETCH(QString, merged);
        QCOMPARE(MergeFlags(code, stored), merged);
    }

    void statusCodes()
    {
        QCOMPARE(QSOFlagToValue("mAiLeD"), QString("M"));
        QCOMPARE(QSOFlagToValue("Hold-Off"), QString("5"));
        // This label and an empty one both give the empty code, which IsStatusCode() accepts as
        // the blank choice.
        QCOMPARE(QSOFlagToValue("Skipped Recent"), QString());
        QCOMPARE(QSOFlagToValue(""), QString());
        QCOMPARE(CleanStatusCode(" \"m\" "), QString("M"));
        QVERIFY(IsStatusCode("") && IsStatusCode("4"));
        QVERIFY(!IsStatusCode("6") && !IsStatusCode("B"));
    }

    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // 2024 divides by 4 and 2000 by 400, so both have a February 29; 1900 divides by 100 but
        // not by 400, so it has none.
        QTest::newRow("leap year") << "2024-02-29" << true;
        QTest::newRow("leap century") << "2000-02-29" << true;
        QTest::newRow("empty") << "  " << true;
        QTest::newRow("not a leap year") << "2023-02-29" << false;
        QTest::newRow("1900 not leap") << "1900-02-29" << false;
        QTest::newRow("before 1900") << "1899-12-31" << false;
        QTest::newRow("month 13") << "2024-13-01" << false;
        QTest::newRow("month 0") << "2024-00-10" << false;
        QTest::newRow("April 31") << "2024-04-31" << false;
        QTest::newRow("slashes") << "2024/01/01" << false;
        QTest::newRow("one-digit month") << "2024-1-01" << false;
        QTest::newRow("no hyphens") << "20240101" << false;
        QTest::newRow("letter in the day") << "2024-01-1X" << false;
        // This has the right length and hyphens, and +1 would convert to the number 1, so each
        // position has to be checked for a digit.
        QTest::newRow("signed month") << "2024-+1-01" << false;
    }
    void dates()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(IsValidDateISO(text), valid);
    }

    void times_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("midnight") << "00:00" << true;
        QTest::newRow("last minute") << "23:59" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("24:00") << "24:00" << false;
        QTest::newRow("12:60") << "12:60" << false;
        QTest::newRow("four characters") << "9:30" << false;
        QTest::newRow("dot") << "12.30" << false;
        // Trimmed, this is 9:30x with the five characters of a time, so the length alone does not
        // decide; the colon must be third.
        QTest::newRow("blank hour digit") << " 9:30x" << false;
        QTest::newRow("letters") << "1a:30" << false;
    }
    void times()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(IsValidTimeHHMM(text), valid);
    }

    void bands_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // A band is a number above zero directly followed by M, CM or MM, with nothing before or
        // after it; a fraction such as 1.25 is allowed.
        QTest::newRow("2m") << "2m" << true;
        QTest::newRow("160M") << "160M" << true;
        QTest::newRow("1.25M") << "1.25M" << true;
        QTest::newRow("70CM") << "70CM" << true;
        QTest::newRow("ADIF's 4MM") << "4MM" << true;
        QTest::newRow("M alone") << "M" << false;
        QTest::newRow("0m") << "0m" << false;
        QTest::newRow("20") << "20" << false;
        QTest::newRow("20 METERS") << "20 METERS" << false;
        QTest::newRow("X2M") << "X2M" << false;
        // Unlike the date and the time, the band may not be left empty.
        QTest::newRow("empty") << "" << false;
    }
    void bands()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(IsValidBand(text), valid);
    }

    void combinedMessage()
    {
        // Problems are listed in the order call sign, date, time, band, with a line break between
        // them and none at the end.
        QCOMPARE(FieldProblems("", "2023-02-29", "9:30", "20"),
                 QString("Please fix the following issues:\n\n- Callsign is required\n"
                         "- Contact Date must be valid (YYYY-MM-DD)\n- Contact Time must be HH:MM (24-hour)\n"
                         "- Band must be like 2m, 6m, 10m, etc."));
        QCOMPARE(FieldProblems("K1ABC", "", "12:00", "foo"),
                 QString("Please fix the following issues:\n\n- Band must be like 2m, 6m, 10m, etc."));
        QCOMPARE(FieldProblems("K1ABC", "2024-01-01", "12:00", "20M"), QString());
    }

    // The 19 values are joined by 18 pipes, empty ones included: after M come five empty values,
    // then the park a|b. Ends are trimmed except in the comments, and case is kept. A pipe inside
    // a value is not escaped, so the text cannot be split back reliably.
    void stateText()
    {
        EditorForm f;
        f.callsign = " k1abc ";
        f.date = "2024-01-01 ";
        f.status = "M";
        f.comments = " hi\n";
        f.myCall = "W1AW";
        f.theirPark = "a|b";
        QCOMPARE(EditorStateText(f), QString("k1abc|2024-01-01||||M||||||a|b||| hi\n|||W1AW|"));
    }

    void changeTest()
    {
        EditorForm a;
        a.callsign = "K1ABC";
        a.comments = "nice qso";
        a.cardFile = "card.jpg";
        a.theirGrid = "FN42";
        EditorForm b = a;
        b.theirGrid = "fn42 ";
        QVERIFY(!FormDiffers(b, a)); // case and end blanks of a value the save trims and upper-cases
        // Six of these seven are empty in the starting form, so for them the check is that a lone
        // blank differs from an empty value.
        for (QString EditorForm::*key : {&EditorForm::callsign, &EditorForm::date, &EditorForm::time,
                                         &EditorForm::band, &EditorForm::mode, &EditorForm::yourPark,
                                         &EditorForm::theirPark}) {
            b = a;
            b.*key = a.*key + " ";
            QVERIFY(FormDiffers(b, a)); // a key field keeps its stored form unless changed: any change is one
        }
        b = a;
        b.callsign = "k1abc";
        QVERIFY(FormDiffers(b, a));
        b = a;
        b.comments = "nice qso ";
        QVERIFY(FormDiffers(b, a));
        b = a;
        b.comments = "NICE QSO";
        QVERIFY(FormDiffers(b, a)); // a case-only edit of the comments is real
        b = a;
        b.cardFile = "CARD.jpg";
        QVERIFY(FormDiffers(b, a));
        b = a;
        b.status = "1";
        QVERIFY(FormDiffers(b, a));
    }

    void parkLists()
    {
        // The text is cut at commas, each piece is trimmed and upper-cased, and blank pieces are
        // dropped.
        QCOMPARE(SplitParks("k-0001, ,K-0002,"), QStringList({"K-0001", "K-0002"}));
        // Duplicates are found after trimming and upper-casing, so both pieces become K-0001 and
        // one stays.
        QCOMPARE(SplitParks("K-0001,k-0001 "), QStringList({"K-0001"}));
        QCOMPARE(SplitParks(","), QStringList());
    }

    void searchTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("key"); // -1: a call sign
        QTest::newRow("digits") << "42" << qint64(42);
        QTest::newRow("leading zeros") << "0042" << qint64(42);
        // The fraction is cut off, not rounded: 42.9 looks up 42.
        QTest::newRow("fraction") << "42.9" << qint64(42);
        QTest::newRow("negative") << "-5" << qint64(-5);
        QTest::newRow("call sign with digits") << "2E0ABC" << qint64(-1);
        QTest::newRow("apostrophe") << "O'BRIEN" << qint64(-1);
        // A floating-point conversion would read this as 100000, yet it can be a call sign, so an
        // exponent must not count as a number.
        QTest::newRow("exponent is a call") << "1E5" << qint64(-1);
    }
    void searchTexts()
    {
        QFETCH(QString, text);
        QFETCH(qint64, key);
        const std::optional<qint64> got = SearchKey(text);
        // A missing key is turned into -1, so a row with the text -1 could not tell the two
        // outcomes apart.
        QCOMPARE(got.value_or(-1), key);
    }

    void defaultReports()
    {
        QCOMPARE(DefaultReportForMode(" cw "), QString("599"));
        QCOMPARE(DefaultReportForMode("ssb"), QString("59"));
        QCOMPARE(DefaultReportForMode("AM"), QString("59"));
        // A mode without a default report gives an empty text, so there is nothing to fill in.
        QCOMPARE(DefaultReportForMode("FT8"), QString());
    }
};

ORV_TEST_MAIN(TestEditorRules)
#include "test_editor_rules.moc"
