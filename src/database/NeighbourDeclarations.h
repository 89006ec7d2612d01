#pragma once
// What Show File Locations uses of the application core (the file locations
// window) and of card rendering (the IMAGEFILE card layout value), declared
// here until those land; their stand-ins are in Window1_Standins.cpp. Once
// they land, include "core/wndFileLocations.h" and "card/CardLayout.h"
// instead and delete this header.
#include <QDialog>
#include <QString>

class wndFileLocations : public QDialog {
public:
    explicit wndFileLocations(QWidget* parent = nullptr);
    void SetPaths(const QString& dbPath, const QString& icfPath, const QString& imagePath);
};

namespace GlobalVariables {
inline QString IMAGEFILE;
}
