#include "screens/dashboard/carte_dashboard.h"

#include "screens/assistente/assistente_entry_card.h"
#include "screens/dashboard/dashboard_ui.h"
#include "screens/dashboard/forfettario_dashboard.h"
#include "screens/dashboard/hero_salvadanaio.h"
#include "screens/dashboard/scadenze_da_completare_card.h"
#include "screens/notifiche/notifiche_bell.h"
#include "screens/partner/conti_incassi_card.h"
#include "screens/partner/dove_mettere_card.h"
#include "screens/scadenze/fondo_tasse_card.h"
#include "screens/scadenzario/crediti_scaduti_card.h"

#include <QLayout>

CarteDashboard::CarteDashboard(QWidget* custode) : m_custode(custode)
{
    m_crediti = new CreditiScadutiCard;
    m_daCompletare = new ScadenzeDaCompletareCard(m_crediti);
    m_campanella = new NotificheBell;
    m_assistente = new AssistenteEntryCard;
    // Its figures come with the dashboard; its savings and forms load now.
    m_fondo = new FondoTasseCard(IngressiFondoTasse());
    m_hero = new HeroSalvadanaio(m_fondo);
    m_doveMettere = new DoveMettereCard;
    m_contiIncassi = new ContiIncassiCard;
    riprendi();
}

QList<QWidget*> CarteDashboard::tutte() const
{
    return {m_crediti, m_daCompletare, m_campanella, m_assistente, m_fondo, m_hero, m_doveMettere, m_contiIncassi};
}

void CarteDashboard::riprendi()
{
    for (QWidget* w : tutte()) {
        // Out of the departing layout first, so it does not track a widget it no longer owns.
        if (QWidget* p = w->parentWidget(); p && p->layout())
            p->layout()->removeWidget(w);
        // A change of parent hides it without marking it hidden, so the next layout shows it again.
        w->setParent(m_custode);
    }
}
