#pragma once

#include "core/models/conto_pagamento.h"
#include "core/value.h"

#include <QList>
#include <QString>
#include <QCoroTask>

#include <optional>

// The billing data and the receiving accounts, users/{uid}/meta/pagamento.
// Signed out, readers give nothing and writers write nothing.
class DatiPagamentoService
{
public:
    static DatiPagamentoService& instance();

    QCoro::Task<std::optional<ValueMap>> datiPagamento();
    QCoro::Task<QList<ContoPagamento>> conti();
    // The accounts of the payment data `dati` (as datiPagamento gives them), as conti reads them.
    static QList<ContoPagamento> contiDa(const ValueMap& dati);
    QCoro::Task<std::optional<ContoPagamento>> contoPredefinito();
    QCoro::Task<> salvaDatiPagamento(QString beneficiario, QString iban, QString metodo, QString termine);
    QCoro::Task<> salvaConti(QList<ContoPagamento> conti);

private:
    DatiPagamentoService() = default;
};
