#include "core/fatture/nature_iva.h"

const QList<NaturaIva>& natureIva()
{
    static const QList<NaturaIva> tabella = [] {
        const char* const righe[][2] = {
            {"N1", "escluse ex art. 15"},
            {"N2.1", "non soggette ad IVA ex artt. da 7 a 7-septies"},
            {"N2.2", "non soggette - altri casi"},
            {"N3.1", "non imponibili - esportazioni"},
            {"N3.2", "non imponibili - cessioni intracomunitarie"},
            {"N3.3", "non imponibili - cessioni verso San Marino"},
            {"N3.4", "non imponibili - operazioni assimilate alle cessioni all'esportazione"},
            {"N3.5", "non imponibili - a seguito di dichiarazioni d'intento"},
            {"N3.6", "non imponibili - altre operazioni che non concorrono alla formazione del plafond"},
            {"N4", "esenti"},
            {"N5", "regime del margine / IVA non esposta in fattura"},
            {"N6.1", "inversione contabile - cessione di rottami e altri materiali di recupero"},
            {"N6.2", "inversione contabile - cessione di oro e argento puro"},
            {"N6.3", "inversione contabile - subappalto nel settore edile"},
            {"N6.4", "inversione contabile - cessione di fabbricati"},
            {"N6.5", "inversione contabile - cessione di telefoni cellulari"},
            {"N6.6", "inversione contabile - cessione di prodotti elettronici"},
            {"N6.7", "inversione contabile - prestazioni comparto edile e settori connessi"},
            {"N6.8", "inversione contabile - operazioni settore energetico"},
            {"N6.9", "inversione contabile - altri casi"},
            {"N7", "IVA assolta in altro stato UE"},
        };
        QList<NaturaIva> out;
        for (const auto& r : righe)
            out.append({QString::fromUtf8(r[0]), QString::fromUtf8(r[1])});
        return out;
    }();
    return tabella;
}
