#pragma once

#include "core/live_stream.h"
#include "core/value.h"

#include <QCoroTask>

#include <memory>
#include <optional>

// The nightly import of receipts from the Ondara source, run by the backend;
// its state is app_config/ondara_sync.
class OndaraSyncService
{
public:
    static OndaraSyncService& instance();

    // The state document; a missing or unreadable one gives nothing.
    std::unique_ptr<LiveStream<std::optional<ValueMap>>> watch() const;
    // The backend's answer as it is (`disattivato`, `importati`).
    QCoro::Task<ValueMap> importaOra() const;
    QCoro::Task<> imposta(bool attivo) const;

private:
    OndaraSyncService() = default;
};
