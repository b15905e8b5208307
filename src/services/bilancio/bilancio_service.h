#pragma once

#include "core/live_stream.h"
#include "core/models/bilancio.h"

#include <QList>
#include <QString>
#include <QCoroTask>

#include <memory>

// The yearly balance sheets, users/{uid}/bilanci/{anno}. Holds no state.
class BilancioService
{
public:
    static BilancioService& instance();

    // Every stored sheet, newest year first; a document that does not read is logged and left out.
    std::unique_ptr<LiveStream<QList<Bilancio>>> watchAll();
    // A merge write of every key: a second upload for the year replaces the whole sheet.
    QCoro::Task<> salva(Bilancio bilancio);
    QCoro::Task<> remove(QString anno);

private:
    BilancioService() = default;
};
