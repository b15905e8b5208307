#pragma once

#include "core/models/scadenza_fattura.h"

#include <QList>
#include <QString>

// One month of a quarter: gross amounts (VAT included) and the VAT of each side.
struct MeseTri
{
    int mese = 1;
    double fatturato = 0;
    double costi = 0;
    double noteCredito = 0;
    double ivaEmessa = 0;
    double ivaRicevuta = 0;
};

struct Trimestre
{
    int numero = 1;
    QList<MeseTri> mesi; // the three months in calendar order

    double fatturato() const;
    double costi() const;
    double noteCredito() const;
    double ivaEmessa() const;
    double ivaRicevuta() const;
    double utile() const { return fatturato() - costi() - noteCredito(); }
    // Positive: VAT credit; negative: VAT to pay.
    double ivaNetta() const { return ivaRicevuta() - ivaEmessa(); }

private:
    double _sum(double MeseTri::*campo) const;
};

// Turnover of a province ("MI", "N/D") or a country ("IT"): taxable amounts.
struct GeoRiga
{
    QString nome;
    int documenti = 0;
    double fatturato = 0;
};

// A client or supplier: invoice totals, VAT included.
struct ContoRiga
{
    QString nome;
    int documenti = 0;
    double importo = 0;
};

struct ProdottoRiga
{
    QString nome;
    double quantita = 0;
    double ricavo = 0;
};

// The analysis of one calendar year. Plain sums of the stored amounts, never rounded.
struct SituazioneData
{
    double fatturatoNetto = 0;
    double costi = 0;
    double utile = 0;
    double redditivita = 0; // a fraction: 0.25 is 25 %
    double creditiAperti = 0;
    double debitiAperti = 0;
    double ivaEmessa = 0;
    double ivaRicevuta = 0;
    int documentiEmessi = 0;
    int documentiRicevuti = 0;
    QList<Trimestre> trimestri;
    QList<GeoRiga> perProvincia;
    QList<GeoRiga> perNazione;
    QList<ContoRiga> topClienti;
    QList<ContoRiga> topFornitori;
    QList<ProdottoRiga> prodotti;
    QList<ScadenzaFattura> daIncassare; // every year, earliest due date first
    QList<ScadenzaFattura> daPagare;

    // Every number 0 and every list empty, quarters included.
    static SituazioneData vuota() { return {}; }
};
