#include "mainwindow/ContactListQuery.h"

#include "database/ContactsSchema.h"
#include "database/MatchSet.h"
#include "database/modDBTools.h"
#include "database/RawStatement.h"

#include <SQLiteCpp/Statement.h>

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace ContactListQuery {

namespace {

// The page query's column aliases, which the sort expressions of list
// columns 12 to 15 name.
const std::pair<const char*, const char*> kAliases[] = {{"My_Sig_Info", "Your_Park"},
                                                        {"Sig_Info", "Their_Park"},
                                                        {"YOUR_GRID", "Your_Grid"},
                                                        {"THEIR_GRID", "Their_Grid"}};

// The columns the search looks into; any one containing the text suffices.
using ContactsSchema::kSearchColumns;

// The columns of a page's rows, read from "c" once the page's keys are known.
const char* const kPageColumns =
    "c.PriKey, c.Callsign, c.ContactDate, c.ContactTime, c.Band, c.Mode, c.QSOFlags, c.QSL_Sent, c.QSL_Rcvd, "
    "c.RST_Sent, c.RST_Rcvd, c.fldFrequency, c.fldPower, c.Comment, c.My_Sig_Info AS Your_Park, "
    "c.Sig_Info AS Their_Park, c.YOUR_GRID AS Your_Grid, c.THEIR_GRID AS Their_Grid, c.LastCardSentFile, "
    "c.LastCardSentTimestamp, c.SAT_NAME";

// The search index's matches, as a condition on the key.
const char* const kIndexCandidates =
    "PriKey IN (SELECT rowid FROM ContactsSearch WHERE ContactsSearch MATCH ?)";

// The search index's matches joined to their contacts. Ordered by
// SearchKey (not PriKey) the join follows the index's own key order, and a
// range on SearchKey narrows the index's read.
const char* const kStreamedSource = "(SELECT rowid AS SearchKey FROM ContactsSearch WHERE ContactsSearch MATCH ?) "
                                    "AS found JOIN Contacts ON Contacts.PriKey = found.SearchKey ";

// The same candidates once their keys are read: a JSON array of them.
const char* const kKeyCandidates = "PriKey IN (SELECT value FROM json_each(?))";

QString Where(const QStringList& conditions)
{
    return conditions.isEmpty() ? QString() : QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND "));
}

QString And(const QString& where, const QString& condition)
{
    return where.isEmpty() ? QStringLiteral("WHERE ") + condition : where + QStringLiteral(" AND ") + condition;
}

// LIKE folds ASCII letters only; so does the search index.
QString LowerAscii(QString text)
{
    for (QChar& c : text) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return text;
}

// ", <column> AS <alias>" for each alias the sort expression names, so that
// the expression resolves as in the full page query.
QString AliasColumnsFor(const QString& sortExpr)
{
    QString columns;
    for (const auto& [column, alias] : kAliases) {
        if (sortExpr.contains(QLatin1String(alias), Qt::CaseInsensitive))
            columns += QStringLiteral(", %1 AS %2").arg(QLatin1String(column), QLatin1String(alias));
    }
    return columns;
}

QString KeyArray(const QList<qint64>& keys) { return QString::fromLatin1(modDBTools::KeysAsJsonArray(keys)); }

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

Filter BuildFilter(bool exclude, const QString& searchText, bool searchIndex, const PrefixLookup& prefixTerms)
{
    Filter f;
    f.exclude = exclude;
    f.text = searchText;
    f.search = !searchText.isEmpty();
    QStringList conditions;
    if (exclude)
        conditions << ExcludeCondition();
    if (!f.search) {
        f.where = Where(conditions);
        return f;
    }
    QStringList tests;
    const QString pattern = QLatin1Char('%') + searchText + QLatin1Char('%');
    for (const char* column : kSearchColumns) {
        tests << QLatin1String(column) + QStringLiteral(" LIKE ?");
        f.args << pattern;
    }
    const QString like = QLatin1Char('(') + tests.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    f.where = Where(conditions + QStringList{like});
    if (!searchIndex)
        return f;
    const IndexQuery query = SearchIndexQuery(searchText, prefixTerms);
    if (query.noMatch) {
        f.noMatch = f.exact = true;
        f.indexedWhere = Where(conditions + QStringList{QStringLiteral("0")});
        return f;
    }
    f.match = query.match;
    if (f.match.isEmpty())
        return f;
    f.shortRunRows = query.shortRunRows;
    // A text without wildcards is found by the index exactly as LIKE finds it.
    f.exact = query.complete && !searchText.contains(u'%') && !searchText.contains(u'_');
    // Joined to the index's matches, an exact text needs no LIKE test.
    f.streamedWhere = f.exact ? Where(conditions) : f.where;
    f.streamedArgs = QStringList{f.match} + (f.exact ? QStringList() : f.args);
    conditions << QLatin1String(kIndexCandidates);
    f.indexedArgs << f.match;
    if (!f.exact) {
        conditions << like;
        f.indexedArgs << f.args;
    }
    f.indexedWhere = Where(conditions);
    return f;
}

IndexQuery SearchIndexQuery(const QString& searchText, const PrefixLookup& prefixTerms)
{
    IndexQuery out;
    // The separator closes every value in the index: a text holding it (or
    // a NUL) is left to LIKE.
    if (searchText.contains(QChar(ContactsSchema::kSearchSeparator)) || searchText.contains(QChar(0)))
        return out;
    const auto quoted = [](const QString& text) {
        return QLatin1Char('"') + QString(text).replace(u'"', QStringLiteral("\"\"")) + QLatin1Char('"');
    };
    QStringList parts;
    QString run;
    int runs = 0;
    int used = 0;
    const auto endRun = [&] {
        if (run.isEmpty())
            return;
        ++runs;
        const QString lowered = LowerAscii(run);
        run.clear();
        if (lowered.toUcs4().size() >= 3) {
            parts << quoted(lowered);
            ++used;
            return;
        }
        if (!prefixTerms || out.noMatch)
            return;
        const listindexes::PrefixTerms terms = prefixTerms(lowered);
        if (terms.terms.isEmpty()) {
            out.noMatch = true;
            return;
        }
        // A run that most contacts hold narrows nothing and costs a long read.
        if (terms.dense)
            return;
        QStringList any;
        for (const QString& term : terms.terms)
            any << quoted(term);
        parts << QLatin1Char('(') + any.join(QStringLiteral(" OR ")) + QLatin1Char(')');
        out.shortRunRows = out.shortRunRows < 0 ? terms.rows : qMin(out.shortRunRows, terms.rows);
        ++used;
    };
    for (const QChar c : searchText) {
        if (c == u'%' || c == u'_')
            endRun();
        else
            run += c;
    }
    endRun();
    if (out.noMatch)
        return IndexQuery{QString(), true, true, 0};
    out.match = parts.join(QStringLiteral(" AND "));
    out.complete = used == runs;
    if (used != 1 || parts.constFirst().startsWith(u'"'))
        out.shortRunRows = -1;
    return out;
}

QString CandidateCountSql() { return QStringLiteral("SELECT COUNT(*) FROM ContactsSearch WHERE ContactsSearch MATCH ?"); }

QString WalkCountSql(const QString& where, const QString& sortExpr, qint64 rows, qint64 cap)
{
    // The walk hands out its keys alone: a sort alias beside them (Your_Grid
    // for YOUR_GRID) would make the filter's own column names ambiguous.
    return QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM (SELECT WalkKey FROM (SELECT PriKey AS WalkKey")
           + AliasColumnsFor(sortExpr) + QStringLiteral(" FROM Contacts ORDER BY ") + sortExpr
           + QStringLiteral(" LIMIT %1)) AS walk ").arg(rows)
           + QStringLiteral("JOIN Contacts ON Contacts.PriKey = walk.WalkKey ") + where
           + QStringLiteral(" LIMIT %1)").arg(cap);
}

QString CandidateKeysSql()
{
    return QStringLiteral("SELECT rowid FROM ContactsSearch WHERE ContactsSearch MATCH ? LIMIT ?");
}

namespace {

// The indexed form with the search index's condition replaced, and its
// query (the first value bound to that form) replaced or dropped. A form
// already derived, or one without the index's query, stays as it is.
Filter ReplacingIndexQuery(const Filter& filter, const char* condition, const std::optional<QString>& value)
{
    if (!filter.indexedWhere.contains(QLatin1String(kIndexCandidates)) || filter.indexedArgs.isEmpty()
        || filter.indexedArgs.constFirst() != filter.match)
        return filter;
    Filter derived = filter;
    derived.indexedWhere.replace(QLatin1String(kIndexCandidates), QLatin1String(condition));
    if (value)
        derived.indexedArgs[0] = *value;
    else
        derived.indexedArgs.removeFirst();
    return derived;
}

} // namespace

Filter WithCandidateKeys(const Filter& filter, const QList<qint64>& keys)
{
    return ReplacingIndexQuery(filter, kKeyCandidates, KeyArray(keys));
}

QString KeyArrayWhere() { return Where({QLatin1String(kKeyCandidates)}); }

QString KeyRunSql(const QString& columns, const QString& where)
{
    return matchset::KeyRunsSql(columns, QStringLiteral("Contacts"),
                                where.isEmpty() ? QString() : where.mid(QStringLiteral("WHERE ").size()));
}

Filter WithMatchSet(const Filter& filter) { return ReplacingIndexQuery(filter, matchset::kCondition, std::nullopt); }

Filter WithHeldMatches(const Filter& filter)
{
    Filter derived = filter;
    derived.indexedWhere = Where({QLatin1String(matchset::kCondition)});
    derived.indexedArgs.clear();
    return derived;
}

Filter WithMatchingKeys(const Filter& filter, const QList<qint64>& keys)
{
    Filter derived = filter;
    derived.indexedWhere = KeyArrayWhere();
    derived.indexedArgs = {KeyArray(keys)};
    return derived;
}

QString CandidateRangeKeysSql()
{
    return QStringLiteral("SELECT rowid FROM ContactsSearch WHERE ContactsSearch MATCH ? AND rowid > ? AND rowid <= ?");
}

qint64 DenseCandidates(qint64 tableRows, qint64 rowsNeeded)
{
    qint64 c = qint64(std::sqrt(double(qMax<qint64>(rowsNeeded, 0)) * double(qMax<qint64>(tableRows, 0)) / 2.0));
    // The square root may land one off either way.
    while (c > 0 && !PreferSearchIndex(c - 1, tableRows, rowsNeeded))
        --c;
    while (PreferSearchIndex(c, tableRows, rowsNeeded))
        ++c;
    return c;
}

bool PreferSearchIndex(qint64 candidates, qint64 tableRows, qint64 rowsNeeded)
{
    // Through the index each candidate is read and sorted (about twice the
    // cost of a row passed in order); in order, rows are passed until enough
    // matches are found, one in tableRows / candidates.
    if (candidates < 0)
        return false;
    return 2.0 * double(candidates) * double(candidates) <= double(rowsNeeded) * double(tableRows);
}

QString ExcludedCountSql(bool fromFlagCounts)
{
    // Tested once per distinct status text, never once per contact.
    if (fromFlagCounts)
        return QStringLiteral("SELECT COALESCE(SUM(Contacts), 0) FROM ContactsFlagCounts WHERE ") + ExcludeCondition();
    return QStringLiteral("WITH g AS MATERIALIZED (SELECT QSOFlags, COUNT(*) AS n FROM Contacts "
                          "GROUP BY QSOFlags) SELECT COALESCE(SUM(n), 0) FROM g WHERE ")
           + ExcludeCondition();
}

QString TableCountSql(bool fromFlagCounts)
{
    return fromFlagCounts ? QStringLiteral("SELECT COALESCE(SUM(Contacts), 0) FROM ContactsFlagCounts")
                          : QStringLiteral("SELECT COUNT(*) FROM Contacts");
}

QString RangeKeysSql(const QString& where)
{
    return QStringLiteral("SELECT PriKey FROM Contacts ") + And(where, QStringLiteral("PriKey > ? AND PriKey <= ?"));
}

QString SortExpression(const QString& columnExpression, bool ascending)
{
    const QString dir = ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    // The key column needs no tie-breaker: its values are unique.
    if (columnExpression == QLatin1String("PriKey"))
        return columnExpression + dir;
    return columnExpression + dir + QStringLiteral(", PriKey") + dir;
}

QString ReversedSort(const QString& sortExpr)
{
    QStringList terms = sortExpr.split(QStringLiteral(", "));
    for (QString& term : terms) {
        if (term.endsWith(QLatin1String(" ASC")))
            term = term.chopped(4) + QStringLiteral(" DESC");
        else if (term.endsWith(QLatin1String(" DESC")))
            term = term.chopped(5) + QStringLiteral(" ASC");
        else
            term += QStringLiteral(" DESC");
    }
    return terms.join(QStringLiteral(", "));
}

bool SortAscending(const QString& sortExpr)
{
    return !sortExpr.section(QStringLiteral(", "), 0, 0).endsWith(QLatin1String(" DESC"));
}

QString SortColumn(const QString& sortExpr)
{
    QString column = sortExpr.section(QStringLiteral(", "), 0, 0).section(u' ', 0, 0);
    for (const auto& [name, alias] : kAliases) {
        if (column.compare(QLatin1String(alias), Qt::CaseInsensitive) == 0)
            return QLatin1String(name);
    }
    if (column.compare(QLatin1String("CAST(PriKey"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("PriKey");
    return column;
}

QString PageSql(const QString& where, const QString& sortExpr, bool reversed)
{
    // The page's keys are found first, with only what the order needs beside
    // them (so the list's sort index answers alone), and the page's rows
    // are read afterwards.
    return QStringLiteral("SELECT ") + QLatin1String(kPageColumns) + QStringLiteral(" FROM (SELECT PriKey AS PageKey")
           + AliasColumnsFor(sortExpr) + QStringLiteral(" FROM Contacts ") + where
           + QStringLiteral(" ORDER BY ") + (reversed ? ReversedSort(sortExpr) : sortExpr)
           + QStringLiteral(" LIMIT ? OFFSET ?) AS page JOIN Contacts AS c ON c.PriKey = page.PageKey "
                            "ORDER BY ")
           + sortExpr;
}

QString RowByKeySql()
{
    return QStringLiteral("SELECT ") + QLatin1String(kPageColumns) + QStringLiteral(" FROM Contacts AS c WHERE c.PriKey = ?");
}

QString StreamedPageSql(const QString& where, const QString& sortExpr, bool reversed)
{
    const bool ascending = SortAscending(sortExpr) != reversed;
    return QStringLiteral("SELECT ") + QLatin1String(kPageColumns)
           + QStringLiteral(" FROM (SELECT SearchKey AS PageKey FROM ") + QLatin1String(kStreamedSource) + where
           + QStringLiteral(" ORDER BY SearchKey ")
           + (ascending ? QStringLiteral("ASC") : QStringLiteral("DESC"))
           + QStringLiteral(" LIMIT ? OFFSET ?) AS page JOIN Contacts AS c ON c.PriKey = page.PageKey ORDER BY ")
           + sortExpr;
}

QString StreamedRangeKeysSql(const QString& where)
{
    return QStringLiteral("SELECT SearchKey FROM ") + QLatin1String(kStreamedSource)
           + And(where, QStringLiteral("SearchKey > ? AND SearchKey <= ?"));
}

QString SortValueSql(const QString& where, const QString& column)
{
    return QStringLiteral("SELECT ") + column + QStringLiteral(" FROM Contacts ")
           + And(where, QStringLiteral("PriKey = ?"));
}

QList<PositionPart> PositionParts(const QString& column, bool before, bool valueIsNull)
{
    // NULL sorts first in ascending order. Each part is one plain range of
    // the sort index, which SQLite counts without testing row by row (a row
    // value comparison would be tested on every row of its range).
    if (column == QLatin1String("PriKey"))
        return {{before ? QStringLiteral("PriKey < ?") : QStringLiteral("PriKey > ?"), false, true}};
    const QString sameValue = column + QStringLiteral(" = ? AND PriKey %1 ?").arg(before ? u"<" : u">");
    if (valueIsNull) {
        if (before)
            return {{column + QStringLiteral(" IS NULL AND PriKey < ?"), false, true}};
        return {{column + QStringLiteral(" IS NOT NULL"), false, false},
                {column + QStringLiteral(" IS NULL AND PriKey > ?"), false, true}};
    }
    if (before)
        return {{column + QStringLiteral(" IS NULL"), false, false},
                {column + QStringLiteral(" < ?"), true, false},
                {sameValue, true, true}};
    return {{column + QStringLiteral(" > ?"), true, false}, {sameValue, true, true}};
}

QString CappedCountSql(const QString& where, const QString& condition)
{
    return QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM Contacts ") + And(where, condition)
           + QStringLiteral(" LIMIT ?)");
}

QString AndCondition(const QString& where, const QString& condition) { return And(where, condition); }

QString CountSql(const QString& where, const QString& alias)
{
    return QStringLiteral("SELECT COUNT(*) AS ") + alias + QStringLiteral(" FROM Contacts ") + where;
}

QString KeysSql(const QString& where, const QString& sortExpr, const QString& column)
{
    // Only what the order needs: the sort index answers without the rows.
    return QStringLiteral("SELECT PriKey") + (column.isEmpty() ? QString() : QStringLiteral(", ") + column)
           + AliasColumnsFor(sortExpr) + QStringLiteral(" FROM Contacts ")
           + where + QStringLiteral(" ORDER BY ") + sortExpr;
}

QString KeysByStatusSql(const QString& where)
{
    return QStringLiteral("SELECT PriKey FROM Contacts INDEXED BY ") + QLatin1String(ContactsSchema::kStatusListIndex)
           + QLatin1Char(' ') + where;
}

int BindFilter(SQLite::Statement& statement, const QStringList& args)
{
    int index = 1;
    for (const QString& value : args)
        statement.bind(index++, value.toStdString());
    return index;
}

int BindFilter(dbraw::Statement& statement, const QStringList& args)
{
    int index = 1;
    for (const QString& value : args)
        statement.bind(index++, value.toUtf8());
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
