#pragma once

#include "core/live_stream.h"
#include "core/models/versamento.h"

#include <QList>
#include <QString>
#include <QCoroTask>

#include <memory>

// The tax-fund savings, users/{uid}/salvadanaio. Holds no state.
class SalvadanaioService
{
public:
    static SalvadanaioService& instance();

    // The year's savings, newest first; a saving without a readable date is in no year.
    std::unique_ptr<LiveStream<QList<Versamento>>> watchAnno(int anno);
    QCoro::Task<QString> add(Versamento versamento);
    QCoro::Task<> remove(QString id);

private:
    SalvadanaioService() = default;
};
