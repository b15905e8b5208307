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

// Positions in a list by key, without a string per key: each item's key is
// written once, all of them into one text, and a slot of the table holds the
// key's hash and the position; a hash that matches is checked against the
// whole key written for that position.
class Posizioni
{
public:
    // For up to `quante` items.
    explicit Posizioni(qsizetype quante);

    // The keys of `voci`, numbered on from those of the lists given before. The
    // numbers are read from the records' memory, cold by the time a year is
    // merged: each is asked for a few items ahead, so the waits overlap instead
    // of coming one after the other.
    void aggiungi(const QList<ScadenzaFattura>& voci);

    // The position, kept one past, of the item with key number `chiave`; for a key
    // not seen yet 0, and `seNuova` becomes its position.
    qsizetype trova(qsizetype chiave, qsizetype seNuova);
    // Asks for the slot where trova starts for `chiave`: a year's table is too
    // large for the nearest cache, and its slots are met in no order.
    void anticipa(qsizetype chiave) const { __builtin_prefetch(&m_slot[m_hash[size_t(chiave)] & m_maschera]); }

private:
    struct Slot
    {
        quint32 hash;
        qint32 posizione; // one past; 0 for a free slot
    };

    QStringView testo(qsizetype chiave) const;

    std::vector<Slot> m_slot;
    std::size_t m_maschera;
    std::vector<quint32> m_hash;   // by key number
    std::vector<quint32> m_inizio; // where each key's text starts in m_testo, and where the last ends
    std::vector<char16_t> m_testo;
    std::vector<qint32> m_chiaveIn; // by position, one past: the key number it was given for
};

} // namespace ChiaveScadenza
