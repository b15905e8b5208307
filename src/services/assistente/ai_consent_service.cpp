/*
 * Remembers consent as the text "1" in the secure store and asks the caller's question when it is
 * not there. A refusal is not stored, so the question comes back at the next use.
 */
#include "services/assistente/ai_consent_service.h"

#include "platform/platform.h"
#include "platform/secure_store.h"

#include <QDebug>

AiConsentService& AiConsentService::instance()
{
    static AiConsentService service;
    return service;
}

QCoro::Task<bool> AiConsentService::giaConcesso()
{
    try {
        const auto v = co_await Platform::secureStore().read(kChiave);
        co_return v&&* v == QLatin1String("1");
    } catch (const std::exception&) {
        // A store that cannot be read counts as no consent.
        co_return false;
    }
}

QCoro::Task<bool> AiConsentService::assicuraConsenso(Domanda chiedi)
{
    const bool concesso = co_await giaConcesso();
    if (concesso)
        co_return true;
    if (!chiedi)
        co_return false;
    const std::optional<bool> risposta = co_await chiedi();
    // A closed or unasked question is treated like a no.
    if (risposta != std::optional<bool>(true))
        co_return false;
    try {
        co_await Platform::secureStore().write(kChiave, QStringLiteral("1"));
    } catch (const std::exception&) {
        // This use goes on; the question comes back next time.
        qDebug().noquote() << "[consenso ai] consenso non memorizzato";
    }
    co_return true;
}

QCoro::Task<> AiConsentService::revoca()
{
    // Unlike reading and storing, a failure here reaches the caller.
    co_await Platform::secureStore().remove(kChiave);
}
