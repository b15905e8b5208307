/*
 * Carries out the sync of the received invoices behind a single shared object. avvia turns away
 * overlapping starts, shows a progress snack, awaits the plugged-in service and replaces the snack
 * with the result or the error. imposta is the one place that changes the running flag, so the
 * flag and its signal stay in step.
 */
#include "screens/home/sincronizzazione_passive.h"

#include "core/errors.h"
#include "services/fatture/emissione_service.h"
#include "services/incassi/fic_service.h"
#include "widgets/bv_snack.h"

using namespace std::chrono_literals;

namespace {

QCoro::Task<EsitoSincronizzazione> sincronizzaPassive()
{
    const EsitoPassive esito = co_await EmissioneService::instance().sincronizzaPassive();
    EsitoSincronizzazione risultato;
    risultato.messaggio = esito.messaggio();
    risultato.tuttoScartato = esito.tuttoScartato();
    co_return risultato;
}

} // namespace

SincronizzazionePassive& SincronizzazionePassive::instance()
{
    // Made on first use and not deleted, so it isn't torn down with the other statics at exit.
    static SincronizzazionePassive* s = new SincronizzazionePassive;
    return *s;
}

SincronizzazionePassive::SincronizzazionePassive() : m_servizio(sincronizzaPassive) {}

void SincronizzazionePassive::setServizio(Servizio servizio)
{
    m_servizio = servizio ? std::move(servizio) : Servizio(sincronizzaPassive);
}

void SincronizzazionePassive::imposta(bool inCorso)
{
    if (m_inCorso == inCorso)
        return;
    // Stored before the signal goes out, so a slot that calls inCorso() reads the new value.
    m_inCorso = inCorso;
    Q_EMIT inCorsoCambiato(inCorso);
}

QCoro::Task<> SincronizzazionePassive::avvia(QPointer<QWidget> contesto)
{
    // A second sync at once would only race the first for the same invoices.
    if (m_inCorso || !contesto)
        co_return;
    imposta(true);
    BvSnack::show(contesto, QStringLiteral("Sincronizzazione in corso…"), 30s);
    const Servizio servizio = m_servizio;
    // Stays empty if the service throws; that is how the end of the method tells a failure from a
    // result.
    std::optional<EsitoSincronizzazione> esito;
    QString errore;
    try {
        esito = co_await servizio();
    } catch (const std::exception& e) {
        errore = errorText(e);
    }
    imposta(false);
    if (!contesto)
        co_return;
    BvSnack::hideCurrent(contesto);
    if (esito)
        BvSnack::show(contesto, esito->messaggio, esito->tuttoScartato ? 8s : 3s);
    else
        BvSnack::show(contesto, QStringLiteral("Sincronizzazione non riuscita: ") + errore);
}
