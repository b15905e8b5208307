/*
 * Stores the inputs of the tax calculation as given, without checking or adjusting them, and
 * supplies a default set.
 */
#include "core/models/profilo_calcolo.h"

ProfiloCalcolo::ProfiloCalcolo(double coefficiente, bool startup, CassaInps cassa, bool altraTutela, bool riduzione35,
                               std::optional<QString> cassaProfessionaleId, std::optional<int> eta,
                               std::optional<QString> aliquotaCassaId, double altriRedditi)
    : m_coefficiente(coefficiente)
    , m_startup(startup)
    , m_cassa(cassa)
    , m_altraTutela(altraTutela)
    , m_riduzione35(riduzione35)
    , m_cassaProfessionaleId(std::move(cassaProfessionaleId))
    , m_eta(eta)
    , m_aliquotaCassaId(std::move(aliquotaCassaId))
    , m_altriRedditi(altriRedditi)
{}

ProfiloCalcolo ProfiloCalcolo::predefinito()
{
    // The coefficient here is 1.0, not the 0.78 of a default ProfiloFiscale, so the two defaults
    // are not interchangeable.
    return ProfiloCalcolo(1.0, false, CassaInps::gestioneSeparata, false, false, std::nullopt, std::nullopt,
                          std::nullopt, 0);
}
