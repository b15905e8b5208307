#pragma once

#include "core/live_stream.h"
#include "core/models/profilo_fiscale.h"

#include <QCoroTask>

#include <memory>
#include <optional>

// The one store of the user's fiscal profile: the map `profilo` of users/{uid}.
class ProfiloService
{
public:
    static ProfiloService& instance();

    // None when there is no document or no `profilo` map; every failure reaches the caller.
    QCoro::Task<std::optional<ProfiloFiscale>> loadOrThrow();
    // The same read; every failure gives none.
    QCoro::Task<std::optional<ProfiloFiscale>> load();
    // Read again after every local write; one failed read ends it.
    std::unique_ptr<LiveStream<std::optional<ProfiloFiscale>>> watch();
    // Replaces the whole `profilo` map and keeps every other field of the user document.
    QCoro::Task<> salva(ProfiloFiscale profilo);

private:
    ProfiloService() = default;
};
