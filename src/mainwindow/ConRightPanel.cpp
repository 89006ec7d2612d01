#include "mainwindow/ConRightPanel.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

ConRightPanel::ConRightPanel(QWidget* parent) : QWidget(parent)
{
    QRZPic = new QWidget(this);
    lblMailLine2 = new QLabel(QStringLiteral("Address Line 2"), this);
    lblMailLine1 = new QLabel(QStringLiteral("Address Line 1"), this);
    lblMailLine3 = new QLabel(QStringLiteral("Address Line 3"), this);
    lblMailLine4 = new QLabel(QStringLiteral("Address Line 4"), this);
    lblUserEmail = new QLabel(QStringLiteral("EMail"), this);
    btnQRZData = new QPushButton(QStringLiteral("QRZ Data"), this);
    lbQRZResults = new QListWidget(this);
    lbQRZResults->hide();
    lblMaxComment = new QLabel(QStringLiteral("Max Comment Length:"), this);
    lblProcessStatus = new QLabel(QStringLiteral("Records:0     Selected: 0"), this);
    lblCheckpoint = new QLabel(QStringLiteral("Newest QSO: none"), this);
    lblCall = new QLabel(QStringLiteral("Callsign"), this);
    lblMessage = new QLabel(QStringLiteral("E-Mail Address"), this);
}

void ConRightPanel::SetHasQRZData(bool hasData)
{
    mHasQRZData = hasData;
    QRZPic->update();
}
