/*
 * Turns the gap between two euro sums into an Italian sentence, or into nothing when the gap is
 * small enough to be rounding. Both functions subtract the second figure from the first and let
 * the sign pick the explanation: a positive gap is credits used as offset, a negative one is rows
 * that are absent or were not read. They share no state and differ in tolerance and wording.
 */
#include "core/fiscale/differenza_f24.h"

#include "core/euro_format.h"

#include <cmath>

namespace {

constexpr double kCentesimo = 0.01;
// The year's figures sum many rounded lines: below half a euro the gap is rounding.
constexpr double kArrotondamentiAnno = 0.5;

} // namespace

std::optional<QString> DifferenzaF24::notaModello(double righe, double totale)
{
    const double differenza = righe - totale;
    if (std::abs(differenza) <= kCentesimo)
        return std::nullopt;
    const QString inizio = QStringLiteral("Le righe sommano ") + euro2(righe) +
                           QStringLiteral(", il totale del modello è ") + euro2(totale);
    // Lines of 500 against a total of 450 give +50, told as credits; the other way round the gap
    // is -50 and is negated for display.
    if (differenza > 0)
        return inizio + QStringLiteral(": la differenza di ") + euro2(differenza) +
               QStringLiteral(" sono crediti portati in compensazione.");
    return inizio + QStringLiteral(": il totale supera le righe di ") + euro2(-differenza) +
           QStringLiteral(", quindi qualche riga del modello manca o non è stata letta.");
}

std::optional<QString> DifferenzaF24::notaAnno(double versato, double uscito)
{
    const double differenza = versato - uscito;
    if (std::abs(differenza) <= kArrotondamentiAnno)
        return std::nullopt;
    if (differenza > 0)
        return QStringLiteral("Dal conto sono usciti ") + euro2(uscito) + QStringLiteral("; ") + euro2(differenza) +
               QStringLiteral(" erano crediti già tuoi, usati in compensazione. Il debito verso l'erario è estinto in "
                              "tutti e due i casi.");
    return QStringLiteral("Dal conto sono usciti ") + euro2(uscito) + QStringLiteral(", ") + euro2(-differenza) +
           QStringLiteral(" più di quanto sommano le righe degli F24: a quei modelli manca qualche riga, o non è stata "
                          "letta.");
}
