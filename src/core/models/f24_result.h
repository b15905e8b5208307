#pragma once

#include "core/models/tributo_f24.h"
#include "core/value.h"

#include <QDateTime>
#include <QList>
#include <optional>

// What the reading of one F24 file gave.
struct F24Result
{
    QList<TributoF24> tributi;
    std::optional<double> totale; // none when neither the form nor its lines give a positive total
    std::optional<QDateTime> dataVersamento;

    static F24Result fromMap(const ValueMap& m);

    friend bool operator==(const F24Result&, const F24Result&) = default;
};
