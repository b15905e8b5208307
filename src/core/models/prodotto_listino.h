#pragma once

#include "core/value.h"

#include <QString>
#include <optional>

// One product of the user's price list (users/{uid}/listino_prodotti/{id}).
struct ProdottoListino
{
    QString id;     // empty for a product not yet stored
    QString codice; // empty on a new product: the counter gives the next one
    QString descrizione;
    double prezzoUnitario = 0;
    double aliquota = 22;
    std::optional<QString> unitaMisura;

    // Missing or null keys take their defaults; a value of the wrong kind throws RecordTypeError.
    static ProdottoListino fromDoc(const QString& id, const ValueMap& data);
    // codice, descrizione (trimmed), prezzoUnitario, aliquota, unitaMisura (trimmed, or null when blank).
    ValueMap toMap() const;

    // The price as a field shows it: the shortest text that reads back as the
    // same number, with a point and at least one decimal (10 -> "10.0").
    static QString testoPrezzo(double prezzo);
    // The rate as a field shows it, decimals kept: 22 -> "22", 5.5 -> "5.5".
    static QString testoAliquota(double aliquota);
    // A typed number, commas read as points; nothing for a text that is not one
    // ("abc", "1,2,3", "1.234,56").
    static std::optional<double> leggiNumero(QString testo);

    friend bool operator==(const ProdottoListino&, const ProdottoListino&) = default;
};
