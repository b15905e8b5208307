#include "screens/scadenze/soglia_limite_card.h"

#include "core/euro_format.h"
#include "theme/bv_colors.h"
#include "widgets/bv_barra_progresso.h"
#include "widgets/bv_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

SogliaLimiteCard::SogliaLimiteCard(double ricavi, double limite, QWidget* parent)
    : GlassCard(nullptr, {18, 16, 18, 16}, BvColors::glassFill(), parent)
{
    setObjectName(QStringLiteral("sogliaLimiteCard"));
    QVBoxLayout* col = contentLayout();
    col->setSpacing(8);
    col->addWidget(new BvLabel(QStringLiteral("Limite forfettario"), {14, 700, BvColors::textDim()}));
    auto* cifra = new QHBoxLayout;
    cifra->addWidget(new BvLabel(euro(ricavi), {28, 900}));
    cifra->addWidget(new BvLabel(QStringLiteral("/ ") + euro(limite), {14, 500, BvColors::textMut()}), 1,
                     Qt::AlignBottom);
    col->addLayout(cifra);
    const double quota = limite > 0 ? std::clamp(ricavi / limite, 0.0, 1.0) : 0;
    m_colore = ricavi > limite ? BvColors::red : (ricavi > 0.85 * limite ? BvColors::amber : BvColors::green);
    m_barra = new BvBarraProgresso(8, 4, BvPalette::neutro(), m_colore);
    m_barra->setValue(quota);
    col->addWidget(m_barra);
    const bool oltre = ricavi > limite;
    m_nota = new BvLabel(oltre ? QStringLiteral("Hai superato il limite di ") + euro(limite) +
                                     QStringLiteral(": oltre questa soglia esci dal forfettario e il conto cambia.")
                               : QStringLiteral("Ti restano ") + euro(limite - ricavi) +
                                     QStringLiteral(" prima del limite."),
                         {13, 500, oltre ? BvColors::red : BvColors::textDim(), 1.35});
    m_nota->setWordWrap(true);
    col->addWidget(m_nota);
}
