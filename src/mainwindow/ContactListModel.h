#pragma once
// The rows of the contact list: 19 cell texts per row, the row tag (the
// contact's PriKey) and the cell tags of the Status and the two report
// columns. Rows are packed so that the list can hold a whole log of
// 100,000 contacts cheaply.
#include <QAbstractTableModel>
#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>
#include <array>
#include <vector>

class ContactListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kColumns = 19;
    // Only these columns carry a cell tag: Status (the raw QSOFlags),
    // RST_Sent and RST_Rcvd (QSL_Sent and QSL_Rcvd, trimmed, upper case).
    static constexpr int kFirstTaggedColumn = 6;
    static constexpr int kLastTaggedColumn = 8;
    static constexpr int kTaggedColumns = kLastTaggedColumn - kFirstTaggedColumn + 1;
    static constexpr int kSegments = kColumns + kTaggedColumns;

    // One row: the cell texts and then the cell tags as UTF-8, back to back
    // in one buffer.
    class Row {
    public:
        qint64 tag = 0;
        QByteArrayView segment(int i) const;
        // segments: the 19 cell texts, then the tags of columns 6 to 8.
        static Row make(qint64 tag, const std::array<QByteArrayView, kSegments>& segments);

    private:
        void replace(int i, QByteArrayView value);
        friend class ContactListModel;
        QByteArray mData;
        std::array<quint32, kSegments> mEnds{};
    };

    explicit ContactListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The column headings (none until set: the header shows blank sections).
    void setHeadings(const QStringList& headings);
    QStringList headings() const { return mHeadings; }

    // Appends rows at the end in one insertion.
    void appendRows(std::vector<Row> rows);
    // Removes every row.
    void clear();
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

    // Cell text and tags; out-of-range cells read as empty and are not written.
    QString cellText(int row, int column) const;
    void setCellText(int row, int column, const QString& text);
    QString cellTag(int row, int column) const;
    void setCellTag(int row, int column, const QString& tag);
    // The row tag (the contact's PriKey), 0 when the row has none.
    qint64 rowTag(int row) const;
    // The key shown in the row's first cell (0 when it shows none).
    qint64 rowKey(int row) const;
    // The first row at or after `from` whose first cell shows `key`, or -1.
    int findKey(qint64 key, int from = 0) const;

private:
    static int tagSegment(int column);
    bool validCell(int row, int column) const;

    std::vector<Row> mRows;
    QStringList mHeadings;
};
