#pragma once
// One contact on a map, and one located contact handed to the map page.
#include <QString>

struct MapQSORecord {
    qint64 PriKey = 0;     // the stored contact it stands for; 0: none known
    QString Callsign;      // trimmed, upper case
    QString Band;
    QString Mode;
    QString MyGrid;
    QString TheirGrid;     // empty while no grid is known
    QString TheirParkRef;
    QString GridSource;    // "Existing", "POTA", "QRZ" or empty
    QString ContactDate;
    QString ContactTime;
};

struct MapPoint {
    QString Callsign;
    QString Grid;
    double Latitude = 0;
    double Longitude = 0;
    QString Band;
    QString Mode;
};
