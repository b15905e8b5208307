#pragma once

#include "core/live_stream.h"
#include "core/models/f24_pagamento.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QCoroTask>

#include <memory>

// The user's F24 forms, users/{uid}/f24. Holds no state; the user id is read at every call.
class F24Service
{
public:
    static F24Service& instance();

    // The record's own id is not used: the store chooses one.
    QCoro::Task<QString> add(F24Pagamento f24);
    // The archived file stays: whoever removes the form deletes it first.
    QCoro::Task<> remove(QString id);
    // Rewrites pagato, scadenza and data only.
    QCoro::Task<> segnaPagato(QString id, QDateTime dataPagamento);

    // The year's forms, newest first; a form without a date is in no year.
    std::unique_ptr<LiveStream<QList<F24Pagamento>>> watchAnno(int anno);
    // The forms still to pay, earliest due first; a form without `pagato` never shows here.
    std::unique_ptr<LiveStream<QList<F24Pagamento>>> watchDaPagare();

private:
    F24Service() = default;
};
