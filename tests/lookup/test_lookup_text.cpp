// The lookup's text rules: base call of a compound call sign, the panel's
// casing and city line, the service's not-found text, the primary call, the
// full result list and which looked-up grid locator is saved.
#include "TestMain.h"

#include "lookup/LookupText.h"

using namespace lookuptext;

// Table-driven checks of the free functions in lookuptext, which need no window and no network.
// Each _data method fills rows of input and expected result, and the test method of the same name
// runs once per row, calls one function and compares. The rows share no state, so their order
// doesn't matter. For the base call and the grid an empty expected text is a real answer: there is
// no base call to try, or nothing to save.
class TestLookupText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void baseCall_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("base");
        QTest::newRow("portable, lower case") << "n0call/p" << "N0CALL";
        QTest::newRow("maritime") << "N0CALL/MM" << "N0CALL";
        QTest::newRow("QRP") << "N0CALL/QRP" << "N0CALL";
        // A short back part counts as a suffix only when it is a known one: P, MM and QRP pass, X
        // doesn't, so the whole call gives no base.
        QTest::newRow("unlisted suffix") << "N0CALL/X" << "";
        // The call may stand on either side of the slash: VE3 and DL are too short to be the call,
        // so the back part is taken.
        QTest::newRow("area prefix") << "VE3/N0CALL" << "N0CALL";
        QTest::newRow("country prefix") << "DL/N0CALL" << "N0CALL";
        QTest::newRow("area suffix") << "N0CALL/VE3" << "N0CALL";
        QTest::newRow("digit suffix") << "N0CALL/4" << "N0CALL";
        // Both parts could be a call here, and the front one wins. At four characters these are
        // also the shortest calls the table accepts; N0C below, with three, is refused.
        QTest::newRow("two calls: the front") << "N0CA/N0CB" << "N0CA";
        QTest::newRow("blanks around the slash") << "N0CALL / P" << "N0CALL";
        QTest::newRow("no slash") << "N0CALL" << "";
        // Exactly one slash is accepted. With two, no part is picked, not even the obvious N0CALL.
        QTest::newRow("two slashes") << "N0CALL/P/QRP" << "";
        QTest::newRow("empty front") << "/N0CALL" << "";
        QTest::newRow("hyphen") << "N0CALL-1/P" << "";
        QTest::newRow("too short") << "N0C/P" << "";
        // A base call has to end with a letter, in front of the slash or behind it, so N0CAL1 is
        // refused on both sides.
        QTest::newRow("ends with a digit") << "N0CAL1/P" << "";
        QTest::newRow("back ends with a digit") << "VE3/N0CAL1" << "";
        QTest::newRow("no digit anywhere") << "AB/CD" << "";
        // Ç is a letter in Unicode but not in a call sign, so the letter test must be limited to A
        // to Z.
        QTest::newRow("non-ASCII letter") << "Q1ABÇ/P" << "";
    }

    void baseCall()
    {
        QFETCH(QString, call);
        QTEST(QRZBaseCallCandidate(call), "base");
    }

    void properCaseSmart_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("state kept") << "NEW HAVEN CT" << "New Haven CT";
        // The two-letter state rule looks at the word alone: "me" becomes ME even with no city
        // before it.
        QTest::newRow("me is a state") << "me" << "ME";
        QTest::newRow("MAINE") << "MAINE" << "Maine";
        QTest::newRow("dot") << "st. louis" << "St. Louis";
        // A dot or blank starts a new word but a hyphen doesn't, so the b of "barre" stays small.
        QTest::newRow("hyphen") << "wilkes-barre" << "Wilkes-barre";
        QTest::newRow("two blanks kept") << "SAN  JOSE" << "San  Jose";
        QTest::newRow("three blanks") << "   " << "   ";
        // The tab goes, while the blanks of the two rows above stay: words are split at blanks,
        // and other white space is trimmed off each word.
        QTest::newRow("tab at a word edge") << "\tDOVER" << "Dover";
        QTest::newRow("USA") << "usa" << "USA";
        QTest::newRow("empty") << "" << "";
    }

    void properCaseSmart()
    {
        QFETCH(QString, in);
        QTEST(ProperCaseSmart(in), "out");
    }

    void primaryCall_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // Blanks and angle brackets are dropped and the rest is put in upper case. Of VE3, Q1ABC
        // and P the longest, Q1ABC, is returned.
        QTest::newRow("longest part") << "  <ve3/q1abc/p> " << "Q1ABC";
        // A later part must be longer to replace an earlier one, so a tie goes to the front.
        QTest::newRow("first of equal length") << "AB/CD" << "AB";
        QTest::newRow("plain") << "Q1ABC" << "Q1ABC";
        QTest::newRow("lone slash") << "/" << "";
        QTest::newRow("empty") << "" << "";
    }

    void primaryCall()
    {
        QFETCH(QString, in);
        QTEST(GetPrimaryCallsign(in), "out");
    }

    void cityLine_data()
    {
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("zip");
        QTest::addColumn<QString>("line");
        QTest::newRow("all") << "SPRINGFIELD" << "il" << "62701" << "Springfield, IL 62701";
        QTest::newRow("no city") << "" << "il" << "62701" << "IL 62701";
        QTest::newRow("city only") << " SPRINGFIELD " << "" << "" << "Springfield";
        QTest::newRow("zip only") << "" << "" << "62701" << "62701";
        QTest::newRow("state, no zip") << "SPRINGFIELD" << "IL" << "" << "Springfield, IL";
        // The two blanks are expected: the comma and its blank follow the city, the state is
        // empty, and the zip brings its own blank.
        QTest::newRow("zip, no state") << "SPRINGFIELD" << "" << "62701" << "Springfield,  62701";
    }

    void cityLine()
    {
        QFETCH(QString, city);
        QFETCH(QString, state);
        QFETCH(QString, zip);
        modQRZ::QRZRecord r;
        // The city is read from the second address field, the state and zip from fields of their
        // own.
        r.Useraddr2 = city;
        r.Userstate = state;
        r.Userzip = zip;
        QTEST(CityLine(r), "line");
    }

    void notFound_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("attempt");
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("notFound");
        QTest::newRow("the call") << "Not found: Q1ABC" << "Q1ABC" << "Q1ABC" << true;
        QTest::newRow("any case, blanks") << "  not FOUND: q1abc/p " << "Q1ABC/P" << "Q1ABC/P" << true;
        // The service may name just one part of a compound call; Q1ABC is a part of VE3/Q1ABC, so
        // the report still counts.
        QTest::newRow("part of a prefixed call") << "NOT FOUND: Q1ABC" << "VE3/Q1ABC" << "VE3/Q1ABC" << true;
        // On the second try the attempt is the base call while the contact keeps its full call; a
        // report that names the attempt is enough.
        QTest::newRow("the base attempt") << "Not found: Q1ABC" << "Q1ABC" << "Q1ABC/P" << true;
        QTest::newRow("another call") << "Not found: Q9ZZZ" << "Q1ABC" << "Q1ABC" << false;
        // Without a call behind the words the report can't be tied to this lookup, so it is
        // handled as a failure instead.
        QTest::newRow("bare words") << "Not found" << "Q1ABC" << "Q1ABC" << false;
        QTest::newRow("nothing behind") << "Not found: " << "Q1ABC" << "Q1ABC" << false;
    }

    void notFound()
    {
        QFETCH(QString, message);
        QFETCH(QString, attempt);
        QFETCH(QString, call);
        QTEST(IsNotFoundReport(message, attempt, call), "notFound");
    }

    void resultRows()
    {
        modQRZ::QRZRecord r;
        r.Userqslmgr = QStringLiteral(" via bureau ");
        r.Usergrid = QStringLiteral("JN58td");
        r.Userborn = QStringLiteral("1970");
        const QStringList rows = ResultRows(r);
        // The number of rows is fixed: fields with no value still get their label, as rows 1 and
        // 25 show, so a row's index doesn't depend on the data.
        QCOMPARE(rows.size(), 46);
        // Values go in untrimmed: one blank from the label and one from the value make the two
        // after the colon.
        QCOMPARE(rows[0], QStringLiteral("QSL Info:  via bureau "));
        QCOMPARE(rows[1], QStringLiteral("Aliases: "));
        QCOMPARE(rows[5], QStringLiteral("Grid: JN58td"));
        // The grid is listed twice, at 5 and at 16; both rows read the same field.
        QCOMPARE(rows[16], QStringLiteral("Grid: JN58td"));
        QCOMPARE(rows[25], QStringLiteral("Email: "));
        QCOMPARE(rows[45], QStringLiteral("Born: 1970"));
    }

    void gridToStore_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("looked");
        QTest::addColumn<QString>("saved");
        QTest::newRow("none stored") << "" << "jn58td" << "JN58TD";
        // A stored grid is replaced when the looked-up one begins with it: JN58 is the start of
        // JN58TD, so the longer one is saved.
        QTest::newRow("square refined") << "JN58" << "JN58TD" << "JN58TD";
        QTest::newRow("field refined") << "JN5" << "JN58TD" << "JN58TD";
        QTest::newRow("blanks and case") << " jn58 " << " JN58TD " << "JN58TD";
        // Six stored characters are never refined, though JN58TD12 begins with them.
        QTest::newRow("six kept") << "JN58TD" << "JN58TD12" << "";
        // JN59 and JN58TD contradict each other, and the grid already in the contact wins.
        QTest::newRow("other square kept") << "JN59" << "JN58TD" << "";
        // A looked-up grid of four characters isn't saved even into an empty field; the rows that
        // save have six.
        QTest::newRow("four looked-up") << "" << "JN58" << "";
        QTest::newRow("empty looked-up") << "JN58" << "" << "";
    }

    void gridToStore()
    {
        QFETCH(QString, stored);
        QFETCH(QString, looked);
        QTEST(GridToStore(stored, looked), "saved");
    }
};

ORV_TEST_MAIN(TestLookupText)
#include "test_lookup_text.moc"
