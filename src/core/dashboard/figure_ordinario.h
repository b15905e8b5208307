#pragma once

#include "core/fiscale/esito_fiscale.h"
#include "core/models/profilo_calcolo.h"
#include "core/models/rates_config.h"
#include "core/value.h"

#include <QString>

#include <optional>

// The ordinary dashboard's estimate for the typed revenue and costs.
struct FigureOrdinario
{
    EsitoOrdinario esito;
    double ricavi = 0;
    double costi = 0;
    int percentuale = 0;

    static FigureOrdinario calcola(const ProfiloCalcolo& calcolo, const RatesConfig& rates, double ricavi,
                                   double costi);
    QString didascalia() const;
    ValueMap contesto() const;
};

// The company dashboard's estimate for the typed revenue and costs.
struct FigureSocieta
{
    EsitoSocieta esito;
    int percentuale = 0;

    static FigureSocieta calcola(double ricavi, double costi);
    QString didascalia() const;
    ValueMap contesto(const std::optional<QString>& forma) const;
    // The company name, or "La tua società".
    static QString titolo(const std::optional<QString>& ragioneSociale);
    // "<legal form> · stima IRES + IRAP", "Società" without one.
    static QString sottotitolo(const std::optional<QString>& forma);
};
