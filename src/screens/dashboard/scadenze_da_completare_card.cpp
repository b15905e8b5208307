/*
 * Counts the issued invoices that still lack data and shows the result as one amber band. The list
 * arrives through the overdue card's emesseLette signal; an arrival recounts, rebuilds the band
 * and hides the widget at zero.
 */
#include "screens/dashboard/scadenze_da_completare_card.h"

#include "core/dashboard/scadenze_da_completare.h"
#include "screens/scadenzario/crediti_scaduti_card.h"
#include "theme/bv_colors.h"
#include "widgets/bv_fascia.h"

#include <QVBoxLayout>

ScadenzeDaCompletareCard::ScadenzeDaCompletareCard(CreditiScadutiCard* crediti, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("scadenzeDaCompletare"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    hide();
    connect(crediti, &CreditiScadutiCard::emesseLette, this, &ScadenzeDaCompletareCard::aggiorna);
}

QString ScadenzeDaCompletareCard::testo() const
{
    return ScadenzeDaCompletare::testo(m_conta);
}

void ScadenzeDaCompletareCard::aggiorna(const QList<ScadenzaFattura>& voci)
{
    m_conta = ScadenzeDaCompletare::conta(voci);
    // Deleting the band also takes it out of the layout; the pointer is cleared because a count of
    // zero builds no new one.
    delete m_fascia;
    m_fascia = nullptr;
    if (m_conta > 0) {
        m_fascia = new BvFascia(BvIcon("event_busy"), testo(), BvColors::amber);
        m_layout->addWidget(m_fascia);
    }
    setVisible(m_conta > 0);
}
