/*
 * Works out what is left to set aside and shows it in a BvHero. Its inputs come in any order: the
 * amounts from `imposta`, the paid forms and the savings from the fund card's signals. Each
 * arrival is stored and leads to `ricostruisci`, which recomputes everything, publishes the
 * summary once all inputs are whole, and updates the shown hero or replaces it.
 */
#include "screens/dashboard/hero_salvadanaio.h"

#include "core/euro_format.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "screens/scadenze/fondo_tasse_card.h"
#include "services/scadenze/fondo_tasse_sync.h"
#include "widgets/bv_barra_progresso.h"
#include "widgets/bv_hero.h"

#include <QVBoxLayout>

HeroSalvadanaio::HeroSalvadanaio(FondoTasseCard* fondo, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("heroSalvadanaio"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Signals sent before this connection are lost, so the hero has to exist before the fund card
    // reports its lists. `this` as context ends the connection with either widget.
    connect(fondo, &FondoTasseCard::f24Letti, this, [this](const QList<F24Pagamento>& l) {
        m_f24 = l;
        // An empty list is a valid answer, so arrival needs its own flag.
        m_f24Arrivati = true;
        ricostruisci();
    });
    connect(fondo, &FondoTasseCard::versamentiLetti, this, [this](const QList<Versamento>& l) {
        m_versamenti = l;
        m_versamentiArrivati = true;
        ricostruisci();
    });
}

HeroSalvadanaio::~HeroSalvadanaio() = default;

void HeroSalvadanaio::imposta(double dovuto, QList<Scadenza> scadenze, double ricaviAttesiResidui, double quota,
                              bool completo)
{
    m_impostato = true;
    m_dovuto = dovuto;
    m_scadenze = std::move(scadenze);
    m_ricaviAttesi = ricaviAttesiResidui;
    m_quota = quota;
    m_completo = completo;
    ricostruisci();
}

void HeroSalvadanaio::setCompleto(bool completo)
{
    // The dashboard calls this on each repeat of the same figures; without the check every repeat
    // would rebuild and could publish again.
    if (completo == m_completo)
        return;
    m_completo = completo;
    ricostruisci();
}

void HeroSalvadanaio::ricostruisci()
{
    // The lists may arrive before `imposta`; a build then would show a residue on an amount due of
    // zero.
    if (!m_impostato)
        return;
    const QDateTime ora = Platform::clock().now();
    m_figure = FigureHero::calcola(m_dovuto, m_scadenze, m_ricaviAttesi, m_versamenti, m_f24, ora);
    const FigureHero& h = m_figure;

    FondoTasse fondo;
    // With no uncovered deadline, date and title keep their defaults.
    if (h.scoperte.prossima) {
        fondo.prossimaData = QDateTime(h.scoperte.prossima->data, QTime(0, 0));
        fondo.prossimoTitolo = h.scoperte.prossima->titolo;
    }
    fondo.accantonato = h.accantonato;
    fondo.dovuto = h.dovuto;
    fondo.prossimoImporto = h.scoperte.importo;
    fondo.residuo = h.residuo;
    fondo.ricaviAttesiResidui = h.ricaviAttesiResidui;
    fondo.sistemato = h.sistemato;
    // Only whole figures: a half-loaded page would publish a residue that the
    // next load contradicts, and each write reloads the lists that read the user's document.
    // The outcome never reaches the page; the sync throttles itself.
    if (m_completo && m_f24Arrivati && m_versamentiArrivati)
        FondoTasseSync::pubblica(fondo);

    // The same kicker: the figures change in place.
    if (m_hero && h.occhiello() == m_occhiello) {
        m_hero->setValue(euro(h.residuo));
        m_hero->setCaption(h.didascalia());
        m_hero->bar()->setValue(m_quota);
        return;
    }
    m_occhiello = h.occhiello();
    auto* nuovo = new BvHero(m_occhiello, euro(h.residuo), h.didascalia(), m_quota);
    nuovo->setObjectName(QStringLiteral("heroFondo"));
    if (m_hero) {
        // `replaceWidget` hands back the old layout item, which the caller must delete; the old
        // hero itself is still a child and is deleted separately.
        delete m_layout->replaceWidget(m_hero, nuovo);
        delete m_hero;
    } else {
        m_layout->addWidget(nuovo);
    }
    // Already on screen, the new hero is shown at once; otherwise it appears with its parent.
    if (isVisible())
        nuovo->show();
    m_hero = nuovo;
}
