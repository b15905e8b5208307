#pragma once

#include <QString>

#include <optional>

// Why the lines of F24 forms and what left the account differ. Credits offset only ever lower a
// form's total; a total above its lines means lines that were not read, and is told as such.
namespace DifferenzaF24 {

// One form: `righe` is the sum of its lines, `totale` the form's own total.
std::optional<QString> notaModello(double righe, double totale);
// The year's forms: `versato` what their lines paid, `uscito` what left the account.
std::optional<QString> notaAnno(double versato, double uscito);

} // namespace DifferenzaF24
