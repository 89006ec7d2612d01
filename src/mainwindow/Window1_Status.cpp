// The status flash line, the off-line switch and event pumping for long jobs.
#include "mainwindow/Window1.h"

#include "mainwindow/ConRightPanel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>

void Window1::ShowFlashStatus(const QString& text)
{
    lblFlashStatus->setText(text);
    lblFlashStatus->show();
    tmrFlashStatus->setSingleShot(true);
    tmrFlashStatus->start(2500); // restarts the count: the label stays 2.5 s after the latest flash
}

void Window1::tmrFlashStatus_Action()
{
    lblFlashStatus->hide();
    lblFlashStatus->setText(QString());
}

void Window1::ToggleOfflineMode()
{
    mOfflineMode = !mOfflineMode;
    ConRightPanel1->lblOffline->setText(mOfflineMode ? QStringLiteral("Off-line") : QString());
}

void Window1::SetOfflineMode(bool value)
{
    mOfflineMode = value;
    ConRightPanel1->lblOffline->setText(value ? QStringLiteral("Off-Line") : QStringLiteral("   "));
}

void Window1::PumpUI()
{
    ConRightPanel1->repaint();
    QCoreApplication::processEvents();
}
