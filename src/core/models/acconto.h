#pragma once

#include "core/istante_locale.h"
#include "core/value.h"

#include <QDateTime>
#include <QList>
#include <optional>

// One partial payment of an invoice, kept in the list `acconti` on the invoice document.
struct Acconto
{
    IstanteLocale data; // dataIgnota when the stored date is unreadable
    double importo = 0;
    std::optional<QString> nota;

    // None for an element that is not a map or has no `importo`; an `importo`
    // that is not a number throws RecordTypeError.
    static std::optional<Acconto> fromMap(const Value& elemento);
    // data, importo and, when not blank, nota trimmed.
    ValueMap toMap() const;
    // The document's `acconti` that read, oldest first; empty when missing or not a list.
    static QList<Acconto> listaDa(const ValueMap& documento);

    static double somma(const QList<Acconto>& acconti);
    static void ordina(QList<Acconto>& acconti);

    friend bool operator==(const Acconto&, const Acconto&) = default;
};
