#pragma once

// Takes `w` off the screen at once and deletes it at the next turn, as it may
// be running the tap that brought us here; forgets it.
template <typename T> void bvTogli(T*& w)
{
    if (!w)
        return;
    w->hide();
    w->deleteLater();
    w = nullptr;
}
