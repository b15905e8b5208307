#pragma once

#include <QCoroTask>
#include <QString>

// What the invoice detail asks the backend beyond the invoice itself: the
// card-payment link and whether the intermediary keeps the original.
namespace DettaglioFatturaService {

// The checkout address for the invoice `fatturaId`; empty when the answer has none.
QCoro::Task<QString> linkPagamentoCarta(QString fatturaId);

// Whether the stored invoice names an intermediary id; a failed read counts as
// available (the later fetch reports the cause), signed out or an empty id as not.
QCoro::Task<bool> originaleDisponibile(QString fatturaId, bool inArchivio);

} // namespace DettaglioFatturaService
