#pragma once

#include "core/models/scadenza_fattura.h"

#include <QList>
#include <QString>

// Open issued invoices that lack a due date, a total or a date: without them
// nothing can say whether they are late.
namespace ScadenzeDaCompletare {

int conta(const QList<ScadenzaFattura>& emesse);
// Empty at 0.
QString testo(int n);

} // namespace ScadenzeDaCompletare
