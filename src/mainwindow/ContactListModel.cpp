/*
 * Keeps the contact list's rows in memory and serves them to Qt's views as a flat, read-only
 * table. Each row is a single UTF-8 buffer with a table of end offsets; cell reads slice that
 * buffer and decode the slice on demand, while cell writes rebuild the whole row. Changes to the
 * row count are bracketed by Qt's begin and end calls, and cell edits emit dataChanged afterwards,
 * so attached views stay in step with the stored rows.
 */
#include "mainwindow/ContactListModel.h"

#include "mainwindow/ContactListQuery.h"

QByteArrayView ContactListModel::Row::segment(int i) const
{
    // A segment starts where the one before it ends: with ends 2, 6, 6, segment 1 is the 4 bytes
    // from offset 2 and segment 2 is empty. The index is not checked here; callers pass 0 to
    // kSegments - 1.
    const quint32 begin = i == 0 ? 0 : mEnds[i - 1];
    return QByteArrayView(mData).sliced(begin, mEnds[i] - begin);
}

ContactListModel::Row ContactListModel::Row::make(
    qint64 tag, const std::array<QByteArrayView, kSegments>& segments)
{
    Row r;
    r.tag = tag;
    qsizetype total = 0;
    for (const QByteArrayView& s : segments)
        total += s.size();
    // Reserving the summed size first lets the appends below fill the buffer without growing it.
    r.mData.reserve(total);
    for (int i = 0; i < kSegments; ++i) {
        r.mData.append(segments[i]);
        r.mEnds[i] = quint32(r.mData.size());
    }
    return r;
}

void ContactListModel::Row::replace(int i, QByteArrayView value)
{
    // Segments lie back to back, so a new length moves every later end; the row is therefore
    // rebuilt through make, keeping its tag.
    std::array<QByteArray, kSegments> copies;
    std::array<QByteArrayView, kSegments> views;
    for (int s = 0; s < kSegments; ++s) {
        copies[s] = s == i ? value.toByteArray() : segment(s).toByteArray();
        views[s] = copies[s];
    }
    *this = make(tag, views);
}

ContactListModel::ContactListModel(QObject* parent) : QAbstractTableModel(parent) {}

int ContactListModel::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(mRows.size());
}

int ContactListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant ContactListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return cellText(index.row(), index.column());
}

QVariant ContactListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return mHeadings.value(section);
}

Qt::ItemFlags ContactListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void ContactListModel::setHeadings(const QStringList& headings)
{
    mHeadings = headings;
    emit headerDataChanged(Qt::Horizontal, 0, kColumns - 1);
}

void ContactListModel::appendRows(std::vector<Row> rows)
{
    if (rows.empty())
        return;
    const int first = int(mRows.size());
    // Qt takes the last row inclusively: 50 rows added to 100 are announced as 100 to 149. An
    // empty batch would give a last row before the first, hence the early return.
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    mRows.reserve(mRows.size() + rows.size());
    std::move(rows.begin(), rows.end(), std::back_inserter(mRows));
    endInsertRows();
}

void ContactListModel::clear()
{
    beginResetModel();
    mRows.clear();
    // Clearing a vector keeps its capacity; this asks for the memory of a large list back.
    mRows.shrink_to_fit();
    endResetModel();
}

bool ContactListModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || count < 1 || row + count > int(mRows.size()))
        return false;
    beginRemoveRows({}, row, row + count - 1);
    mRows.erase(mRows.begin() + row, mRows.begin() + row + count);
    endRemoveRows();
    return true;
}

bool ContactListModel::validCell(int row, int column) const
{
    return row >= 0 && row < int(mRows.size()) && column >= 0 && column < kColumns;
}

int ContactListModel::tagSegment(int column)
{
    // Tags follow the 19 texts, so column 6 maps to segment 19 and column 8 to segment 21.
    return column >= kFirstTaggedColumn && column <= kLastTaggedColumn
               ? kColumns + column - kFirstTaggedColumn
               : -1;
}

QString ContactListModel::cellText(int row, int column) const
{
    if (!validCell(row, column))
        return {};
    return QString::fromUtf8(mRows[row].segment(column));
}

void ContactListModel::setCellText(int row, int column, const QString& text)
{
    if (!validCell(row, column))
        return;
    mRows[row].replace(column, text.toUtf8());
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i, {Qt::DisplayRole});
}

QString ContactListModel::cellTag(int row, int column) const
{
    const int s = tagSegment(column);
    if (!validCell(row, column) || s < 0)
        return {};
    return QString::fromUtf8(mRows[row].segment(s));
}

void ContactListModel::setCellTag(int row, int column, const QString& tag)
{
    const int s = tagSegment(column);
    if (!validCell(row, column) || s < 0)
        return;
    mRows[row].replace(s, tag.toUtf8());
    // The tags decide the row's text colour.
    emit dataChanged(index(row, 0), index(row, kColumns - 1));
}

qint64 ContactListModel::rowTag(int row) const
{
    return row >= 0 && row < int(mRows.size()) ? mRows[row].tag : 0;
}

qint64 ContactListModel::rowKey(int row) const
{
    // Parsed from the displayed text, not the row tag, so it follows edits to the first cell; a
    // row out of range reads as empty text and gives 0.
    return ContactListQuery::KeyFromText(cellText(row, 0));
}

int ContactListModel::findKey(qint64 key, int from) const
{
    // A linear scan that decodes and parses a cell per row; a negative start counts as 0, and one
    // past the end finds nothing.
    for (int r = qMax(0, from); r < int(mRows.size()); ++r) {
        if (rowKey(r) == key)
            return r;
    }
    return -1;
}
