#pragma once

#include "core/models/mov_iva.h"
#include "core/value.h"

#include <QDateTime>
#include <QString>
#include <optional>

// One entry of the invoice register (users/{uid}/fatture/{id}), issued or received.
// Credit notes are issued entries with negative amounts.
struct FatturaDoc
{
    QString id; // empty for an entry not stored yet
    QDateTime data;
    double imponibile = 0;
    double iva = 0;
    double importo = 0;
    std::optional<QString> numero;
    bool emessa = true;
    std::optional<QString> controparteNome;
    std::optional<QString> contropartePiva;
    // No stored `data`: `data` is dataIgnota, so the entry falls in no year's figures. Not stored.
    bool dataMancante = false;

    // A value of the wrong type throws RecordTypeError.
    static FatturaDoc fromDoc(const QString& id, const ValueMap& m);
    // data, imponibile, iva, importo, numero, emessa, controparteNome, contropartePiva, createdAt.
    ValueMap toMap() const;
    MovIva mov() const { return MovIva{data, iva, emessa}; }

    // "em_" + year + "_" + the type unless it is TD01 + the cleaned number
    // (the date's epoch milliseconds when the number is blank).
    static QString idEmessa(const QDateTime& data, const QString& numero,
                            const QString& tipoDocumento = QStringLiteral("TD01"));
    // The issued entry rebuilt from a fatture_emesse record, with the sign of a credit
    // note; none for a record that is not in force, has no date or no amounts.
    // Amounts of the wrong type throw RecordTypeError.
    static std::optional<FatturaDoc> daEmessa(const ValueMap& record);

    friend bool operator==(const FatturaDoc&, const FatturaDoc&) = default;
};
