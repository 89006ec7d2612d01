// The possible-duplicate report: one group per repeated key, each with a
// fixed-width table of its contacts. A report may list a hundred thousand
// contacts, so the text is written straight into one string.
#include "pota/DuplicateReport.h"

#include "core/App.h"
#include "core/Errors.h"
#include "mainwindow/Window1.h"
#include "pota/PendingRows.h"

#include <QChar>
#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <vector>

namespace {

using pota::PendingRows;

// Changes ASCII letters only, as SQLite's built-in UPPER does. The bytes of multi-byte UTF-8
// characters lie outside a to z, so working byte by byte cannot damage them.
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// A contact's duplicate key as SQLite compares it: the date as
// COALESCE(value, ''), the other parts as UPPER(TRIM(COALESCE(value, ''))),
// which trims spaces, upper-cases ASCII letters and gives text.
struct Key {
    enum Part { Date, MyPark, Call, Band, Mode, TheirPark, PartCount };
    // SQLite compares a number and a text as different even when their digits agree, so the
    // storage type is part of the key. NULL counts as TEXT because COALESCE turns it into an empty
    // text.
    int dateType;
    // Views into the buffer of the PendingRows the row came from; a key must not outlive it.
    QByteArrayView parts[PartCount]; // the last five trimmed, not yet upper-cased

    explicit Key(const PendingRows::Row& row) : dateType(row.dateType == SQLite::Null ? SQLite::TEXT : row.dateType)
    {
        parts[Date] = row.text[PendingRows::Date];
        int part = MyPark;
        for (const int c : {PendingRows::MyPark, PendingRows::Call, PendingRows::Band, PendingRows::Mode,
                            PendingRows::TheirPark}) {
            QByteArrayView text = row.text[c]; // NULL reads as empty
            // Only the space character goes, as with SQLite's TRIM; a tab or line break stays and
            // keeps two keys apart.
            while (!text.isEmpty() && text.front() == ' ')
                text = text.sliced(1);
            while (!text.isEmpty() && text.back() == ' ')
                text.chop(1);
            parts[part++] = text;
        }
    }

    bool operator==(const Key& o) const
    {
        // The date is compared byte for byte, since the SQL key neither trims nor upper-cases it.
        if (dateType != o.dateType || !same(parts[Date], o.parts[Date], false))
            return false;
        for (int p = MyPark; p < PartCount; ++p)
            if (!same(parts[p], o.parts[p], true))
                return false;
        return true;
    }

    // A part as the report shows it.
    QString text(Part part) const
    {
        if (part == Date)
            return QString::fromUtf8(parts[Date]);
        QByteArray bytes = parts[part].toByteArray();
        std::transform(bytes.begin(), bytes.end(), bytes.begin(), upper);
        return QString::fromUtf8(bytes);
    }

    // As shown: keys that read the same as text make one group.
    bool sameGroup(const Key& o) const
    {
        if (*this == o)
            return true;
        // dateType takes no part here: a date stored as the number 20240102 and one stored as the
        // same digits in a text are different keys but look alike in the report, so they can share
        // a group.
        for (int p = 0; p < PartCount; ++p)
            if (text(Part(p)) != o.text(Part(p)))
                return false;
        return true;
    }

private:
    static bool same(QByteArrayView a, QByteArrayView b, bool upperCased)
    {
        if (a.size() != b.size())
            return false;
        // Equal bytes settle the comparison at once; the slower letter-by-letter one runs only for
        // texts of equal length that differ.
        if (std::memcmp(a.data(), b.data(), size_t(a.size())) == 0)
            return true;
        return upperCased
               && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper(x) == upper(y); });
    }
};

// The report text, with the number of lines written so far.
class ReportText {
public:
    // The expected size is only a reservation. A low estimate costs a reallocation, not text.
    explicit ReportText(qsizetype expected) { mText.reserve(expected); }

    // Also the number, counted from 0, of the line that is written next.
    qsizetype lines() const { return mLines; }

    void line(QStringView text = {})
    {
        mText.append(text);
        endLine();
    }
    void endLine()
    {
        mText.append(QLatin1Char('\n'));
        ++mLines;
    }

    // One column: the value cut to `width` characters and filled with
    // spaces to them, then one space; with a negative width, the value as
    // it is. Lengths count UTF-16 units, as QString does.
    void cell(QStringView value, qsizetype width)
    {
        if (width < 0) {
            mText.append(value);
            return;
        }
        // "Band" at width 7 gives n = 4, so 3 filling spaces and the separating one follow, 8
        // units in all. A value longer than the width is cut and still gets its separating space.
        const qsizetype n = std::min(value.size(), width);
        mText.append(value.first(n));
        mText.resize(mText.size() + (width - n) + 1, QLatin1Char(' '));
    }

    // A detail line. `shown` marks the values that are trimmed of white
    // space and upper-cased first.
    void detail(const QByteArrayView (&values)[PendingRows::ColumnCount],
                const qsizetype (&widths)[PendingRows::ColumnCount], const bool (&shown)[PendingRows::ColumnCount])
    {
        // Outside ASCII a character may take several bytes, so cutting by bytes could split one.
        // Such a line goes through QString, which also trims and upper-cases by Unicode rules.
        if (!std::all_of(std::begin(values), std::end(values), isAscii)) {
            for (int c = 0; c < PendingRows::ColumnCount; ++c) {
                QString value = QString::fromUtf8(values[c]);
                cell(shown[c] ? value.trimmed().toUpper() : value, widths[c]);
            }
            endLine();
            return;
        }
        // One byte is one character: written straight into the text.
        qsizetype most = 1;
        // An upper bound: width plus one space for each fixed column, the full length of an uncut
        // one, and 1 for the line end. The loop below writes without further bounds checks and
        // relies on it.
        for (int c = 0; c < PendingRows::ColumnCount; ++c)
            most += widths[c] < 0 ? values[c].size() : widths[c] + 1;
        const qsizetype at = mText.size();
        mText.resize(at + most);
        // Taken after the resize, which may move the text to new memory.
        QChar* const start = mText.data() + at;
        QChar* out = start;
        for (int c = 0; c < PendingRows::ColumnCount; ++c) {
            const char* begin = values[c].data();
            const char* end = begin + values[c].size();
            if (shown[c]) {
                // Trims the white space that QString::trimmed would, so this path and the QString
                // path above give the same result for ASCII.
                while (begin != end && QChar::isSpace(char32_t(*begin)))
                    ++begin;
                while (end != begin && QChar::isSpace(char32_t(end[-1])))
                    --end;
            }
            const qsizetype width = widths[c];
            const qsizetype n = width < 0 ? end - begin : std::min<qsizetype>(end - begin, width);
            for (qsizetype i = 0; i < n; ++i) {
                const char ch = begin[i];
                *out++ = QLatin1Char(shown[c] && ch >= 'a' && ch <= 'z' ? char(ch - 'a' + 'A') : ch);
            }
            if (width >= 0)
                out = std::fill_n(out, width - n + 1, QLatin1Char(' '));
        }
        *out++ = QLatin1Char('\n');
        // Trimming can leave the uncut column shorter than assumed; the unused tail must go, or
        // the next line would start behind it.
        mText.truncate(at + (out - start));
        ++mLines;
    }

    // Moves the text out, so this is the last call on the object.
    QString take() { return std::move(mText); }

private:
    static bool isAscii(QByteArrayView text)
    {
        return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    }

    QString mText;
    qsizetype mLines = 0;
};

// One heading of the report. Its contacts are listed[first] up to, but not including, listed[end].
struct Group {
    QString date, myPark;
    size_t size; // of the key's first run: a group of keys alike as text may have more
    size_t first, end; // its contacts among the listed ones
};

} // namespace

namespace pota {

std::optional<qint64> DetailLines::record(int line) const
{
    // A binary search, which needs the entries in ascending line order, as add receives them. A
    // heading, a blank line or a number outside the report finds no exact match and gives no
    // record.
    const auto at = std::lower_bound(mLines.begin(), mLines.end(), line,
                                     [](const std::pair<int, qint64>& l, int wanted) { return l.first < wanted; });
    if (at == mLines.end() || at->first != line)
        return std::nullopt;
    return at->second;
}

// Works in two passes. The first walks the contacts, where equal keys are adjacent, and collects
// the runs of two or more; the second writes them, once the longest record number has fixed the
// width of the first column. Throws MissingObjectError when no database is open.
DuplicateReport BuildDuplicateReport(PendingRows::Fetch fetch)
{
    SQLite::Database* db = App().db();
    if (!db)
        throw MissingObjectError(QStringLiteral("The database is not open."));
    const PendingRows rows = PendingRows::Read(*db, fetch);

    // Each key's contacts come together; a run of more than one is a group.
    std::vector<size_t> listed; // the rows listed, in report order
    std::vector<Group> groups;
    qsizetype recordWidth = 7; // never cut a record number: the column widens for long keys
    qsizetype textSize = 0; // of the other parks listed
    // Both hold views into rows, which therefore has to stay alive and unchanged until the
    // grouping is done.
    std::optional<Key> run, lastListed;
    size_t runStart = 0;
    qsizetype runRecordWidth = 0, runTextSize = 0;
    // Closes the run of rows from runStart to end - 1. A run of one is dropped together with its
    // width and text size, so contacts that are not listed do not widen the column.
    const auto endRun = [&](size_t end) {
        if (end - runStart > 1) {
            // A run that reads like the last listed one adds its rows to that group instead of
            // opening another. The end of a new group is set only after its rows are in listed.
            if (!lastListed || !lastListed->sameGroup(*run))
                groups.push_back({run->text(Key::Date), run->text(Key::MyPark), end - runStart, listed.size(), 0});
            for (size_t i = runStart; i < end; ++i)
                listed.push_back(i);
            groups.back().end = listed.size();
            recordWidth = std::max(recordWidth, runRecordWidth);
            textSize += runTextSize;
            lastListed = run;
        }
        runStart = end;
        runRecordWidth = runTextSize = 0;
    };
    // A 64-bit number takes at most 20 characters with its sign. to_chars writes no terminator, so
    // the length comes from the pointer it returns.
    char digits[24];
    for (size_t i = 0; i < rows.size(); ++i) {
        const PendingRows::Row r = rows.row(i);
        // The key's views point into the buffer of rows, not into r, so run stays valid after r is
        // gone.
        if (const Key key(r); !run || !(key == *run)) {
            if (run)
                endRun(i);
            run = key;
        }
        const qsizetype recordDigits = std::to_chars(digits, std::end(digits), r.key).ptr - digits;
        runRecordWidth = std::max(runRecordWidth, recordDigits);
        runTextSize += r.text[PendingRows::TheirPark].size();
    }
    // No later row with another key closes the last run, so it is closed here. Without rows, run
    // is still empty and there is nothing to close.
    if (run)
        endRun(rows.size());

    const QString equals58(58, QLatin1Char('='));
    // Only for the reservation. The seven columns after the record number take 12 + 8 + 10 + 10 +
    // 7 + 8 + 11 plus a space each, 73 of the 80; the other parks are counted separately in
    // textSize.
    const qsizetype lineWidth = recordWidth + 1 + 80;
    ReportText out(1000 + qsizetype(groups.size()) * (250 + 2 * lineWidth)
                   + qsizetype(listed.size()) * (lineWidth + 1) + textSize);
    for (const QStringView head : {QStringView(equals58), QStringView(u"POTA POSSIBLE DUPLICATES"), QStringView(),
                                   QStringView(u"The records below match our duplicate criteria."),
                                   QStringView(u"Please review each group and decide whether any"),
                                   QStringView(u"records should be edited or deleted. "), QStringView(),
                                   QStringView(u"(Double-click a record number, then click Locate Record.)"),
                                   QStringView(u"(Scroll to view the complete report.)"), QStringView(equals58),
                                   QStringView()})
        out.line(head);
    DuplicateReport report;
    if (groups.empty()) {
        out.line(u"No possible duplicates were found.");
        out.line();
        out.line(u"Only pending POTA activations are checked.");
        out.line(u"No records have been changed.");
        report.text = out.take();
        return report;
    }

    // widths, shown, heading and dashes share the column order of PendingRows, so a changed column
    // has to change in all four. The last width is -1: other parks are written in full, without
    // filling spaces.
    const qsizetype widths[PendingRows::ColumnCount] = {recordWidth, 12, 8, 10, 10, 7, 8, 11, -1};
    // The marked columns are Call, Band, Mode, My Park and Their Park, the parts the key compares
    // without regard to case, so duplicates look alike in the table.
    constexpr bool shown[PendingRows::ColumnCount] = {false, false, false, true, false, true, true, true, true};
    const QString heading[PendingRows::ColumnCount] = {"Record", "Date", "Time",    "Call",      "Freq",
                                                       "Band",   "Mode", "My Park", "Their Park"};
    const QString dashes[PendingRows::ColumnCount] = {QString(6, u'-'), QString(10, u'-'), QString(6, u'-'),
                                                      QString(8, u'-'), QString(8, u'-'), QString(4, u'-'),
                                                      QString(6, u'-'), QString(9, u'-'), QString(10, u'-')};
    const auto tableLine = [&](const QString (&cells)[PendingRows::ColumnCount]) {
        for (int c = 0; c < PendingRows::ColumnCount; ++c)
            out.cell(cells[c], widths[c]);
        out.endLine();
    };
    report.details.reserve(listed.size());
    qint64 number = 0;
    for (const Group& g : groups) {
        // The separator goes between groups, not before the first. After the loop, number holds
        // the count of groups for the closing line.
        if (++number > 1)
            out.line(QString(46, QLatin1Char('-')));
        out.line(QStringLiteral("Duplicate Group ") + QString::number(number));
        out.line();
        out.line(u"Activation");
        out.line(QStringLiteral("  Date:       ") + g.date);
        out.line(QStringLiteral("  My Park:    ") + g.myPark);
        out.line(QStringLiteral("  Matching Records: ") + QString::number(g.size));
        out.line();
        out.line(u"Matching QSO Details");
        out.line();
        tableLine(heading);
        tableLine(dashes);
        for (size_t i = g.first; i < g.end; ++i) {
            PendingRows::Row r = rows.row(listed[i]);
            // The record number has no text of its own in the row, so this copy gets a view of
            // digits. The next to_chars overwrites it, but detail has copied the characters by
            // then.
            r.text[PendingRows::Key] = QByteArrayView(digits, std::to_chars(digits, std::end(digits), r.key).ptr);
            report.details.add(int(out.lines()), r.key);
            out.detail(r.text, widths, shown);
        }
        out.line();
    }
    out.line();
    out.line(QString(46, QLatin1Char('=')));
    out.line(QString::number(number) + QStringLiteral(" possible duplicate group") + (number == 1 ? "" : "s")
             + QStringLiteral(" found."));
    out.line();
    out.line(u"Only pending POTA activations were checked.");
    report.text = out.take();
    return report;
}

} // namespace pota

QString Window1::FixedWidth(const QString& text, qint64 width)
{
    // A negative width counts as 0 and leaves just the closing space. With width 3, "ABCDE" gives
    // "ABC" and one space, "AB" gives "AB" and two.
    const qint64 w = std::max<qint64>(width, 0);
    const QString cut = text.left(w);
    return cut.leftJustified(w, QLatin1Char(' ')) + QLatin1Char(' ');
}

// Returns the text alone; the line-to-record table is dropped, and exceptions pass to the caller.
QString Window1::BuildPOTADuplicateReport() { return pota::BuildDuplicateReport().text; }

QString Window1::BuildPOTADuplicateReview() { return {}; }
