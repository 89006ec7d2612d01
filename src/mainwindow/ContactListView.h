#pragma once
// The contact list: one page of contacts at a time.
#include <QTableView>

class ContactListView : public QTableView {
    Q_OBJECT

public:
    explicit ContactListView(QWidget* parent = nullptr);
};
