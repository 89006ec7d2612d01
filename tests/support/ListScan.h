#pragma once
// The plain reference the contact list is compared with: LIKE over the nine
// searched columns and ORDER BY the list's own sort, read without any index;
// a mixed log whose values LIKE and the search index could tell apart if
// they differed; and the list's filter and sort set directly.
#include "GeneratedContacts.h"

#include "mainwindow/ContactListQuery.h"
#include "mainwindow/Window1.h"

#include <QCheckBox>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace listscan {

// Case variants, non-ASCII letters (and letters outside the 16-bit range),
// "%", "_", quotes, empty texts, the search index's separator.
inline const QStringList kTexts = {
    "K1ABC", "k1abc",  "K1AbC",      "Ä1ÖÜ",       "ä1öü",   "50%",    "a_b",        "a%b",   "",   "Grüße",
    "GRÜSSE", "straße", "DL/K1ABC/P", "tnx 100% ok", "x\"y",   "Bob's",  "  spaced  ", "14.074", "7.074", "M",
    "1B",    "BE",     "ab",         "CW",          "59",     "Q",      "ü",          "ß",      "s\x01p", "K",
    "a😀b",  "😀"};

inline QVariant Pick(int i, int prime)
{
    const int n = kTexts.size() + 1;
    const int k = (i * prime + prime / 3) % n;
    return k == kTexts.size() ? QVariant() : QVariant(kTexts[k]);  // one in n is NULL
}

inline QList<testsupport::ContactValues> MixedLog(int count)
{
    QList<testsupport::ContactValues> rows;
    const QStringList columns = testsupport::ContactColumns();
    for (int i = 0; i < count; ++i) {
        testsupport::ContactValues c;
        int prime = 3;
        for (const QString& column : columns) {
            prime = prime * 7 % 97 + 2;
            c[column] = Pick(i, prime);
        }
        c["My_Call"] = "W1AW";
        rows << c;
    }
    return rows;
}

// The keys the list must show, in its order, read by the plain scan.
inline QList<qint64> ReferenceKeys(bool exclude, const QString& text, const QString& sortExpr)
{
    const ContactListQuery::Filter f = ContactListQuery::BuildFilter(exclude, text);
    SQLite::Statement q(*App().db(),
                        ("SELECT PriKey FROM (SELECT *, My_Sig_Info AS Your_Park, Sig_Info AS Their_Park, "
                         "YOUR_GRID AS Your_Grid, THEIR_GRID AS Their_Grid FROM Contacts NOT INDEXED "
                         + f.where + ") ORDER BY " + sortExpr)
                            .toStdString());
    ContactListQuery::BindFilter(q, f.args);
    QList<qint64> keys;
    while (q.executeStep())
        keys << q.getColumn(0).getInt64();
    return keys;
}

inline void SetSort(Window1& w, int column, bool ascending)
{
    w.mSortCol = column;
    w.mSortAsc = ascending;
    w.mSortExpr = ContactListQuery::SortExpression(w.mColumnMap[column], ascending);
}

inline void SetExclude(Window1& w, bool exclude)
{
    w.mIgnoreExcludeChange = true;
    w.chkExclude->setChecked(exclude);
    w.mIgnoreExcludeChange = false;
}

} // namespace listscan
