#include "screens/scadenze/recap_scadenze_card.h"

#include "core/euro_format.h"
#include "screens/scadenze/scadenze_ui.h"
#include "theme/bv_colors.h"
#include "widgets/bv_cifra.h"
#include "widgets/bv_occhiello.h"
#include "widgets/bv_sezione.h"

#include <QVBoxLayout>

using ScadenzeUi::testo;

RecapScadenzeCard::RecapScadenzeCard(const QuadroScadenze& q, QWidget* parent)
    : GlassCard(nullptr, QMargins(20, 18, 20, 18), bvAlpha(BvColors::surfaceHigh, 0.55), parent)
{
    setObjectName(QStringLiteral("recapCard"));
    QVBoxLayout* col = contentLayout();
    col->setSpacing(8);
    col->addWidget(new BvOcchiello(QStringLiteral("Ancora da versare nel ") + QString::number(q.oggi.date().year())));
    m_residuo = new BvLabel(euro2(q.residuoTotale),
                            {40, 900, q.residuoTotale > 0.01 ? BvColors::red : BvColors::green});
    m_residuo->setObjectName(QStringLiteral("residuoAnno"));
    col->addWidget(m_residuo);
    col->addWidget(new BvNumeri({{QStringLiteral("Stimato"), euro2(q.stimato), std::nullopt},
                                 {QStringLiteral("Già pagato (F24)"), euro2(q.pagatoTotale), BvColors::green}}));
    if (q.copertura.nonAbbinato > 0.01)
        col->addWidget(testo(euro2(q.copertura.nonAbbinato) +
                                 QStringLiteral(" di F24 non ancora abbinati a una scadenza con importo."),
                             12, 400, BvColors::textMut()));
    if (q.arretrata >= 0) {
        const Scadenza& s = q.scadenze[q.arretrata];
        col->addWidget(new BvLinea);
        col->addWidget(ScadenzeUi::rigaIcona(QStringLiteral("error"), BvColors::red,
                                             QStringLiteral("Arretrato: ") + s.titolo +
                                                 QStringLiteral(" · scaduto il ") + ScadenzeUi::giornoMeseBreve(s.data),
                                             euro2(q.residuo(q.arretrata)), BvColors::red));
    }
    if (q.prossima >= 0) {
        const Scadenza& s = q.scadenze[q.prossima];
        col->addWidget(new BvLinea);
        col->addWidget(ScadenzeUi::rigaIcona(QStringLiteral("event"), BvColors::pink,
                                             QStringLiteral("Prossimo: ") + s.titolo + QStringLiteral(" · ") +
                                                 ScadenzeUi::giornoMeseBreve(s.data),
                                             euro2(q.residuo(q.prossima)), BvColors::red));
    }
    if (!(q.residuoTotale > 0.01) && q.pagatoTotale > 0) {
        auto* ok = ScadenzeUi::rigaIcona(QStringLiteral("verified"), BvColors::green,
                                         QStringLiteral("Sei in regola con quanto stimato: gli F24 importati coprono "
                                                        "il dovuto."));
        ok->setObjectName(QStringLiteral("inRegola"));
        col->addWidget(ok);
    }
}
