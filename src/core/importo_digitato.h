#pragma once

#include <QString>
#include <optional>

// What a form reads from a typed text. Amounts follow the one Italian reading
// of bvImporto ("1.200,50", "1200,50", "1200.50" and "1.200" all read), so
// every amount field agrees on what a text means; other numbers (a quantity,
// a VAT rate) take "," as the decimal point and know no thousands marks.
namespace ImportoDigitato {
// Any finite number the text reads as, "," taken as the decimal point ("inf" and "nan" are none).
std::optional<double> numero(const QString& testo);
// The amount the text reads as; none when it is empty or does not read.
std::optional<double> importo(const QString& testo);
// The amount when the text reads as one above zero, else none.
std::optional<double> leggi(const QString& testo);
// What an amount field says of a text that does not read as an amount.
QString messaggioNonLeggibile();
} // namespace ImportoDigitato
