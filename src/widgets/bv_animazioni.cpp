#include "widgets/bv_animazioni.h"

namespace {
bool g_spente = false;
}

void BvAnimazioni::disattiva(bool spente)
{
    g_spente = spente;
}

bool BvAnimazioni::attive()
{
    return !g_spente;
}

void BvAnimazioni::avvia(QAbstractAnimation* animation, QAbstractAnimation::DeletionPolicy policy)
{
    animation->start(policy);
    // A zero-length animation would end without giving its end value: jump to the end instead.
    if (g_spente && animation->state() == QAbstractAnimation::Running)
        animation->setCurrentTime(animation->totalDuration());
}
