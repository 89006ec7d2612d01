#include "mainwindow/ConRightPanel.h"

#include <QLabel>

ConRightPanel::ConRightPanel(QWidget* parent) : QWidget(parent)
{
    lblProcessStatus = new QLabel(this);
    lblMaxComment = new QLabel(QStringLiteral("Max Comment Length:"), this);
}
