#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>

// The demo's own random source: a fixed 64-bit LCG, so every run on every
// machine draws the same year.
class DemoCasuale
{
public:
    explicit DemoCasuale(std::uint64_t seme) : m_stato(seme) {}

    // 0 .. n-1.
    int intero(int n);
    // lo .. hi, both included.
    int tra(int lo, int hi) { return lo + intero(hi - lo + 1); }
    bool probabile(int percento) { return intero(100) < percento; }
    const QString& uno(const QStringList& elenco) { return elenco.at(intero(int(elenco.size()))); }

    // Eleven digits that pass the VAT-number check.
    QString partitaIva();
    // Sixteen characters in the tax-code shape with a valid check letter, for that birth date.
    QString codiceFiscale(const QString& cognome, const QString& nome, const QDate& nascita, bool donna);
    // Seven letters and digits, as the exchange system assigns them.
    QString codiceDestinatario();

private:
    std::uint64_t m_stato;
};
