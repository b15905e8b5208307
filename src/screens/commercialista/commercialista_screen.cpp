/*
 * Picks the view that fills the area from each link value that arrives and swaps it in for the
 * earlier one. The constructor creates the layout before it subscribes, because mostra adds to it.
 * m_mostrato keeps the last value shown and m_vista its widget; the two change together, and
 * comparing with the first decides whether the second is rebuilt.
 */
#include "screens/commercialista/commercialista_screen.h"

#include "screens/commercialista/chat_con_revoca.h"
#include "screens/commercialista/elenco_clienti.h"
#include "screens/commercialista/invita_commercialista.h"
#include "services/commercialista/invite_service.h"

#include <QVBoxLayout>

CommercialistaScreen::CommercialistaScreen(QWidget* parent) : QWidget(parent)
{
    // Opened as a page: the chat it may show needs the whole height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    m_stream = InviteService::instance().watchCollegamento();
    m_stream->onValue(this, [this](const CollegamentoCommercialista& c) { mostra(c); });
}

CommercialistaScreen::~CommercialistaScreen() = default;

void CommercialistaScreen::mostra(const CollegamentoCommercialista& c)
{
    // The same link keeps its view: a chat is not rebuilt under the user's typing.
    if (m_mostrato && *m_mostrato == c)
        return;
    m_mostrato = c;
    QWidget* nuova = nullptr;
    switch (c.vista) {
    case CollegamentoCommercialista::Vista::ChatCliente:
        nuova = new ChatConRevoca(c.dmId, c.partnerUid, c.partnerNome, true);
        break;
    case CollegamentoCommercialista::Vista::ChatCommercialista:
        nuova = new ChatConRevoca(c.dmId, c.partnerUid, c.partnerNome, false);
        break;
    case CollegamentoCommercialista::Vista::ElencoClienti:
        nuova = new ElencoClienti(c.clienti);
        break;
    case CollegamentoCommercialista::Vista::Invito:
        nuova = new InvitaCommercialista(c.archivio);
        break;
    }
    // The old view is deleted later, not at once, as the change may arrive while its own code is
    // still running. Until then it is out of the layout and hidden, so it does not show beside the
    // new one.
    if (m_vista) {
        layout()->removeWidget(m_vista);
        m_vista->hide();
        m_vista->deleteLater();
    }
    layout()->addWidget(nuova);
    m_vista = nuova;
}
