// The main window's entry to the POTA analysis window.
#include "mainwindow/Window1.h"
#include "pota/wndPOTAAnalyze.h"

void Window1::StartPOTAAnalysis()
{
    wndPOTAAnalyze& analysis = wndPOTAAnalyze::instance();
    analysis.show();
    analysis.raise();
    analysis.activateWindow();
    analysis.RefreshAnalysis();
}
