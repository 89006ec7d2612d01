#pragma once
// The POTA activation logger window. Built with the POTA logger; this is
// what the rest of the program uses of it so far.
#include <QDialog>

class wndPOTALogger : public QDialog {
public:
    using QDialog::QDialog;
    // Shows "Current Activation: " and the count of today's contacts from
    // the logger's park.
    void UpdatePOTACount();
};
