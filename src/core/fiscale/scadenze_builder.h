/*
 * Offers three entry points that turn a regime's estimate into a date-sorted list of deadlines,
 * all static and without shared state. The private helpers build the contribution rows and the
 * texts; callers get finished rows and need no further sorting.
 */
#pragma once

#include "core/fiscale/esito_fiscale.h"
#include "core/fiscale/scadenza.h"
#include "core/models/cassa_inps.h"
#include "core/models/profilo_calcolo.h"
#include "core/models/rates_config.h"

#include <QList>
#include <optional>

// A year's tax and contribution deadlines for each regime, sorted by date.
class ScadenzeBuilder
{
public:
    // The flat-rate regime; without an estimate the tax rows carry no amount.
    static QList<Scadenza> build(int anno, const std::optional<ProfiloCalcolo>& profilo, CassaInps cassa,
                                 const RatesConfig& rates, const std::optional<EsitoFiscale>& esito = std::nullopt);
    // The estimate is required here; a missing profile is allowed, and zero tax shares are left
    // without an amount.
    static QList<Scadenza> buildOrdinario(int anno, const std::optional<ProfiloCalcolo>& profilo, CassaInps cassa,
                                          const EsitoOrdinario& esito, const RatesConfig& rates);
    // Companies get two rows and no contributions.
    static QList<Scadenza> buildSocieta(int anno, const EsitoSocieta& esito,
                                        const RatesConfig& rates = RatesConfig::builtIn());

private:
    static QDate giorno(int anno, int mese, int giorno);
    // Empty for schemes other than craftsmen and traders.
    static QList<Scadenza> rateFisseInps(int anno, const std::optional<ProfiloCalcolo>& profilo, CassaInps cassa,
                                         const RatesConfig& rates);
    // One contribution row, plus a filing row when the fund has a declaration date.
    static QList<Scadenza> scadenzeCassaProfessionale(int anno, std::optional<double> importo,
                                                      const std::optional<ProfiloCalcolo>& profilo,
                                                      const RatesConfig& rates, double reddito);
    static Scadenza rigaContributoCassa(int anno, std::optional<double> importo,
                                        const std::optional<ProfiloCalcolo>& profilo,
                                        const std::optional<CassaProfessionale>& cassa, double reddito);
    static QString soloSigla(const QString& nome);
    static QString euro(double importo);
    // Sorts in place, keeping the order of same-day rows.
    static void ordina(QList<Scadenza>& scadenze);
};
