#pragma once
// The saved card comments: add, delete, reload and choose one for the
// "Custom" comment type. Every change is written to the file at once.
#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class wndCustomComments : public QDialog {
    Q_OBJECT

public:
    // maxCommentLen below 1 falls back to the layout's limit, then to 90.
    explicit wndCustomComments(int maxCommentLen, QWidget* parent = nullptr);

    QString SelectedComment; // the chosen comment; empty when none was chosen
    int MaxCommentLen = 0;
    QStringList mComments;
    bool WasSelected = false;

    QLabel* lblComment = nullptr;
    QLineEdit* txtCommentInput = nullptr;
    QLabel* lblPrompt = nullptr;
    QLabel* lblCurLen = nullptr;
    QTreeWidget* lbCommentList = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnReload = nullptr;
    QPushButton* btnSelect = nullptr;
    QPushButton* btnClose = nullptr;

    void LoadCommentsFromDisk();
    void LoadComments();
    void SaveCommentsToDisk();
    static QString CommentsFile();

    void txtCommentInput_TextChanged();
    void lbCommentList_SelectionChanged();
    void lbCommentList_DoublePressed();
    void btnAdd_Pressed();
    void btnDelete_Pressed();
    void btnReload_Pressed();
    void btnSelect_Pressed();
    void btnClose_Pressed();

private:
    void Event_Opening();
    int selectedRow() const;
    void choose(const QString& comment);
};
