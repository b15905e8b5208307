#pragma once

#include "core/situazione/situazione_data.h"

#include <QList>
#include <QCoroTask>

// The analysis of one calendar year, read afresh from the user's issued
// invoices, invoice register and client registry at every call. No state.
class SituazioneService
{
public:
    static SituazioneService& instance();

    // Whole or failed (a read error, a record of the wrong shape, 25 s without
    // all three answers); signed out, the empty result.
    QCoro::Task<SituazioneData> carica(int anno);
    // Years with invoices and the current one, newest first; never fails.
    QCoro::Task<QList<int>> anniDisponibili();

private:
    SituazioneService() = default;
};
