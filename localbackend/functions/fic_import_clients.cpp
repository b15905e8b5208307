/*
 * Copies a fixed set of sample clients and products into the caller's own collections, each as one
 * document at users/{uid}/.../{id}. Both functions first ask FicSandbox whether the account is
 * linked, then build a plain map per row and pass it to scrivi, which merges it into the stored
 * document. They differ in their answer: the client import also returns the ids it wrote, the
 * product import just the count.
 */
#include "localbackend/document_store.h"
#include "localbackend/functions/builtin_functions.h"
#include "localbackend/functions/fic_sandbox.h"
#include "localbackend/functions/function_registry.h"
#include "localbackend/functions/typed_value_conversions.h"
#include "localbackend/server_clock.h"

#include <QDateTime>
#include <QDebug>

// The sandbox account's clients and products: fixed ids, so a second import
// overwrites the first instead of doubling it.
namespace {

// The `id` becomes the last part of the document path, so changing one makes the next import add a
// second document beside the old one. The numeric codes are text because several begin with a
// zero, which a number would lose.
struct ClienteFic
{
    const char* id;
    const char* denominazione;
    const char* piva;
    const char* comune;
    const char* provincia;
    const char* codiceDestinatario;
};

constexpr ClienteFic kClienti[] = {
    {"fic_c1", "Studio Grafico Lumen (sandbox FiC)", "04512370965", "Monza", "MB", "M5UXCR1"},
    {"fic_c2", "Officine Valsesia S.r.l. (sandbox FiC)", "02876540032", "Varallo", "VC", "0000000"},
    {"fic_c3", "Bottega Verde Aurora (sandbox FiC)", "03398710487", "Firenze", "FI", "KRRH6B9"},
};

// `unita` may be null, as in fic_p2, and has to go through testoOpzionale; the other texts are
// converted directly and must be set.
struct ProdottoFic
{
    const char* id;
    const char* codice;
    const char* descrizione;
    double prezzo;
    double aliquota;
    const char* unita;
};

constexpr ProdottoFic kProdotti[] = {
    {"fic_p1", "FIC-CONS", "Consulenza oraria (sandbox FiC)", 60.0, 22, "ore"},
    {"fic_p2", "FIC-PROG", "Progetto grafico (sandbox FiC)", 450.0, 22, nullptr},
    {"fic_p3", "FIC-MANU", "Manutenzione mensile (sandbox FiC)", 120.0, 22, "mesi"},
};

// Merges instead of replacing: the fields in `campi` overwrite those of the same name, and others
// already in the document stay. A document that does not exist yet starts empty, with `micros` as
// both of its times.
void scrivi(FunctionContext& ctx, const QString& path, const ValueMap& campi, qint64 micros)
{
    StoredDocument doc = ctx.documents.get(path).value_or(StoredDocument{path, {}, micros, micros});
    for (const auto& [k, v] : TypedValue::campi(campi))
        doc.fields.insert(k, v);
    doc.updateMicros = micros;
    ctx.documents.put(doc);
}

// A null pointer becomes an empty Value, which keeps a missing unit distinct from an empty text.
Value testoOpzionale(const char* t)
{
    return t ? Value(QString::fromUtf8(t)) : Value();
}

} // namespace

void registerFicImportClients(FunctionRegistry& registry)
{
    registry.add(QStringLiteral("ficImportClients"), [](FunctionContext& ctx, const Value&) -> Value {
        // nonCollegato throws and does not return, so no document is written for an account
        // without a link.
        if (!FicSandbox::collegato(ctx.documents, ctx.uid))
            FicSandbox::nonCollegato(QStringLiteral("i clienti"));
        qint64 importati = 0;
        ValueList scritti;
        for (const ClienteFic& c : kClienti) {
            // The clock is read once per client, so the document's updateMicros and its
            // `updatedAt` field come from the same instant.
            const qint64 micros = ctx.clock.nowMicros();
            ValueMap m;
            m.append(QStringLiteral("denominazione"), QString::fromUtf8(c.denominazione));
            m.append(QStringLiteral("piva"), QString::fromUtf8(c.piva));
            // The sample data has one number per client, and it fills both the VAT number and the
            // tax code.
            m.append(QStringLiteral("codiceFiscale"), QString::fromUtf8(c.piva));
            // The sample account has no value for this field, nor for the others set to Value()
            // below; they are passed on as empty rather than left out of the map.
            m.append(QStringLiteral("indirizzo"), Value());
            m.append(QStringLiteral("cap"), Value());
            m.append(QStringLiteral("comune"), QString::fromUtf8(c.comune));
            m.append(QStringLiteral("provincia"), QString::fromUtf8(c.provincia));
            m.append(QStringLiteral("nazione"), QStringLiteral("IT"));
            m.append(QStringLiteral("codiceDestinatario"), QString::fromUtf8(c.codiceDestinatario));
            m.append(QStringLiteral("pec"), Value());
            m.append(QStringLiteral("email"), Value());
            m.append(QStringLiteral("telefono"), Value());
            m.append(QStringLiteral("fonte"), QStringLiteral("fic"));
            // QDateTime counts milliseconds, so the last three digits of the microseconds are
            // dropped: 1700000000123456 becomes 1700000000123.
            m.append(QStringLiteral("updatedAt"), QDateTime::fromMSecsSinceEpoch(micros / 1000, Qt::UTC));
            scrivi(ctx, QStringLiteral("users/%1/clienti_anagrafica/%2").arg(ctx.uid, QLatin1String(c.id)), m, micros);
            scritti.append(QString::fromLatin1(c.id));
            ++importati;
        }
        qInfo().noquote()
            << QStringLiteral("[functions] ficImportClients: %1 sandbox clients for %2").arg(importati).arg(ctx.uid);
        // The clients written, for the caller's copy of the registry.
        return ValueMap{{"importati", importati},
                        {"sandbox", true},
                        {"scritti", ValueMap{{"clienti_anagrafica", scritti}}}};
    });
}

void registerFicImportProducts(FunctionRegistry& registry)
{
    registry.add(QStringLiteral("ficImportProducts"), [](FunctionContext& ctx, const Value&) -> Value {
        if (!FicSandbox::collegato(ctx.documents, ctx.uid))
            FicSandbox::nonCollegato(QStringLiteral("i prodotti"));
        qint64 importati = 0;
        // Same steps as for the clients, but without an `updatedAt` field: here the time of the
        // import is kept just in updateMicros.
        for (const ProdottoFic& p : kProdotti) {
            const qint64 micros = ctx.clock.nowMicros();
            ValueMap m;
            m.append(QStringLiteral("codice"), QString::fromUtf8(p.codice));
            m.append(QStringLiteral("descrizione"), QString::fromUtf8(p.descrizione));
            m.append(QStringLiteral("prezzoUnitario"), p.prezzo);
            m.append(QStringLiteral("aliquota"), p.aliquota);
            m.append(QStringLiteral("unitaMisura"), testoOpzionale(p.unita));
            scrivi(ctx, QStringLiteral("users/%1/listino_prodotti/%2").arg(ctx.uid, QLatin1String(p.id)), m, micros);
            ++importati;
        }
        qInfo().noquote()
            << QStringLiteral("[functions] ficImportProducts: %1 sandbox products for %2").arg(importati).arg(ctx.uid);
        return ValueMap{{"importati", importati}, {"sandbox", true}};
    });
}
