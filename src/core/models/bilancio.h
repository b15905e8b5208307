#pragma once

#include "core/value.h"

#include <QDateTime>
#include <QString>

#include <optional>

// One yearly balance sheet, users/{uid}/bilanci/{anno}.
struct Bilancio
{
    QString anno; // also the document id
    std::optional<double> ricavi;
    std::optional<double> costi;
    std::optional<double> utileAnteImposte;
    std::optional<double> imposte;
    std::optional<double> utileNetto;
    std::optional<double> patrimonioNetto;
    std::optional<double> totaleAttivo;
    std::optional<QDateTime> caricatoIl;

    // The estimate of IRES and IRAP on the sheet's profit (or revenue less costs).
    struct Stima
    {
        double base = 0;
        double ires = 0;
        double irap = 0;
        double totale() const { return ires + irap; }
    };

    // Without `anno` the id names the year; a value of another kind throws RecordTypeError.
    static Bilancio fromDoc(const QString& id, const ValueMap& m);
    // All nine keys, null amounts as null, `caricatoIl` as the server-time marker.
    ValueMap toMap() const;
    Stima stima() const;

    // The year a reading names: its digits, the first four when at least four; none otherwise.
    static std::optional<QString> annoLetto(const std::optional<QString>& letto);

    friend bool operator==(const Bilancio&, const Bilancio&) = default;
};
