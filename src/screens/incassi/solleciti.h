#pragma once

#include "core/models/scadenza_fattura.h"

#include <QWidget>
#include <QCoroTask>

// Payment reminders and receipts: the message is written here and opened in
// the user's own mail or chat application, which sends it. Nothing is stored.
QCoro::Task<> sollecitaPagamento(QWidget* context, ScadenzaFattura fattura);
QCoro::Task<> ringraziaPagamento(QWidget* context, ScadenzaFattura fattura);
