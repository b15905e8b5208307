#pragma once

#include "core/fiscale/scadenza.h"
#include "core/models/f24_pagamento.h"
#include "core/models/versamento.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The deadlines still not covered by paid F24 forms: the next one from today
// on with its uncovered amount, and the date of the last one.
struct Scoperte
{
    std::optional<Scadenza> prossima;
    double importo = 0;
    std::optional<QDate> ultima;

    static Scoperte calcola(const QList<Scadenza>& scadenze, const QList<F24Pagamento>& f24, const QDate& oggi);
};

// What is still to be set aside for the year, and how the hero card says it.
struct FigureHero
{
    double dovuto = 0;
    double accantonato = 0;
    double sistemato = 0;
    double residuo = 0;
    bool tuttoCoperto = false;
    Scoperte scoperte;
    double mesi = 1;
    std::optional<double> per100;
    double ricaviAttesiResidui = 0;

    // `f24` are the year's forms (the unpaid ones are left out here), `versamenti`
    // the year's savings into the fund: settled as the tax fund card counts it.
    static FigureHero calcola(double dovuto, const QList<Scadenza>& scadenze, double ricaviAttesiResidui,
                              const QList<Versamento>& versamenti, const QList<F24Pagamento>& f24,
                              const QDateTime& ora);

    QString occhiello() const;
    QString didascalia() const;
};
