#pragma once

#include <QList>
#include <QString>

// One code of the FatturaPA `Natura` field with the label the row sheet shows.
struct NaturaIva
{
    QString codice;
    QString etichetta;
};

// The 21 natures offered for a row at rate 0, in the order they are listed.
const QList<NaturaIva>& natureIva();
