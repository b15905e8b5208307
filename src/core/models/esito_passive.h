#pragma once

#include "core/value.h"

#include <QString>

// The outcome of a received-invoice sync.
struct EsitoPassive
{
    qint64 ricevute = 0;
    ValueMap diagnostica; // ricevutiDaOpenapi, scartatiNonMiei and whatever else the backend adds

    // The provider returned documents but none was addressed to the user.
    bool tuttoScartato() const;
    QString messaggio() const;

    // From the function's answer map; amounts of the wrong type throw RecordTypeError.
    static EsitoPassive daRisposta(const ValueMap& risposta);
};
