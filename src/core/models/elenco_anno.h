#pragma once

#include <QList>

// A year's list of records, with how many stored documents could not be read
// and were left out, so that a screen can say its figures are incomplete.
template <typename T> struct ElencoAnno
{
    QList<T> voci;
    int scartati = 0;
};
