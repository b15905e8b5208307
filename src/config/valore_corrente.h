#pragma once

#include <QMutex>
#include <QMutexLocker>

#include <utility>

// The process-wide value of a settings struct, T::defaults() until set.
// current() hands out a copy taken under the lock, so a set from another
// thread never changes a value someone is reading.
template <typename T> class ValoreCorrente
{
public:
    static T current()
    {
        Stato& s = stato();
        QMutexLocker lock(&s.mutex);
        return s.valore;
    }

    static void set(T valore)
    {
        Stato& s = stato();
        QMutexLocker lock(&s.mutex);
        s.valore = std::move(valore);
    }

private:
    struct Stato
    {
        QMutex mutex;
        T valore = T::defaults();
    };

    static Stato& stato()
    {
        static Stato s;
        return s;
    }
};
