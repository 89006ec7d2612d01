/*
 * Creates the standard logger with the main window as its parent.
 */
#include "mainwindow/Window1.h"

#include "logger/wndStandardLogger.h"

QWidget* Window1::CreateStandardLogger() { return new wndStandardLogger(this); }
