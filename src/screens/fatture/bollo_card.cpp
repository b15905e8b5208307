/*
 * Shows the stamp-duty texts and a two-way choice, and holds no decision of its own. A tap on a
 * segment only reports a bool through the callback; the texts change when the owner calls mostra()
 * with the base and the choice it has settled on. Whether the duty is due is not checked here, so
 * the owner must show the card only when it is.
 */
#include "screens/fatture/bollo_card.h"

#include "core/euro_format.h"
#include "screens/fatture/editor_ui.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_label.h"
#include "widgets/bv_segmenti.h"
#include "widgets/glass_card.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

const QString BolloCard::kTitolo = QStringLiteral("Imposta di bollo 2,00 euro");

BolloCard::BolloCard(std::function<void(bool)> onScelta, QWidget* parent)
    : QWidget(parent), m_onScelta(std::move(onScelta))
{
    setObjectName(QStringLiteral("cardBollo"));
    auto* c = new GlassCard;
    QVBoxLayout* col = c->contentLayout();
    col->setSpacing(10);
    auto* testa = new QHBoxLayout;
    testa->setSpacing(10);
    testa->addWidget(new BvIconView("receipt_long", 20, BvColors::amber), 0, Qt::AlignVCenter);
    testa->addWidget(new BvLabel(kTitolo, {15, 700}), 1, Qt::AlignVCenter);
    col->addLayout(testa);
    m_testo = EditorUi::nota(QString(), BvColors::textDim());
    col->addWidget(m_testo);
    // The second segment, index 1, means the customer is charged, so the callback gets true for 1
    // and false for 0. mostra() uses the same mapping in reverse; reordering the labels means
    // changing both.
    m_scelta = new BvSegmenti({QStringLiteral("La pago io"), QStringLiteral("La addebito al cliente")}, {{}, {}}, 0,
                              [this](int i) {
                                  if (m_onScelta)
                                      m_onScelta(i == 1);
                              });
    m_scelta->setObjectName(QStringLiteral("sceltaBollo"));
    col->addWidget(m_scelta);
    m_spiega = EditorUi::nota(QString());
    col->addWidget(m_spiega);
    m_avviso = EditorUi::nota(QStringLiteral("Quei 2,00 euro sono un tuo ricavo e concorrono all'imponibile: fatti "
                                             "confermare dal commercialista come trattarli a reddito."),
                              BvColors::amber);
    col->addWidget(m_avviso);
    auto* fuori = new QVBoxLayout(this);
    fuori->setContentsMargins(0, 0, 0, 0);
    fuori->addWidget(c);
    // Gives the labels and the selection a defined state before the owner's first call: base zero,
    // duty paid by the issuer, warning hidden.
    mostra(0, false);
}

// Rewrites everything that depends on the arguments, so it can be called at each redraw in any
// order of states. The threshold in the sentence is fixed text: a base of 50 would still be
// described as over 77,47 euro.
void BolloCard::mostra(double base, bool addebita)
{
    m_testo->setText(QStringLiteral("Su questo documento le operazioni senza IVA valgono ") + euro2(base) +
                     QStringLiteral(": oltre 77,47 euro l'imposta di bollo da 2,00 euro è dovuta (DPR 642/1972, "
                                    "allegato A, art. 13). Si assolve in modo virtuale, senza marca da bollo fisica."));
    m_scelta->setSelected(addebita ? 1 : 0);
    if (addebita)
        m_spiega->setText(QStringLiteral("In fattura compare una riga \"Rimborso imposta di bollo assolta "
                                         "virtualmente\" da 2,00 euro (natura N1, escluse ex art. 15 DPR 633/72): il "
                                         "cliente vede cosa paga e il totale torna con le righe."));
    else
        m_spiega->setText(QStringLiteral("Il bollo lo paga chi emette e NON entra nel totale della fattura. È il caso "
                                         "normale: il riaddebito al cliente è una facoltà, non un obbligo."));
    // The warning is about the 2,00 euro becoming income, which happens only when they are charged
    // to the customer.
    m_avviso->setVisible(addebita);
}

QString BolloCard::testo() const
{
    return m_testo->text();
}

QString BolloCard::spiegazione() const
{
    return m_spiega->text();
}
