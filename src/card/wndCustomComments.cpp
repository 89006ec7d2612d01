/*
 * Keeps a list of saved comments in step with a file and returns the one that is chosen. mComments
 * is the working copy: row n of the list shows element n, so Add and Delete edit mComments, write
 * the file and then rebuild the list. The input field feeds Add and, with no row selected, Select;
 * its text is cut to MaxCommentLen as it changes. Double-click and Select end in choose(), which
 * sets the result and accepts, while Close rejects with an empty comment.
 */
#include "card/wndCustomComments.h"
#include "mainwindow/DialogPlacement.h"

#include "card/CardLayout.h"
#include "card/CardSupport.h"
#include "card/SavedComments.h"
#include "core/Ui.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

wndCustomComments::wndCustomComments(int maxCommentLen, QWidget* parent)
    : QDialog(parent), MaxCommentLen(maxCommentLen)
{
    resize(770, 596);
    setWindowTitle(QString());
    lblComment = new QLabel(QStringLiteral("Comment:"), this);
    lblComment->setGeometry(20, 54, 72, 20);
    txtCommentInput = new QLineEdit(this);
    txtCommentInput->setGeometry(94, 54, 637, 22);
    lblPrompt = new QLabel(this);
    lblPrompt->setGeometry(94, 86, 489, 20);
    lblCurLen = new QLabel(QStringLiteral("Current Length: 0"), this);
    lblCurLen->setGeometry(592, 86, 131, 20);
    lbCommentList = new QTreeWidget(this);
    lbCommentList->setGeometry(30, 126, 701, 407);
    lbCommentList->setColumnCount(1);
    lbCommentList->setHeaderHidden(true);
    lbCommentList->setRootIsDecorated(false);
    // Far wider than the 701 of the list, so long comments can be scrolled to. A stretched last
    // section would follow the view's width instead, hence the next call.
    lbCommentList->setColumnWidth(0, 1750);
    lbCommentList->header()->setStretchLastSection(false);
    lbCommentList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lbCommentList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lbCommentList->setSelectionMode(QAbstractItemView::SingleSelection);
    lbCommentList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Each entry refers to a member pointer, so the loop below stores the new button in the member
    // itself.
    const struct {
        QPushButton*& button;
        const char* caption;
        int left;
    } buttons[] = {{btnAdd, "Add", 30},
                   {btnDelete, "Delete", 126},
                   {btnReload, "Reload", 222},
                   {btnSelect, "Select", 314},
                   {btnClose, "Close", 413}};
    for (const auto& b : buttons) {
        b.button = new QPushButton(QString::fromLatin1(b.caption), this);
        b.button->setGeometry(b.left, 556, 80, 20);
        b.button->setAutoDefault(false);
    }
    // With autoDefault off on all five buttons, Return in the input field presses Close.
    btnClose->setDefault(true);
    setTabOrder(txtCommentInput, lbCommentList);
    setTabOrder(lbCommentList, btnAdd);
    setTabOrder(btnAdd, btnDelete);
    setTabOrder(btnDelete, btnReload);
    setTabOrder(btnReload, btnSelect);
    setTabOrder(btnSelect, btnClose);

    connect(txtCommentInput, &QLineEdit::textChanged, this, &wndCustomComments::txtCommentInput_TextChanged);
    connect(lbCommentList, &QTreeWidget::itemSelectionChanged, this,
            &wndCustomComments::lbCommentList_SelectionChanged);
    connect(lbCommentList, &QTreeWidget::itemDoubleClicked, this, &wndCustomComments::lbCommentList_DoublePressed);
    connect(btnAdd, &QPushButton::clicked, this, &wndCustomComments::btnAdd_Pressed);
    connect(btnDelete, &QPushButton::clicked, this, &wndCustomComments::btnDelete_Pressed);
    connect(btnReload, &QPushButton::clicked, this, &wndCustomComments::btnReload_Pressed);
    connect(btnSelect, &QPushButton::clicked, this, &wndCustomComments::btnSelect_Pressed);
    connect(btnClose, &QPushButton::clicked, this, &wndCustomComments::btnClose_Pressed);
    Event_Opening();
}

void wndCustomComments::Event_Opening()
{
    dialogs::FixSizeAndCentre(*this);
    // The layout limit is clamped as a 64-bit value before it becomes an int. With 0 passed in and
    // a layout limit of -5 the clamp gives 0, and the next test sets 90.
    if (MaxCommentLen < 1)
        MaxCommentLen = int(std::clamp<qint64>(GlobalVariables::MAXCOMMENTLEN, 0, INT_MAX));
    if (MaxCommentLen < 1)
        MaxCommentLen = 90;
    lblPrompt->setText(QStringLiteral("Max Input Length: ") + QString::number(MaxCommentLen)
                       + QStringLiteral(" characters."));
    lblCurLen->setText(QStringLiteral("Current Length: 0"));
    LoadCommentsFromDisk();
    LoadComments();
    WasSelected = false;
    SelectedComment.clear();
}

QString wndCustomComments::CommentsFile() { return savedcomments::CommentsFile(); }

void wndCustomComments::LoadCommentsFromDisk()
{
    QString error;
    mComments = savedcomments::Read(CommentsFile(), error);
    // The test is for null, so an empty but non-null text still counts as an error. By then
    // mComments has already been replaced with whatever Read returned.
    if (!error.isNull())
        ui::Message(QStringLiteral("LoadCommentsFromDisk ERROR: ") + error, this);
}

void wndCustomComments::LoadComments()
{
    // Clearing drops the selection; selectedRow then gives -1 and the input field keeps its text.
    lbCommentList->clear();
    for (const QString& c : mComments)
        new QTreeWidgetItem(lbCommentList, QStringList{c});
}

void wndCustomComments::SaveCommentsToDisk()
{
    QString error;
    if (!savedcomments::Write(CommentsFile(), mComments, error))
        ui::Message(QStringLiteral("SaveCommentsToDisk ERROR: ") + error, this);
}

int wndCustomComments::selectedRow() const
{
    const QList<QTreeWidgetItem*> items = lbCommentList->selectedItems();
    return items.isEmpty() ? -1 : lbCommentList->indexOfTopLevelItem(items.first());
}

void wndCustomComments::txtCommentInput_TextChanged()
{
    const QString text = txtCommentInput->text();
    lblCurLen->setText(QStringLiteral("Current Length: ") + QString::number(text.size()));
    // Lengths count UTF-16 units. With a limit of 90 and 100 pasted units the outer call shows 100
    // first; the nested one must find nothing more to cut, which ends the recursion.
    if (text.size() > MaxCommentLen) {
        // Setting the cut text runs this handler again, which shows the new length.
        const QString cut = cardsupport::LeftChars(text, MaxCommentLen);
        txtCommentInput->setText(cut);
        txtCommentInput->setCursorPosition(int(cut.size()));
    }
}

void wndCustomComments::lbCommentList_SelectionChanged()
{
    const int row = selectedRow();
    if (row >= 0)
        txtCommentInput->setText(lbCommentList->topLevelItem(row)->text(0));
}

void wndCustomComments::lbCommentList_DoublePressed()
{
    const int row = selectedRow();
    // Takes the stored comment, not the field's copy, which may have been cut to the limit.
    if (row >= 0)
        choose(mComments.value(row));
}

void wndCustomComments::btnAdd_Pressed()
{
    const QString t = txtCommentInput->text().trimmed();
    if (t.isEmpty())
        return;
    // Duplicates are kept; only blank input is refused.
    mComments << t;
    SaveCommentsToDisk();
    LoadComments();
}

void wndCustomComments::btnDelete_Pressed()
{
    const int row = selectedRow();
    if (row < 0 || row >= mComments.size())
        return;
    mComments.removeAt(row);
    SaveCommentsToDisk();
    LoadComments();
}

void wndCustomComments::btnReload_Pressed()
{
    LoadCommentsFromDisk();
    LoadComments();
}

// A selected row wins over the typed text, even when the field was edited after the row was
// selected.
void wndCustomComments::btnSelect_Pressed()
{
    const int row = selectedRow();
    if (row >= 0) {
        choose(mComments.value(row));
        return;
    }
    const QString t = txtCommentInput->text().trimmed();
    if (!t.isEmpty())
        choose(t);
}

void wndCustomComments::btnClose_Pressed()
{
    // WasSelected keeps the false set in Event_Opening, as only choose() raises it.
    SelectedComment.clear();
    reject();
}

void wndCustomComments::choose(const QString& comment)
{
    SelectedComment = comment;
    WasSelected = true;
    accept();
}
