#pragma once

#include "core/value.h"

#include <array>
#include <cstring>

// The fields a reader wants from a record, taken in one walk over its entries
// instead of one look-up each: a year of records is read on every change.
// The first entry with a name is the one taken, as ValueMap::find takes it.
template <std::size_t N> class CampiRecord
{
    static_assert(N > 0 && N < 32, "a reader's fields fit the table");

public:
    using Valori = std::array<const Value*, N>;

    explicit CampiRecord(const std::array<QStringView, N>& nomi) : m_nomi(nomi)
    {
        m_slot.fill(-1);
        m_perIndirizzo.fill(-1);
        for (std::size_t i = 0; i < N; ++i) {
            std::size_t s = slot(nomi[i]);
            while (m_slot[s] >= 0)
                s = (s + 1) % kSlot;
            m_slot[s] = qint8(i);
            m_condivisi[i] = ValueKeys::intern(nomi[i].toUtf8().toStdString());
            std::size_t a = slotIndirizzo(QStringView(m_condivisi[i]).utf16());
            while (m_perIndirizzo[a] >= 0)
                a = (a + 1) % kSlot;
            m_perIndirizzo[a] = qint8(i);
        }
    }

    // The name at `i`, for the message of a value of the wrong kind.
    QStringView nome(std::size_t i) const { return m_nomi[i]; }

    // Each name's value in `m`, null when absent.
    Valori leggi(const ValueMap& m) const
    {
        Valori out{};
        std::size_t trovati = 0;
        for (const ValueMap::Entry& e : m) {
            const int i = posizione(e.first);
            if (i < 0 || out[std::size_t(i)])
                continue;
            out[std::size_t(i)] = &e.second;
            if (++trovati == N)
                break;
        }
        return out;
    }

private:
    static constexpr std::size_t kSlot = 64;

    static constexpr std::size_t slot(QStringView k)
    {
        const std::size_t n = std::size_t(k.size());
        if (n == 0)
            return 0;
        return (n * 7 + std::size_t(k[0].unicode()) * 3 + std::size_t(k[n / 2].unicode()) * 5 +
                std::size_t(k[n - 1].unicode())) %
               kSlot;
    }

    // Where a name's shared text is, by its address.
    static std::size_t slotIndirizzo(const char16_t* testo)
    {
        return std::size_t((quint64(quintptr(testo)) * 0x9E3779B97F4A7C15ull) >> 58);
    }

    int posizione(QStringView k) const
    {
        // A decoded record's names are the process's shared texts: found by their address
        // alone. Any other text is looked up by its characters.
        for (std::size_t a = slotIndirizzo(k.utf16());; a = (a + 1) % kSlot) {
            const int i = m_perIndirizzo[a];
            if (i < 0)
                break;
            if (k.utf16() == QStringView(m_condivisi[std::size_t(i)]).utf16())
                return i;
        }
        for (std::size_t s = slot(k);; s = (s + 1) % kSlot) {
            const int i = m_slot[s];
            if (i < 0)
                return -1;
            const QStringView nome = m_nomi[std::size_t(i)];
            if (nome.size() == k.size() && uguali(nome.utf16(), k.utf16(), k.size()))
                return i;
        }
    }

    // Four characters a step, inline: a field name is a few words long, and a
    // call to memcmp for each of a record's entries costs more than the compare.
    static bool uguali(const char16_t* a, const char16_t* b, qsizetype n)
    {
        for (; n >= 4; n -= 4, a += 4, b += 4) {
            quint64 x;
            quint64 y;
            std::memcpy(&x, a, sizeof x);
            std::memcpy(&y, b, sizeof y);
            if (x != y)
                return false;
        }
        for (; n > 0; --n)
            if (*a++ != *b++)
                return false;
        return true;
    }

    std::array<QStringView, N> m_nomi;
    std::array<QString, N> m_condivisi; // each name as ValueKeys::intern gives it
    std::array<qint8, kSlot> m_slot{};
    std::array<qint8, kSlot> m_perIndirizzo{};
};
