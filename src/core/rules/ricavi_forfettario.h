#pragma once

#include "core/models/fattura_doc.h"
#include "core/models/incasso.h"

#include <QList>

// The flat-rate revenue of a year: the year's collections with a readable date,
// plus the issued entries that no counted collection already pays (matched by
// invoice number, lower case, whole). Credit notes always subtract.
double ricaviForfettario(const QList<Incasso>& incassi, const QList<FatturaDoc>& fatture, int anno);
