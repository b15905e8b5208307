/*
 * Adding, removing and marking as paid go straight to RegistroAnnuale under one collection name,
 * while the two watches give restStream the user's path and a loader that builds the list. The
 * year's loader reads through RegistroAnnuale; the unpaid one filters through AnnoTenuto, sorts,
 * and leaves the finished list with RecordTenuti. Both turn rows into forms through f24DaRighe.
 */
#include "services/scadenze/f24_service.h"

#include "backend/rest_backend.h"
#include "backend/rest_stream.h"
#include "services/comuni/anno_tenuto.h"
#include "services/comuni/record_tenuti.h"
#include "services/comuni/registro_annuale.h"

#include <algorithm>

namespace {

const QString kF24Collezione = QStringLiteral("f24");

// Row order is kept: watchAnno sorts nothing itself and shows the rows as righeAnno returned them.
QList<F24Pagamento> f24DaRighe(const QList<ValueMap>& righe)
{
    QList<F24Pagamento> out;
    out.reserve(righe.size());
    for (const ValueMap& r : righe)
        out.append(F24Pagamento::fromDoc(r.value(u"id").toString(), r));
    return out;
}

// Built outside the coroutine: g++ 12 mishandles braced lists of literals inside one.
ValueMap f24MarcaPagato(const QDateTime& dataPagamento)
{
    // The payment moment replaces `data`, the value watchDaPagare sorts by, and `pagato` turning
    // true takes the form out of that list's filter.
    return ValueMap{{"pagato", true}, {"scadenza", nullptr}, {"data", RestTimestamp::fromDateTime(dataPagamento)}};
}

} // namespace

F24Service& F24Service::instance()
{
    static F24Service service;
    return service;
}

QCoro::Task<QString> F24Service::add(F24Pagamento f24)
{
    return RegistroAnnuale::aggiungi(kF24Collezione, f24.toMap());
}

QCoro::Task<> F24Service::remove(QString id)
{
    return RegistroAnnuale::elimina(kF24Collezione, id);
}

QCoro::Task<> F24Service::segnaPagato(QString id, QDateTime dataPagamento)
{
    return RegistroAnnuale::aggiorna(kF24Collezione, id, f24MarcaPagato(dataPagamento));
}

std::unique_ptr<LiveStream<QList<F24Pagamento>>> F24Service::watchAnno(int anno)
{
    return restStream<QList<F24Pagamento>>({restUserPath(kF24Collezione)},
                                           [anno]() -> QCoro::Task<QList<F24Pagamento>> {
                                               co_return f24DaRighe(
                                                   co_await RegistroAnnuale::righeAnno(kF24Collezione, anno));
                                           });
}

std::unique_ptr<LiveStream<QList<F24Pagamento>>> F24Service::watchDaPagare()
{
    return restStream<QList<F24Pagamento>>({restUserPath(kF24Collezione)}, []() -> QCoro::Task<QList<F24Pagamento>> {
        // Cut from the forms the session holds, once per held version of them.
        return RecordTenuti::di<QList<F24Pagamento>>(
            kF24Collezione, QStringLiteral("f24 da pagare"), []() -> QCoro::Task<QList<F24Pagamento>> {
                QList<RestWhere> where;
                where.append(RestWhere{QStringLiteral("pagato"), QStringLiteral("=="), false});
                QList<F24Pagamento> out = f24DaRighe(
                    co_await AnnoTenuto::instance().query(kF24Collezione, std::move(where)));
                // Stable, so forms with the same `data` keep the order the query gave them: days
                // 16, 10, 16 become 10 and then the two 16s as they stood.
                std::stable_sort(out.begin(), out.end(),
                                 [](const F24Pagamento& a, const F24Pagamento& b) { return a.data < b.data; });
                co_return out;
            });
    });
}
