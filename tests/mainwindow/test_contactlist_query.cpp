// The contact list's filter, sort expressions, key reading, row model and
// key set, without a window.
#include "GeneratedContacts.h"
#include "TestMain.h"

#include "mainwindow/ContactKeySet.h"
#include "mainwindow/ContactListModel.h"
#include "mainwindow/ContactListQuery.h"

#include <QSignalSpy>

namespace {

// Runs the filter on the open database and returns the matching call signs
// (NULL call signs as "<null>"), sorted.
QStringList MatchingCalls(const ContactListQuery::Filter& f)
{
    // The clause is pasted in as text right after the table name, so an empty one selects the
    // whole table. The search texts stay out of the SQL and are bound to its placeholders, one
    // entry of args for each "?".
    SQLite::Statement q(*App().db(), ("SELECT Callsign FROM Contacts " + f.where).toStdString());
    ContactListQuery::BindFilter(q, f.args);
    QStringList calls;
    while (q.executeStep())
        calls << (q.getColumn(0).isNull() ? QStringLiteral("<null>")
                                           : QString::fromStdString(q.getColumn(0).getString()));
    // The query has no ORDER BY, so SQLite may return the rows in any order. Expected lists must
    // be written in sorted order too; "<null>" leads them because "<" sorts before the letters.
    calls.sort();
    return calls;
}

// Takes the column texts first and the tags after them. A list shorter than kSegments is fine:
// value(i) yields an empty string past its end, which becomes an empty segment.
ContactListModel::Row MakeRow(qint64 tag, const QStringList& texts)
{
    // These arrays own the UTF-8 bytes that the views only point to, so they must live until
    // make() has read the views.
    std::array<QByteArray, ContactListModel::kSegments> bytes;
    std::array<QByteArrayView, ContactListModel::kSegments> views;
    for (int i = 0; i < ContactListModel::kSegments; ++i) {
        bytes[i] = texts.value(i).toUtf8();
        views[i] = bytes[i];
    }
    return ContactListModel::Row::make(tag, views);
}

} // namespace

// The database opened in initTestCase serves the whole run and is queried only by filterMatches,
// which doesn't change it. The other tests call ContactListQuery's functions directly or build
// their own model or key set.
class TestContactListQuery : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        using testsupport::ContactValues;
        // Each row stands for one case of the filter. A change here shifts the expected lists in
        // filterMatches_data, which name the rows by call sign; the last row has no call sign and
        // shows up there as "<null>".
        testsupport::OpenContactsDb({
            ContactValues{{"Callsign", "K1ABC"}, {"Band", "20M"}},  // QSOFlags NULL
            ContactValues{{"Callsign", "W1AW"}, {"QSOFlags", ""}},
            ContactValues{{"Callsign", "N0UP"}, {"QSOFlags", "B"}},
            ContactValues{{"Callsign", "N0UE"}, {"QSOFlags", "BE"}},
            ContactValues{{"Callsign", "N1HID"}, {"QSOFlags", "1B"}},
            ContactValues{{"Callsign", "N2X"}, {"QSOFlags", "M"}},
            ContactValues{{"Callsign", "VE3Q"}, {"QSOFlags", "5"}, {"Comment", "Bob's rig"}},
            ContactValues{{"My_Call", "W1AW"}},  // nothing in the nine searched columns
        });
    }

    void filterMatches_data()
    {
        QTest::addColumn<bool>("exclude");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");
        const QStringList all = {"<null>", "K1ABC", "N0UE", "N0UP", "N1HID", "N2X", "VE3Q", "W1AW"};
        QTest::newRow("no filter") << false << "" << all;
        // Upload letters alone and NULL or empty flags stay; status letters hide.
        QTest::newRow("exclude") << true << "" << QStringList{"<null>", "K1ABC", "N0UE", "N0UP", "W1AW"};
        // The apostrophe would end a quoted SQL literal; as a bound value it is an ordinary
        // character.
        QTest::newRow("apostrophe") << false << "Bob's" << QStringList{"VE3Q"};
        // SQLite's LIKE ignores the case of ASCII letters.
        QTest::newRow("lower case") << false << "k1abc" << QStringList{"K1ABC"};
        // The row with only My_Call drops out: LIKE on NULL gives NULL, and nine of those joined
        // by OR are not true.
        QTest::newRow("percent matches any non-NULL")
            << false << "%" << QStringList{"K1ABC", "N0UE", "N0UP", "N1HID", "N2X", "VE3Q", "W1AW"};
        QTest::newRow("underscore matches one character") << false << "N_U" << QStringList{"N0UE", "N0UP"};
        // K1ABC has no flags and is found through its Band "20M"; N2X is found through the flag.
        QTest::newRow("status letter in QSOFlags") << false << "M" << QStringList{"K1ABC", "N2X"};
        // The search alone would also find N1HID and N2X, but their flags "1B" and "M" hold status
        // letters.
        QTest::newRow("exclude and search") << true << "N" << QStringList{"N0UE", "N0UP"};
        QTest::newRow("SQL in the text stays text")
            << false << "' OR 1=1 --" << QStringList{};
    }

    void filterMatches()
    {
        QFETCH(bool, exclude);
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        QCOMPARE(MatchingCalls(ContactListQuery::BuildFilter(exclude, search)), expected);
    }

    void filterText()
    {
        // With neither condition there must be no bare WHERE, which would be a syntax error.
        QCOMPARE(ContactListQuery::BuildFilter(false, QString()).where, QString());
        const auto f = ContactListQuery::BuildFilter(true, QStringLiteral("K1"));
        // The parentheses around the ORs matter: AND binds tighter, so without them the exclusion
        // would apply to the Callsign match alone.
        QCOMPARE(f.where,
                 "WHERE " + ContactListQuery::ExcludeCondition()
                     + " AND (Callsign LIKE ? OR Band LIKE ? OR Mode LIKE ? OR QSOFlags LIKE ? OR "
                       "My_Sig_Info LIKE ? OR Sig_Info LIKE ? OR YOUR_GRID LIKE ? OR "
                       "THEIR_GRID LIKE ? OR Comment LIKE ?)");
        QCOMPARE(f.args, QStringList(9, QStringLiteral("%K1%")));
        // COALESCE keeps contacts with NULL flags. INSTR on NULL gives NULL, and NULL = 0 is not
        // true, so they would be hidden.
        QCOMPARE(ContactListQuery::ExcludeCondition(),
                 QStringLiteral("(INSTR(COALESCE(QSOFlags, ''), 'M') = 0 AND INSTR(COALESCE(QSOFlags, "
                                "''), '1') = 0 AND INSTR(COALESCE(QSOFlags, ''), '2') = 0 AND "
                                "INSTR(COALESCE(QSOFlags, ''), '3') = 0 AND INSTR(COALESCE(QSOFlags, "
                                "''), '4') = 0 AND INSTR(COALESCE(QSOFlags, ''), '5') = 0)"));
    }

    // The key is unique and needs no second term. Other columns may hold equal values, so PriKey
    // follows in the same direction to give ties a fixed order.
    void sortExpression_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QString>("expected");
        QTest::newRow("key ascending") << 0 << true << "PriKey ASC";
        QTest::newRow("key descending") << 0 << false << "PriKey DESC";
        QTest::newRow("time descending") << 3 << false << "ContactTime DESC, PriKey DESC";
        QTest::newRow("alias") << 15 << true << "Their_Grid ASC, PriKey ASC";
    }

    void sortExpression()
    {
        QFETCH(int, column);
        QFETCH(bool, ascending);
        QFETCH(QString, expected);
        const QStringList map = ContactListQuery::ColumnMap();
        // Checked before map[column] is read; a failed QCOMPARE leaves the function.
        QCOMPARE(map.size(), ContactListQuery::kColumnCount);
        QCOMPARE(ContactListQuery::Headings().size(), ContactListQuery::kColumnCount);
        QCOMPARE(ContactListQuery::SortExpression(map[column], ascending), expected);
    }

    // The leading whole number counts and what follows it is dropped; text without one gives 0,
    // not an error.
    void keyFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("key");
        QTest::newRow("digits") << "123" << qint64(123);
        QTest::newRow("blanks") << " 42 " << qint64(42);
        QTest::newRow("leading number") << "12abc" << qint64(12);
        QTest::newRow("fraction cut") << "7.9" << qint64(7);
        QTest::newRow("negative") << "-5" << qint64(-5);
        QTest::newRow("no number") << "abc" << qint64(0);
        QTest::newRow("empty") << "" << qint64(0);
    }

    void keyFromText()
    {
        QFETCH(QString, text);
        QFETCH(qint64, key);
        QCOMPARE(ContactListQuery::KeyFromText(text), key);
    }

    // The mark where a page is read along the list's order instead of
    // through the search index: below it the index, from it on the order.
    void denseCandidatesMark_data()
    {
        QTest::addColumn<qint64>("tableRows");
        QTest::addColumn<qint64>("rowsNeeded");
        QTest::newRow("a large log, first page") << qint64(1000000) << qint64(200);
        QTest::newRow("a log just over the count at once") << qint64(30001) << qint64(200);
        QTest::newRow("a deep page") << qint64(1000000) << qint64(500000);
        QTest::newRow("on an exact square") << qint64(900) << qint64(2);
        QTest::newRow("nothing needed") << qint64(1000) << qint64(0);
    }

    void denseCandidatesMark()
    {
        QFETCH(qint64, tableRows);
        QFETCH(qint64, rowsNeeded);
        const qint64 mark = ContactListQuery::DenseCandidates(tableRows, rowsNeeded);
        // Tests the mark from both sides, so a rounding slip of one either way fails: at the mark
        // the index is not preferred, one below it is. A mark of 0 has no candidate count below
        // it.
        QVERIFY(!ContactListQuery::PreferSearchIndex(mark, tableRows, rowsNeeded));
        QVERIFY(mark == 0 || ContactListQuery::PreferSearchIndex(mark - 1, tableRows, rowsNeeded));
    }

    void modelCellsAndTags()
    {
        ContactListModel model;
        QStringList texts;
        for (int c = 0; c < ContactListModel::kColumns; ++c)
            texts << QStringLiteral("c%1").arg(c);
        texts[0] = "17";
        // The umlaut and the sharp s take two bytes each in UTF-8, so a mix-up of byte and
        // character counts would show here, as would trimming of the blanks.
        texts[11] = QString::fromUtf8("  Grüße  ");
        texts << "1B" << "Y" << "";  // tags of Status, RST_Sent, RST_Rcvd
        std::vector<ContactListModel::Row> rows;
        rows.push_back(MakeRow(17, texts));
        texts[0] = "99";
        rows.push_back(MakeRow(99, texts));
        model.appendRows(std::move(rows));

        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.columnCount(), 19);
        QCOMPARE(model.cellText(0, 11), QString::fromUtf8("  Grüße  "));
        QCOMPARE(model.data(model.index(0, 18)).toString(), QStringLiteral("c18"));
        QCOMPARE(model.cellTag(0, 6), QStringLiteral("1B"));
        QCOMPARE(model.cellTag(0, 7), QStringLiteral("Y"));
        QCOMPARE(model.cellTag(0, 5), QString());  // no tag on other columns
        QCOMPARE(model.rowTag(1), qint64(99));
        QCOMPARE(model.findKey(99), 1);
        // Key 17 sits in row 0, so a search from row 1 misses it.
        QCOMPARE(model.findKey(17, 1), -1);
        QCOMPARE(model.cellText(5, 0), QString());  // outside the rows

        // Created after appendRows, so the count covers just the two edits below.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Six characters replace the three of "c15", and below "M" replaces the longer "1B"; the
        // neighbours are read afterwards to show that a change of length doesn't disturb them.
        model.setCellText(0, 15, QStringLiteral("FN31PR"));
        model.setCellTag(0, 6, QStringLiteral("M"));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(model.cellText(0, 15), QStringLiteral("FN31PR"));
        QCOMPARE(model.cellTag(0, 6), QStringLiteral("M"));
        QCOMPARE(model.cellText(0, 14), QStringLiteral("c14"));  // neighbours intact
        QCOMPARE(model.cellText(0, 16), QStringLiteral("c16"));
        QCOMPARE(model.cellTag(0, 7), QStringLiteral("Y"));

        model.clear();
        QCOMPARE(model.rowCount(), 0);
    }

    void keySetKeepsInsertionOrder()
    {
        ContactKeySet set;
        // The second 3 changes nothing, leaving 5, 3, 9. Removing 5 and inserting it again puts it
        // at the end: 3, 9, 5.
        for (qint64 k : {5, 3, 9, 3})
            set.insert(k);
        set.remove(5);
        set.insert(5);
        QCOMPARE(set.keys(), (QList<qint64>{3, 9, 5}));
        QCOMPARE(set.size(), 3);
        QVERIFY(set.contains(9));
        set.clear();
        QVERIFY(set.isEmpty());
    }
};

// The .moc include has to follow the class, since it holds the meta-object code of a Q_OBJECT
// class defined in a .cpp.
ORV_TEST_MAIN(TestContactListQuery)
#include "test_contactlist_query.moc"
