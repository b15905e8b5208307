#pragma once

#include "core/value.h"

#include <QString>
#include <optional>

// The few facts the backend reads from a registry extract.
struct VisuraResult
{
    std::optional<QString> tipoSoggetto;
    std::optional<QString> formaSocietaria;
    std::optional<QString> ragioneSociale;
    std::optional<QString> pIva;
    std::optional<QString> codiceAteco;
    std::optional<QString> descrizioneAttivita;

    // A present value that is not text throws RecordTypeError.
    static VisuraResult fromMap(const ValueMap& m);
};
