// Builds 10,000 invoice payloads of 1 to 50 rows with their totals and encodes
// each as the stored document JSON, then reads a year of 5,000 register entries;
// prints the time per invoice of both (goal: under 20 µs each).
#include "metro.h"
#include "backend/firestore_codec.h"
#include "core/models/fattura_doc.h"
#include "core/models/payload_fattura.h"
#include "core/models/totali_fattura.h"
#include "support/parti_di_prova.h"

#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>

namespace {

// Inputs are generated from an index and built in full before a clock starts, so their cost stays
// out of both figures. The first timed loop takes each DatiPayloadFattura through
// buildFatturaPayload, TotaliFattura::da and FirestoreCodec::encodeWriteBody; the second hands
// ready field maps to FatturaDoc::fromDoc. Both loops run over the same inputs several times and
// keep the fastest round. The sums and the byte count gathered inside the loops are printed, so
// the results are used and two runs can be compared for equal work.
const QDateTime kNow(QDate(2026, 3, 3), QTime(9, 30), Qt::UTC);
constexpr int kFatture = 10000;
constexpr int kVoci = 5000;
constexpr int kGiri = 5;

// The editor's inputs for invoice n: 1 to 50 rows, mixed rates, two instalments now and then.
DatiPayloadFattura dati(int n, const ValueMap& ced)
{
    DatiPayloadFattura d;
    d.cedente = ced;
    d.cliente.denominazione = QStringLiteral("Cliente %1 S.r.l.").arg(n % 120);
    d.cliente.piva = QStringLiteral("0%1").arg(1000000000 + n % 120);
    d.cliente.indirizzo = QStringLiteral("Corso Buenos Aires 20");
    d.cliente.cap = QStringLiteral("20124");
    d.cliente.comune = QStringLiteral("Milano");
    d.cliente.provincia = QStringLiteral("mi");
    d.cliente.nazione = QStringLiteral("IT");
    d.cliente.codiceDestinatario = QStringLiteral("M5UXCR1");
    d.data = QDate(2026, 1, 1).addDays(n % 365);
    d.numero = QString::number(n + 1);
    d.tipoDocumento = QStringLiteral("TD01");
    // Row counts cycle from 1 (n = 0) to 50 (n = 49). A cycle holds 1,275 rows, so 10,000 invoices
    // make 200 cycles and 255,000 rows.
    const int righe = 1 + n % 50;
    d.righe.reserve(righe);
    for (int i = 0; i < righe; ++i) {
        RigaFattura r;
        r.descrizione = QStringLiteral("Consulenza di sviluppo, fase %1").arg(i);
        r.quantita = 1 + i % 3;
        r.prezzoUnitario = 125.335 + i;
        // Rates rotate 0, 22, 10 by row index. Row 0 has rate 0, so each invoice carries at least
        // one row with a natura, and invoices of three rows or more mix all three rates.
        r.aliquota = i % 3 == 0 ? 0 : (i % 3 == 1 ? 22 : 10);
        if (r.aliquota == 0)
            r.natura = QStringLiteral("N2.2");
        d.righe.append(std::move(r));
    }
    d.modalita = QStringLiteral("MP05");
    d.iban = QStringLiteral("IT60X0542811101000000123456");
    d.beneficiario = QStringLiteral("Mario Rossi");
    // Instalment amounts are fixed and not derived from the rows; only the dates and the number of
    // instalments change with n.
    d.rate.append(RataFattura{d.data.addDays(30), 1000.0});
    if (n % 4 == 0)
        d.rate.append(RataFattura{d.data.addDays(60), 1000.0});
    d.note = QStringLiteral("Operazione effettuata ai sensi dell'art. 1, commi 54-89, L. 190/2014");
    return d;
}

ValueMap voce(int n)
{
    ValueMap m;
    // The sum is plain int arithmetic. The largest value here, 1767225600 + 4999 * 6001 =
    // 1797224599 for createdAt, still fits in 32 bits; a kVoci above some 63,000 would not.
    m.append(QStringLiteral("data"), RestTimestamp(1767225600 + n * 6000, 0));
    m.append(QStringLiteral("imponibile"), 1000.0 + n * 0.37);
    m.append(QStringLiteral("iva"), 220.0 + n * 0.08);
    m.append(QStringLiteral("importo"), 1220.0 + n * 0.45);
    m.append(QStringLiteral("numero"), QStringLiteral("2026/%1").arg(n));
    m.append(QStringLiteral("emessa"), n % 5 != 0);
    m.append(QStringLiteral("controparteNome"), QStringLiteral("Cliente %1 S.r.l.").arg(n % 120));
    // Both branches must be a Value for the conditional to compile. Every third entry gets an
    // empty one, so the reader also meets entries without this number.
    m.append(QStringLiteral("contropartePiva"), n % 3 ? Value(QStringLiteral("0%1").arg(1000000000 + n)) : Value());
    m.append(QStringLiteral("createdAt"), RestTimestamp(1767225600 + n * 6001, 512000000));
    m.append(QStringLiteral("pagata"), n % 2 == 0);
    m.append(QStringLiteral("id"), QStringLiteral("em_2026_%1").arg(n));
    return m;
}

} // namespace

int main()
{
    BancoMetro::stampa();
    QTextStream out(stdout);
    const ValueMap ced = cedenteMarioRossi();
    QList<DatiPayloadFattura> ingressi;
    ingressi.reserve(kFatture);
    qint64 righeTotali = 0;
    for (int n = 0; n < kFatture; ++n) {
        ingressi.append(dati(n, ced));
        righeTotali += ingressi.last().righe.size();
    }

    // Microseconds for a whole round; the start value only has to be higher than a real round.
    double migliore = 1e9;
    double controllo = 0;
    qint64 byte = 0;
    for (int g = 0; g < kGiri; ++g) {
        QElapsedTimer t;
        t.start();
        double somma = 0;
        qint64 b = 0;
        for (const DatiPayloadFattura& d : ingressi) {
            const PayloadFattura p = buildFatturaPayload(d);
            const TotaliFattura tot = TotaliFattura::da(d.righe);
            somma += tot.totale();
            ValueMap record;
            record.append(QStringLiteral("imponibile"), tot.imponibile);
            record.append(QStringLiteral("imposta"), tot.iva);
            record.append(QStringLiteral("totale"), tot.totale());
            record.append(QStringLiteral("payload"), p);
            b += FirestoreCodec::encodeWriteBody(record, kNow).size();
        }
        // The minimum is kept because interruptions by the system can only lengthen a round.
        migliore = std::min(migliore, t.nsecsElapsed() / 1e3);
        // The inputs are the same in each round, so the last round's sum and size stand for all of
        // them.
        controllo = somma;
        byte = b;
    }
    out << "payload + totals + stored JSON: " << kFatture << " invoices, " << righeTotali << " rows, " << byte / 1e6
        << " MB; best of " << kGiri << ": " << migliore / kFatture << " µs per invoice"
        << " (total " << QString::number(controllo, 'f', 2) << ")\n";

    QList<ValueMap> righe;
    righe.reserve(kVoci);
    for (int n = 0; n < kVoci; ++n)
        righe.append(voce(n));
    double miglioreLettura = 1e9;
    double iva = 0;
    // Twenty rounds here against five above. The printed round count repeats the expression kGiri
    // * 4, so the two have to change together.
    for (int g = 0; g < kGiri * 4; ++g) {
        QElapsedTimer t;
        t.start();
        double s = 0;
        for (const ValueMap& r : righe)
            s += FatturaDoc::fromDoc(r.value(u"id").toString(), r).mov().iva;
        miglioreLettura = std::min(miglioreLettura, t.nsecsElapsed() / 1e3);
        iva = s;
    }
    out << "FatturaDoc::fromDoc: " << kVoci << " register entries; best of " << kGiri * 4 << ": "
        << miglioreLettura / kVoci << " µs per entry (VAT " << QString::number(iva, 'f', 2) << ")\n";
    return 0;
}
