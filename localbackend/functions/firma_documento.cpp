/*
 * Asks a client to sign a document and brings the answer back. richiediFirmaDocumento checks the
 * call, stores a row with the PDF and the hash of the code, registers a page, marks the document
 * as waiting and writes the message. The page handlers firmaMostra and firmaConferma work from the
 * data registered with the page and record the answer in the row; the document follows when
 * aggiornaStatoFirma compares the two states. The request id ties row, page and `firma` map
 * together, and a page whose id is no longer in the map counts as replaced.
 */
#include "core/rules/indirizzo_email.h"
#include "localbackend/crypto.h"
#include "localbackend/database.h"
#include "localbackend/document_store.h"
#include "localbackend/functions/builtin_functions.h"
#include "localbackend/functions/function_registry.h"
#include "localbackend/functions/notifiche.h"
#include "localbackend/functions/typed_value_conversions.h"
#include "localbackend/outbox.h"
#include "localbackend/sandbox_pages.h"
#include "localbackend/server_clock.h"

#include <QDateTime>
#include <QDebug>
#include <QtEndian>

// The signing provider's side of a request lives in the backend's own table
// (firma_richieste): the signer's answer lands there, and aggiornaStatoFirma
// carries it into the document's `firma` map, as a provider polled for news would.
// The link reaches the requester too (it sends it on in its own e-mail), so what
// lets one sign is a one-time code that goes only to the signer's address: the
// table keeps its hash, and a few wrong codes block the request.
namespace {

const QString firmaTipoPagina = QStringLiteral("firma");
// Names the form field in firmaMostra and finds the typed value again in firmaCodiceRespinto, so
// both must use this constant.
const QString firmaCampoCodice = QStringLiteral("codice");
// Wrong codes after which firmaMostra stops offering the form for one request. Together with the
// bound per document below, five errors on one request and three on the next use up the day's
// eight.
constexpr qint64 firmaTentativiMassimi = 5;
// A new request gives the signer a fresh count, so a document has a count of
// its own too: the wrong codes over its requests of the last day. And a
// document is sent for signing a few times an hour at most, which also keeps
// the signer's inbox from filling.
constexpr qint64 firmaErroriPerDocumento = 8;
constexpr qint64 firmaRichiesteOrarie = 3;
// Times here are in microseconds, as the server clock gives them; the LL suffix makes the product
// 64 bits wide, since 3600000000 does not fit in a signed 32-bit integer.
constexpr qint64 firmaOraMicros = 3600LL * 1000000;
constexpr qint64 firmaGiornoMicros = 24 * firmaOraMicros;

// Called before each group of queries on the table, and changes nothing when the table is already
// complete.
void firmaCreaTabella(Database& db)
{
    // `stato` starts as in_attesa and becomes firmato or fallito; `esito` is the time of that
    // answer and stays null until then.
    db.exec("CREATE TABLE IF NOT EXISTS firma_richieste (id TEXT PRIMARY KEY, uid TEXT NOT NULL, "
            "documento TEXT NOT NULL, livello TEXT NOT NULL, destinatario TEXT NOT NULL, pdf BLOB NOT NULL, "
            "stato TEXT NOT NULL, richiesta INTEGER NOT NULL, esito INTEGER, codice BLOB, "
            "tentativi INTEGER NOT NULL DEFAULT 0)");
    // A table of an older run lacks the code: its requests have none, and cannot be signed.
    bool conCodice = false;
    {
        // The inner block ends this query before the ALTER TABLE statements below change the table
        // it describes.
        Statement st = db.prepare("SELECT 1 FROM pragma_table_info('firma_richieste') WHERE name = 'codice'");
        conCodice = st.step();
    }
    // `codice` stands for both columns here, because they are added together.
    if (!conCodice) {
        db.exec("ALTER TABLE firma_richieste ADD COLUMN codice BLOB");
        db.exec("ALTER TABLE firma_richieste ADD COLUMN tentativi INTEGER NOT NULL DEFAULT 0");
    }
}

struct FirmaRichiesta
{
    QString stato;
    // Empty while the signer has not answered.
    std::optional<qint64> esitoMicros;
    QByteArray codice;    // the hash; empty for a request made before codes
    qint64 tentativi = 0; // wrong codes so far
};

std::optional<FirmaRichiesta> firmaRichiesta(Database& db, const QString& id, const QString& uid,
                                             const QString& documento)
{
    firmaCreaTabella(db);
    // The id alone is not enough: the row must also belong to this user and this document, so an
    // id taken from another document's map finds nothing.
    Statement st = db.prepare(
        "SELECT stato, esito, codice, tentativi FROM firma_richieste WHERE id = ? AND uid = ? AND documento = ?");
    st.bind(1, id).bind(2, uid).bind(3, documento);
    if (!st.step())
        return std::nullopt;
    return FirmaRichiesta{st.text(0), st.isNull(1) ? std::nullopt : std::optional<qint64>(st.integer(1)),
                          st.isNull(2) ? QByteArray() : st.blob(2), st.integer(3)};
}

// liberoDalMicros has a meaning when `quanti` has reached the bound; below it the field stays 0.
struct FirmaConteggio
{
    qint64 quanti = 0;
    qint64 liberoDalMicros = 0; // when the count falls below its bound again
};

// Minutes (at least one) from now until `micros`.
qint64 firmaMinutiFinoA(qint64 micros, qint64 ora)
{
    // Rounds up, so nobody is told to come back too early: 61 seconds give 2 minutes. A time
    // already past gives 1.
    return qMax<qint64>(1, (micros - ora + 60LL * 1000000 - 1) / (60LL * 1000000));
}

// The document's requests of the last `finestra` microseconds, each worth one
// (requests) or its wrong codes (errors), and when their sum drops below `limite`.
FirmaConteggio firmaConta(Database& db, const QString& uid, const QString& documento, qint64 ora, qint64 finestra,
                          bool errori, qint64 limite)
{
    firmaCreaTabella(db);
    // The order matters: the loop further down removes the requests from the oldest on, which is
    // how they leave the window.
    Statement st = db.prepare("SELECT richiesta, tentativi FROM firma_richieste WHERE uid = ? AND documento = ? "
                              "AND richiesta > ? ORDER BY richiesta");
    // A request exactly `finestra` old is already outside, which agrees with the release time
    // computed below as richiesta + finestra.
    st.bind(1, uid).bind(2, documento).bind(3, ora - finestra);
    QList<QPair<qint64, qint64>> righe;
    FirmaConteggio c;
    while (st.step()) {
        righe.append({st.integer(0), errori ? st.integer(1) : 1});
        c.quanti += righe.last().second;
    }
    // Drops the oldest requests until the rest is under the bound; the last one dropped gives the
    // time. With a bound of 8 and 5, 1 and 3 wrong codes the sum is 9: without the first request
    // it is 4, so the document is free again one day after that request.
    qint64 resta = c.quanti;
    for (const auto& [richiesta, peso] : righe) {
        if (resta < limite)
            break;
        resta -= peso;
        c.liberoDalMicros = richiesta + finestra;
    }
    return c;
}

FirmaConteggio firmaErroriDocumento(Database& db, const QString& uid, const QString& documento, qint64 ora)
{
    // The table keeps a count of wrong codes and not their times, so the day runs from the moment
    // each request was made.
    return firmaConta(db, uid, documento, ora, firmaGiornoMicros, true, firmaErroriPerDocumento);
}

// Six digits, as a code by SMS or e-mail reads; drawing again above the last
// whole million keeps every code equally likely.
QString firmaNuovoCodice()
{
    // The largest multiple of 1000000 that fits in 32 bits. Without the limit, the 967296 values
    // above it would make the codes from 000000 to 967295 slightly more frequent than the others.
    constexpr quint32 limite = 4294000000u;
    for (;;) {
        const quint32 n = qFromLittleEndian<quint32>(Crypto::randomBytes(4).constData());
        // Padded with zeros to six digits: 1000042 gives 000042.
        if (n < limite)
            return QStringLiteral("%1").arg(n % 1000000u, 6, 10, QChar(u'0'));
    }
}

// Bound to its request: one table of hashes of all codes serves no two requests.
QByteArray firmaImprontaCodice(const QString& id, const QString& codice)
{
    // The id is part of the hashed text, so equal codes in two requests leave different hashes.
    // firmaConferma's check must build the text the same way, or no code would match.
    return Crypto::sha256((id + u':' + codice).toUtf8());
}

// What the signer typed, without the spaces a copy from the message may bring.
QString firmaCodiceScritto(QString scritto)
{
    // `scritto` is a copy, so it can be edited in place: "123 456" becomes "123456".
    scritto.remove(u' ');
    scritto.remove(u'\t');
    return scritto;
}

QString firmaDocumentoId(const ValueMap& args)
{
    const QString id = args.value(u"documentoId").toString().trimmed();
    // The id becomes one segment of the path in firmaPercorso; a slash would add segments to it,
    // and a dot name is not accepted as one.
    if (id.isEmpty() || id.contains(u'/') || id == u"." || id == u"..")
        throw FunctionError(QStringLiteral("INVALID_ARGUMENT"),
                            QStringLiteral("Manca l'identificativo del documento."));
    return id;
}

QString firmaPercorso(const QString& uid, const QString& documentoId)
{
    return QStringLiteral("users/%1/documenti/%2").arg(uid, documentoId);
}

// Only the owner's own documents: another user's id is simply not among them.
StoredDocument firmaDocumento(FunctionContext& ctx, const QString& documentoId)
{
    // The path is built from ctx.uid and not from an argument, which is what confines the search
    // to the caller's documents.
    std::optional<StoredDocument> doc = ctx.documents.get(firmaPercorso(ctx.uid, documentoId));
    if (!doc)
        throw FunctionError(QStringLiteral("NOT_FOUND"), QStringLiteral("Non trovo questo documento tra i tuoi."));
    return *doc;
}

ValueMap firmaMappa(const StoredDocument& doc)
{
    return TypedValue::semplice(doc.fields.value(u"firma")).toMap();
}

void firmaScrivi(DocumentStore& documents, ServerClock& clock, StoredDocument doc, const ValueMap& firma)
{
    // Replaces the whole `firma` map, so callers pass a complete one. A new request starts from a
    // fresh map, which also drops the outcome of an earlier one; aggiornaStatoFirma edits the
    // stored map and keeps the rest.
    doc.fields.insert(QStringLiteral("firma"), TypedValue::tipizzato(firma));
    doc.updateMicros = clock.nowMicros();
    documents.put(doc);
}

QDateTime firmaIstante(qint64 micros)
{
    return QDateTime::fromMSecsSinceEpoch(micros / 1000, Qt::UTC);
}

QString firmaTestoMessaggio(const ValueMap& a, const QString& titolo, const QString& numero, const QString& link,
                            const QString& codice)
{
    const QString nome = a.value(u"nome").toString().trimmed();
    // The title is lowered to fit inside the sentence: "PREVENTIVO" with number 12 reads
    // "preventivo n. 12", and without either it is just "documento".
    const QString documento = (titolo.isEmpty() ? QStringLiteral("documento") : titolo.toLower()) +
                              (numero.isEmpty() ? QString() : QStringLiteral(" n. ") + numero);
    return (nome.isEmpty() ? QStringLiteral("Gentile cliente,") : QStringLiteral("Gentile ") + nome + u',') +
           QStringLiteral("\n\nle chiediamo di firmare il ") + documento +
           QStringLiteral(". Può leggerlo e firmarlo qui: ") + link +
           QStringLiteral("\n\nPer firmare scriva nella pagina questo codice: ") + codice +
           QStringLiteral("\nIl codice è personale: non lo comunichi a nessuno.\n");
}

// Everything that can refuse the call comes before the first insert, so a refused call leaves no
// request row, no page and no message, and does not count towards the hourly bound.
Value richiediFirmaDocumento(FunctionContext& ctx, const Value& data)
{
    const ValueMap a = data.toMap();
    const QString documentoId = firmaDocumentoId(a);
    const StoredDocument doc = firmaDocumento(ctx, documentoId);

    const QString livello = a.value(u"livello").toString().trimmed();
    if (livello != u"semplice" && livello != u"avanzata")
        throw FunctionError(QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Livello di firma non riconosciuto."));
    const QString email = a.value(u"email").toString().trimmed();
    const QString cellulare = a.value(u"cellulare").toString().trimmed();
    if (email.isEmpty() && cellulare.isEmpty())
        throw FunctionError(QStringLiteral("INVALID_ARGUMENT"),
                            QStringLiteral("Serve l'email o il cellulare del cliente per chiedere la firma."));
    // An e-mail that is given must be valid even when a mobile number is there too, because the
    // e-mail is preferred as the recipient.
    if (!email.isEmpty() && !indirizzoEmailValido(email))
        throw FunctionError(QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("L'email del cliente non è valida."));
    // A decoding error gives an empty array, so the test on the first bytes covers unreadable,
    // empty and non-PDF content together.
    const QByteArray pdf = QByteArray::fromBase64(a.value(u"pdfBase64").toString().toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!pdf.startsWith("%PDF-"))
        throw FunctionError(QStringLiteral("INVALID_ARGUMENT"),
                            QStringLiteral("Il PDF del documento non è leggibile."));
    // A new request would throw the recorded signature away.
    if (firmaMappa(doc).value(u"stato").toString() == u"firmato")
        throw FunctionError(QStringLiteral("FAILED_PRECONDITION"), QStringLiteral("Questo documento è già firmato."));
    // Both services are needed further down, one to register the page and the other to write the
    // message.
    if (!ctx.sandbox || !ctx.outbox)
        throw FunctionError(QStringLiteral("UNAVAILABLE"),
                            QStringLiteral("Le pagine di firma di prova non sono attive."));
    {
        Database& db = ctx.documents.database();
        const qint64 adesso = ctx.clock.nowMicros();
        // The wrong codes are checked before the hourly count, so a document over both bounds gets
        // the message with the longer wait.
        const FirmaConteggio errori = firmaErroriDocumento(db, ctx.uid, documentoId, adesso);
        if (errori.quanti >= firmaErroriPerDocumento) {
            // Minutes become hours rounded up: 60 give 1 hour, 61 give 2.
            const qint64 ore = (firmaMinutiFinoA(errori.liberoDalMicros, adesso) + 59) / 60;
            throw FunctionError(QStringLiteral("RESOURCE_EXHAUSTED"),
                                QStringLiteral("Per questo documento sono stati scritti troppi codici di firma errati: "
                                               "per sicurezza potrai chiedere di nuovo la firma tra %1 %2.")
                                    .arg(ore)
                                    .arg(ore == 1 ? QStringLiteral("ora") : QStringLiteral("ore")));
        }
        // Requests count whatever became of them, refused ones included, since the query does not
        // look at `stato`.
        const FirmaConteggio richieste = firmaConta(db, ctx.uid, documentoId, adesso, firmaOraMicros, false,
                                                    firmaRichiesteOrarie);
        if (richieste.quanti >= firmaRichiesteOrarie) {
            const qint64 minuti = firmaMinutiFinoA(richieste.liberoDalMicros, adesso);
            throw FunctionError(QStringLiteral("RESOURCE_EXHAUSTED"),
                                QStringLiteral("Hai già chiesto la firma di questo documento %1 volte nell'ultima ora: "
                                               "potrai chiederla di nuovo tra %2 %3.")
                                    .arg(firmaRichiesteOrarie)
                                    .arg(minuti)
                                    .arg(minuti == 1 ? QStringLiteral("minuto") : QStringLiteral("minuti")));
        }
    }

    const ValueMap campi = TypedValue::mappaSemplice(doc.fields);
    const QString titolo = a.value(u"titolo").toString().trimmed();
    const QString numero = campi.value(u"numero").toString().trimmed();
    const QString destinatario = email.isEmpty() ? cellulare : email;
    // The id must exist before the hash is made, because firmaImprontaCodice binds the code to it.
    const QString id = Crypto::randomId(20);
    // The plain code goes into the message for the signer and nowhere else: the table gets its
    // hash, and the page data, the log and the answer leave it out.
    const QString codice = firmaNuovoCodice();
    const qint64 ora = ctx.clock.nowMicros();

    Database& db = ctx.documents.database();
    firmaCreaTabella(db);
    // `esito` and `tentativi` are not listed: they start as null and 0, meaning no answer and no
    // wrong codes yet.
    db.prepare("INSERT INTO firma_richieste (id, uid, documento, livello, destinatario, pdf, stato, richiesta, codice) "
               "VALUES (?, ?, ?, ?, ?, ?, 'in_attesa', ?, ?)")
        .bind(1, id)
        .bind(2, ctx.uid)
        .bind(3, documentoId)
        .bind(4, livello)
        .bind(5, destinatario)
        .bindBlob(6, pdf)
        .bind(7, ora)
        .bindBlob(8, firmaImprontaCodice(id, codice))
        .run();

    // The page shows these values as they were at the time of the request, so a later change to
    // the document's number or total does not appear on it.
    const QString link = ctx.sandbox->registra(firmaTipoPagina,
                                               ValueMap{{"id", id},
                                                        {"uid", ctx.uid},
                                                        {"documentoId", documentoId},
                                                        {"titolo", titolo},
                                                        {"numero", numero},
                                                        {"clienteNome", campi.value(u"clienteNome").toString()},
                                                        {"totale", campi.value(u"totale").toDouble()},
                                                        {"livello", livello},
                                                        {"nome", a.value(u"nome").toString().trimmed()}});
    // Storing the new id is what retires earlier requests: firmaMostra compares its own id with
    // this one and stops offering their form.
    firmaScrivi(ctx.documents, ctx.clock, doc,
                ValueMap{{"stato", QStringLiteral("in_attesa")},
                         {"link", link},
                         {"destinatario", destinatario},
                         {"livello", livello},
                         {"id", id},
                         {"richiestaIl", firmaIstante(ora)}});
    // The title comes in capitals, as printed on the document; a subject line reads it in sentence case.
    const QString nelOggetto = titolo.isEmpty() ? QStringLiteral("documento")
                                                : titolo.left(1).toUpper() + titolo.mid(1).toLower();
    // Written last, when the row, the page and the document are in place, so the link already
    // leads somewhere when the message goes out.
    ctx.outbox->write(QStringLiteral("FIRMA_DOCUMENTO"), destinatario,
                      QStringLiteral("Documento da firmare: ") + nelOggetto +
                          (numero.isEmpty() ? QString() : QStringLiteral(" n. ") + numero),
                      firmaTestoMessaggio(a, titolo, numero, link, codice), link);
    qInfo().noquote() << "[firma] request" << id << "for a document of" << ctx.uid << "level" << livello;
    return ValueMap{{"id", id}, {"link", link}};
}

// Copies the answer from the request row to the document. It writes only when the two states
// differ, so repeated calls are harmless and return `cambiato` false.
Value aggiornaStatoFirma(FunctionContext& ctx, const Value& data)
{
    const QString documentoId = firmaDocumentoId(data.toMap());
    const StoredDocument doc = firmaDocumento(ctx, documentoId);
    ValueMap firma = firmaMappa(doc);
    // Looks at the stored, typed form of the field: a `mapValue` key means that a `firma` map is
    // really there.
    if (!doc.fields.value(u"firma").toMap().contains(u"mapValue"))
        throw FunctionError(QStringLiteral("FAILED_PRECONDITION"),
                            QStringLiteral("Per questo documento non è stata chiesta la firma."));
    const QString registrato = firma.value(u"stato").toString(QStringLiteral("in_attesa"));
    // A missing row is no error: the state recorded in the document is returned as unchanged.
    const std::optional<FirmaRichiesta> r = firmaRichiesta(ctx.documents.database(), firma.value(u"id").toString(),
                                                           ctx.uid, documentoId);
    if (!r || r->stato == registrato)
        return ValueMap{{"cambiato", false}, {"stato", registrato}};
    firma.insert(QStringLiteral("stato"), r->stato);
    // A refusal moves `stato` to fallito but gets no `firmatoIl`.
    if (r->stato == u"firmato" && r->esitoMicros)
        firma.insert(QStringLiteral("firmatoIl"), firmaIstante(*r->esitoMicros));
    firmaScrivi(ctx.documents, ctx.clock, doc, firma);
    qInfo().noquote() << "[firma] request" << firma.value(u"id").toString() << "now" << r->stato;
    return ValueMap{{"cambiato", true}, {"stato", r->stato}};
}

// The page the signer opens from the message: the document, "Firma" and "Rifiuta".
SandboxPagina firmaMostra(SandboxContesto& ctx)
{
    // Whoever opens the page has no session here: user, document and request come from the data
    // registered with it.
    const ValueMap& d = ctx.dati;
    const std::optional<FirmaRichiesta> r = firmaRichiesta(ctx.documents.database(), d.value(u"id").toString(),
                                                           d.value(u"uid").toString(),
                                                           d.value(u"documentoId").toString());
    const QString titolo = d.value(u"titolo").toString();
    const QString numero = d.value(u"numero").toString();
    SandboxPagina p;
    p.titolo = QStringLiteral("Firma del documento");
    const QString nome = d.value(u"nome").toString();
    p.corpoHtml = QStringLiteral("<p>%1ti è stato chiesto di firmare questo documento.</p>\n<dl>")
                      .arg(nome.isEmpty() ? QString() : SandboxPages::html(nome) + QStringLiteral(", "));
    // The value is escaped but the label is not, so labels must be fixed text written in the code.
    auto riga = [&](const QString& etichetta, const QString& valore) {
        p.corpoHtml += QStringLiteral("<dt>%1</dt><dd>%2</dd>").arg(etichetta, SandboxPages::html(valore));
    };
    riga(QStringLiteral("Documento"), (titolo.isEmpty() ? QStringLiteral("Documento") : titolo) +
                                          (numero.isEmpty() ? QString() : QStringLiteral(" n. ") + numero));
    riga(QStringLiteral("Cliente"), d.value(u"clienteNome").toString());
    riga(QStringLiteral("Totale"), SandboxPages::euro(d.value(u"totale").toDouble()));
    riga(QStringLiteral("Firma"),
         d.value(u"livello").toString() == u"avanzata" ? QStringLiteral("avanzata") : QStringLiteral("semplice"));
    p.corpoHtml += QStringLiteral("</dl>\n");
    // A newer request for the same document replaces this one.
    const std::optional<StoredDocument> doc = ctx.documents.get(
        firmaPercorso(d.value(u"uid").toString(), d.value(u"documentoId").toString()));
    // False as well when the document has since been deleted.
    const bool attuale = doc && firmaMappa(*doc).value(u"id").toString() == d.value(u"id").toString();
    // The branches go from the most final reason to the most temporary one, and the last alone
    // adds the field and the buttons. firmaCodiceRespinto relies on this: a page without buttons
    // means that a reason is already given.
    if (!r || !attuale || r->codice.isEmpty()) {
        p.corpoHtml += QStringLiteral("<p>Questa richiesta di firma non è più valida.</p>");
    } else if (r->stato != u"in_attesa") {
        p.corpoHtml += QStringLiteral("<p>Hai già risposto a questa richiesta.</p>");
    } else if (r->tentativi >= firmaTentativiMassimi) {
        p.corpoHtml += QStringLiteral("<p>Troppi tentativi: chiedi un nuovo link.</p>");
    } else if (firmaErroriDocumento(ctx.documents.database(), d.value(u"uid").toString(),
                                    d.value(u"documentoId").toString(), ctx.clock.nowMicros())
                   .quanti >= firmaErroriPerDocumento) {
        p.corpoHtml += QStringLiteral("<p>Troppi codici errati per questo documento: per sicurezza la firma è "
                                      "bloccata per un giorno.</p>");
    } else {
        p.corpoHtml += QStringLiteral(
            "<p>Per firmare o rifiutare scrivi il codice che hai ricevuto con la richiesta di firma.</p>");
        p.campi = {{firmaCampoCodice, QStringLiteral("Codice")}};
        p.pulsanti = {{QStringLiteral("firma"), QStringLiteral("Firma")},
                      {QStringLiteral("rifiuta"), QStringLiteral("Rifiuta")}};
    }
    return p;
}

// Either answer is the signer's alone: both need the code of the message.
std::optional<SandboxPagina> firmaCodiceRespinto(SandboxContesto& ctx)
{
    // Returns nothing when the code matches, and otherwise the page to show again with a notice.
    const QString id = ctx.dati.value(u"id").toString();
    const QString codice = firmaCodiceScritto(ctx.campi.value(firmaCampoCodice));
    QString avviso;
    // An empty field is a slip, not a guess, so it does not raise the count of wrong codes.
    if (codice.isEmpty()) {
        avviso = QStringLiteral("Scrivi il codice che hai ricevuto con la richiesta di firma.");
    } else {
        Database& db = ctx.documents.database();
        const std::optional<FirmaRichiesta> r = firmaRichiesta(db, id, ctx.dati.value(u"uid").toString(),
                                                               ctx.dati.value(u"documentoId").toString());
        // The hashes are compared in constant time, so the duration does not tell how much of them
        // agrees.
        if (r && Crypto::equalConstantTime(r->codice, firmaImprontaCodice(id, codice)))
            return std::nullopt;
        // The sum is done in the database, on the value stored at that moment. `r` was read before
        // it, which is why the log line adds 1 itself.
        db.prepare("UPDATE firma_richieste SET tentativi = tentativi + 1 WHERE id = ?").bind(1, id).run();
        qInfo().noquote() << "[firma] request" << id << "wrong code" << (r ? r->tentativi + 1 : 0) << "of"
                          << firmaTentativiMassimi;
        avviso = QStringLiteral("Il codice non è corretto.");
    }
    // Built after the update, so the error just counted already decides whether the form is
    // offered again: the fifth one brings the page without buttons.
    SandboxPagina p = firmaMostra(ctx);
    // Once blocked the page says so itself.
    if (!p.pulsanti.isEmpty())
        p.corpoHtml += QStringLiteral("<p role=\"alert\"><strong>%1</strong></p>").arg(SandboxPages::html(avviso));
    p.respinta = true;
    return p;
}

SandboxPagina firmaConferma(SandboxContesto& ctx)
{
    // The code is checked before the action is looked at, so a refusal needs it just as a
    // signature does.
    if (std::optional<SandboxPagina> respinta = firmaCodiceRespinto(ctx))
        return *respinta;
    // Any action other than `firma` is recorded as a refusal.
    const bool firmato = ctx.azione == u"firma";
    // Changes the request row alone; the document keeps its waiting state until aggiornaStatoFirma
    // is called.
    ctx.documents.database()
        .prepare("UPDATE firma_richieste SET stato = ?, esito = ? WHERE id = ?")
        .bind(1, firmato ? QStringLiteral("firmato") : QStringLiteral("fallito"))
        .bind(2, ctx.clock.nowMicros())
        .bind(3, ctx.dati.value(u"id").toString())
        .run();
    qInfo().noquote() << "[firma] request" << ctx.dati.value(u"id").toString() << (firmato ? "signed" : "refused");
    // A refusal sends no notification; the owner finds it through aggiornaStatoFirma.
    if (firmato) {
        const QString titolo = ctx.dati.value(u"titolo").toString().toLower();
        const QString numero = ctx.dati.value(u"numero").toString();
        const QString cliente = ctx.dati.value(u"clienteNome").toString().trimmed();
        // Missing parts have a general wording: title "PREVENTIVO", number 7 and no client name
        // read "Il cliente ha firmato il preventivo n. 7."
        Notifiche::scriviNotifica(ctx.documents, ctx.clock, ctx.dati.value(u"uid").toString(),
                                  QStringLiteral("Documento firmato"),
                                  (cliente.isEmpty() ? QStringLiteral("Il cliente") : cliente) +
                                      QStringLiteral(" ha firmato ") +
                                      (titolo.isEmpty() ? QStringLiteral("il documento") : u"il " + titolo) +
                                      (numero.isEmpty() ? QString() : QStringLiteral(" n. ") + numero) + u'.',
                                  QStringLiteral("firma_completata"));
    }
    SandboxPagina p;
    p.titolo = firmato ? QStringLiteral("Documento firmato") : QStringLiteral("Firma rifiutata");
    p.corpoHtml = firmato ? QStringLiteral("<p>Grazie: la firma è registrata. Puoi chiudere questa pagina.</p>")
                          : QStringLiteral("<p>Hai rifiutato la firma. Puoi chiudere questa pagina.</p>");
    return p;
}

} // namespace

// richiediFirmaDocumento and aggiornaStatoFirma: a local signing provider. The
// signer gets a message in outbox/ with the link of a sandbox page, where the
// signature is given or refused.
void registerFirmaDocumento(FunctionRegistry& registry)
{
    // Uses the same constant as the registra call, so that the links sent to signers open these
    // two handlers.
    SandboxPages::aggiungiTipo(firmaTipoPagina, SandboxTipoPagina{firmaMostra, firmaConferma});
    registry.add(QStringLiteral("richiediFirmaDocumento"), richiediFirmaDocumento);
    registry.add(QStringLiteral("aggiornaStatoFirma"), aggiornaStatoFirma);
}
