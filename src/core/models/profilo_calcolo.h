/*
 * Holds the values the tax calculation reads, set together by the constructor and exposed through
 * const accessors, with no setters. The age arrives already worked out for one day, so an object
 * kept past a birthday still reports the old age.
 */
#pragma once

#include "core/models/cassa_inps.h"

#include <QString>
#include <optional>

// The input of the tax engine, built from the fiscal profile.
class ProfiloCalcolo
{
public:
    // `altraTutela` and `riduzione35` are adjacent and both bool: swapping them at a call still
    // compiles.
    ProfiloCalcolo(double coefficiente, bool startup, CassaInps cassa, bool altraTutela, bool riduzione35,
                   std::optional<QString> cassaProfessionaleId, std::optional<int> eta,
                   std::optional<QString> aliquotaCassaId, double altriRedditi);

    // What callers without a profile compute with.
    static ProfiloCalcolo predefinito();

    double coefficiente() const { return m_coefficiente; }
    bool startup() const { return m_startup; }
    CassaInps cassa() const { return m_cassa; }
    bool altraTutela() const { return m_altraTutela; }
    bool riduzione35() const { return m_riduzione35; }
    // The two identifiers are returned by reference and must not outlive this object.
    const std::optional<QString>& cassaProfessionaleId() const { return m_cassaProfessionaleId; }
    std::optional<int> eta() const { return m_eta; }
    const std::optional<QString>& aliquotaCassaId() const { return m_aliquotaCassaId; }
    double altriRedditi() const { return m_altriRedditi; }

private:
    double m_coefficiente;
    bool m_startup;
    CassaInps m_cassa;
    bool m_altraTutela;
    bool m_riduzione35;
    std::optional<QString> m_cassaProfessionaleId;
    // ProfiloFiscale::toCalcolo leaves this empty when the birth date is missing or still to come.
    std::optional<int> m_eta;
    std::optional<QString> m_aliquotaCassaId;
    double m_altriRedditi;
};
