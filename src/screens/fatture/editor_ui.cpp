#include "screens/fatture/editor_ui.h"

#include "widgets/bv_campo.h"
#include "widgets/bv_label.h"
#include "widgets/bv_occhiello.h"
#include "widgets/glass_card.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace EditorUi {

GlassCard* card(const QString& titolo, QWidget* azione, BvLabel** intestazione)
{
    auto* c = new GlassCard;
    QVBoxLayout* col = c->contentLayout();
    col->setSpacing(10);
    auto* testa = new QHBoxLayout;
    testa->setContentsMargins(0, 0, 0, 0);
    auto* titoloLabel = new BvOcchiello(titolo);
    testa->addWidget(titoloLabel, 1, Qt::AlignVCenter);
    if (azione)
        testa->addWidget(azione, 0, Qt::AlignVCenter);
    col->addLayout(testa);
    if (intestazione)
        *intestazione = titoloLabel;
    return c;
}

QVBoxLayout* corpo(GlassCard* card)
{
    return card->contentLayout();
}

BvLabel* nota(const QString& testo, const QColor& colore)
{
    auto* l = new BvLabel(testo, {12.5, 400, colore, 1.4});
    l->setWordWrap(true);
    return l;
}

BvCampo* campo(const QString& etichetta, const QString& nome, const QString& aiuto)
{
    auto* c = new BvCampo(etichetta, aiuto);
    c->edit()->setObjectName(nome);
    return c;
}

QHBoxLayout* affianca(const QList<QWidget*>& widgets, const QList<int>& stretch)
{
    auto* riga = new QHBoxLayout;
    riga->setContentsMargins(0, 0, 0, 0);
    riga->setSpacing(12);
    for (int i = 0; i < widgets.size(); ++i)
        riga->addWidget(widgets[i], i < stretch.size() ? stretch[i] : 1);
    return riga;
}

} // namespace EditorUi
