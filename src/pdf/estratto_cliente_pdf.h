#pragma once

#include "core/models/scadenza_fattura.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// One client's statement of account, as the client-statement screen shows it.
struct DatiEstrattoCliente
{
    QString nome;
    std::optional<QString> piva;
    QList<ScadenzaFattura> fatture; // printed in this order
    double daIncassare = 0;
    double incassato = 0;
    QDate oggi;
};

// Continues on further pages, header and table header repeated, when the rows do not fit.
QByteArray impaginaEstrattoCliente(const DatiEstrattoCliente& dati);
QString statoLabelEstratto(const ScadenzaFattura& f, const QDate& oggi);
// Runs outside A-Z, a-z, 0-9 become one "_"; one "_" at either end is dropped.
QString slugEstratto(const QString& testo);
