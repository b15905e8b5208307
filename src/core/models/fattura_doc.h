#pragma once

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

    // `data` missing reads as `adesso`; a value of the wrong type throws RecordTypeError.
    static FatturaDoc fromDoc(const QString& id, const ValueMap& m,
                              const QDateTime& adesso = QDateTime::currentDateTime());
    // data, imponibile, iva, importo, numero, emessa, controparteNome, contropartePiva, createdAt.
    ValueMap toMap() const;

    friend bool operator==(const FatturaDoc&, const FatturaDoc&) = default;
};
