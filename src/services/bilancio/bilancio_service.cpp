/*
 * Streams the user's balance sheets as a sorted list, and saves or removes them by year. A load
 * passes through RecordTenuti, which holds the decoded list, then AnnoTenuto for the rows, and
 * daRighe for decoding and sorting.
 */
#include "services/bilancio/bilancio_service.h"

#include "backend/rest_backend.h"
#include "backend/rest_stream.h"
#include "services/comuni/anno_tenuto.h"
#include "services/comuni/record_tenuti.h"
#include "services/comuni/registro_annuale.h"

#include <algorithm>

namespace {

const QString kBilanci = QStringLiteral("bilanci");

QList<Bilancio> daRighe(const QList<ValueMap>& righe)
{
    // One malformed sheet must not empty the others (and the figures built on them).
    ElencoAnno<Bilancio> letti = RegistroAnnuale::leggiRighe<Bilancio>(
        righe, [](const QString& id, const ValueMap& r) { return Bilancio::fromDoc(id, r); }, "[bilancio]");
    QList<Bilancio> out = std::move(letti.voci);
    // The comparison is reversed to put the highest anno first; being stable, the sort leaves
    // sheets with an equal anno in the order of their rows.
    std::stable_sort(out.begin(), out.end(), [](const Bilancio& a, const Bilancio& b) { return a.anno > b.anno; });
    return out;
}

} // namespace

BilancioService& BilancioService::instance()
{
    static BilancioService service;
    return service;
}

std::unique_ptr<LiveStream<QList<Bilancio>>> BilancioService::watchAll()
{
    return restStream<QList<Bilancio>>({restUserPath(kBilanci)}, []() -> QCoro::Task<QList<Bilancio>> {
        // From the sheets the session holds, decoded once per held version of them.
        return RecordTenuti::di<QList<Bilancio>>(
            kBilanci, QStringLiteral("bilanci"), []() -> QCoro::Task<QList<Bilancio>> {
                const QList<ValueMap> righe = co_await AnnoTenuto::instance().query(kBilanci);
                co_return daRighe(righe);
            });
    });
}

QCoro::Task<> BilancioService::salva(Bilancio bilancio)
{
    // The year doubles as the document's key, so changing anno on a sheet and saving it writes
    // another document and leaves the old one in place.
    return RegistroAnnuale::aggiorna(kBilanci, bilancio.anno, bilancio.toMap());
}

QCoro::Task<> BilancioService::remove(QString anno)
{
    return RegistroAnnuale::elimina(kBilanci, anno);
}
