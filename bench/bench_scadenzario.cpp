// What the receivables screen runs on every change, over a realistic year:
// issued records with instalments and partial payments and issued register
// entries (3 for every 5 records, a third of them the same invoices) read into
// items, merged and deduplicated, at 5,000 and 10,000 records. Prints the
// median time of one merge; the goal is under 15 ms. The records reach the
// merge as the screen gets them: decoded from a query reply.
#include "metro.h"
#include "backend/firestore_codec.h"
#include "core/models/scadenza_fattura.h"
#include "services/scadenzario/scadenzario_service.h"

#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

constexpr int kAnnoBenchScad = 2026;

Value istanteBenchScad(int i, int giorniDopo = 0)
{
    const QDate d = QDate(kAnnoBenchScad, 1 + i % 12, 1 + i % 28).addDays(giorniDopo);
    return RestTimestamp::fromDateTime(QDateTime(d, QTime(9 + i % 8, 15)));
}

ValueList accontiBenchScad(int i, double totale)
{
    ValueList out;
    for (int k = 0; k < i % 4; ++k)
        out.append(ValueMap{{"data", istanteBenchScad(i, 5 + k * 10)}, {"importo", totale / 5}, {"nota", "bonifico"}});
    return out;
}

QList<ValueMap> emesseBenchScad(int quante)
{
    QList<ValueMap> out;
    out.reserve(quante);
    for (int i = 0; i < quante; ++i) {
        const double imponibile = 200 + (i * 37) % 1800;
        const double totale = imponibile * 1.22;
        ValueList rate;
        for (int k = 0; k < 1 + i % 3; ++k)
            rate.append(ValueMap{{"scadenza", istanteBenchScad(i, 30 * (k + 1))}, {"importo", totale / (1 + i % 3)}});
        const ValueList righe{ValueMap{{"descrizione", "Consulenza"},
                                       {"quantita", 1 + i % 3},
                                       {"prezzoUnitario", imponibile / (1 + i % 3)},
                                       {"aliquota", 22}}};
        out.append(ValueMap{{"id", QStringLiteral("e%1").arg(i)},
                            {"numero", QString::number(i + 1)},
                            {"data", istanteBenchScad(i)},
                            {"clienteNome", QStringLiteral("Cliente %1").arg(i % 150)},
                            {"imponibile", imponibile},
                            {"imposta", totale - imponibile},
                            {"totale", totale},
                            {"tipoDocumento", i % 40 == 0 ? "TD04" : "TD01"},
                            {"stato", "emessa"},
                            {"pagata", i % 7 == 0},
                            {"payload",
                             ValueMap{{"righe", righe}, {"pagamento", ValueMap{{"modalita", "MP05"}, {"rate", rate}}}}},
                            {"acconti", accontiBenchScad(i, totale)}});
    }
    return out;
}

QList<ValueMap> registroBenchScad(int emesse)
{
    const int quante = emesse * 3 / 5;
    QList<ValueMap> out;
    out.reserve(quante);
    for (int i = 0; i < quante; ++i) {
        // Every third entry is an invoice the issued records hold too; the others number past them.
        const int n = i % 3 == 0 ? i : 2 * emesse + i;
        const double importo = (i % 50 == 0 ? -1 : 1) * (150 + (i * 53) % 2000) * 1.22;
        out.append(ValueMap{{"id", QStringLiteral("r%1").arg(i)},
                            {"numero", QString::number(n + 1)},
                            {"data", istanteBenchScad(n)},
                            {"importo", importo},
                            {"imponibile", importo / 1.22},
                            {"iva", importo - importo / 1.22},
                            {"emessa", true},
                            {"controparteNome", QStringLiteral("Cliente %1").arg(i % 150)},
                            {"scadenza", istanteBenchScad(n, 30)},
                            {"acconti", accontiBenchScad(i, importo)}});
    }
    return out;
}

qsizetype unisciBenchScad(const QList<ValueMap>& emesse, const QList<ValueMap>& registro)
{
    QList<ScadenzaFattura> daEmesse;
    daEmesse.reserve(emesse.size());
    for (const ValueMap& r : emesse) {
        if (!ScadenzarioService::emissioneValida(r))
            continue;
        if (std::optional<ScadenzaFattura> s = ScadenzaFattura::fromEmessa(r.value(u"id").toString(), r))
            daEmesse.append(std::move(*s));
    }
    QList<ScadenzaFattura> daRegistro;
    daRegistro.reserve(registro.size());
    for (const ValueMap& r : registro)
        daRegistro.append(ScadenzaFattura::fromEmessaImportata(r.value(u"id").toString(), r));
    return ScadenzarioService::unisciEmesse(std::move(daRegistro), std::move(daEmesse)).size();
}

// The records through a :runQuery reply and back, as the service receives them.
QList<ValueMap> decodificateBenchScad(const QList<ValueMap>& righe)
{
    const QDateTime adesso(QDate(kAnnoBenchScad, 6, 1), QTime(9, 0), Qt::UTC);
    QByteArray risposta("[");
    for (qsizetype i = 0; i < righe.size(); ++i) {
        ValueMap campi = righe[i];
        const QString id = campi.value(u"id").toString();
        campi.remove(u"id");
        risposta.append(i ? ",{\"document\":{\"name\":\"projects/p/databases/(default)/documents/c/"
                          : "{\"document\":{\"name\":\"projects/p/databases/(default)/documents/c/");
        risposta.append(id.toUtf8());
        risposta.append("\",\"fields\":");
        FirestoreCodec::encodeFields(risposta, campi, adesso);
        risposta.append("}}");
    }
    risposta.append(']');
    return FirestoreCodec::decodeQuery(std::move(risposta));
}

void misuraBenchScad(QTextStream& out, int quante)
{
    const QList<ValueMap> emesse = decodificateBenchScad(emesseBenchScad(quante));
    const QList<ValueMap> registro = decodificateBenchScad(registroBenchScad(quante));
    qsizetype voci = 0;
    for (int i = 0; i < 5; ++i)
        voci = unisciBenchScad(emesse, registro);
    std::vector<double> tempi;
    for (int i = 0; i < 51; ++i) {
        QElapsedTimer t;
        t.start();
        voci = unisciBenchScad(emesse, registro);
        tempi.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(tempi.begin(), tempi.end());
    out << "receivables merge (" << emesse.size() << " issued records, " << registro.size()
        << " register entries, partial payments): median " << QString::number(tempi[tempi.size() / 2], 'f', 3)
        << " ms, best " << QString::number(tempi.front(), 'f', 3) << " ms, worst "
        << QString::number(tempi.back(), 'f', 3) << " ms (goal: under 15 ms) [" << voci << " items]\n";
    out.flush();
}

} // namespace

int main()
{
    BancoMetro::stampa();
    QTextStream out(stdout);
    misuraBenchScad(out, 5000);
    misuraBenchScad(out, 10000);
    return 0;
}
