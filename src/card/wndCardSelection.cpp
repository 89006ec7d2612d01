/*
 * Lists a folder's JPEG files in a grid and turns a double-click into the path of the layout file
 * beside the picture. LoadDirectory fills mAllImages, ApplyFilter copies the matches to mImages
 * and sizes the table, and painting and clicking both compute an index into mImages from row and
 * column, so table and list must change together. A press records the cell, and the double-click
 * caught by the event filter uses that record. The grid stays empty until LoadDirectory is called,
 * and the outcome stands in WasSelected and SelectedICFPath.
 */
#include "card/wndCardSelection.h"
#include "mainwindow/DialogPlacement.h"

#include "card/CardSupport.h"
#include "core/Ui.h"
#include "core/modLog.h"
#include "core/modSettings.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <algorithm>

namespace {

// The grid paints every cell itself: thumbnail and caption, no highlight.
class ThumbnailDelegate : public QStyledItemDelegate {
public:
    explicit ThumbnailDelegate(wndCardSelection* owner) : QStyledItemDelegate(owner), mOwner(owner) {}

    void paint(QPainter* g, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        mOwner->lbThumbs_PaintCellBackground(*g, option.rect, index.row(), index.column());
    }

private:
    // Also the delegate's parent, so it outlives the delegate.
    wndCardSelection* mOwner;
};

} // namespace

wndCardSelection::wndCardSelection(QWidget* parent) : QDialog(parent)
{
    resize(736, 498);
    setWindowTitle(QStringLiteral("Card Selection"));
    lblDoubleClick = new QLabel(QStringLiteral("Double click an image to select"), this);
    lblDoubleClick->setGeometry(20, 12, 233, 20);
    lblDoubleClick->setAlignment(Qt::AlignCenter);
    sfSearch = new QLineEdit(this);
    sfSearch->setGeometry(255, 14, 182, 26);
    sfSearch->setPlaceholderText(QStringLiteral("Search file names"));
    sfSearch->setClearButtonEnabled(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setGeometry(458, 12, 80, 20);
    btnChangeDir = new QPushButton(QStringLiteral("Change Directory"), this);
    btnChangeDir->setGeometry(550, 12, 140, 20);
    // Keeps Return in the search field from pressing one of the buttons.
    for (QPushButton* b : {btnCancel, btnChangeDir})
        b->setAutoDefault(false);
    lbThumbs = new QTableWidget(this);
    lbThumbs->setGeometry(29, 52, 675, 394);
    lbThumbs->horizontalHeader()->hide();
    lbThumbs->verticalHeader()->hide();
    lbThumbs->setShowGrid(false);
    lbThumbs->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbThumbs->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lbThumbs->setSelectionMode(QAbstractItemView::SingleSelection);
    lbThumbs->setSelectionBehavior(QAbstractItemView::SelectRows);
    lbThumbs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lbThumbs->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The table doesn't own its delegate; the dialog does, as the parent given to it.
    lbThumbs->setItemDelegate(new ThumbnailDelegate(this));
    // Mouse events of a scroll area arrive at its viewport, so a filter on the table itself would
    // miss the double-click.
    lbThumbs->viewport()->installEventFilter(this);
    lblDir = new QLabel(QStringLiteral("Dir: "), this);
    lblDir->setGeometry(29, 465, 622, 20);
    lblDir->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    connect(lbThumbs, &QTableWidget::cellPressed, this, &wndCardSelection::lbThumbs_CellPressed);
    connect(sfSearch, &QLineEdit::textChanged, this, &wndCardSelection::sfSearch_TextChanged);
    connect(btnChangeDir, &QPushButton::clicked, this, &wndCardSelection::btnChangeDir_Pressed);
    connect(btnCancel, &QPushButton::clicked, this, &wndCardSelection::btnCancel_Pressed);
    Event_Opening();
}

void wndCardSelection::Event_Opening()
{
    dialogs::FixSizeAndCentre(*this);
    if (modSettings::TestMode)
        modLog::Write(QStringLiteral("Opening card selection"));
    sfSearch->setFocus();
}

int wndCardSelection::CompareImageNames(const QString& a, const QString& b)
{
    const int c = QFileInfo(a).fileName().toLower().compare(QFileInfo(b).fileName().toLower());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// An empty or unusable folder returns before anything is cleared, so the present listing stays as
// it was.
void wndCardSelection::LoadDirectory(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    mDir = QFileInfo(folder).absoluteFilePath();
    lbThumbs->clear();
    lbThumbs->setRowCount(0);
    mAllImages.clear();
    mImages.clear();

    lbThumbs->setColumnCount(mCols);
    lbThumbs->verticalHeader()->setDefaultSectionSize(180);
    for (int c = 0; c < mCols; ++c)
        lbThumbs->setColumnWidth(c, 220);

    // Unsorted, because the order is made below by CompareImageNames.
    const QFileInfoList entries =
        QDir(mDir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName().toLower();
        if (name.endsWith(QLatin1String(".jpg")) || name.endsWith(QLatin1String(".jpeg")))
            mAllImages << entry.absoluteFilePath();
    }
    // Names that differ only in case compare equal, and the stable sort keeps them in the order
    // the directory gave.
    std::stable_sort(mAllImages.begin(), mAllImages.end(),
                     [](const QString& a, const QString& b) { return CompareImageNames(a, b) < 0; });
    ApplyFilter(QString());
}

// Rebuilds the shown subset from mAllImages, so a shorter search text brings pictures back. The
// match is a lower-cased substring of the file name, extension included: "jp" matches every
// picture.
void wndCardSelection::ApplyFilter(const QString& filter)
{
    const QString f = filter.trimmed().toLower();
    lbThumbs->clearContents();
    lbThumbs->setRowCount(0);
    mImages.clear();
    for (const QString& picture : mAllImages) {
        if (f.isEmpty() || QFileInfo(picture).fileName().toLower().contains(f))
            mImages << picture;
    }
    const int n = int(mImages.size());
    // Rounds up: 7 pictures in 3 columns give (7 + 2) / 3 = 3 rows, and no pictures give 2 / 3 =
    // 0.
    const int rows = (n + mCols - 1) / mCols;
    lbThumbs->setRowCount(rows);
    for (int j = 0; j < rows; ++j) {
        for (int k = 0; k < mCols; ++k) {
            const int index = k + j * mCols;
            // The last row is filled up with empty items; with 7 pictures the cells for index 7
            // and 8 have no picture.
            lbThumbs->setItem(j, k,
                              new QTableWidgetItem(index < n ? QFileInfo(mImages[index]).fileName() : QString()));
        }
    }
    // The old cell may now stand for a different picture.
    mLastRowClicked = -1;
    mLastColClicked = -1;
    lbThumbs->viewport()->update();
    if (!mDir.isEmpty())
        lblDir->setText(QStringLiteral("Dir: ") + cardsupport::NativePath(mDir) + QStringLiteral("   (")
                        + QString::number(n) + QStringLiteral(" of ") + QString::number(mAllImages.size())
                        + QLatin1Char(')'));
}

// Cuts at the last dot, so "a.b.jpg" gives "a.b"; a name without a dot or with its only dot in
// front stays whole.
QString wndCardSelection::StripExtension(const QString& name)
{
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    if (dot <= 0)
        return name;
    return name.left(dot);
}

void wndCardSelection::lbThumbs_PaintCellBackground(QPainter& g, const QRect& cell, int row, int column)
{
    const int index = row * mCols + column;
    if (index < 0 || index >= mImages.size())
        return;
    g.save();
    g.fillRect(cell, QColor(30, 30, 30));
    // In a cell of 220 by 180 the picture gets 208 by 140: 6 is left on each side, and 40 of the
    // height is kept for the margin and the caption.
    const int w = cell.width() - 12;
    const int h = cell.height() - 22 - 18;
    if (w > 10 && h > 10) {
        // Decoding straight to the thumbnail's size keeps big pictures quick.
        QImageReader reader(mImages[index]);
        // The picture is stretched to this size whatever its proportions; one that can't be read
        // gives a null image and only the caption is drawn.
        reader.setScaledSize(QSize(w, h));
        const QImage thumb = reader.read();
        if (!thumb.isNull())
            g.drawImage(QRect(cell.left() + 6, cell.top() + 6, w, h), thumb);
    }
    QFont caption = lbThumbs->font();
    caption.setBold(true);
    g.setFont(caption);
    g.setPen(QColor(255, 255, 255));
    g.drawText(QPointF(cell.left() + 6, cell.top() + h + 28), QFileInfo(mImages[index]).fileName());
    g.restore();
}

void wndCardSelection::lbThumbs_CellPressed(int row, int column)
{
    mLastRowClicked = row;
    mLastColClicked = column;
}

void wndCardSelection::lbThumbs_DoublePressed()
{
    if (mLastRowClicked < 0 || mLastColClicked < 0)
        return;
    const int index = mLastRowClicked * mCols + mLastColClicked;
    // A filled-up cell after the last picture has no design behind it.
    if (index >= mImages.size())
        return;
    const QString base = StripExtension(QFileInfo(mImages[index]).fileName());
    const QString icf = QDir(mDir).filePath(base + QStringLiteral(".icf"));
    if (!QFileInfo(icf).isFile()) {
        ui::Message(QStringLiteral("Missing ICF for ") + base, this);
        return;
    }
    // Both results are set before accept, so they are ready once the dialog has closed.
    SelectedICFPath = cardsupport::NativePath(icf);
    WasSelected = true;
    accept();
}

void wndCardSelection::sfSearch_TextChanged() { ApplyFilter(sfSearch->text()); }

void wndCardSelection::btnChangeDir_Pressed()
{
    const QString folder = ui::seam().chooseFolder(this, QStringLiteral("Select Card Folder"), QString());
    if (!folder.isEmpty())
        LoadDirectory(folder);
}

void wndCardSelection::btnCancel_Pressed() { reject(); }

bool wndCardSelection::eventFilter(QObject* watched, QEvent* event)
{
    // Qt delivers the first press before the double-click, so cellPressed has already recorded the
    // cell. Returning true ends the event here, and the table doesn't see it.
    if (watched == lbThumbs->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        lbThumbs_DoublePressed();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void wndCardSelection::keyPressEvent(QKeyEvent* event)
{
    if (!dialogs::SwallowDialogKey(event))
        QDialog::keyPressEvent(event);
}
