#pragma once

#include "core/value.h"

#include <QDateTime>
#include <QString>
#include <optional>

// The record of an e-invoice or credit note accepted by the intermediary,
// users/{uid}/fatture_emesse/{idEmessa}.
struct FatturaEmessa
{
    QString numero;
    QDateTime data;
    QString clienteNome;
    double imponibile = 0; // as the editor gives it, positive for a credit note too
    double imposta = 0;
    std::optional<QString> attivitaId;
    std::optional<QString> sdiStatus;
    QString tipoDocumento; // "TD01" or "TD04"
    std::optional<ValueMap> rispostaSdi;
    ValueMap payload;
    bool pagata = false;
    std::optional<QDateTime> dataPagamento;

    // `totale` rounded to cents here, unlike the documenti records.
    ValueMap toMap() const;

    // Series, year of the invoice date and cleaned number: fatture_2026_2026-15.
    static QString idEmessa(const QString& serie, int anno, const QString& numero);
    // The number as ids hold it: trimmed, characters other than ASCII letters, digits
    // and "_" folded into single "-"s.
    static QString numeroPulito(const QString& numero);
    // The numbering series of a document kind: "fatture" for both kinds of invoice and for unknown kinds.
    static QString serie(const QString& tipo);
    // In force: `stato` missing, empty or "emessa" (any case, blanks ignored). Every
    // reader of issued invoices asks here, so "Emessa" and " emessa " are one state.
    static bool emessaReale(const ValueMap& row);
    // Two numbers that fold into the same id are still different invoices.
    static bool stessoNumero(const QString& a, const QString& b) { return a.trimmed() == b.trimmed(); }
};
