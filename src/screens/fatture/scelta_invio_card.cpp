#include "screens/fatture/scelta_invio_card.h"

#include "theme/bv_colors.h"
#include "widgets/bv_fascia.h"
#include "widgets/glass_card.h"
#include "widgets/riga_interruttore.h"

#include <QVBoxLayout>

SceltaInvioCard::SceltaInvioCard(std::function<void(bool)> onCambia, QWidget* parent)
    : QWidget(parent), m_onCambia(std::move(onCambia))
{
    setObjectName(QStringLiteral("sceltaInvio"));
    auto* c = new GlassCard;
    QVBoxLayout* col = c->contentLayout();
    col->setSpacing(10);
    m_interruttore = new RigaInterruttore(QStringLiteral("Trasmetti allo SdI"), QString(), true, [this] {
        if (m_onCambia)
            m_onCambia(!m_interruttore->isOn());
    });
    m_interruttore->setObjectName(QStringLiteral("trasmettiSdi"));
    col->addWidget(m_interruttore);
    m_avviso = new BvFascia(
        "info",
        QStringLiteral("Verso soggetti italiani la fattura elettronica è obbligatoria. Si può non trasmettere solo in "
                       "casi precisi — per esempio le prestazioni sanitarie verso privati, dove l'invio è addirittura "
                       "vietato, o i clienti esteri. Nel dubbio chiedi al commercialista: una fattura non trasmessa "
                       "quando andava trasmessa resta non emessa."),
        BvColors::amber);
    col->addWidget(m_avviso);
    auto* fuori = new QVBoxLayout(this);
    fuori->setContentsMargins(0, 0, 0, 0);
    fuori->addWidget(c);
    mostra(true);
}

void SceltaInvioCard::mostra(bool trasmetti)
{
    m_interruttore->setOn(trasmetti);
    m_interruttore->setSubtitle(trasmetti
                                    ? QStringLiteral("Fattura elettronica: viene inviata all'Agenzia delle Entrate.")
                                    : QStringLiteral("Solo PDF al cliente: nessun invio all'Agenzia."));
    m_avviso->setVisible(!trasmetti);
}
