#pragma once

#include "core/value.h"

#include <QDateTime>
#include <QString>

// The write maps of users/{uid}/documenti: proformas, quotes and invoices not transmitted.
// `totale` is the plain sum of taxable amount and VAT, deliberately not rounded.
namespace DocumentoRecord {

ValueMap datiNuovo(const QString& tipo, const QString& numero, const QDateTime& data, const QString& clienteNome,
                   double imponibile, double imposta, const ValueMap& payload);
ValueMap datiAggiornati(const QString& numero, const QDateTime& data, const QString& clienteNome, double imponibile,
                        double imposta, const ValueMap& payload);
// A quote or proforma that became the invoice `fatturaNumero`.
ValueMap datiConvertito(const QString& fatturaNumero);

} // namespace DocumentoRecord
