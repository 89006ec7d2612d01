#include "mainwindow/ContactListView.h"

ContactListView::ContactListView(QWidget* parent) : QTableView(parent) {}
