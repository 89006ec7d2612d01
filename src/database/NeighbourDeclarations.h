#pragma once
// What Show File Locations uses of card rendering (the IMAGEFILE card layout
// value), declared here until it lands. Once it lands, include
// "card/CardLayout.h" instead and delete this header.
#include <QString>

namespace GlobalVariables {
inline QString IMAGEFILE;
}
