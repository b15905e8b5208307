#pragma once

#include "core/models/cliente_anagrafica.h"
#include "core/models/soggetto_fiscale.h"
#include "core/value.h"

#include <QString>
#include <optional>

// One company of the Italian business register, read tolerantly from whichever
// field names the data service uses.
struct CompanyResult : SoggettoFiscale
{
    std::optional<QString> sdiCode;
    ValueMap raw;

    // Never fails: every field is read through text forms.
    static CompanyResult fromMap(const ValueMap& m);
    QString sottotitolo() const;
    ClienteAnagrafica toClienteAnagrafica() const;
};
