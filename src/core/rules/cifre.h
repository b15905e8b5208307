#pragma once

#include <QString>

// Only the ASCII digits of a text: VAT numbers, ATECO codes, IBAN parts.
QString soloCifre(const QString& text);
