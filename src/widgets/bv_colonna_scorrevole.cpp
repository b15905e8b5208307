#include "widgets/bv_colonna_scorrevole.h"

#include "widgets/readable_width.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVBoxLayout>

BvColonnaScorrevole::BvColonnaScorrevole(QWidget* colonna, qreal larghezzaMax, QWidget* parent) : QScrollArea(parent)
{
    colonna->setAutoFillBackground(false);
    m_larghezza = new ReadableWidth(colonna, larghezzaMax);
    // The scroll area asks the size policy, not the widget, whether height follows width.
    QSizePolicy policy = m_larghezza->sizePolicy();
    policy.setHeightForWidth(true);
    m_larghezza->setSizePolicy(policy);

    m_pagina = new QWidget;
    m_pagina->setAutoFillBackground(false);
    m_layout = new QVBoxLayout(m_pagina);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_larghezza);
    m_layout->addStretch(1);

    setWidget(m_pagina);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
}

bool BvColonnaScorrevole::event(QEvent* event)
{
    // Under the application's style sheet every move of a built page into its parent
    // restyles the whole subtree, and the scroller would measure the whole column each
    // time for bars nobody sees yet: while hidden that waits for the show.
    if (event->type() == QEvent::StyleChange && !isVisible()) {
        m_barreDaRifare = true;
        return QAbstractScrollArea::event(event); // NOLINT(bugprone-parent-virtual-call): skips the measure
    }
    if (event->type() == QEvent::Show && m_barreDaRifare) {
        m_barreDaRifare = false;
        QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    }
    return QScrollArea::event(event);
}

QWidget* BvColonnaScorrevole::colonna() const
{
    return m_larghezza->child();
}

void BvColonnaScorrevole::setMargini(const QMargins& margini)
{
    m_layout->setContentsMargins(margini);
}

void BvColonnaScorrevole::setCentrataInAltezza(bool centrata)
{
    const bool sopra = m_layout->itemAt(0)->spacerItem() != nullptr;
    if (centrata && !sopra)
        m_layout->insertStretch(0, 1);
    else if (!centrata && sopra)
        delete m_layout->takeAt(0);
}
