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

// The keys of a list's items, each written once into one text with its hash:
// made when the items are read, not on every merge of them.
class Chiavi
{
public:
    Chiavi() = default;
    explicit Chiavi(const QList<ScadenzaFattura>& voci);

    quint32 hash(qsizetype i) const { return m_hash[size_t(i)]; }
    QStringView testo(qsizetype i) const;

private:
    std::vector<quint32> m_hash;
    std::vector<quint32> m_inizio; // where each key's text starts in m_testo, and where the last ends
    std::vector<char16_t> m_testo;
};

// Positions in a list by key: a slot of the table holds the key's hash and
// the position; a hash that matches is checked against the whole key.
class Posizioni
{
public:
    // For up to `quante` items.
    explicit Posizioni(qsizetype quante);

    // The position, kept one past, of the item with the key `chiavi` gives at `i`;
    // for a key not seen yet 0, and `seNuova` becomes its position.
    qsizetype trova(const Chiavi& chiavi, qsizetype i, qsizetype seNuova);
    // Asks for the slot where trova starts for that key: a year's table is too
    // large for the nearest cache, and its slots are met in no order.
    void anticipa(const Chiavi& chiavi, qsizetype i) const { __builtin_prefetch(&m_slot[chiavi.hash(i) & m_maschera]); }

private:
    struct Slot
    {
        quint32 hash;
        qint32 posizione; // one past; 0 for a free slot
    };
    struct Chiave
    {
        const Chiavi* chiavi = nullptr;
        qint32 indice = 0;
    };

    std::vector<Slot> m_slot;
    std::size_t m_maschera;
    std::vector<Chiave> m_chiaveIn; // by position, one past: the key it was given for
};

} // namespace ChiaveScadenza
