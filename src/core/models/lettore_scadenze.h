#pragma once

#include "core/models/scadenza_fattura.h"

#include <memory>

// Reads records one after another into items that share one block of rows
// (TestiScadenze): a year read through one reader makes one block, not a
// count on each text of each item. Each read throws RecordTypeError as the
// item's own readers do and then leaves nothing of the record behind.
class LettoreScadenze
{
public:
    // Room for `quante` records; more still read.
    explicit LettoreScadenze(qsizetype quante = 0);
    // The payments' array cut to what was read: the items keep it as long as the year is held.
    ~LettoreScadenze();
    LettoreScadenze(const LettoreScadenze&) = delete;
    LettoreScadenze& operator=(const LettoreScadenze&) = delete;

    ScadenzaFattura emessa(const QString& id, const ValueMap& record);
    ScadenzaFattura importata(const QString& id, const ValueMap& voce);
    ScadenzaFattura passiva(const QString& id, const ValueMap& voce);

private:
    ScadenzaFattura registro(const QString& id, const ValueMap& voce, FonteScadenza fonte);
    // One record read by `leggi(item, row)` onto a fresh item and row; one that throws leaves nothing behind.
    template <typename F> ScadenzaFattura leggiUna(F leggi);
    // A fresh item on a fresh row of the block.
    ScadenzaFattura nuova();
    // Drops the rows and payments after `righe` and `acconti`: a record that did not read.
    void tronca(std::size_t righe, std::size_t acconti);

    std::shared_ptr<TestiScadenze> m_testi;
};
