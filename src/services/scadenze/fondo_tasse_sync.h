#pragma once

#include "core/value.h"

#include <QDateTime>
#include <QString>
#include <QCoroTask>

#include <optional>

// The figures of the tax fund as the dashboard computed them.
struct FondoTasse
{
    std::optional<QDateTime> prossimaData;
    std::optional<QString> prossimoTitolo;
    double accantonato = 0;
    double dovuto = 0;
    double prossimoImporto = 0;
    double residuo = 0;
    double ricaviAttesiResidui = 0;
    double sistemato = 0;
};

// Publishes the fund's summary into the user document (`fondoTasse`) for the backend.
// Nothing reads it back, so it is written at most once per five minutes unless the
// amount still to set aside moves by more than one euro.
class FondoTasseSync
{
public:
    // Never fails: a failed write is logged and the next call tries again.
    static QCoro::Task<> pubblica(FondoTasse fondo);

    // The `fondoTasse` map for the given year of publication.
    static ValueMap mappa(const FondoTasse& fondo, int anno);
};
