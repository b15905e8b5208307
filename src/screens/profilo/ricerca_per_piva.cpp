/*
 * Runs one register search at a time for a card, ending in a snack or in the caller's callback,
 * with the busy flag raised across both waits.
 */
#include "screens/profilo/ricerca_per_piva.h"

#include "widgets/bv_snack.h"

#include <QPointer>
#include <QWidget>

RicercaPerPiva::RicercaPerPiva(QWidget* card, DettaglioImpresa dettaglio, QString nessuna)
    : QObject(card), m_card(card), m_dettaglio(dettaglio), m_nessuna(std::move(nessuna))
{}

QCoro::Task<> RicercaPerPiva::cerca(QString scritta, std::function<QCoro::Task<>(CompanyResult)> trovata)
{
    if (const std::optional<QString> richiesta = CompanyService::richiestaPiva(scritta)) {
        BvSnack::show(m_card, *richiesta);
        co_return;
    }
    if (m_occupata)
        co_return;
    // The card owns this object, so closing it during either wait destroys both; `self` is checked
    // after each wait before any member is used.
    QPointer<RicercaPerPiva> self(this);
    setOccupata(true);
    const EsitoPerPiva esito = co_await CompanyService::instance().cercaPiva(scritta, m_dettaglio);
    if (!self)
        co_return;
    if (esito.impresa)
        co_await trovata(*esito.impresa);
    else
        BvSnack::show(m_card, esito.errore.isEmpty() ? m_nessuna : esito.errore);
    if (!self)
        co_return;
    setOccupata(false);
}

void RicercaPerPiva::setOccupata(bool occupata)
{
    m_occupata = occupata;
    Q_EMIT occupataCambiata();
}
