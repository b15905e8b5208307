#include "localbackend/seed/demo_account.h"

#include <cmath>

namespace {

DemoAccount forfettario()
{
    DemoCasuale caso(19);
    ProfiloFiscale p;
    p.tipo = TipoSoggetto::forfettario;
    p.coeffKey = QStringLiteral("professionisti");
    p.coefficiente = 0.78;
    p.cassa = CassaInps::gestioneSeparata;
    p.dataNascita = QDate(1988, 4, 12);
    p.ragioneSociale = QStringLiteral("Giulia Ferri");
    p.pIva = caso.partitaIva();
    p.codiceFiscale = caso.codiceFiscale(QStringLiteral("Ferri"), QStringLiteral("Giulia"), *p.dataNascita, true);
    p.codiceAteco = QStringLiteral("74.10.21");
    p.indirizzo = QStringLiteral("Via Savona 42");
    p.cap = QStringLiteral("20144");
    p.comune = QStringLiteral("Milano");
    p.provincia = QStringLiteral("MI");
    p.codiceDestinatario = QStringLiteral("0000000");
    p.pec = QStringLiteral("giulia.ferri@pec.it");
    return DemoAccount{{QStringLiteral("forfettario@brivana.local"), QStringLiteral("demo-forfettario-2026"),
                        QStringLiteral("Giulia Ferri"), QStringLiteral("demo-forfettario-0001")},
                       // A designer's fees: the year stays well under the flat-rate revenue limit.
                       AnnoDemo(QStringLiteral("demo-forfettario-0001"), p, 2026,
                                {.prezzi = 0.45, .righe = 2, .quantita = 6})};
}

DemoAccount ordinario()
{
    DemoCasuale caso(21);
    ProfiloFiscale p;
    p.tipo = TipoSoggetto::ordinario;
    p.cassa = CassaInps::gestioneSeparata;
    p.periodicitaIva = PeriodicitaIva::trimestrale;
    // A professional settles quarterly only by the option, which carries the 1% interest.
    p.ivaTrimestralePerOpzione = true;
    p.dataNascita = QDate(1979, 9, 3);
    p.ragioneSociale = QStringLiteral("Marco Bassi");
    p.pIva = caso.partitaIva();
    p.codiceFiscale = caso.codiceFiscale(QStringLiteral("Bassi"), QStringLiteral("Marco"), *p.dataNascita, false);
    p.codiceAteco = QStringLiteral("71.12.10");
    p.indirizzo = QStringLiteral("Via Santo Stefano 18");
    p.cap = QStringLiteral("40125");
    p.comune = QStringLiteral("Bologna");
    p.provincia = QStringLiteral("BO");
    p.codiceDestinatario = QStringLiteral("0000000");
    p.pec = QStringLiteral("marco.bassi@pec.it");
    return DemoAccount{{QStringLiteral("ordinario@brivana.local"), QStringLiteral("demo-ordinario-2026"),
                        QStringLiteral("Marco Bassi"), QStringLiteral("demo-ordinario-0001")},
                       // A sole engineer's year, above the flat-rate limit.
                       AnnoDemo(QStringLiteral("demo-ordinario-0001"), p, 2027,
                                {.prezzi = 0.8, .righe = 2, .quantita = 6})};
}

Bilancio bilancio(int anno, double ricavi, double costi, double patrimonio, double attivo)
{
    Bilancio b;
    b.anno = QString::number(anno);
    b.ricavi = ricavi;
    b.costi = costi;
    b.utileAnteImposte = ricavi - costi;
    b.imposte = std::round((ricavi - costi) * 0.279 * 100) / 100; // IRES and IRAP on the profit, roughly
    b.utileNetto = *b.utileAnteImposte - *b.imposte;
    b.patrimonioNetto = patrimonio;
    b.totaleAttivo = attivo;
    return b;
}

} // namespace

ProfiloFiscale DemoAccount::profiloSocieta()
{
    DemoCasuale caso(23);
    ProfiloFiscale p;
    p.tipo = TipoSoggetto::societa;
    p.formaSocietaria = QStringLiteral("SRL");
    p.periodicitaIva = PeriodicitaIva::mensile;
    p.ragioneSociale = QStringLiteral("Officina Digitale Lombarda S.r.l.");
    p.pIva = caso.partitaIva();
    p.codiceFiscale = p.pIva;
    p.codiceAteco = QStringLiteral("62.01.00");
    p.indirizzo = QStringLiteral("Via Tortona 27");
    p.cap = QStringLiteral("20144");
    p.comune = QStringLiteral("Milano");
    p.provincia = QStringLiteral("MI");
    p.codiceDestinatario = QStringLiteral("M5UXCR1");
    p.pec = QStringLiteral("officinadigitale@legalmail.it");
    return p;
}

QList<Bilancio> DemoAccount::bilanciSocieta(double scala)
{
    const auto euro = [scala](double v) { return std::round(v * scala); };
    return {bilancio(2024, euro(212400.0), euro(171850.0), euro(68200.0), euro(154300.0)),
            bilancio(2025, euro(248900.0), euro(196300.0), euro(91450.0), euro(182700.0))};
}

namespace {

DemoAccount societa()
{
    AnnoDemo anno(QStringLiteral("demo-societa-0001"), DemoAccount::profiloSocieta(), DemoAccount::kSemeSocieta, {});
    anno.conBilanci(DemoAccount::bilanciSocieta(1.0));
    return DemoAccount{{QStringLiteral("societa@brivana.local"), QStringLiteral("demo-societa-2026"),
                        QStringLiteral("Officina Digitale Lombarda"), QStringLiteral("demo-societa-0001")},
                       anno};
}

} // namespace

QList<DemoAccount> DemoAccount::tutti()
{
    return {forfettario(), ordinario(), societa()};
}
