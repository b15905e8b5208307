#pragma once

#include "core/models/cliente_fattura.h"
#include "core/models/riga_fattura.h"
#include "core/value.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// The one format in which every invoice, credit note, proforma, quote and
// non-transmitted invoice travels and is stored: a map with text keys in a
// fixed order, absent keys never written.
using PayloadFattura = ValueMap;

// One due date of the payment: either part may be missing.
struct RataFattura
{
    std::optional<QDate> scadenza;
    std::optional<double> importo;
};

// What buildFatturaPayload is given, by name.
struct DatiPayloadFattura
{
    ValueMap cedente; // ProfiloFiscale::toCedente
    ClienteFattura cliente;
    QDate data;
    QString numero;                    // trimmed by the caller
    std::optional<qint64> progressivo; // absent: the number text read as a decimal integer
    QString tipoDocumento;             // "TD04" for a credit note, "TD01" otherwise
    QList<RigaFattura> righe;
    QString modalita; // "MP05", "MP01", "MP08" or "stornato"
    QString iban;
    QString beneficiario;
    QList<RataFattura> rate;
    QString note;
    bool senzaDatiPagamento = false; // credit notes: no payment to be made
    std::optional<QString> numeroCollegata;
    std::optional<QDate> dataCollegata;
};

// 2026-03-05, from the calendar fields as they stand.
QString isoDate(const QDate& data);
// The number text as an integer: trimmed, decimal, 0 when it is not one.
qint64 progressivoDa(const QString& numero);

PayloadFattura buildFatturaPayload(const DatiPayloadFattura& d);
// Both throw RecordTypeError on parts of the wrong kind: the payload is then unreadable.
QList<RigaFattura> righeDaPayload(const PayloadFattura& payload);
ClienteFattura clienteDaPayload(const PayloadFattura& payload);
