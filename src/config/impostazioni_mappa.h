#pragma once

#include "config/valore_corrente.h"

#include <QString>

// Where the map of the analysis takes its background tiles and how its
// requests name themselves. Built-in values; the [mappa] group of the
// settings file beside the program can override them.
struct ImpostazioniMappa
{
    // Scheme and host of the tile service; "{s}" is filled with a, b, c and d in turn. Empty: no tiles.
    QString tileHost;
    QString idApplicazione; // named in every tile request's User-Agent

    // "<tileHost with {s}>/dark_all/{z}/{x}/{y}.png".
    QString indirizzoTile(int z, int x, int y) const;
    QByteArray userAgent() const;

    static ImpostazioniMappa defaults();
    static ImpostazioniMappa fromFile(const QString& iniPath);
    // A copy of the value in force.
    static ImpostazioniMappa current() { return ValoreCorrente<ImpostazioniMappa>::current(); }
    static void setCurrent(const ImpostazioniMappa& i) { ValoreCorrente<ImpostazioniMappa>::set(i); }
};
