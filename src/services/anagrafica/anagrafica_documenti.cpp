// Non-fiscal documents, issued invoices and the default activity of AnagraficaService.
#include "services/anagrafica/anagrafica_service.h"

#include "backend/rest_backend.h"
#include "backend/rest_stream.h"
#include "core/fatture/vista_documento.h"
#include "core/models/documento_record.h"
#include "core/models/fattura_emessa.h"
#include "services/comuni/anno_tenuto.h"

#include <QDebug>

namespace {

// Bounds the search in idEmessaLibero, which makes one read for each id it tries.
constexpr int kMaxVarianti = 50;

ValueMap datiPreferenze(const QString& attivita)
{
    ValueMap m;
    m.append(QStringLiteral("attivitaDefault"), attivita);
    m.append(QStringLiteral("updatedAt"), RestServerTime{});
    return m;
}

RestFirestore db()
{
    // Asked for at each use, also inside the stream lambdas, so no handle is kept between calls.
    return RestBackend::instance().db();
}

} // namespace

QCoro::Task<> AnagraficaService::salvaDocumento(QString clienteNome, QDateTime data, double imponibile,
                                                double imposta, QString numero, ValueMap payload, QString tipo)
{
    // A new id is drawn at each call, so repeating the call after a failure may add a second
    // record; creaDocumento is the one to repeat.
    co_await creaDocumento(nuovoIdDocumento(), clienteNome, data, imponibile, imposta, numero, payload, tipo);
}

// The arguments come by value because the coroutine may suspend, and a reference to a caller's
// temporary could be gone when it resumes.
QCoro::Task<> AnagraficaService::creaDocumento(QString id, QString clienteNome, QDateTime data, double imponibile,
                                               double imposta, QString numero, ValueMap payload, QString tipo)
{
    const std::optional<QString> u = uid();
    // Signed out or without an id it ends quietly and writes nothing, so a caller cannot tell this
    // from a successful write. An empty id would leave a path that names no document.
    if (!u || id.isEmpty())
        co_return;
    co_await db().setDoc(utentePath(*u, QStringLiteral("documenti/") + id),
                         DocumentoRecord::datiNuovo(tipo, numero, data, clienteNome, imponibile, imposta, payload),
                         true);
}

// The id is third here and first in creaDocumento; it and the client name are both strings, so
// swapping them compiles. No kind is passed, since an update does not choose one.
QCoro::Task<> AnagraficaService::aggiornaDocumento(QString clienteNome, QDateTime data, QString id,
                                                   double imponibile, double imposta, QString numero,
                                                   ValueMap payload)
{
    const std::optional<QString> u = uid();
    if (!u || id.isEmpty())
        co_return;
    co_await db().setDoc(utentePath(*u, QStringLiteral("documenti/") + id),
                         DocumentoRecord::datiAggiornati(numero, data, clienteNome, imponibile, imposta, payload),
                         true);
}

QCoro::Task<std::optional<ValueMap>> AnagraficaService::leggiDocumento(QString id)
{
    const std::optional<QString> u = uid();
    if (!u || id.isEmpty())
        co_return std::nullopt;
    const std::optional<ValueMap> doc = co_await db().getDoc(utentePath(*u, QStringLiteral("documenti/") + id));
    if (!doc)
        co_return std::nullopt;
    // The id is the document's name in the path, so it is put into the map for callers that need
    // to know which record they hold.
    ValueMap out;
    out.append(QStringLiteral("id"), id);
    for (const auto& [k, v] : *doc)
        out.insert(k, v);
    co_return out;
}

QCoro::Task<> AnagraficaService::eliminaDocumento(QString id)
{
    const std::optional<QString> u = uid();
    if (!u)
        co_return;
    co_await db().deleteDoc(utentePath(*u, QStringLiteral("documenti/") + id));
}

std::unique_ptr<LiveStream<QList<ValueMap>>> AnagraficaService::streamDocumenti()
{
    const std::optional<QString> u = uid();
    if (!u)
        return LiveStream<QList<ValueMap>>::once({});
    // The path is fixed when the stream is made: it stays with the user signed in at that moment,
    // and after a change of user a new stream is needed.
    const QString path = utentePath(*u, QStringLiteral("documenti"));
    return restStream<QList<ValueMap>>({path}, [path] {
        // Takes the 50 latest by createdAt, whatever their kind; streamDocumentiDiTipo sets no
        // such limit.
        return db().query(path, {}, QStringLiteral("createdAt"), true, 50);
    });
}

std::unique_ptr<LiveStream<QList<ValueMap>>> AnagraficaService::streamDocumentiDiTipo(QStringList tipi)
{
    const std::optional<QString> u = uid();
    // An empty list of kinds gives an empty result, not every record.
    if (!u || tipi.isEmpty())
        return LiveStream<QList<ValueMap>>::once({});
    const QString path = utentePath(*u, QStringLiteral("documenti"));
    return restStream<QList<ValueMap>>({path}, [path, tipi]() -> QCoro::Task<QList<ValueMap>> {
        // A query on `tipo` cannot find the records that lack it, which count as
        // proformas: that list reads the whole collection and keeps its kinds.
        QList<RestWhere> where;
        // Asking for "ricevuta" alone sends one condition on `tipo`; asking for "ricevuta" and
        // "proforma" sends none, and the choice is left to the loop below.
        if (!tipi.contains(QStringLiteral("proforma"))) {
            ValueList valori;
            for (const QString& t : tipi)
                valori.append(Value(t));
            RestWhere perTipo;
            perTipo.field = QStringLiteral("tipo");
            perTipo.op = QStringLiteral("in");
            perTipo.value = Value(valori);
            where.append(perTipo);
        }
        const QList<ValueMap> rows = co_await db().query(path, where, QStringLiteral("createdAt"), true);
        QList<ValueMap> out;
        for (const ValueMap& row : rows) {
            // After a full read this test does the selecting; after a narrowed query it checks the
            // rows once more by the same rule.
            if (VistaDocumento::traTipi(row, tipi))
                out << row;
        }
        co_return out;
    });
}

std::unique_ptr<LiveStream<QList<ValueMap>>> AnagraficaService::streamEmesse()
{
    const std::optional<QString> u = uid();
    if (!u)
        return LiveStream<QList<ValueMap>>::once({});
    const QString path = utentePath(*u, QStringLiteral("fatture_emesse"));
    return restStream<QList<ValueMap>>({path}, [path]() -> QCoro::Task<QList<ValueMap>> {
        const QList<ValueMap> rows =
            co_await AnnoTenuto::instance().query(QStringLiteral("fatture_emesse"), {}, QStringLiteral("createdAt"), true, 300);
        QList<ValueMap> out;
        for (const ValueMap& row : rows) {
            // Applied after the read of up to 300 rows, so the list can be shorter than 300 even
            // when more invoices are stored.
            if (FatturaEmessa::emessaReale(row))
                out << row;
        }
        co_return out;
    });
}

// The id rule folds numbers such as "1/A" and "1-A" into one id: an id that
// already holds a different invoice is never overwritten, the next free variant is used.
QCoro::Task<QString> AnagraficaService::idEmessaLibero(QString uid, QString serie, int anno, QString numero)
{
    const QString base = FatturaEmessa::idEmessa(serie, anno, numero);
    // The first try is the plain id and the later ones add a suffix: for a base X the order is X,
    // X_2, X_3 and so on up to X_50.
    for (int i = 1; i <= kMaxVarianti; ++i) {
        const QString id = i == 1 ? base : base + u'_' + QString::number(i);
        const std::optional<ValueMap> stored = co_await db().getDoc(utentePath(uid, QStringLiteral("fatture_emesse/") + id));
        // A stored record without a number is compared as an empty text, so it is not taken for a
        // free id just because the field is missing.
        const Value storedNumero = stored ? stored->value(u"numero") : Value();
        // An id holding this same number is given back as well: registering an invoice again then
        // lands on its own record and does not make a twin.
        if (!stored || FatturaEmessa::stessoNumero(storedNumero.isNull() ? QString() : storedNumero.textForm(), numero))
            co_return id;
        qDebug().noquote() << "[emissione]" << id << "contiene già la fattura" << storedNumero.textForm()
                           << ": provo la variante successiva";
    }
    // All 50 ids hold other invoices. registraEmissione asks for the id before its first write, so
    // this failure leaves its records as they were.
    throw BrivanaError(QStringLiteral("Nessun identificativo libero per la fattura ") + numero);
}

// Records an accepted invoice in steps that wait for each other: find the id, write the issued
// record, then the register entry, the client and the source document. An exception ends the
// sequence and what was written before it stays, so the order decides what a partial run leaves
// behind.
QCoro::Task<std::optional<QString>> AnagraficaService::registraEmissione(DatiEmissione d)
{
    const std::optional<QString> u = uid();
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
    // The year is the one on this computer's calendar: 23:30 UTC on 31 December is already the
    // next year at UTC+1, and the id follows that year.
    const int anno = d.data.toLocalTime().date().year();
    const QString id = co_await idEmessaLibero(*u, d.serie, anno, d.numero);

    // Worked out before the invoice is written, so an exception here stops the run before the
    // issued record exists; the client itself is saved further down.
    const auto cliente = co_await preparaUpsertCliente(d.cliente);
    co_await db().setDoc(utentePath(*u, QStringLiteral("fatture_emesse/") + id), record.toMap(), true);
    // Both the id and the map are needed; with one of them missing the register entry is skipped
    // and the rest goes on.
    if (d.registroId && d.registro)
        co_await db().setDoc(utentePath(*u, QStringLiteral("fatture/") + *d.registroId), *d.registro, true);
    if (cliente)
        co_await salvaCliente(cliente->second);
    // The source document goes after the invoice is stored, so a failure in an earlier step leaves
    // it available.
    if (d.documentoDaEliminare)
        co_await db().deleteDoc(utentePath(*u, QStringLiteral("documenti/") + *d.documentoDaEliminare));
    // A converted document is kept and marked with the invoice number, unlike the one above, which
    // is removed.
    if (d.documentoDaConvertire)
        co_await db().setDoc(utentePath(*u, QStringLiteral("documenti/") + *d.documentoDaConvertire),
                             DocumentoRecord::datiConvertito(d.numero), true);
    co_return id;
}

QCoro::Task<std::optional<QString>> AnagraficaService::attivitaDefault()
{
    const std::optional<QString> u = uid();
    if (!u)
        co_return std::nullopt;
    const std::optional<ValueMap> doc = co_await db().getDoc(utentePath(*u, QStringLiteral("meta/preferenze")));
    // A missing document and a missing field both end up as a null value, and the lines below turn
    // that, or a text of blanks, into no default.
    const Value v = doc ? doc->value(u"attivitaDefault") : Value();
    const QString id = v.isNull() ? QString() : v.textForm().trimmed();
    co_return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

QCoro::Task<> AnagraficaService::setAttivitaDefault(QString id)
{
    const std::optional<QString> u = uid();
    const QString pulito = id.trimmed();
    // A blank id does not clear the default: the call returns and the stored choice stays.
    if (!u || pulito.isEmpty())
        co_return;
    co_await db().setDoc(utentePath(*u, QStringLiteral("meta/preferenze")),
                         datiPreferenze(pulito), true);
}
