#pragma once

#include "core/errors.h"

// A stored value of the wrong kind: the whole record does not read.
class RecordTypeError : public BrivanaError
{
public:
    using BrivanaError::BrivanaError;
    QString typeName() const override { return QStringLiteral("TypeError"); }
};
