/*
 * Makes cards for callers that know them just as QWidget; each call returns a new one with no
 * parent given, so the caller must place it in a layout or delete it.
 */
#include "screens/dashboard/carte_altrui.h"

#include "screens/assistente/assistente_entry_card.h"
#include "screens/notifiche/notifiche_bell.h"
#include "screens/partner/conti_incassi_card.h"
#include "screens/partner/dove_mettere_card.h"

namespace CarteAltrui {

QWidget* assistente(const ValueMap& contesto)
{
    auto* c = new AssistenteEntryCard;
    c->setContesto(contesto);
    return c;
}

QWidget* campanellaNotifiche()
{
    return new NotificheBell;
}

QWidget* doveMettere()
{
    return new DoveMettereCard;
}

QWidget* contiIncassi()
{
    return new ContiIncassiCard;
}

} // namespace CarteAltrui
