#pragma once

#include "core/models/scadenza_fattura.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// One client's statement worked out from the issued invoices: only those whose
// payload names the client by VAT number or tax code belong to it.
struct EstrattoCliente
{
    QList<ScadenzaFattura> fatture; // newest invoice date first
    double daIncassare = 0;
    double incassato = 0;
    int scadute = 0;

    static bool appartiene(const ScadenzaFattura& f, const std::optional<QString>& piva,
                           const std::optional<QString>& codiceFiscale);
    static EstrattoCliente calcola(const QList<ScadenzaFattura>& emesse, const std::optional<QString>& piva,
                                   const std::optional<QString>& codiceFiscale, const QDate& oggi);
};
