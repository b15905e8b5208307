// What the receivables screen runs on every change, over a realistic year:
// issued records with instalments and partial payments, credit notes linked to
// invoices, and issued register entries (3 for every 5 records, a third of
// them the same invoices), at 5,000 and 10,000 records. With the year held, each
// source's records are read into items once per held version of them; every
// change of screen then merges those items, deduplicates them and takes the
// linked credit notes off: that merge is the figure timed, median of many, goal
// under 15 ms. The reading, once per version, is printed apart. The records
// reach the reading as the screen gets them: decoded from a query reply.
#include "metro.h"
#include "backend/firestore_codec.h"
#include "core/models/scadenza_fattura.h"
#include "services/scadenzario/anno_scadenze.h"

#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

constexpr int kAnnoBenchScad = 2026;

QDate dataBenchScad(int i)
{
    return QDate(kAnnoBenchScad, 1 + i % 12, 1 + i % 28);
}

Value istanteBenchScad(int i, int giorniDopo = 0)
{
    const QDate d = dataBenchScad(i).addDays(giorniDopo);
    return RestTimestamp::fromDateTime(QDateTime(d, QTime(9 + i % 8, 15)));
}

ValueList accontiBenchScad(int i, double totale)
{
    ValueList out;
    for (int k = 0; k < i % 4; ++k)
        out.append(ValueMap{{"data", istanteBenchScad(i, 5 + k * 10)}, {"importo", totale / 5}, {"nota", "bonifico"}});
    return out;
}

// A credit note names the invoice before it, of the same customer.
ValueMap payloadBenchScad(int i, const ValueList& righe, const ValueList& rate)
{
    ValueMap payload{{"righe", righe}, {"pagamento", ValueMap{{"modalita", "MP05"}, {"rate", rate}}}};
    if (i % 40 == 0 && i > 0) {
        payload.append(QStringLiteral("fatturaCollegata"),
                       ValueMap{{"numero", QString::number(i)}, {"data", dataBenchScad(i - 1).toString(Qt::ISODate)}});
    }
    return payload;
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
                            {"payload", payloadBenchScad(i, righe, rate)},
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

// The items merged, and how many of them credit notes took something off.
std::pair<qsizetype, qsizetype> unisciBenchScad(const EmesseEstratte& emesse, const VociEstratte& registro)
{
    const AnnoScadenze::Unite unite = AnnoScadenze::unisci(emesse, registro);
    const auto stornate = std::count_if(unite.unite.voci.cbegin(), unite.unite.voci.cend(),
                                        [](const ScadenzaFattura& s) { return s.stornoNoteCredito > 0; });
    return {unite.unite.voci.size(), stornate};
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
    // Each reading of a fresh copy of the records, cold as the screen first meets them.
    std::vector<double> letture;
    std::optional<EmesseEstratte> estratte;
    std::optional<VociEstratte> estratto;
    for (int i = 0; i < 5; ++i) {
        const QList<ValueMap> copiaEmesse = decodificateBenchScad(emesseBenchScad(quante));
        const QList<ValueMap> copiaRegistro = decodificateBenchScad(registroBenchScad(quante));
        // The last reading let go first: dropping it frees the records it held, no part of a reading.
        estratte.reset();
        estratto.reset();
        QElapsedTimer t;
        t.start();
        estratte = AnnoScadenze::estraiEmesse(copiaEmesse);
        estratto = AnnoScadenze::estraiRegistro(copiaRegistro);
        letture.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(letture.begin(), letture.end());
    estratte = AnnoScadenze::estraiEmesse(emesse);
    estratto = AnnoScadenze::estraiRegistro(registro);
    std::pair<qsizetype, qsizetype> voci;
    for (int i = 0; i < 5; ++i)
        voci = unisciBenchScad(*estratte, *estratto);
    std::vector<double> tempi;
    for (int i = 0; i < 51; ++i) {
        QElapsedTimer t;
        t.start();
        voci = unisciBenchScad(*estratte, *estratto);
        tempi.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(tempi.begin(), tempi.end());
    out << "receivables merge (" << emesse.size() << " issued records, " << registro.size()
        << " register entries, partial payments): median " << QString::number(tempi[tempi.size() / 2], 'f', 3)
        << " ms, best " << QString::number(tempi.front(), 'f', 3) << " ms, worst "
        << QString::number(tempi.back(), 'f', 3) << " ms (goal: under 15 ms) [" << voci.first << " items, "
        << voci.second << " less a credit note]\n"
        << "  reading the records into items, once per held version: median "
        << QString::number(letture[letture.size() / 2], 'f', 3) << " ms of " << letture.size() << "\n";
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
