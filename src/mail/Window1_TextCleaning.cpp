// The main window's text clean-up forwards to the free function, which the
// settings reader uses without a main window.
#include "mail/TextCleaning.h"
#include "mainwindow/Window1.h"

QString Window1::CleanSpecialChars(const QString& text) const { return mail::CleanSpecialChars(text); }
