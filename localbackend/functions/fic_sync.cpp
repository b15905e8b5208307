/*
 * Writes a fixed set of sample invoices into the caller's register, as if they had been fetched
 * from the linked account. For each one dataDocumento turns an age in days into a date, voce
 * builds the fields with their amounts, and the callback lays them over the document already
 * stored. After the loop FicSandbox records the time of the sync, and the answer gives the counts
 * and the ids written.
 */
#include "core/money.h"
#include "localbackend/document_store.h"
#include "localbackend/functions/builtin_functions.h"
#include "localbackend/functions/fic_sandbox.h"
#include "localbackend/functions/function_registry.h"
#include "localbackend/functions/typed_value_conversions.h"
#include "localbackend/server_clock.h"

#include <QDateTime>
#include <QDebug>

namespace {

// A few documents of the sandbox account, dated back from today within the year.
struct DocumentoFic
{
    // Used as the last part of the document path, so it must stay the same from one sync to the
    // next.
    const char* id;
    // True for an invoice issued by the user, false for one received; it also picks the counter
    // raised in the answer.
    bool emessa;
    int giorniFa;
    const char* numero;
    const char* controparte;
    const char* piva;
    double imponibile;
};

constexpr DocumentoFic kDocumenti[] = {
    {"fic_e1", true, 40, "FIC-1", "Studio Grafico Lumen (sandbox FiC)", "04512370965", 800.0},
    {"fic_e2", true, 21, "FIC-2", "Officine Valsesia S.r.l. (sandbox FiC)", "02876540032", 1250.0},
    {"fic_e3", true, 6, "FIC-3", "Bottega Verde Aurora (sandbox FiC)", "03398710487", 320.0},
    {"fic_r1", false, 30, "A/118", "Cartoleria Centrale (sandbox FiC)", "01938270156", 95.0},
    {"fic_r2", false, 12, "2026-77", "Rete Dati Web S.r.l. (sandbox FiC)", "05567120961", 240.0},
};

// A date that falls in an earlier year becomes 1 January of this one. On 20 January 2026, 40 days
// back is 11 December 2025 and gives 1 January 2026, while 6 days back stays 14 January.
QDateTime dataDocumento(const QDateTime& adesso, int giorniFa)
{
    const QDate oggi = adesso.date();
    QDate d = oggi.addDays(-giorniFa);
    if (d.year() != oggi.year())
        d = QDate(oggi.year(), 1, 1);
    // Noon UTC keeps the calendar day the same when the date is shown in a time zone up to eleven
    // hours away on either side.
    return QDateTime(d, QTime(12, 0), Qt::UTC);
}

ValueMap voce(const DocumentoFic& f, const QDateTime& data, const QDateTime& adesso)
{
    // The tax is rounded before it is added, so the stored net amount and tax add up to the stored
    // total: 95.00 gives 20.90 and 115.90.
    const double iva = Money::roundCents(f.imponibile * 0.22);
    ValueMap m;
    m.append(QStringLiteral("data"), data);
    m.append(QStringLiteral("imponibile"), f.imponibile);
    m.append(QStringLiteral("iva"), iva);
    m.append(QStringLiteral("importo"), Money::roundCents(f.imponibile + iva));
    m.append(QStringLiteral("numero"), QString::fromUtf8(f.numero));
    m.append(QStringLiteral("emessa"), f.emessa);
    m.append(QStringLiteral("controparteNome"), QString::fromUtf8(f.controparte));
    m.append(QStringLiteral("contropartePiva"), QString::fromUtf8(f.piva));
    // Counted from the document date after its correction to this year. An invoice dated 40 days
    // ago was therefore due 10 days ago, and one dated 6 days ago is due in 24.
    m.append(QStringLiteral("scadenza"), data.addDays(30));
    m.append(QStringLiteral("origine"), QStringLiteral("fic"));
    m.append(QStringLiteral("updatedAt"), adesso);
    return m;
}

} // namespace

// ficSync: the sandbox account's issued and received invoices into the register,
// under fixed ids so a second sync updates them instead of doubling the year;
// what the user set on an entry (payment state, cost centre) stays. `scritti`
// names the entries written, for the caller's copy of the register.
void registerFicSync(FunctionRegistry& registry)
{
    registry.add(QStringLiteral("ficSync"), [](FunctionContext& ctx, const Value&) -> Value {
        if (!FicSandbox::collegato(ctx.documents, ctx.uid))
            FicSandbox::nonCollegato(QStringLiteral("le fatture"));
        qint64 emesse = 0, ricevute = 0;
        ValueList scritti;
        for (const DocumentoFic& f : kDocumenti) {
            const qint64 micros = ctx.clock.nowMicros();
            const QDateTime adesso = QDateTime::fromMSecsSinceEpoch(micros / 1000, Qt::UTC);
            const QString path = QStringLiteral("users/%1/fatture/%2").arg(ctx.uid, QLatin1String(f.id));
            StoredDocument doc = ctx.documents.get(path).value_or(StoredDocument{path, {}, micros, micros});
            // Set on the first sync alone, so later ones keep the original creation time while
            // `updatedAt` moves on.
            if (!doc.fields.contains(u"createdAt"))
                doc.fields.insert(QStringLiteral("createdAt"), TypedValue::tipizzato(adesso));
            // Only the keys built by voce are overwritten. A key added there would from then on
            // replace whatever the user had stored under that name.
            for (const auto& [k, v] : TypedValue::campi(voce(f, dataDocumento(adesso, f.giorniFa), adesso)))
                doc.fields.insert(k, v);
            doc.updateMicros = micros;
            ctx.documents.put(doc);
            scritti.append(QString::fromLatin1(f.id));
            ++(f.emessa ? emesse : ricevute);
        }
        // Placed after the loop, so an exception while writing an invoice leaves the time of the
        // previous sync in place.
        FicSandbox::segnaSincronizzazione(ctx.documents, ctx.clock, ctx.uid);
        qInfo().noquote() << QStringLiteral("[functions] ficSync: %1 issued, %2 received sandbox invoices for %3")
                                 .arg(emesse)
                                 .arg(ricevute)
                                 .arg(ctx.uid);
        return ValueMap{{"emesse", emesse},
                        {"ricevute", ricevute},
                        {"sandbox", true},
                        {"scritti", ValueMap{{"fatture", scritti}}}};
    });
}
