/*
 * Builds a title row and the page that holds it above a body. Whether the back control shows is
 * decided at show time, by looking for the bar in the pages BvNavigator reports, so the answer
 * depends on where the bar stands in the widget tree by then.
 */
#include "widgets/bv_barra_titolo.h"

#include "widgets/bv_icon_button.h"
#include "widgets/bv_label.h"
#include "widgets/bv_navigator.h"
#include "widgets/guardia_modifiche.h"
#include "widgets/schermo_pieno.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

bool bvSuPaginaSpinta(const QWidget* w)
{
    // A page matches when it is the widget itself or an ancestor of it; with no pages the answer
    // is false.
    for (QWidget* page : BvNavigator::pages(w))
        if (page == w || page->isAncestorOf(w))
            return true;
    return false;
}

QWidget* bvPaginaConBarra(BvBarraTitolo* barra, QWidget* corpo)
{
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(barra);
    // The stretch of 1 hands the body the height that the fixed bar leaves.
    col->addWidget(new SchermoPieno(corpo), 1);
    return page;
}

BvBarraTitolo::BvBarraTitolo(const QString& titolo, QWidget* parent) : QWidget(parent)
{
    setFixedHeight(64);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 12, 0);
    row->setSpacing(4);
    m_indietro = new BvIconButton("arrow_back", 24, BvColors::white, QStringLiteral("Indietro"),
                                  [this] { GuardiaModifiche::indietro(this); });
    // The bar may not stand in its page yet while it is being built, so showEvent settles this.
    m_indietro->hide();
    row->addWidget(m_indietro);
    row->addSpacing(8);
    m_titolo = new BvLabel(titolo, {20, 700});
    m_titolo->setElided(true);
    row->addWidget(m_titolo, 1);
    m_azioni = new QHBoxLayout;
    m_azioni->setSpacing(2);
    row->addLayout(m_azioni);
}

void BvBarraTitolo::addAzione(QWidget* azione)
{
    m_azioni->addWidget(azione);
}

QString BvBarraTitolo::titolo() const
{
    return m_titolo->text();
}

void BvBarraTitolo::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Asked again at each show, so a bar moved to another page follows its new place.
    m_indietro->setVisible(bvSuPaginaSpinta(this));
}
