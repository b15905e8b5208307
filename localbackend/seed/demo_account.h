#pragma once

#include "localbackend/seed/anno_demo.h"
#include "localbackend/seed/seed_scrittura.h"

#include <QList>

// A demo account with a year of data: its login and its year.
struct DemoAccount
{
    SeedScrittura::Account login;
    AnnoDemo anno;

    // The generated accounts, in the order the seed lists them.
    static QList<DemoAccount> tutti();

    // The company of the demo, its year's random seed, and its past balance sheets with
    // every figure times `scala`.
    static ProfiloFiscale profiloSocieta();
    static constexpr quint64 kSemeSocieta = 2028;
    static QList<Bilancio> bilanciSocieta(double scala);
};
