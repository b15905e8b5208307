#pragma once

#include "core/fiscale/scadenza.h"
#include "core/models/f24_pagamento.h"
#include "core/models/versamento.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// What a dashboard hands the tax fund card.
struct IngressiFondoTasse
{
    double dovuto = 0;
    std::optional<double> dovutoImposte;
    std::optional<double> dovutoContributi;
    std::optional<QString> etichettaQuotaContributi;
    std::optional<QString> prossimaTitolo;
    std::optional<QDate> prossimaData;
    std::optional<double> prossimoImporto;
    QList<Scadenza> scadenze;
};

// The tax fund card's figures: savings and paid F24 against what is due.
struct FondoTasseFigure
{
    struct Prossima
    {
        QString titolo;
        QDate data;
        double importo = 0;
    };

    double accantonato = 0;
    double pagatoF24 = 0;
    double sistemato = 0;
    double progresso = 0;
    double mancante = 0;
    bool coperto = false;
    double perImposte = 0;
    double perContributi = 0;
    double senzaDestinazione = 0;
    double dovutoImposte = 0;
    double dovutoContributi = 0;
    bool mostraQuote = false;   // the two boxes
    bool mostraCoperti = false; // their covered amounts
    std::optional<Prossima> prossima;

    // `f24` are the year's forms (the unpaid ones are left out here); `versamenti` the year's savings.
    static FondoTasseFigure calcola(const IngressiFondoTasse& in, const QList<F24Pagamento>& f24,
                                    const QList<Versamento>& versamenti, const QDate& oggi);
};
