#pragma once
// "Blacklist Maintenance": lists the blacklist file sorted (repeats shown),
// appends a call sign through the call-sign input dialog and deletes the
// selected one (every copy). It never touches contacts or the main list.
// Return and Escape press none of its buttons.
#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

class wndBlacklistMaint : public QDialog {
    Q_OBJECT

public:
    explicit wndBlacklistMaint(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QListWidget* lbBlacklist = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnClose = nullptr;

    // The same file as the main window's (modPaths::GetBlacklistFile).
    QString GetBlacklistFile();
    void LoadBlacklist();
    void DeleteSelectedCallsign();

    void lbBlacklist_SelectionChanged();
    void lbBlacklist_DoublePressed();
    void btnAdd_Pressed();
    void btnDelete_Pressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The selected row's call sign, or "" when no row is selected.
    QString SelectedCallsign() const;
};
