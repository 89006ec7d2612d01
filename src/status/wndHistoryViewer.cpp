/*
 * Shows the card-sent history as a read-only table. LoadHistory reads the file once, during
 * construction, drops the header and blank lines, and hands the raw lines to HistoryModel. The
 * model keeps them whole and splits a line when the view asks for one of its cells, with column
 * titles taken from the same header text that modHistory writes. A missing or unreadable file is
 * reported in a message.
 */
#include "status/wndHistoryViewer.h"

#include "core/Errors.h"
#include "core/FileOps.h"
#include "core/Ui.h"
#include "mainwindow/DialogPlacement.h"
#include "status/modHistory.h"

#include <QAbstractTableModel>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTextStream>
#include <utility>
#include <vector>

namespace {

// The history lines as read; a cell is split out of its line when shown, so
// a long history costs little more than its text.
class HistoryModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // Qt asks for the children of a cell through a valid parent; a flat table has to answer 0
        // for both rows and columns.
        return parent.isValid() ? 0 : int(mLines.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(headings().size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        // SplitHistoryLine pads to ten fields, so a short line shows empty cells at its end.
        return modHistory::SplitHistoryLine(mLines[size_t(index.row())]).value(index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return headings().value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    void setLines(std::vector<QString> lines)
    {
        // The reset calls must enclose the swap: they tell the view to drop its indexes and ask
        // for the row count again.
        beginResetModel();
        mLines = std::move(lines);
        endResetModel();
    }

private:
    static QStringList headings()
    {
        // Split once and then shared. Taking the titles from kHeader keeps them in step with the
        // order in which fields are written.
        static const QStringList names = QString::fromLatin1(modHistory::kHeader).split(QLatin1Char('|'));
        return names;
    }

    std::vector<QString> mLines;
};

// Pixel widths in the order of kHeader. They add up to 1200, wider than the 720 of the view, so
// the table scrolls sideways.
const int kColumnWidths[] = {70, 90, 70, 70, 70, 120, 220, 80, 250, 160};

} // namespace

wndHistoryViewer::wndHistoryViewer(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Untitled"));
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    resize(760, 560);
    lblViewHistory = new QLabel(QStringLiteral("View History"), this);
    lblViewHistory->setAlignment(Qt::AlignCenter);
    lblViewHistory->setGeometry(0, 13, 760, 20);
    lbHistory = new QTableView(this);
    lbHistory->setGeometry(20, 45, 720, 431);
    // setModel does not take ownership; the view as parent is what deletes the model.
    lbHistory->setModel(new HistoryModel(lbHistory));
    lbHistory->setSelectionBehavior(QAbstractItemView::SelectRows);
    lbHistory->setSelectionMode(QAbstractItemView::SingleSelection);
    lbHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lbHistory->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lbHistory->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lbHistory->verticalHeader()->hide();
    lbHistory->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    lbHistory->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setGeometry(336, 509, 115, 20);
    btnClose->setAutoDefault(false);
    btnClose->setDefault(false);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    dialogs::FixSizeAndCentre(*this);
    // Must follow setModel, since LoadHistory fetches the model back from the view.
    LoadHistory();
}

QString wndHistoryViewer::GetCardSentHistoryFile() { return modHistory::GetCardSentHistoryFile(); }

void wndHistoryViewer::LoadHistory()
{
    // The cast holds as long as the constructor installs a HistoryModel and nobody replaces it.
    auto* model = static_cast<HistoryModel*>(lbHistory->model());
    const QString path = modHistory::GetCardSentHistoryFile();
    if (!QFileInfo::exists(path)) {
        ui::Message(QStringLiteral("No history file found yet."), this);
        return;
    }
    model->setLines({});
    // Declared outside the try block so that the lines read before an error are still there in the
    // handler.
    std::vector<QString> lines;
    try {
        QFile file(path);
        fileops::Open(file, QIODevice::ReadOnly);
        QTextStream in(&file);
        in.setEncoding(QStringConverter::Utf8);
        QString line;
        bool first = true;
        while (in.readLineInto(&line)) {
            // exchange returns true just once, so the first line is skipped whatever it contains.
            // A header, one event, a blank line and another event give two rows.
            if (std::exchange(first, false) || line.trimmed().isEmpty())
                continue; // the header line, and blank lines
            // Stored untrimmed, so blanks inside the first and last fields are shown as they stand
            // in the file.
            lines.push_back(line);
        }
        if (file.error() != QFileDevice::NoError)
            throw FileError(0, file.errorString());
    } catch (const FileError& e) {
        // The part that could be read is shown before the message appears.
        model->setLines(std::move(lines));
        ui::Message(QStringLiteral("Could not read history file:\n") + e.message(), this);
        return;
    }
    model->setLines(std::move(lines));
    for (int c = 0; c < int(std::size(kColumnWidths)); ++c)
        lbHistory->setColumnWidth(c, kColumnWidths[c]);
}

void wndHistoryViewer::keyPressEvent(QKeyEvent* event)
{
    // Keys not swallowed keep their normal QDialog handling.
    if (!dialogs::SwallowDialogKey(event))
        QDialog::keyPressEvent(event);
}
