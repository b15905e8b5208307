#pragma once

#include "core/models/fattura_doc.h"
#include "core/models/incasso.h"
#include "core/models/scadenza_fattura.h"

#include <QList>
#include <QString>

// The sums the collections page shows for one year: plain sums, never rounded.
struct RiepilogoIncassi
{
    double corrispettivi = 0;
    double fattureInviate = 0;
    double fattureRicevute = 0;
    double ivaDebito = 0;
    double ivaCredito = 0;

    static RiepilogoIncassi calcola(const QList<Incasso>& incassi, const QList<FatturaDoc>& fatture);

    // Issued VAT minus received VAT; below zero it is a credit.
    double saldoIva() const { return ivaDebito - ivaCredito; }
    bool ivaACredito() const { return saldoIva() < 0; }
    QString etichettaIva() const;
    double valoreIva() const;

    static QList<Incasso> diFonte(const QList<Incasso>& incassi, FonteIncasso fonte);
    static QList<FatturaDoc> diLato(const QList<FatturaDoc>& fatture, bool emesse);
    static double totale(const QList<FatturaDoc>& fatture);
    // A flat-rate year writes no register entry when it issues: what it sent is the register's issued
    // entries (the imported ones) and its issued invoices' totals less its credit notes', each document once.
    static double inviateNette(const QList<ScadenzaFattura>& emesse, const QList<FatturaDoc>& registro);
};
