#pragma once

#include "core/models/acconto.h"

// For a reader that has already found a document's `acconti` (null when
// absent): the list Acconto::listaDa gives, without looking it up again.
namespace AccontoLista {

QList<Acconto> da(const Value* acconti);

} // namespace AccontoLista
