#pragma once

#include "core/models/rates_config.h"

#include <QCoroTask>

// Holds the rates for the run: the built-in ones, replaced once at start-up by
// app_config/forfettario_rates when the whole document reads and validates.
class RatesService
{
public:
    static RatesService& instance();

    const RatesConfig& config() const { return m_config; }
    // Never fails; gives the configuration held after the attempt.
    QCoro::Task<RatesConfig> load();

    // Back to the built-in values (tests; a run never goes back).
    void reimposta() { m_config = RatesConfig::builtIn(); }

private:
    RatesService() : m_config(RatesConfig::builtIn()) {}
    RatesConfig m_config;
};
