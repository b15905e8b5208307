#include "core/models/fattura_doc.h"
#include "core/models/fattura_emessa.h"
#include "core/models/payload_fattura.h"
#include "core/models/totali_fattura.h"
#include "core/money.h"
#include "localbackend/crypto.h"
#include "localbackend/database.h"
#include "localbackend/document_store.h"
#include "localbackend/functions/archivio_fatture_sandbox.h"
#include "localbackend/functions/builtin_functions.h"
#include "localbackend/functions/function_registry.h"
#include "localbackend/functions/inbox_sandbox.h"
#include "localbackend/functions/typed_value_conversions.h"
#include "localbackend/server_clock.h"

#include <QDateTime>
#include <QDebug>
#include <QSet>

namespace {

// Who the caller is on an invoice: the VAT number and tax code of their profile.
struct IdentitaFiscale
{
    QString piva;          // digits, no country code
    QString codiceFiscale; // upper case
};

// Only texts count: an absent or null identifier matches nothing.
QString testo(const ValueMap& m, QStringView chiave)
{
    const Value v = m.value(chiave);
    return v.isString() ? v.toString().trimmed() : QString();
}

QString senzaPaese(QString id)
{
    id = id.trimmed().toUpper().remove(u' ');
    if (id.size() > 11 && id.startsWith(QLatin1String("IT")))
        id = id.mid(2);
    return id;
}

IdentitaFiscale identitaDi(const FunctionContext& ctx)
{
    const std::optional<StoredDocument> utente = ctx.documents.get(QStringLiteral("users/") + ctx.uid);
    const ValueMap profilo = utente ? TypedValue::semplice(utente->fields.value(u"profilo")).toMap() : ValueMap();
    return IdentitaFiscale{senzaPaese(testo(profilo, u"pIva")), testo(profilo, u"codiceFiscale").toUpper()};
}

bool intestataA(const ValueMap& payload, const IdentitaFiscale& io)
{
    const ValueMap cliente = payload.value(u"cessionario").toMap();
    const QString piva = senzaPaese(testo(cliente, u"piva"));
    const QString cf = testo(cliente, u"codiceFiscale").toUpper();
    return (!io.piva.isEmpty() && (piva == io.piva || cf == io.piva)) ||
           (!io.codiceFiscale.isEmpty() && cf == io.codiceFiscale);
}

QDateTime mezzanotte(const QString& iso)
{
    const QDate d = QDate::fromString(iso.left(10), Qt::ISODate);
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

// The register's received entry: amounts from the rows, a credit note's negative,
// the first instalment with a date as the due date, and the payload whole.
ValueMap voceRegistro(const ValueMap& payload, const QString& idSdi, const QDateTime& adesso)
{
    const QDateTime data = mezzanotte(payload.value(u"data").toString());
    TotaliFattura totali = TotaliFattura::da(righeDaPayload(payload));
    double totale = totali.totale();
    // The document's own totals, when the reader found them, over the rows' sum.
    if (const ValueMap propri = payload.value(u"totali").toMap(); propri.value(u"totale").isNumber()) {
        totali = TotaliFattura{propri.value(u"imponibile").toDouble(0), propri.value(u"iva").toDouble(0)};
        totale = propri.value(u"totale").toDouble(0);
    }
    const double segno = payload.value(u"tipoDocumento").toString().startsWith(u"TD04") ? -1.0 : 1.0;
    const ValueMap cedente = payload.value(u"cedente").toMap();
    ValueMap m;
    m.append(QStringLiteral("data"), data);
    m.append(QStringLiteral("imponibile"), Money::roundCents(totali.imponibile) * segno);
    m.append(QStringLiteral("iva"), Money::roundCents(totali.iva) * segno);
    m.append(QStringLiteral("importo"), totale * segno);
    const QString numero = payload.value(u"numero").toString();
    m.append(QStringLiteral("numero"), numero.isEmpty() ? Value() : Value(numero));
    m.append(QStringLiteral("emessa"), false);
    const QString nome = cedente.value(u"denominazione").toString();
    m.append(QStringLiteral("controparteNome"), nome.isEmpty() ? Value() : Value(nome));
    m.append(QStringLiteral("contropartePiva"), cedente.contains(u"piva") ? cedente.value(u"piva") : Value());
    m.append(QStringLiteral("createdAt"), adesso);
    for (const Value& r : payload.value(u"pagamento").toMap().value(u"rate").toList()) {
        const QDateTime scadenza = mezzanotte(r.toMap().value(u"scadenza").toString());
        if (scadenza.isValid()) {
            m.append(QStringLiteral("scadenza"), scadenza);
            break;
        }
    }
    m.append(QStringLiteral("sdiStatus"), QStringLiteral("Ricevuta"));
    m.append(QStringLiteral("openapiId"), idSdi);
    m.append(QStringLiteral("payload"), payload);
    return m;
}

// "ric_" + the supplier's VAT number + "_" + the register id of date and number,
// as the collections screen keys a received invoice it imports: the same invoice
// read both ways is one entry.
QString idVoce(const ValueMap& payload)
{
    const QString piva = FatturaEmessa::numeroPulito(testo(payload.value(u"cedente").toMap(), u"piva"));
    const QDateTime data = mezzanotte(payload.value(u"data").toString());
    return QStringLiteral("ric_") + (piva.isEmpty() ? QStringLiteral("x") : piva) + u'_' +
           FatturaDoc::idEmessa(data, payload.value(u"numero").toString(), payload.value(u"tipoDocumento").toString());
}

// Written over an entry already there: its payment state and cost centre stay.
void scrivi(FunctionContext& ctx, const QString& id, const ValueMap& voce, qint64 micros)
{
    const QString path = QStringLiteral("users/%1/fatture/%2").arg(ctx.uid, id);
    std::optional<StoredDocument> doc = ctx.documents.get(path);
    StoredDocument next = doc.value_or(StoredDocument{path, {}, micros, micros});
    for (const auto& [k, v] : TypedValue::campi(voce))
        next.fields.insert(k, v);
    next.updateMicros = micros;
    ctx.documents.put(next);
}

// An entry an earlier sync already received: it carries the sandbox's SdI id.
bool giaRicevuta(FunctionContext& ctx, const QString& id)
{
    const std::optional<StoredDocument> doc = ctx.documents.get(QStringLiteral("users/%1/fatture/%2").arg(ctx.uid, id));
    return doc && TypedValue::semplice(doc->fields.value(u"openapiId")).toString().startsWith(u"RIC");
}

QString nuovoIdSdi()
{
    return QStringLiteral("RIC") + Crypto::randomId(12).toUpper();
}

} // namespace

// fatturePassiveSync: the received invoices of the sandbox inbox (see
// inbox_sandbox.h for where they are dropped). Each file is handed once. Those
// addressed to the caller's VAT number or tax code become received entries of
// the register with their payload and the original kept for fatturaOriginale;
// `ricevutiDaOpenapi` counts every document handed, `scartatiNonMiei` those
// addressed to someone else, `illeggibili` the files that cannot be read, each
// with its reason in `messaggi`; `scritti` names the register's entries written.
void registerFatturePassiveSync(FunctionRegistry& registry)
{
    registry.addSlow(QStringLiteral("fatturePassiveSync"),
                     [](FunctionContext& ctx, const Value&) -> FunctionRegistry::Finish {
                         // On the worker: what the store says in one short snapshot, then the new
                         // files read one at a time, keeping the bytes only of those to archive.
                         Database& db = ctx.documents.database();
                         QString cartella;
                         QHash<QString, InboxPrese::Vista> viste;
                         IdentitaFiscale io;
                         {
                             Database::ReadScope scope(db);
                             cartella = cartellaInboxUtente(db, ctx.uid);
                             viste = InboxPrese::viste(db, ctx.uid);
                             io = identitaDi(ctx);
                         }
                         struct Letta
                         {
                             VoceInbox voce;
                             QList<ValueMap> mie;
                             qint64 altrui = 0;
                         };
                         QList<Letta> lette;
                         for (const FileInbox& file : fileInbox(cartella)) {
                             const auto vista = viste.constFind(file.nome);
                             if (vista != viste.cend() && vista->dimensione == file.dimensione &&
                                 vista->modificatoMs == file.modificatoMs)
                                 continue;
                             Letta l;
                             if (!leggiVoceInbox(file, &l.voce))
                                 continue;
                             for (const ValueMap& payload : l.voce.payload) {
                                 if (intestataA(payload, io))
                                     l.mie.append(payload);
                                 else
                                     ++l.altrui;
                             }
                             l.voce.payload.clear();
                             if (l.mie.isEmpty())
                                 l.voce.contenuto.clear();
                             lette.append(std::move(l));
                         }
                         return [lette](FunctionContext& ctx) -> Value {
                             Database& db = ctx.documents.database();
                             InboxPrese prese(db);
                             qint64 ricevute = 0, consegnati = 0, scartati = 0, illeggibili = 0;
                             ValueList messaggi;
                             QSet<QString> giaRicevute;
                             ValueList scritti;
                             for (const Letta& l : lette) {
                                 const VoceInbox& voce = l.voce;
                                 prese.segnaVista(voce, ctx.uid);
                                 // A sync beside this one may have handed it meanwhile.
                                 if (prese.presa(ctx.uid, voce.sha256))
                                     continue;
                                 const qint64 micros = ctx.clock.nowMicros();
                                 prese.segna(ctx.uid, voce.nomeFile, voce.sha256, micros);
                                 if (l.mie.isEmpty() && l.altrui == 0) {
                                     ++consegnati;
                                     ++illeggibili;
                                     messaggi.append(QString(voce.nomeFile + QStringLiteral(": ") + voce.errore));
                                     continue;
                                 }
                                 consegnati += l.altrui;
                                 scartati += l.altrui;
                                 QString idSdi;
                                 for (const ValueMap& payload : l.mie) {
                                     ++consegnati;
                                     // One invoice in several envelopes (xml, zip, p7m) is received once.
                                     const QString id = idVoce(payload);
                                     if (giaRicevute.contains(id) || giaRicevuta(ctx, id))
                                         continue;
                                     giaRicevute.insert(id);
                                     if (idSdi.isEmpty()) {
                                         idSdi = nuovoIdSdi();
                                         ArchivioFattureSandbox(db).salva(ctx.uid,
                                                                          OriginaleSandbox{idSdi, voce.nomeFile,
                                                                                           voce.contentType,
                                                                                           voce.contenuto},
                                                                          micros);
                                     }
                                     const QDateTime adesso = QDateTime::fromMSecsSinceEpoch(micros / 1000, Qt::UTC);
                                     scrivi(ctx, id, voceRegistro(payload, idSdi, adesso), micros);
                                     scritti.append(id);
                                     ++ricevute;
                                 }
                             }
                             qInfo().noquote()
                                 << QStringLiteral(
                                        "[functions] fatturePassiveSync: %1 taken for %2, %3 for others, %4 unreadable")
                                        .arg(ricevute)
                                        .arg(ctx.uid)
                                        .arg(scartati)
                                        .arg(illeggibili);
                             return ValueMap{{"ricevute", ricevute},
                                             {"diagnostica", ValueMap{{"ricevutiDaOpenapi", consegnati},
                                                                      {"scartatiNonMiei", scartati},
                                                                      {"illeggibili", illeggibili},
                                                                      {"messaggi", messaggi},
                                                                      {"sandbox", true}}},
                                             {"scritti", ValueMap{{"fatture", scritti}}}};
                         };
                     });
}
