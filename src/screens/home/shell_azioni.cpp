/*
 * Runs two actions started from the shell, syncing the received invoices and reconnecting Fatture
 * in Cloud, and tells the outcome in a snack. Both take the same path: a replaceable service
 * function is copied, awaited inside a try, and its result or error text shown if the widget that
 * asked still exists. The sync also raises a running flag before the await and lowers it
 * afterwards, announcing both changes by signal.
 */
#include "screens/home/shell_azioni.h"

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

QCoro::Task<> collegaFic()
{
    return FicService::instance().collega();
}

RiconnessioneFic::Servizio& servizioFic()
{
    // Made on first use with collegaFic, then shared by setServizio, which overwrites it, and
    // avvia, which reads it.
    static RiconnessioneFic::Servizio s = collegaFic;
    return s;
}

} // namespace

SincronizzazionePassive& SincronizzazionePassive::instance()
{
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
    // The copy lives in the coroutine's frame, so a setServizio call during the await can't
    // destroy the function that is running.
    const Servizio servizio = m_servizio;
    std::optional<EsitoSincronizzazione> esito;
    QString errore;
    try {
        esito = co_await servizio();
    } catch (const std::exception& e) {
        errore = errorText(e);
    }
    // Lowered before the widget check: if the widget died during the sync, returning first would
    // leave the flag up and block later starts.
    imposta(false);
    if (!contesto)
        co_return;
    BvSnack::hideCurrent(contesto);
    if (esito)
        BvSnack::show(contesto, esito->messaggio, esito->tuttoScartato ? 8s : 3s);
    else
        BvSnack::show(contesto, QStringLiteral("Sincronizzazione non riuscita: ") + errore);
}

namespace RiconnessioneFic {

void setServizio(Servizio servizio)
{
    servizioFic() = servizio ? std::move(servizio) : Servizio(collegaFic);
}

QCoro::Task<> avvia(QPointer<QWidget> contesto)
{
    const Servizio servizio = servizioFic();
    QString errore;
    bool riuscita = false;
    try {
        co_await servizio();
        // Reached when the await didn't throw; the flag then picks the message, since the task
        // itself returns no value.
        riuscita = true;
    } catch (const std::exception& e) {
        errore = errorText(e);
    }
    if (!contesto)
        co_return;
    if (riuscita)
        BvSnack::show(contesto,
                      QStringLiteral("Autorizza Brivana nella pagina di Fatture in Cloud che si è aperta nel browser, "
                                     "poi torna qui."),
                      4s);
    else
        BvSnack::show(contesto, QStringLiteral("Riconnessione non riuscita: ") + errore);
}

} // namespace RiconnessioneFic
