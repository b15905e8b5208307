#include "screens/assistente/assistente_entry_card.h"

#include "screens/assistente/assistente_screen.h"
#include "theme/bv_colors.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_label.h"
#include "widgets/bv_page.h"
#include "widgets/bv_tappable.h"
#include "widgets/glass_card.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

AssistenteEntryCard::AssistenteEntryCard(QWidget* parent) : QWidget(parent)
{
    m_tocco = new BvTappable;
    auto* h = new QHBoxLayout(m_tocco);
    h->setContentsMargins(16, 14, 12, 14);
    h->setSpacing(12);
    h->addWidget(new BvIconView(BvIcon("auto_awesome"), 26, BvColors::violet));
    auto* testi = new QVBoxLayout;
    testi->setSpacing(2);
    testi->addWidget(new BvLabel(QStringLiteral("Chiedi al fisco"), BvTextStyle{16, 700}));
    testi->addWidget(new BvLabel(QStringLiteral("Domande sul tuo fisco, risposte sui tuoi dati."),
                                 BvTextStyle{13, 400, BvColors::textDim()}));
    h->addLayout(testi, 1);
    h->addWidget(new BvIconView(BvIcon("chevron_right"), 22, BvColors::textMut()));
    QPointer<AssistenteEntryCard> self(this);
    m_tocco->setOnTap([self] {
        if (self && self->isVisible())
            openBvPage(self, QStringLiteral("Assistente fiscale"), new AssistenteScreen(self->m_contesto));
    });
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(new GlassCard(m_tocco, QMargins(0, 0, 0, 0), bvAlpha(BvColors::violet, 0.16)));
}
