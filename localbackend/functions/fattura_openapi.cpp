#include "localbackend/crypto.h"
#include "localbackend/database.h"
#include "localbackend/document_store.h"
#include "localbackend/functions/archivio_fatture_sandbox.h"
#include "localbackend/functions/builtin_functions.h"
#include "localbackend/functions/fatturapa_payload.h"
#include "localbackend/functions/fatturapa_validator.h"
#include "localbackend/functions/fatturapa_writer.h"
#include "localbackend/functions/function_registry.h"
#include "localbackend/functions/notifiche.h"
#include "localbackend/server_clock.h"

#include <QDebug>

namespace {

// Ten letters and digits: the transmission's progressive and the sandbox id in one.
QString nuovoProgressivo()
{
    static const char alfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString out;
    for (char c : Crypto::randomBytes(10))
        out += QLatin1Char(alfabeto[static_cast<unsigned char>(c) % (sizeof alfabeto - 1)]);
    return out;
}

ValueMap fatturaDa(const Value& data)
{
    const Value fattura = data.toMap().value(u"payload").toMap().value(u"fattura");
    if (!fattura.isMap())
        throw FunctionError(QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Manca la fattura da inviare."));
    return fattura.toMap();
}

ValueList comeLista(const QStringList& testi)
{
    ValueList out;
    for (const QString& t : testi)
        out << Value(t);
    return out;
}

// The exchange takes one invoice of a supplier with a given number, date and
// type once: a second one is refused with its code for a duplicate, 00404.
void segnaNonDuplicata(FunctionContext& ctx, const FatturaPa& fattura, const QString& id)
{
    Database& db = ctx.documents.database();
    db.exec("CREATE TABLE IF NOT EXISTS sdi_sandbox_sent (uid TEXT NOT NULL, fornitore TEXT NOT NULL, "
            "numero TEXT NOT NULL, data TEXT NOT NULL, tipo TEXT NOT NULL, id TEXT NOT NULL, "
            "PRIMARY KEY (uid, fornitore, numero, data, tipo))");
    const QString piva = fattura.cedente.piva.trimmed().toUpper();
    const QString fornitore = piva.isEmpty() ? fattura.cedente.codiceFiscale.trimmed().toUpper() : piva;
    Statement st = db.prepare("SELECT 1 FROM sdi_sandbox_sent WHERE uid = ? AND fornitore = ? AND numero = ? "
                              "AND data = ? AND tipo = ?");
    st.bindAll(ctx.uid, fornitore, fattura.numero, fattura.data, fattura.tipoDocumento);
    if (st.step())
        throw FunctionError(QStringLiteral("FAILED_PRECONDITION"),
                            QStringLiteral("Scarto SdI 00404 (fattura duplicata): la fattura n. %1 del %2 (%3) di "
                                           "questo cedente è già stata inviata (sandbox locale).")
                                .arg(fattura.numero, fattura.data, fattura.tipoDocumento));
    db.prepare("INSERT INTO sdi_sandbox_sent (uid, fornitore, numero, data, tipo, id) VALUES (?, ?, ?, ?, ?, ?)")
        .bindAll(ctx.uid, fornitore, fattura.numero, fattura.data, fattura.tipoDocumento, id)
        .run();
}

Value valida(const ValueMap& payload)
{
    const QStringList errori = erroriFatturaPa(FatturaPa::da(payload));
    return ValueMap{{"valid", errori.isEmpty()}, {"errors", comeLista(errori)}};
}

// The sandbox SdI takes every valid invoice: the document is rendered, kept for
// its owner and reported as sent, saying plainly that nothing left this machine.
Value crea(FunctionContext& ctx, const ValueMap& payload)
{
    const FatturaPa fattura = FatturaPa::da(payload);
    const QStringList errori = erroriFatturaPa(fattura);
    if (!errori.isEmpty())
        throw FunctionError(QStringLiteral("FAILED_PRECONDITION"),
                            QStringLiteral("La fattura non è valida: %1").arg(errori.join(u' ')));
    const QString id = nuovoProgressivo();
    segnaNonDuplicata(ctx, fattura, id);
    const OriginaleSandbox originale{id, nomeFileFatturaPa(fattura, id), QStringLiteral("application/xml"),
                                     scriviFatturaPa(fattura, id)};
    const qint64 ora = ctx.clock.nowMicros();
    ArchivioFattureSandbox(ctx.documents.database()).salva(ctx.uid, originale, ora);
    // A credit note names itself in the notice, as it does on its PDF.
    const bool nota = fattura.tipoDocumento.startsWith(u"TD04");
    Notifiche::scriviNotifica(ctx.documents, ctx.clock, ctx.uid,
                              nota ? QStringLiteral("Nota di credito emessa") : QStringLiteral("Fattura emessa"),
                              (nota ? QStringLiteral("La nota di credito %1 è stata inviata allo SdI (sandbox locale).")
                                    : QStringLiteral("La fattura %1 è stata inviata allo SdI (sandbox locale)."))
                                  .arg(fattura.numero),
                              QStringLiteral("fattura_emessa"));
    qInfo().noquote()
        << QStringLiteral("[functions] fatturaOpenapi: invoice %1 of %2 kept as %3").arg(fattura.numero, ctx.uid, id);
    return ValueMap{{"data", ValueMap{{"id", id},
                                      {"sdi_status", QStringLiteral("Inviata")},
                                      {"nome_file", originale.nomeFile},
                                      {"sandbox", true},
                                      {"nota", QStringLiteral("Sandbox locale: la fattura non è stata trasmessa "
                                                              "allo SdI.")}}}};
}

} // namespace

// fatturaOpenapi: the e-invoicing intermediary as a sandbox. "invoice_validate"
// runs the checks the SdI would refuse the invoice for; "invoice_create" runs
// them too and, when they pass, keeps the FatturaPA document for fatturaOriginale.
void registerFatturaOpenapi(FunctionRegistry& registry)
{
    registry.add(QStringLiteral("fatturaOpenapi"), [](FunctionContext& ctx, const Value& data) -> Value {
        const QString op = data.toMap().value(u"op").toString();
        if (op == u"invoice_validate")
            return valida(fatturaDa(data));
        if (op == u"invoice_create")
            return crea(ctx, fatturaDa(data));
        throw FunctionError(
            QStringLiteral("INVALID_ARGUMENT"),
            QStringLiteral("Operazione «%1» sconosciuta: servono invoice_validate o invoice_create.").arg(op));
    });
}
