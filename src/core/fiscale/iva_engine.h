#pragma once

#include "core/fiscale/periodo_iva.h"
#include "core/models/mov_iva.h"
#include "core/models/periodicita_iva.h"

#include <QList>
#include <array>
#include <optional>

// The periodic VAT settlements of a year, then the December advance by the historical method.
class IvaEngine
{
public:
    // Movements of any year; only the year's and the year before's count. No periodicity: quarterly.
    static QList<PeriodoIva> calcola(int anno, const QList<MovIva>& movimenti,
                                     std::optional<PeriodicitaIva> periodicita, bool trimestralePerOpzione);

    static constexpr double sogliaAcconto = 103.29;

private:
    struct Mese
    {
        double debito = 0;
        double credito = 0;
        bool movimenti = false;
    };
    using Anno = std::array<Mese, 12>;

    static QList<PeriodoIva> mensile(const Anno& mesi, int anno);
    static QList<PeriodoIva> trimestrale(const Anno& mesi, int anno, bool perOpzione);
    static QDate scadenzaTrimestrale(int anno, int trimestre);
    static std::optional<PeriodoIva> accontoStorico(const Anno& mesiPrima, int anno, bool mensile);
};
