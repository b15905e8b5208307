#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include "core/situazione/situazione_data.h"

// Latitude and longitude (decimal degrees) of a province's chief town.
struct PosizioneGeo
{
    double lat = 0;
    double lon = 0;
};

// The Italian provinces by their two-letter code.
const QHash<QString, PosizioneGeo>& coordinateProvince();

// A province drawn on the map: its circle and whether it carries its label.
struct BollaMappa
{
    QString nome; // as the row wrote it
    double fatturato = 0;
    PosizioneGeo posizione;
    double raggio = 6; // screen pixels
    bool etichetta = false;
};

// The rows whose name (upper-cased) is a known province, in row order; the
// largest turnover gets 32 pixels, every province at least 6, and the six
// largest carry their label.
QList<BollaMappa> bolleMappa(const QList<GeoRiga>& perProvincia);
