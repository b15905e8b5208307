#pragma once

#include "core/models/fattura_doc.h"
#include "core/models/incasso.h"

#include <QList>
#include <QSet>
#include <QString>

// The flat-rate revenue of a year: the year's collections with a readable date,
// plus the issued entries that no counted collection already pays (matched by
// invoice number, lower case, whole). Credit notes always subtract.
double ricaviForfettario(const QList<Incasso>& incassi, const QList<FatturaDoc>& fatture, int anno);

// The same in two halves, so a page that keeps the year's lists need keep only
// these: what the collections add, and what each issued entry may add.
struct IncassiForfettario
{
    double somma = 0;
    QSet<QString> pagate; // invoice numbers, lower case

    static IncassiForfettario di(const QList<Incasso>& incassi, int anno);
};

struct EmessaForfettario
{
    double importo = 0;
    QString numero; // lower case
};

// The issued entries among `fatture`, in their order.
QList<EmessaForfettario> emesseForfettario(const QList<FatturaDoc>& fatture);
double ricaviForfettario(const IncassiForfettario& incassi, const QList<EmessaForfettario>& emesse);
