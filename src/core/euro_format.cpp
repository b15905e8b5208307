#include "core/euro_format.h"

#include "core/italian_format.h"

namespace {
const QString kSuffix = QStringLiteral("\u00A0€");
}

QString euro(double amount)
{
    return ItalianFormat::numero(amount, 0) + kSuffix;
}

QString euro2(double amount)
{
    return ItalianFormat::numero(amount, 2) + kSuffix;
}
