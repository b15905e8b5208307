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

    // The price as a field shows it, in the Italian form the amount fields read:
    // two decimals, or as many as it has up to six (480 -> "480,00", 1234.5 -> "1.234,50").
    static QString testoPrezzo(double prezzo);
    // A typed price, read as every amount field reads it; an empty field is 0,
    // and the text the field was given for `mostrato` is that very price (the
    // amount reading keeps two decimals only). None when it does not read.
    static std::optional<double> leggiPrezzo(const QString& testo, std::optional<double> mostrato = std::nullopt);
    // The rate as a field shows it, decimals kept: 22 -> "22", 5.5 -> "5.5".
    static QString testoAliquota(double aliquota);
    // A typed number such as a rate, commas read as points; nothing for a text
    // that is not one ("abc", "1,2,3", "1.234,56").
    static std::optional<double> leggiNumero(QString testo);

    friend bool operator==(const ProdottoListino&, const ProdottoListino&) = default;
};
