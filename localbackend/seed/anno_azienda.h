#pragma once

#include "localbackend/seed/anno_demo.h"

#include <QByteArray>
#include <QString>

// A company's year of any size, for the benchmarks: the demo company's year with its
// pattern of payments, credit notes, purchases and cash-book movements repeated, and
// clients and price list grown with it, under one account of its own.
class AnnoAzienda
{
public:
    static constexpr const char* kEmail = "azienda@brivana.local";
    static constexpr const char* kPassword = "demo-azienda-2026";
    static constexpr const char* kLocalId = "azienda-demo-0001";
    static constexpr const char* kNome = "Officina Digitale Lombarda";
    // The demo company's own year; a smaller one would leave its converted quote without an invoice.
    static constexpr int kMinimo = AnnoDemo::kBlocco;

    // The seed file, in the format the local backend loads, of the account and the demo's
    // application settings, with a year of `fatture` issued invoices (credit notes included;
    // at least kMinimo). The same count always gives the same bytes.
    static QByteArray seme(int fatture);
    // seme() written to `file`; false, with the reason in `errore`, when it cannot be.
    static bool scrivi(int fatture, const QString& file, QString* errore = nullptr);
};
