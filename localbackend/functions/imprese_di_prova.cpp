/*
 * Holds a fixed table of invented companies, finds one by its piva and puts its address on one
 * line. The table is built once and shared, so the pointers handed out lead into it and callers
 * don't own them.
 */
#include "localbackend/functions/imprese_di_prova.h"

const QList<ImpresaDiProva>& impreseDiProva()
{
    // Built on the first call and kept until the program ends, which is what keeps the reference
    // and the pointers to its entries usable.
    static const QList<ImpresaDiProva> imprese = {
        {QStringLiteral("Lumen Prova Software S.r.l."), QStringLiteral("09876543217"), QStringLiteral("09876543217"),
         QStringLiteral("Via"), QStringLiteral("dell'Esempio"), QStringLiteral("12"), QStringLiteral("20121"),
         QStringLiteral("Milano"), QStringLiteral("MI"), QStringLiteral("lumenprova@pec-esempio.it"),
         QStringLiteral("SANDBX1"), QStringLiteral("62.01.00"),
         QStringLiteral("Produzione di software non connesso all'edizione"),
         QStringLiteral("Società a responsabilità limitata")},
        {QStringLiteral("Forno Finto di Esempio S.n.c."), QStringLiteral("01231231232"), QStringLiteral("01231231232"),
         QStringLiteral("Corso"), QStringLiteral("Immaginario"), QStringLiteral("3"), QStringLiteral("10121"),
         QStringLiteral("Torino"), QStringLiteral("TO"), QStringLiteral("fornofinto@pec-esempio.it"), QString(),
         QStringLiteral("10.71.10"), QStringLiteral("Produzione di prodotti di panetteria freschi"),
         QStringLiteral("Società in nome collettivo")},
        {QStringLiteral("Studio Fittizio Verdi"), QStringLiteral("02020202020"), QStringLiteral("VRDFTZ80A01H501X"),
         QStringLiteral("Piazza"), QStringLiteral("della Prova"), QStringLiteral("7"), QStringLiteral("00184"),
         QStringLiteral("Roma"), QStringLiteral("RM"), QString(), QString(), QStringLiteral("69.20.11"),
         QStringLiteral("Servizi forniti da dottori commercialisti"), QStringLiteral("Impresa individuale")},
    };
    return imprese;
}

const ImpresaDiProva* impresaPerPiva(const QString& piva)
{
    // Exact comparison with piva alone: "02020202020" finds the third entry, but its codiceFiscale
    // "VRDFTZ80A01H501X" gives nullptr, as does a number with spaces or a prefix.
    for (const ImpresaDiProva& i : impreseDiProva()) {
        if (i.piva == piva)
            return &i;
    }
    return nullptr;
}

QString indirizzoCompleto(const ImpresaDiProva& i)
{
    // The first entry gives "Via dell'Esempio 12, 20121 Milano (MI)". An empty field would still
    // leave its separators behind.
    return i.toponimo + u' ' + i.via + u' ' + i.civico + QStringLiteral(", ") + i.cap + u' ' + i.comune +
           QStringLiteral(" (") + i.provincia + u')';
}
