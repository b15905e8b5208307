#pragma once

#include "core/models/scadenza_fattura.h"

#include <QList>
#include <QVarLengthArray>

#include <vector>

// The key two items of the receivables share when they are the same invoice
// (ScadenzarioService::chiaveDedup), written where the caller wants it: a
// merge keys every item of a year on every change and needs no string of it.
namespace ChiaveScadenza {

// Long enough for every key but one with an unusually long number or type.
using Testo = QVarLengthArray<char16_t, 64>;

void scrivi(const ScadenzaFattura& s, Testo& out);

// Positions in a list by key, without a string per key: each slot holds the
// key's hash and the position, and a hash that matches is checked against the
// key of the item at that position.
class Posizioni
{
public:
    explicit Posizioni(qsizetype quante);

    // The hash of each item's key, in list order. The numbers are read from the
    // records' memory, cold by the time a year is merged: each is asked for a few
    // items ahead, so the waits overlap instead of coming one after the other.
    std::vector<quint32> hashDi(const QList<ScadenzaFattura>& voci);

    // The position in `voci` of the item with the key of `s` (whose key hashes to
    // `hash`), kept one past; for a key not seen yet 0, and `seNuova` becomes its
    // position. The item of each position given is in `voci` by the next call.
    qsizetype trova(const ScadenzaFattura& s, quint32 hash, const QList<ScadenzaFattura>& voci, qsizetype seNuova);

private:
    struct Slot
    {
        quint32 hash;
        qint32 posizione; // one past; 0 for a free slot
    };

    std::vector<Slot> m_slot;
    std::size_t m_maschera;
    Testo m_chiave;
    Testo m_altra;
};

} // namespace ChiaveScadenza
