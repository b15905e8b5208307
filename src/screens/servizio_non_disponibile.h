#pragma once

#include "core/errors.h"

// What a call to a service that this version does not have yet ends with.
// Its text form is only its message, so the snack bars read naturally.
class ServizioNonDisponibile : public BrivanaError
{
public:
    using BrivanaError::BrivanaError;
    QString typeName() const override { return QStringLiteral("ServizioNonDisponibile"); }
    QString toString() const override { return message(); }
};
