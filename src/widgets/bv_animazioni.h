#pragma once

#include <QAbstractAnimation>

// One switch for every animation of the kit. Tests turn it off so that a sheet
// has risen and a page has faded in as soon as it is shown, and a test never
// waits for the clock to see the end state.
class BvAnimazioni
{
public:
    static void disattiva(bool spente = true);
    static bool attive();
    // Starts `animation`; with animations off it reaches its end at once, values
    // and `finished` included, before this returns.
    static void avvia(QAbstractAnimation* animation,
                      QAbstractAnimation::DeletionPolicy policy = QAbstractAnimation::KeepWhenStopped);
};
