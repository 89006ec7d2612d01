#pragma once
// The contact list's SQL: its columns, the filter (exclude box and search
// text), the sort expressions and the statements that count, page and list
// the keys of the filtered contacts. The filter is SQL with "?" placeholders
// plus the values to bind, so no text typed by the operator reaches the SQL.
#include "database/ListIndexes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace SQLite {
class Statement;
}
namespace dbraw {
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

    // The same filter read through the search index, when the text allows
    // it (empty otherwise): the index's matches are the candidates, and the
    // LIKE test confirms them unless the match is already exact.
    QString indexedWhere;
    QStringList indexedArgs;
    QString match;       // the search index's query
    // The filter of the contacts joined to the index's matches
    // (StreamedPageSql, StreamedRangeCountSql) and its values, the index's
    // query first.
    QString streamedWhere;
    QStringList streamedArgs;
    bool exact = false;  // the index's matches are exactly the LIKE matches
    bool noMatch = false;  // the index shows that no contact matches
    // For a text made of one run of one or two characters: how many
    // contacts its terms hold at most (-1 otherwise).
    qint64 shortRunRows = -1;
    // What the filter was built from: the exclude box and the search text.
    bool exclude = false;
    QString text;
    bool search = false;
};

// The search index's terms that begin with a run of one or two characters
// (ASCII letters lowered); see listindexes::TermsWithPrefix.
using PrefixLookup = std::function<listindexes::PrefixTerms(const QString& prefix)>;

// The filter of the exclude box and the search text (trimmed by the caller).
// "%" and "_" in the search text stay LIKE wildcards. With `searchIndex`
// the indexed form is filled in too where the text's runs between wildcards
// allow it: runs of three or more characters always, shorter runs when
// `prefixTerms` is given.
Filter BuildFilter(bool exclude, const QString& searchText, bool searchIndex = false,
                   const PrefixLookup& prefixTerms = {});

// The search index's query for a search text: each run of three or more
// characters between wildcards as a phrase, each shorter run (through
// `prefixTerms`) as the terms that begin with it, ASCII letters lowered.
struct IndexQuery {
    QString match;          // empty when the index cannot help
    bool noMatch = false;   // a run is in no contact at all
    bool complete = false;  // every run is in the query
    qint64 shortRunRows = -1;
};
IndexQuery SearchIndexQuery(const QString& searchText, const PrefixLookup& prefixTerms = {});
// Counts the search index's matches of the "?".
QString CandidateCountSql();
// Their keys, at most the second "?" of them.
QString CandidateKeysSql();
// The forms below are derived from a filter as built and leave it as it is:
// a filter is rebuilt, never rewritten, when the log changes.
// Its indexed form reading these keys instead of the search index (which
// then runs once, not once per statement).
Filter WithCandidateKeys(const Filter& filter, const QList<qint64>& keys);
// Its indexed form reading only these keys: the contacts already found to
// pass the whole filter.
Filter WithMatchingKeys(const Filter& filter, const QList<qint64>& keys);
// A filter holding exactly the keys of the JSON array bound to its "?".
QString KeyArrayWhere();
// The `columns` of the contacts of the key ranges that the filter `where`
// keeps, for matchset::ForEachKeyRun: the filter's values are bound to it,
// and only the keys walked are tested.
QString KeyRunSql(const QString& columns, const QString& where);
// Its indexed form testing each contact against the keys held by
// matchset::Current() (the search index's matches) instead of the index.
Filter WithMatchSet(const Filter& filter);
// Its indexed form keeping exactly the keys held by matchset::Current():
// the contacts already found to pass the whole filter.
Filter WithHeldMatches(const Filter& filter);
// Their keys in one key range: the second and third "?" are its bounds,
// (lower, upper].
QString CandidateRangeKeysSql();
// The fewest candidates for which PreferSearchIndex declines: counting
// them up to this many tells which way a page is read.
qint64 DenseCandidates(qint64 tableRows, qint64 rowsNeeded);
// Counts the filtered contacts among the first `rows` of the list's order,
// at most `cap` of them.
QString WalkCountSql(const QString& where, const QString& sortExpr, qint64 rows, qint64 cap);
// Whether reading `rowsNeeded` filtered rows through the search index's
// `candidates` is cheaper than walking the list's order over `tableRows`.
bool PreferSearchIndex(qint64 candidates, qint64 tableRows, qint64 rowsNeeded);
// Counts the contacts the exclude filter keeps, one group per distinct
// status text: from the per-status counts when the database keeps them,
// otherwise grouped from the status index.
QString ExcludedCountSql(bool fromFlagCounts);
// Counts every contact, likewise.
QString TableCountSql(bool fromFlagCounts);
// The keys of the filtered contacts of one key range: the two "?" after
// the filter's are the range's bounds, (lower, upper].
QString RangeKeysSql(const QString& where);

// The ORDER BY expression of a list column: its sort expression and the
// direction, followed by PriKey in the same direction so that rows that tie
// always come in the same order and paging never repeats or drops a row.
QString SortExpression(const QString& columnExpression, bool ascending);

// The sort expression in the opposite direction, tie-break included.
QString ReversedSort(const QString& sortExpr);
// Whether the first sort term is ascending.
bool SortAscending(const QString& sortExpr);
// The table column the sort expression's first term names ("PriKey" for the key).
QString SortColumn(const QString& sortExpr);

// The page statement: LIMIT and OFFSET are the two "?" after the filter's.
// `reversed` reads the page from the far end (LIMIT and OFFSET counted from
// there) and still returns its rows in the list's order.
QString PageSql(const QString& where, const QString& sortExpr, bool reversed = false);

// The page query's row of one contact: its key is the "?".
QString RowByKeySql();

// A search in the key's order read along the search index, which hands
// out its matches in key order: a page stops at its last row instead of
// reading every candidate first. `where` is the filter's streamedWhere,
// bound to its streamedArgs, then LIMIT and OFFSET; `reversed` as for PageSql.
QString StreamedPageSql(const QString& where, const QString& sortExpr, bool reversed = false);
// The keys of those matches in one key range: the two "?" after the
// filter's are its bounds, (lower, upper].
QString StreamedRangeKeysSql(const QString& where);

// The sort value of one filtered contact: the key is the "?" after the
// filter's. No row when the filter hides it.
QString SortValueSql(const QString& where, const QString& column);
// One part of the rows that come before (or after) a contact in ascending
// order of `column`, the key breaking ties; the parts do not overlap.
struct PositionPart {
    QString condition;
    bool bindsValue = false;  // "?" for the contact's sort value first
    bool bindsKey = false;    // then "?" for its key
};
QList<PositionPart> PositionParts(const QString& column, bool before, bool valueIsNull);
// Counts the filtered rows of one part, at most the last "?" of them.
QString CappedCountSql(const QString& where, const QString& condition);
// `where` with one more condition.
QString AndCondition(const QString& where, const QString& condition);
// "SELECT COUNT(*) AS <alias> FROM Contacts " + where.
QString CountSql(const QString& where, const QString& alias);
// The keys of every filtered contact in the list's order, each with the
// value of `column` after it when one is given.
QString KeysSql(const QString& where, const QString& sortExpr, const QString& column = {});
// The same keys (of a filter without a search text) read from the status
// index: in runs of ascending keys, one per status text, for the caller to
// merge into the key's order.
QString KeysByStatusSql(const QString& where);

// Binds the filter's values from parameter 1; returns the next free index.
int BindFilter(SQLite::Statement& statement, const QStringList& args);
int BindFilter(dbraw::Statement& statement, const QStringList& args);

// The numeric value of a key cell's text cut to a whole number; 0 when the
// text holds no number.
qint64 KeyFromText(const QString& text);

} // namespace ContactListQuery
