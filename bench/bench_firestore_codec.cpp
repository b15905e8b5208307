// Decodes a :runQuery reply of a year's issued invoices (10,000 unless given)
// into rows and encodes them back, and prints the throughput of both and the
// heap the decoded rows hold. A file given in place of the count is read as the
// reply (one saved from the application). Run it on one core: taskset -c N.
#include "metro.h"
#include "backend/firestore_codec.h"
#include "core/memoria_heap.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <malloc.h>

#include <algorithm>
#include <vector>

namespace {

// One fixed instant handed to each encode call, so the time at which the bench runs does not enter
// the encoded text through this argument.
const QDateTime kNow(QDate(2026, 3, 3), QTime(9, 30), Qt::UTC);

ValueMap riga(int i)
{
    ValueMap r;
    r.insert(QStringLiteral("descrizione"),
             Value(QStringLiteral("Consulenza di sviluppo software, fase %1 del progetto").arg(i)));
    r.insert(QStringLiteral("quantita"), Value(1.0 + i % 3));
    r.insert(QStringLiteral("prezzoUnitario"), Value(125.5 + i));
    r.insert(QStringLiteral("aliquota"), Value(i % 2 ? 22.0 : 0.0));
    r.insert(QStringLiteral("codice"), Value(QStringLiteral("SRV-%1").arg(i, 3, 10, QChar(u'0'))));
    if (i % 2 == 0)
        r.insert(QStringLiteral("natura"), Value("N2.2"));
    return r;
}

ValueMap payload(int n)
{
    ValueMap cedente{{"piva", "01234567890"},
                     {"codiceFiscale", "RSSMRA80A01H501U"},
                     {"denominazione", "Mario Rossi"},
                     {"regimeFiscale", "RF19"},
                     {"indirizzo", "Via Roma 1"},
                     {"cap", "00100"},
                     {"comune", "Roma"},
                     {"provincia", "RM"},
                     {"nazione", "IT"}};
    // The remainder limits the year to 120 customers, so names and numbers repeat across
    // documents: 5 and 125 both give "Cliente 5 S.r.l." and "01000000005".
    ValueMap cessionario{{"denominazione", QStringLiteral("Cliente %1 S.r.l.").arg(n % 120)},
                         {"piva", QStringLiteral("0%1").arg(1000000000 + n % 120)},
                         {"indirizzo", "Corso Buenos Aires 20"},
                         {"cap", "20124"},
                         {"comune", "Milano"},
                         {"provincia", "MI"},
                         {"nazione", "IT"},
                         {"codiceDestinatario", "M5UXCR1"},
                         {"pec", "amministrazione@pec.cliente.it"}};
    ValueList righe;
    // Three to five lines a document, by its number: n = 4 gives 3 + 1 = 4 lines. Neighbouring
    // documents therefore differ in size.
    for (int i = 0; i < 3 + n % 3; ++i)
        righe.append(Value(riga(i)));
    ValueMap pagamento{{"modalita", "MP05"},
                       {"condizioni", "TP02"},
                       {"iban", "IT60X0542811101000000123456"},
                       {"beneficiario", "Mario Rossi"},
                       {"rate", ValueList{ValueMap{{"scadenza", "2026-04-02"}, {"importo", 1220.0}}}}};
    ValueMap p;
    p.insert(QStringLiteral("progressivo"), Value(n));
    p.insert(QStringLiteral("numero"), Value(QString::number(n)));
    p.insert(QStringLiteral("data"), Value("2026-03-03"));
    p.insert(QStringLiteral("tipoDocumento"), Value("TD01"));
    p.insert(QStringLiteral("divisa"), Value("EUR"));
    p.insert(QStringLiteral("cedente"), Value(cedente));
    p.insert(QStringLiteral("cessionario"), Value(cessionario));
    p.insert(QStringLiteral("righe"), Value(righe));
    p.insert(QStringLiteral("pagamento"), Value(pagamento));
    p.insert(QStringLiteral("note"), Value("Operazione effettuata ai sensi dell'art. 1, commi 54-89, L. 190/2014"));
    return p;
}

// An issued-invoice record with its keys in the record's order.
ValueMap emessa(int n)
{
    const RestTimestamp data(1772530200 + n * 60, 0);
    ValueMap m;
    m.insert(QStringLiteral("numero"), Value(QStringLiteral("2026/%1").arg(n)));
    m.insert(QStringLiteral("data"), Value(data));
    m.insert(QStringLiteral("clienteNome"), Value(QStringLiteral("Cliente %1 S.r.l.").arg(n % 120)));
    m.insert(QStringLiteral("imponibile"), Value(1000.0 + n * 0.37));
    m.insert(QStringLiteral("imposta"), Value(220.0 + n * 0.08));
    m.insert(QStringLiteral("totale"), Value(1220.0 + n * 0.45));
    m.insert(QStringLiteral("attivitaId"), Value("62.01.00"));
    m.insert(QStringLiteral("sdiStatus"), Value("CONSEGNATA"));
    m.insert(QStringLiteral("tipoDocumento"), Value("TD01"));
    // The identifier starts above the 32-bit range, so it has to survive the round trip as a
    // 64-bit integer; narrowing it would fail the row comparison in main.
    m.insert(QStringLiteral("rispostaSdi"), Value(ValueMap{{"uuid", QStringLiteral("6f1c2a%1-sdi").arg(n)},
                                                           {"stato", "CONSEGNATA"},
                                                           {"identificativoSdi", qint64(9000000000LL + n)}}));
    m.insert(QStringLiteral("payload"), Value(payload(n)));
    m.insert(QStringLiteral("pagata"), Value(n % 4 == 0));
    // An unpaid record keeps the key with an empty value instead of leaving it out. The decoder
    // must give that empty entry back, or the comparison in main fails.
    m.insert(QStringLiteral("dataPagamento"),
             n % 4 == 0 ? Value(RestTimestamp(1772530200 + n * 90, 123456000)) : Value());
    m.insert(QStringLiteral("createdAt"), Value(RestTimestamp(1772530200 + n * 61, 512000000)));
    return m;
}

// The wrapper is written by hand and only the fields go through the codec, appended straight to
// the same buffer. An empty list gives "[]".
QByteArray queryReply(const QList<ValueMap>& docs)
{
    QByteArray out("[");
    for (qsizetype i = 0; i < docs.size(); ++i) {
        if (i > 0)
            out.append(',');
        out.append("{\"document\":{\"name\":\"projects/brivana-app/databases/(default)/documents/users/"
                   "Xq3bL0rUq9aZ/fatture_emesse/fatture_2026_");
        out.append(QByteArray::number(i));
        out.append("\",\"fields\":");
        FirestoreCodec::encodeFields(out, docs[i], kNow);
        // The first closing brace ends the document and the last one ends the array element, so
        // "readTime" sits beside the document, not within it.
        out.append(",\"createTime\":\"2026-03-03T09:30:00.123456Z\",\"updateTime\":\"2026-03-03T09:30:00.123456Z\"},"
                   "\"readTime\":\"2026-03-03T10:00:00.000001Z\"}");
    }
    out.append(']');
    return out;
}

// Bytes the heap holds now, small blocks and mapped ones.
qint64 heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    // The casts make the counts signed, so that a difference between two readings can go below
    // zero instead of wrapping round.
    return qint64(m.uordblks) + qint64(m.hblkhd);
}

// What the network layer hands over: a buffer of its own, not shared.
QByteArray freshReply(const QByteArray& reply)
{
    // Building from pointer and length copies the bytes; copying the QByteArray itself would only
    // share them with the caller's reply.
    return QByteArray(reply.constData(), reply.size());
}

} // namespace

int main(int argc, char** argv)
{
    // The heap as the application sets it.
    MemoriaHeap::trattieni();
    BancoMetro::stampa();
    QTextStream out(stdout);
    // A reply saved from the real application may stand in for the generated one.
    const QString given = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const bool fromFile = QFileInfo(given).isFile();
    // Text that is not a number, zero and negative counts all become 1, so the generated list has
    // a first and a last document and the bytes-per-document division has a divisor. For a file
    // the count is set after decoding it.
    int count = fromFile ? 0 : argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    QByteArray reply;
    QList<ValueMap> first;
    if (fromFile) {
        QFile file(given);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(given));
        reply = file.readAll();
        count = int(FirestoreCodec::decodeQuery(freshReply(reply)).size());
    } else {
        QList<ValueMap> docs;
        for (int n = 0; n < count; ++n)
            docs.append(emessa(n));
        reply = queryReply(docs);
        // Only the two end documents are kept for the later comparison; the rest are released with
        // this block, before the heap baseline is read.
        first = {docs.first(), docs.last()};
    }
    out << "reply: " << count << " documents, " << reply.size() / 1e6 << " MB"
        << (fromFile ? " (from " + given + ")" : QString()) << "\n";

    // The heap the rows hold, measured on the first decode with nothing else alive.
    const qint64 heapBefore = heapInUse();
    QList<ValueMap> rows = FirestoreCodec::decodeQuery(freshReply(reply));
    const qint64 heapRows = heapInUse() - heapBefore;
    rows.clear();
    // Measured against the same baseline as the rows, so this is what decoding leaves allocated
    // after they are cleared.
    const qint64 heapAfter = heapInUse() - heapBefore;

    const int rounds = 15;
    std::vector<double> decodes;
    for (int r = 0; r < rounds; ++r) {
        QByteArray body = freshReply(reply);
        // Drops the previous round's rows before the clock starts; otherwise the timed assignment
        // below would also pay for destroying them.
        rows = QList<ValueMap>();
        QElapsedTimer t;
        t.start();
        rows = FirestoreCodec::decodeQuery(std::move(body));
        decodes.push_back(t.nsecsElapsed() / 1e9);
    }
    std::sort(decodes.begin(), decodes.end());
    ValueMap lastRow = rows.last();
    // The decoder adds "id", which the source documents do not have. It is removed from copies, so
    // the rows themselves keep it.
    lastRow.remove(u"id");
    ValueMap firstRow = rows.first();
    firstRow.remove(u"id");
    // The file test must come before the comparisons, because "first" is empty for a saved reply;
    // such a run checks the count alone.
    if (rows.size() != count || (!fromFile && (firstRow != first.first() || lastRow != first.last())))
        qFatal("decoded rows differ from the documents");
    // Keeps the whole-buffer result as the reference for the rows read in parts.
    const QList<ValueMap> whole = rows;

    // As the network thread hands it over: 64 KB parts fed, the time until the last row is in.
    std::vector<double> fed;
    for (int r = 0; r < rounds; ++r) {
        rows = QList<ValueMap>();
        QElapsedTimer t;
        t.start();
        // A new reader each round starts without state from the last reply, and its construction
        // is part of the measured time.
        FirestoreCodec::QueryReader reader;
        constexpr qsizetype kPart = 64 * 1024;
        // The last part is cut to what remains: 150,000 bytes are fed as 65,536, 65,536 and
        // 18,928.
        for (qsizetype at = 0; at < reply.size(); at += kPart)
            reader.feed(reply.constData() + at, std::min(kPart, reply.size() - at));
        rows = reader.finish();
        fed.push_back(t.nsecsElapsed() / 1e9);
    }
    std::sort(fed.begin(), fed.end());
    // Here each row is compared in full, "id" included, also when the reply came from a file.
    if (rows != whole)
        qFatal("rows read in parts differ from the documents");

    // Starts far above a real round, so the first measurement replaces it.
    double bestEncode = 1e9;
    qint64 encodedBytes = 0;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        qint64 bytes = 0;
        // Each body is discarded once its size is added, so the time covers building and freeing
        // it. The sum gives the bytes for the throughput.
        for (const ValueMap& row : rows)
            bytes += FirestoreCodec::encodeWriteBody(row, kNow).size();
        bestEncode = std::min(bestEncode, t.nsecsElapsed() / 1e9);
        encodedBytes = bytes;
    }

    // The list is sorted and has 15 entries, so index 7 is the middle one and the front is the
    // fastest.
    const double median = decodes[decodes.size() / 2];
    // Throughput is megabytes over seconds: 50 MB in 0.125 s prints 400 MB/s.
    out << "decode: median " << median * 1e3 << " ms, " << reply.size() / 1e6 / median << " MB/s; best "
        << decodes.front() * 1e3 << " ms, " << reply.size() / 1e6 / decodes.front() << " MB/s (goal: 400 MB/s)\n";
    const double fedMedian = fed[fed.size() / 2];
    out << "decode in 64 KB parts: median " << fedMedian * 1e3 << " ms, " << reply.size() / 1e6 / fedMedian
        << " MB/s; best " << fed.front() * 1e3 << " ms\n";
    // The per-document figure is an integer division, so fractions of a byte are dropped.
    out << "decoded rows hold " << heapRows / 1e6 << " MB of heap (" << heapRows / count << " bytes a document); "
        << heapAfter / 1e6 << " MB stay held once they are dropped\n";
    out << "encode: " << bestEncode * 1e3 << " ms, " << encodedBytes / 1e6 / bestEncode << " MB/s ("
        << encodedBytes / 1e6 << " MB written)\n";
    return 0;
}
