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
};
