#include "mainwindow/ContactListQuery.h"

#include <SQLiteCpp/Statement.h>

#include <limits>
#include <utility>

namespace ContactListQuery {

namespace {

// The columns the search looks into; any one containing the text suffices.
const char* const kSearchColumns[] = {"Callsign", "Band",      "Mode",       "QSOFlags", "My_Sig_Info",
                                      "Sig_Info", "YOUR_GRID", "THEIR_GRID", "Comment"};

// The page query's column aliases, which the sort expressions of list
// columns 12 to 15 name.
const std::pair<const char*, const char*> kAliases[] = {{"My_Sig_Info", "Your_Park"},
                                                        {"Sig_Info", "Their_Park"},
                                                        {"YOUR_GRID", "Your_Grid"},
                                                        {"THEIR_GRID", "Their_Grid"}};
const char* const kAliasedGridAndParks =
    "My_Sig_Info AS Your_Park, Sig_Info AS Their_Park, YOUR_GRID AS Your_Grid, "
    "THEIR_GRID AS Their_Grid";

} // namespace

QStringList Headings()
{
    return {QStringLiteral("PriKey"),         QStringLiteral("Callsign"),
            QStringLiteral("ContactDate"),    QStringLiteral("ContactTime"),
            QStringLiteral("Band"),           QStringLiteral("Mode"),
            QStringLiteral("Status"),         QStringLiteral("RST_Sent"),
            QStringLiteral("RST_Rcvd"),       QStringLiteral("Frequency"),
            QStringLiteral("Power"),          QStringLiteral("Comment"),
            QStringLiteral("Your_Park"),      QStringLiteral("Their_Park"),
            QStringLiteral("Your_Grid"),      QStringLiteral("Their Grid"),
            QStringLiteral("Last Card Sent"), QStringLiteral("Sent Timestamp"),
            QStringLiteral("Sat Name")};
}

QStringList ColumnMap()
{
    // The key is the table's rowid: sorting by it needs no sort at all
    // (a CAST of it would make SQLite sort every row for nothing).
    return {QStringLiteral("PriKey"),
            QStringLiteral("Callsign"),
            QStringLiteral("ContactDate"),
            QStringLiteral("ContactTime"),
            QStringLiteral("Band"),
            QStringLiteral("Mode"),
            QStringLiteral("QSOFlags"),
            QStringLiteral("RST_Sent"),
            QStringLiteral("RST_Rcvd"),
            QStringLiteral("fldFrequency"),
            QStringLiteral("fldPower"),
            QStringLiteral("Comment"),
            QStringLiteral("Your_Park"),
            QStringLiteral("Their_Park"),
            QStringLiteral("Your_Grid"),
            QStringLiteral("Their_Grid"),
            QStringLiteral("LastCardSentFile"),
            QStringLiteral("LastCardSentTimestamp"),
            QStringLiteral("SAT_NAME")};
}

QString ExcludeCondition()
{
    return QStringLiteral(
        "(INSTR(COALESCE(QSOFlags, ''), 'M') = 0 AND INSTR(COALESCE(QSOFlags, ''), '1') = 0 AND "
        "INSTR(COALESCE(QSOFlags, ''), '2') = 0 AND INSTR(COALESCE(QSOFlags, ''), '3') = 0 AND "
        "INSTR(COALESCE(QSOFlags, ''), '4') = 0 AND INSTR(COALESCE(QSOFlags, ''), '5') = 0)");
}

Filter BuildFilter(bool exclude, const QString& searchText)
{
    Filter f;
    QStringList conditions;
    if (exclude)
        conditions << ExcludeCondition();
    if (!searchText.isEmpty()) {
        QStringList tests;
        const QString pattern = QLatin1Char('%') + searchText + QLatin1Char('%');
        for (const char* column : kSearchColumns) {
            tests << QLatin1String(column) + QStringLiteral(" LIKE ?");
            f.args << pattern;
        }
        conditions << QLatin1Char('(') + tests.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    if (!conditions.isEmpty())
        f.where = QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND "));
    return f;
}

QString SortExpression(const QString& columnExpression, bool ascending)
{
    const QString dir = ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    // The key column needs no tie-breaker: its values are unique.
    if (columnExpression == QLatin1String("PriKey"))
        return columnExpression + dir;
    return columnExpression + dir + QStringLiteral(", PriKey") + dir;
}

QString PageSql(const QString& where, const QString& sortExpr)
{
    // The page's keys are sorted first, with only what the order needs beside
    // them, and the page's rows are read afterwards: sorting the whole row
    // of every contact makes a large log slow to page.
    QString sortColumns;
    for (const auto& [column, alias] : kAliases) {
        if (sortExpr.contains(QLatin1String(alias), Qt::CaseInsensitive))
            sortColumns += QStringLiteral(", %1 AS %2").arg(QLatin1String(column), QLatin1String(alias));
    }
    return QStringLiteral(
               "SELECT c.PriKey, c.Callsign, c.ContactDate, c.ContactTime, c.Band, c.Mode, "
               "c.QSOFlags, c.QSL_Sent, c.QSL_Rcvd, c.RST_Sent, c.RST_Rcvd, c.fldFrequency, "
               "c.fldPower, c.Comment, c.My_Sig_Info AS Your_Park, c.Sig_Info AS Their_Park, "
               "c.YOUR_GRID AS Your_Grid, c.THEIR_GRID AS Their_Grid, c.LastCardSentFile, "
               "c.LastCardSentTimestamp, c.SAT_NAME FROM (SELECT PriKey AS PageKey")
           + sortColumns + QStringLiteral(" FROM Contacts ") + where
           + QStringLiteral(" ORDER BY ") + sortExpr
           + QStringLiteral(" LIMIT ? OFFSET ?) AS page JOIN Contacts AS c ON c.PriKey = page.PageKey "
                            "ORDER BY ")
           + sortExpr;
}

QString PositionSql(const QString& where, const QString& sortExpr)
{
    return QStringLiteral("SELECT Position FROM (SELECT PriKey, row_number() OVER (ORDER BY ")
           + sortExpr
           + QStringLiteral(
               ") - 1 AS Position FROM (SELECT PriKey, Callsign, ContactDate, ContactTime, Band, "
               "Mode, QSOFlags, RST_Sent, RST_Rcvd, fldFrequency, fldPower, Comment, ")
           + QLatin1String(kAliasedGridAndParks)
           + QStringLiteral(", LastCardSentFile, LastCardSentTimestamp, SAT_NAME FROM Contacts ")
           + where + QStringLiteral(")) WHERE PriKey = ?");
}

QString CountSql(const QString& where, const QString& alias)
{
    return QStringLiteral("SELECT COUNT(*) AS ") + alias + QStringLiteral(" FROM Contacts ") + where;
}

QString KeysSql(const QString& where, const QString& sortExpr)
{
    // The aliases are selected too so that every sort expression resolves
    // exactly as in the page query.
    return QStringLiteral("SELECT PriKey, ") + QLatin1String(kAliasedGridAndParks)
           + QStringLiteral(" FROM Contacts ") + where + QStringLiteral(" ORDER BY ") + sortExpr;
}

int BindFilter(SQLite::Statement& statement, const QStringList& args)
{
    int index = 1;
    for (const QString& value : args)
        statement.bind(index++, value.toStdString());
    return index;
}

qint64 KeyFromText(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    qint64 value = 0;
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) {
        if (value > (std::numeric_limits<qint64>::max() - 9) / 10)
            return 0;
        value = value * 10 + (t[i].unicode() - '0');
    }
    return negative ? -value : value;
}

} // namespace ContactListQuery
