/*
 * Follows the user document and rebuilds the band at each value it delivers. The constructor
 * subscribes and stays hidden; applica then reads the link state and either hides the widget or
 * puts in a new band, whose text comes from testo and whose button starts the import on the page.
 */
#include "screens/incassi/fic_sync_bar.h"

#include "screens/incassi/fonte_fatture_sheet.h"
#include "services/incassi/fic_service.h"
#include "widgets/bv_bottone_tenue.h"
#include "widgets/bv_fascia.h"
#include "widgets/bv_togli.h"

#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>

FicSyncBar::FicSyncBar(QWidget* pagina, QWidget* parent) : QWidget(parent), m_pagina(pagina)
{
    setObjectName(QStringLiteral("ficSyncBar"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    hide();
    m_stream = FicService::instance().watchUtente();
    m_stream->onValue(this, [this](const std::optional<ValueMap>& utente) {
        // Set even when the document has no link, so a hidden bar that has its answer differs from
        // one still waiting.
        m_letto = true;
        applica(utente);
    });
}

// A last import at 09:30 local time on 5 March gives "Ultima sincro 5 mar 09:30 · auto ogni
// notte".
QString FicSyncBar::testo(const std::optional<QDateTime>& ultimaSincro)
{
    if (!ultimaSincro)
        return QStringLiteral("Collegato. Sincronizzazione automatica ogni notte.");
    return QStringLiteral("Ultima sincro ") +
           QLocale(QLocale::Italian).toString(ultimaSincro->toLocalTime(), QStringLiteral("d MMM HH:mm")) +
           QStringLiteral(" · auto ogni notte");
}

void FicSyncBar::applica(const std::optional<ValueMap>& utente)
{
    const StatoFic stato = StatoFic::daUtente(utente);
    // The old band goes first in both cases, or a second value would stack another one below it.
    bvTogli(m_fascia);
    if (!stato.collegato) {
        hide();
        return;
    }
    // The button holds a guarded pointer, and sincronizzaFic returns at once when it is null.
    QPointer<QWidget> pagina(m_pagina);
    auto* sincronizza = new BvBottoneTenue(
        "sync", QStringLiteral("Sincronizza"), [pagina] { FonteFatture::sincronizzaFic(pagina); }, BvColors::indigo);
    sincronizza->setObjectName(QStringLiteral("sincronizzaFic"));
    m_fascia = new BvFascia(BvIcon("cloud_done"), QStringLiteral("Fatture in Cloud · ") + testo(stato.ultimaSincro),
                            BvColors::indigo, sincronizza);
    m_layout->addWidget(m_fascia);
    show();
}
