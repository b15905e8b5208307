#pragma once

#include "core/models/f24_pagamento.h"

#include <QString>
#include <QCoroTask>

class QWidget;

// The F24 flows of the deadlines screen. Each stops silently when `contesto`
// is no longer shown; messages go to its snack bar. The live lists pick up
// every write, so none refreshes the page itself.
namespace F24Flussi {

QCoro::Task<> importa(QWidget* contesto);
QCoro::Task<> aggiungiAMano(QWidget* contesto);
// Asks the payment date, then marks the form paid and says `fatto`.
QCoro::Task<> segnaPagato(QWidget* contesto, F24Pagamento f24, QString fatto);
// Asks first; the archived file goes before the record, its failure ignored.
QCoro::Task<> elimina(QWidget* contesto, F24Pagamento f24);
// A write that failed: "Errore: " and the error, the list left as stored.
void mostraErrore(QWidget* contesto, std::exception_ptr errore);

} // namespace F24Flussi
