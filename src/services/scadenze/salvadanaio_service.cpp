/*
 * Reads and writes the savings collection through RegistroAnnuale, with no sorting or caching
 * here. Each run of the stream's loader builds the year's list afresh, in the order righeAnno
 * returned the rows.
 */
#include "services/scadenze/salvadanaio_service.h"

#include "backend/rest_backend.h"
#include "backend/rest_stream.h"
#include "services/comuni/registro_annuale.h"

namespace {

const QString kSalvadanaio = QStringLiteral("salvadanaio");

} // namespace

SalvadanaioService& SalvadanaioService::instance()
{
    static SalvadanaioService service;
    return service;
}

std::unique_ptr<LiveStream<QList<Versamento>>> SalvadanaioService::watchAnno(int anno)
{
    // The year is captured by value because the loader can run after watchAnno has returned.
    return restStream<QList<Versamento>>({restUserPath(kSalvadanaio)}, [anno]() -> QCoro::Task<QList<Versamento>> {
        const QList<ValueMap> righe = co_await RegistroAnnuale::righeAnno(kSalvadanaio, anno);
        QList<Versamento> out;
        out.reserve(righe.size());
        for (const ValueMap& r : righe)
            out.append(Versamento::fromDoc(r.value(u"id").toString(), r));
        co_return out;
    });
}

QCoro::Task<QString> SalvadanaioService::add(Versamento versamento)
{
    return RegistroAnnuale::aggiungi(kSalvadanaio, versamento.toMap());
}

QCoro::Task<> SalvadanaioService::remove(QString id)
{
    return RegistroAnnuale::elimina(kSalvadanaio, id);
}
