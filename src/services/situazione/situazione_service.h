#pragma once

#include "core/situazione/situazione_data.h"

#include <QList>
#include <QCoroTask>

// The analysis of one calendar year, from the user's issued invoices and
// invoice register as the session holds them and the client registry. No state.
class SituazioneService
{
public:
    static SituazioneService& instance();

    // Whole or failed (a read error, a record of the wrong shape, 25 s without
    // all three answers); signed out, the empty result.
    QCoro::Task<SituazioneData> leggi(int anno);
    // The current year's analysis and the years, made ahead off the UI thread and kept as a
    // visit keeps them: a visit after it, with nothing changed meanwhile, finds them made.
    // Nothing without a session; a failure is logged and left to the visit.
    QCoro::Task<> anticipa();
    // The user's refresh: the next load reads the year from the store, not from what is held.
    void rileggi();
    // Years with invoices and the current one, newest first; never fails.
    QCoro::Task<QList<int>> anniDisponibili();

private:
    SituazioneService() = default;
};
