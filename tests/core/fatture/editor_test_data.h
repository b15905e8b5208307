/*
 * Builds fixed sample data for tests: a fiscal profile for the subject type asked for, and a
 * registry client. Both functions return a new object by value, so a test may blank or change
 * fields without touching what another test gets.
 */
#pragma once

// A complete issuer profile and a registry client the sandbox accepts, shared
// by the editor's session and screen tests.
#include "core/models/cliente_anagrafica.h"
#include "core/models/profilo_fiscale.h"

inline ProfiloFiscale profiloCompleto(TipoSoggetto tipo)
{
    ProfiloFiscale p;
    p.tipo = tipo;
    p.ragioneSociale = QStringLiteral("Giulia Bianchi Design");
    p.pIva = QStringLiteral("09876543217");
    p.codiceFiscale = QStringLiteral("RSSMRA80A01H501U");
    p.indirizzo = QStringLiteral("Via Tortona 27");
    p.cap = QStringLiteral("20144");
    p.comune = QStringLiteral("Milano");
    p.provincia = QStringLiteral("MI");
    // Leaves the VAT period unset for a forfettario; the other types get the quarterly one.
    if (tipo != TipoSoggetto::forfettario)
        p.periodicitaIva = PeriodicitaIva::trimestrale;
    return p;
}

inline ClienteAnagrafica clienteForno()
{
    ClienteAnagrafica c;
    c.denominazione = QStringLiteral("Forno Finto di Esempio S.n.c.");
    c.piva = QStringLiteral("01231231232");
    c.indirizzo = QStringLiteral("Corso Immaginario 3");
    c.cap = QStringLiteral("10121");
    c.comune = QStringLiteral("Torino");
    c.provincia = QStringLiteral("TO");
    return c;
}
