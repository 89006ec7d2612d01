#pragma once
// The read-only card-sent history: one row per event of "CARDSENT.CSV" in
// file order, ten columns, loaded once while the window opens. Its title
// stays "Untitled"; the heading label carries the name.
#include <QDialog>

class QLabel;
class QPushButton;
class QTableView;

class wndHistoryViewer : public QDialog {
    Q_OBJECT

public:
    explicit wndHistoryViewer(QWidget* parent = nullptr);

    QLabel* lblViewHistory = nullptr;
    QTableView* lbHistory = nullptr;
    QPushButton* btnClose = nullptr;

    // The same file as modHistory::GetCardSentHistoryFile.
    QString GetCardSentHistoryFile();
    void LoadHistory();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
