/*
 * Reads and writes the user's collections by handing the work to the shared yearly-register
 * helpers, with the collection name and the record's conversions. The live list and the duplicate
 * check load a year through the same reader, so both see the same records. Writes go through the
 * register helper, with a separate map for updates.
 */
#include "services/incassi/incassi_service.h"

#include "backend/rest_backend.h"
#include "backend/rest_stream.h"
#include "services/comuni/record_tenuti.h"
#include "services/comuni/registro_annuale.h"

namespace {

const QString kIncassi = QStringLiteral("incassi");

} // namespace

IncassiService& IncassiService::instance()
{
    static IncassiService service;
    return service;
}

std::unique_ptr<LiveStream<ElencoAnno<Incasso>>> IncassiService::watchAnno(int anno)
{
    return restStream<ElencoAnno<Incasso>>({restUserPath(kIncassi)}, [anno]() -> QCoro::Task<ElencoAnno<Incasso>> {
        co_return co_await RecordTenuti::anno<Incasso>(kIncassi, anno, &Incasso::fromDoc, "[incassi]");
    });
}

QCoro::Task<QString> IncassiService::add(Incasso incasso)
{
    return RegistroAnnuale::aggiungi(kIncassi, incasso.toMap());
}

QCoro::Task<> IncassiService::update(QString id, Incasso incasso)
{
    return RegistroAnnuale::aggiorna(kIncassi, id, incasso.toUpdateMap());
}

QCoro::Task<> IncassiService::remove(QString id)
{
    return RegistroAnnuale::elimina(kIncassi, id);
}

// Loads the year and compares numbers trimmed on both sides, so " 12 " matches "12". A blank
// number returns false before any read, as it identifies no invoice.
QCoro::Task<bool> IncassiService::esisteNumero(int anno, QString numeroFattura)
{
    const QString numero = numeroFattura.trimmed();
    if (numero.isEmpty())
        co_return false;
    const ElencoAnno<Incasso> letti = co_await RecordTenuti::anno<Incasso>(kIncassi, anno, &Incasso::fromDoc,
                                                                           "[incassi]");
    for (const Incasso& i : letti.voci)
        if (i.numeroFattura && i.numeroFattura->trimmed() == numero)
            co_return true;
    co_return false;
}
