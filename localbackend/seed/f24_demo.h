#pragma once

#include "core/fiscale/quadro_scadenze.h"
#include "core/models/f24_pagamento.h"

#include <QDate>
#include <QList>

// The F24 forms of a careful professional for a year's deadlines, as the deadlines
// screen estimates them: one form per due date with a line per tax and period,
// and beside it the contributions paid with the taxes, recorded by their total only;
// paid on the day for what fell due before `oggi`, still to pay for the rest of the year.
class F24Demo
{
public:
    static QList<F24Pagamento> moduli(const QuadroScadenze& quadro, const QDate& oggi);

private:
    // The deadline's lines; what only a form without lines can pay is added to `soloTotale`.
    static QList<TributoF24> righe(const QuadroScadenze& quadro, qsizetype i, double& soloTotale);
    static QList<TributoF24> righeImposta(const QuadroScadenze& quadro, const Scadenza& s);
    static TributoF24 riga(const QString& codice, const std::optional<QString>& sezione, const QString& descrizione,
                           int anno, double importo);
    static QString codiceIva(const QuadroScadenze& quadro, const PeriodoIva& p);
};
