#pragma once
// The contact list's SQL: its columns, the filter (exclude box and search
// text), the sort expressions and the statements that count, page and list
// the keys of the filtered contacts. The filter is SQL with "?" placeholders
// plus the values to bind, so no text typed by the operator reaches the SQL.
#include <QString>
#include <QStringList>

namespace SQLite {
class Statement;
}

namespace ContactListQuery {

inline constexpr int kColumnCount = 19;

// The 19 headings of the list, in column order.
QStringList Headings();
// The sort expression of each list column, in column order.
QStringList ColumnMap();

// Keeps the contacts whose QSOFlags hold none of the status letters.
QString ExcludeCondition();

struct Filter {
    QString where;     // empty, or "WHERE " followed by the conditions
    QStringList args;  // the values bound to the "?" of `where`, in order
};

// The filter of the exclude box and the search text (trimmed by the caller).
// "%" and "_" in the search text stay LIKE wildcards.
Filter BuildFilter(bool exclude, const QString& searchText);

// The ORDER BY expression of a list column: its sort expression and the
// direction, followed by PriKey in the same direction so that rows that tie
// always come in the same order and paging never repeats or drops a row.
QString SortExpression(const QString& columnExpression, bool ascending);

// The page statement: LIMIT and OFFSET are the two "?" after the filter's.
QString PageSql(const QString& where, const QString& sortExpr);
// The position (from 0) of one filtered contact in the list's order; the
// key is the "?" after the filter's. No row when the filter hides it.
QString PositionSql(const QString& where, const QString& sortExpr);
// "SELECT COUNT(*) AS <alias> FROM Contacts " + where.
QString CountSql(const QString& where, const QString& alias);
// The keys of every filtered contact in the list's order.
QString KeysSql(const QString& where, const QString& sortExpr);

// Binds the filter's values from parameter 1; returns the next free index.
int BindFilter(SQLite::Statement& statement, const QStringList& args);

// The numeric value of a key cell's text cut to a whole number; 0 when the
// text holds no number.
qint64 KeyFromText(const QString& text);

} // namespace ContactListQuery
