#pragma once

#include "core/value.h"

#include <QString>

// The kind of a receiving account.
enum class TipoConto { iban, postepay, visa, mastercard, altro };

namespace TipoContoX {
QString name(TipoConto t);
QString label(TipoConto t);
QString modalitaSdi(TipoConto t); // FatturaPA payment method: "MP05" transfer, "MP08" card
bool isCarta(TipoConto t);
// Exact, case-sensitive name; iban for anything else.
TipoConto fromKey(const QString& key);
QList<TipoConto> tutti();
} // namespace TipoContoX

// One receiving account of the billing data (an element of meta/pagamento `conti`).
struct ContoPagamento
{
    QString id;
    QString etichetta;
    TipoConto tipo = TipoConto::iban;
    QString intestatario;
    QString iban;
    QString ultime4; // only the last four digits of a card are ever kept
    bool predefinito = false;

    static ContoPagamento fromMap(const ValueMap& m);
    ValueMap toMap() const;
    ContoPagamento copyWith(bool nuovoPredefinito) const;
    QString ibanFormattato() const;
    QString descrizione() const;

    friend bool operator==(const ContoPagamento&, const ContoPagamento&) = default;
};
