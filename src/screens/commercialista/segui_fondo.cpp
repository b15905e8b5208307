#include "screens/commercialista/segui_fondo.h"

#include "widgets/bv_animazioni.h"

#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {
// A few pixels short of the end still count as the end.
constexpr int kMargine = 4;
} // namespace

SeguiFondo::SeguiFondo(QScrollArea* area) : QObject(area), m_area(area)
{
    QScrollBar* barra = area->verticalScrollBar();
    connect(barra, &QScrollBar::rangeChanged, this, [this](int, int massimo) { aggiorna(massimo); });
    // Only the user's own scrolling decides whether the list keeps following;
    // the position is read once the action has moved it.
    connect(barra, &QScrollBar::actionTriggered, this, [this, barra] {
        QTimer::singleShot(0, this, [this, barra] {
            if (m_anim)
                m_anim->stop();
            m_segue = barra->value() >= barra->maximum() - kMargine;
        });
    });
}

void SeguiFondo::vaiInFondo(bool scorrendo)
{
    m_segue = true;
    QScrollBar* barra = m_area->verticalScrollBar();
    if (m_anim)
        m_anim->stop();
    if (!scorrendo) {
        barra->setValue(barra->maximum());
        return;
    }
    auto* anim = new QPropertyAnimation(barra, "value", barra);
    anim->setDuration(250);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    anim->setEndValue(barra->maximum());
    m_anim = anim;
    BvAnimazioni::avvia(anim, QAbstractAnimation::DeleteWhenStopped);
}

void SeguiFondo::aggiorna(int massimo)
{
    if (!m_segue)
        return;
    if (m_anim && m_anim->state() == QAbstractAnimation::Running)
        m_anim->setEndValue(massimo);
    else
        m_area->verticalScrollBar()->setValue(massimo);
}
