/*
 * Keeps the user's issued invoices: a live list of recent ones, and the writes that follow an
 * issue. registraEmissione first settles a document id through idEmessaLibero, then stores the
 * issued record and the related register, client and source documents one after another. All paths
 * are under the signed-in user; without one the list is empty and nothing is written.
 */
#include "services/fatture/fatture_emesse_service.h"

#include "backend/rest_backend.h"
#include "backend/rest_stream.h"
#include "core/errors.h"
#include "core/models/documento_record.h"
#include "core/models/fattura_emessa.h"
#include "services/anagrafica/clienti_service.h"
#include "services/comuni/anno_tenuto.h"
#include "services/comuni/record_tenuti.h"
#include "services/comuni/utente_corrente.h"

#include <QDebug>

namespace {

// Bounds the search: the plain id and the suffixes _2 to _50, one read each, before giving up.
constexpr int kMaxVarianti = 50;

RestFirestore db()
{
    return RestBackend::instance().db();
}

// The latest issued records, newest first, those really issued.
QCoro::Task<QList<ValueMap>> emesseRecenti()
{
    // The limit of 300 applies before the filter below, so fewer records may come back even when
    // older issued ones exist.
    const QList<ValueMap> rows = co_await AnnoTenuto::instance().query(QStringLiteral("fatture_emesse"), {},
                                                                       QStringLiteral("createdAt"), true, 300);
    QList<ValueMap> out;
    for (const ValueMap& row : rows) {
        if (FatturaEmessa::emessaReale(row))
            out << row;
    }
    co_return out;
}

} // namespace

FattureEmesseService& FattureEmesseService::instance()
{
    static FattureEmesseService service;
    return service;
}

std::unique_ptr<LiveStream<QList<ValueMap>>> FattureEmesseService::streamEmesse()
{
    const std::optional<QString> u = UtenteCorrente::uid();
    if (!u)
        return LiveStream<QList<ValueMap>>::once({});
    const QString path = UtenteCorrente::percorso(*u, QStringLiteral("fatture_emesse"));
    // The lambda captures nothing, so its coroutine does not depend on a closure that may be gone
    // after a suspension.
    return restStream<QList<ValueMap>>({path}, []() -> QCoro::Task<QList<ValueMap>> {
        co_return co_await RecordTenuti::di<QList<ValueMap>>(QStringLiteral("fatture_emesse"),
                                                             QStringLiteral("emesse recenti"), &emesseRecenti);
    });
}

// The id rule folds numbers such as "1/A" and "1-A" into one id: an id that
// already holds a different invoice is never overwritten, the next free variant is used.
QCoro::Task<QString> FattureEmesseService::idEmessaLibero(QString uid, QString serie, int anno, QString numero)
{
    const QString base = FatturaEmessa::idEmessa(serie, anno, numero);
    for (int i = 1; i <= kMaxVarianti; ++i) {
        // The first try has no suffix; then come base_2, base_3 and so on.
        const QString id = i == 1 ? base : base + u'_' + QString::number(i);
        const std::optional<ValueMap> stored = co_await db().getDoc(
            UtenteCorrente::percorso(uid, QStringLiteral("fatture_emesse/") + id));
        const Value storedNumero = stored ? stored->value(u"numero") : Value();
        // An id holding the same number counts as free, so recording an invoice again lands on its
        // own record instead of making a second one. A stored record without a number is compared
        // as an empty text.
        if (!stored || FatturaEmessa::stessoNumero(storedNumero.isNull() ? QString() : storedNumero.textForm(), numero))
            co_return id;
        qDebug().noquote() << "[emissione]" << id << "contiene già la fattura" << storedNumero.textForm()
                           << ": provo la variante successiva";
    }
    throw BrivanaError(QStringLiteral("Nessun identificativo libero per la fattura ") + numero);
}

QCoro::Task<std::optional<QString>> FattureEmesseService::registraEmissione(DatiEmissione d)
{
    const std::optional<QString> u = UtenteCorrente::uid();
    if (!u)
        co_return std::nullopt;
    FatturaEmessa record;
    record.numero = d.numero;
    record.data = d.data;
    record.clienteNome = d.clienteNome;
    record.imponibile = d.imponibile;
    record.imposta = d.imposta;
    record.attivitaId = d.attivitaId;
    record.sdiStatus = d.sdiStatus;
    record.tipoDocumento = d.tipoDocumento;
    record.rispostaSdi = d.rispostaSdi;
    record.payload = d.payload;
    record.pagata = d.pagata;
    record.dataPagamento = d.dataPagamento;
    // The year is that of local time: 23:30 UTC on 31 December is already the new year in Italy,
    // and the id follows it.
    const int anno = d.data.toLocalTime().date().year();
    const QString id = co_await idEmessaLibero(*u, d.serie, anno, d.numero);

    // The client is prepared before the first write, so a failure here leaves nothing half
    // recorded; it is saved only after the invoice.
    const auto cliente = co_await ClientiService::instance().preparaUpsertCliente(d.cliente);
    // The issued record is written first: if a later write throws, the invoice is already stored.
    co_await db().setDoc(UtenteCorrente::percorso(*u, QStringLiteral("fatture_emesse/") + id), record.toMap(), true);
    if (d.registroId && d.registro)
        co_await db().setDoc(UtenteCorrente::percorso(*u, QStringLiteral("fatture/") + *d.registroId), *d.registro,
                             true);
    if (cliente)
        co_await ClientiService::instance().salvaCliente(*cliente);
    // The source document is deleted only once the invoice is stored, so a failed write above does
    // not lose it.
    if (d.documentoDaEliminare)
        co_await db().deleteDoc(UtenteCorrente::percorso(*u, QStringLiteral("documenti/") + *d.documentoDaEliminare));
    if (d.documentoDaConvertire)
        co_await db().setDoc(UtenteCorrente::percorso(*u, QStringLiteral("documenti/") + *d.documentoDaConvertire),
                             DocumentoRecord::datiConvertito(d.numero), true);
    // This is the id really used, which may carry a suffix; the caller cannot derive it from the
    // number alone.
    co_return id;
}
