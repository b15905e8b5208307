#include "localbackend/seed/demo_account.h"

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
    p.codiceFiscale = caso.codiceFiscale(QStringLiteral("Ferri"), QStringLiteral("Giulia"), 1988, true);
    p.codiceAteco = QStringLiteral("74.10.21");
    p.indirizzo = QStringLiteral("Via Savona 42");
    p.cap = QStringLiteral("20144");
    p.comune = QStringLiteral("Milano");
    p.provincia = QStringLiteral("MI");
    p.codiceDestinatario = QStringLiteral("0000000");
    p.pec = QStringLiteral("giulia.ferri@pec.it");
    return DemoAccount{{QStringLiteral("forfettario@brivana.local"), QStringLiteral("demo-forfettario-2026"),
                        QStringLiteral("Giulia Ferri"), QStringLiteral("demo-forfettario-0001")},
                       AnnoDemo(QStringLiteral("demo-forfettario-0001"), p, 2026, {})};
}

} // namespace

QList<DemoAccount> DemoAccount::tutti()
{
    return {forfettario()};
}
