/*
 * Keeps the user's price list: a live list, saving, deleting, lookup by description and an import
 * run by the backend. Paths are built from the signed-in user at each call, with one helper that
 * returns nothing when signed out for the readers and one that throws for the writers. Saving a
 * new product without a code first advances a stored counter, then adds the record, so the code is
 * part of the first write.
 */
#include "services/listino/listino_service.h"

#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "backend/rest_exceptions.h"
#include "backend/rest_functions.h"
#include "backend/rest_stream.h"
#include "core/models/map_read.h"
#include "core/models/record_type_error.h"

namespace {

std::optional<QString> utenteListino()
{
    return RestBackend::instance().auth().uid();
}

// Used by the writers: throwing here stops them before any request is sent.
QString utenteRadice()
{
    const std::optional<QString> u = utenteListino();
    if (!u)
        throw RestAuthException(QStringLiteral("NO_SESSION"));
    return QStringLiteral("users/") + *u;
}

QString collezione(const QString& u)
{
    return QStringLiteral("users/") + u + QStringLiteral("/listino_prodotti");
}

// Built outside the coroutines: g++ 12 miscompiles braced lists there.
QList<RestWhere> conDescrizione(const QString& descrizione)
{
    return QList<RestWhere>{RestWhere{QStringLiteral("descrizione"), QStringLiteral("=="), descrizione}};
}

ValueMap contatoreAvanzato(qint64 n)
{
    ValueMap m;
    m.append(QStringLiteral("progressivo"), n);
    m.append(QStringLiteral("updatedAt"), RestServerTime{});
    return m;
}

} // namespace

ListinoService& ListinoService::instance()
{
    static ListinoService service;
    return service;
}

// Pads with zeros but doesn't cut: 7 gives "P0007" and 12345 gives "P12345".
QString ListinoService::codice(qint64 numero)
{
    return QStringLiteral("P") + QStringLiteral("%1").arg(numero, 4, 10, QLatin1Char('0'));
}

QString ListinoService::_restPath() const
{
    return utenteRadice() + QStringLiteral("/listino_prodotti");
}

std::unique_ptr<LiveStream<QList<ProdottoListino>>> ListinoService::watchProdotti()
{
    const std::optional<QString> u = utenteListino();
    if (!u)
        return LiveStream<QList<ProdottoListino>>::once({});
    // The path is fixed when the stream is created and copied into the loader, so later reloads
    // keep reading the same user's list.
    const QString path = collezione(*u);
    return restStream<QList<ProdottoListino>>({path}, [path]() -> QCoro::Task<QList<ProdottoListino>> {
        const QList<ValueMap> rows = co_await RestBackend::instance().db().query(path, {},
                                                                                 QStringLiteral("descrizione"), false);
        QList<ProdottoListino> out;
        out.reserve(rows.size());
        for (const ValueMap& row : rows)
            out << ProdottoListino::fromDoc(row.value(u"id").toString(), row);
        co_return out;
    });
}

// The stored `progressivo` is the last number given out, 0 when there is no counter document, so
// the first code is "P0001". The counter is advanced before the product is added; if that add
// fails, the number is skipped.
QCoro::Task<QString> ListinoService::_nuovoCodice()
{
    const QString path = utenteRadice() + QStringLiteral("/meta/listino");
    const std::optional<ValueMap> doc = co_await RestBackend::instance().db().getDoc(path);
    const qint64 n = doc ? MapRead::whole(*doc, u"progressivo", 0) : 0;
    co_await RestBackend::instance().db().setDoc(path, contatoreAvanzato(n + 1), true);
    co_return codice(n + 1);
}

QCoro::Task<ProdottoListino> ListinoService::salva(ProdottoListino prodotto)
{
    const QString path = _restPath();
    // Merged into the existing document, so fields absent from the map, such as createdAt, stay.
    // No code is assigned here, even if the product has none.
    if (!prodotto.id.isEmpty()) {
        ValueMap data = prodotto.toMap();
        data.append(QStringLiteral("updatedAt"), RestServerTime{});
        co_await RestBackend::instance().db().setDoc(path + u'/' + prodotto.id, data, true);
        co_return prodotto;
    }
    // A product that brings its own code leaves the counter alone.
    if (prodotto.codice.isEmpty())
        prodotto.codice = co_await _nuovoCodice();
    ValueMap data = prodotto.toMap();
    data.append(QStringLiteral("createdAt"), RestServerTime{});
    // The id exists once the backend has added the record; returning the product with it lets the
    // next save take the rewrite branch.
    prodotto.id = co_await RestBackend::instance().db().addDoc(path, data);
    co_return prodotto;
}

QCoro::Task<> ListinoService::elimina(QString id)
{
    const QString path = _restPath() + u'/' + id;
    co_await RestBackend::instance().db().deleteDoc(path);
}

QCoro::Task<std::optional<ProdottoListino>> ListinoService::cercaPerDescrizione(QString descrizione)
{
    const std::optional<QString> u = utenteListino();
    const QString testo = descrizione.trimmed();
    // Signed out or with blank text there is nothing to look for, so no query is sent.
    if (!u || testo.isEmpty())
        co_return std::nullopt;
    // Limited to one row: with duplicate descriptions a single product comes back, and no order is
    // requested between them.
    const QList<ValueMap> rows = co_await RestBackend::instance().db().query(collezione(*u), conDescrizione(testo),
                                                                             std::nullopt, false, 1);
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return ProdottoListino::fromDoc(rows.first().value(u"id").toString(), rows.first());
}

QCoro::Task<int> ListinoService::importaDaFic()
{
    const Value answer = co_await callFn(QStringLiteral("ficImportProducts"), ValueMap());
    if (!answer.isMap())
        throw RecordTypeError(QStringLiteral("ficImportProducts: la risposta non è una mappa"));
    co_return int(MapRead::whole(answer.toMap(), u"importati", 0));
}
