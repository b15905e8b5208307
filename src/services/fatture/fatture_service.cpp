/*
 * Keeps the invoice register in step with the backend. Plain reads, additions, updates and
 * removals go through the shared yearly-register helpers under one collection name, with
 * FatturaDoc turned into maps on the way. The existence check and the rebuild from issued records
 * address single documents directly, and both build the path with the same function, so they look
 * where the rebuild writes.
 */
#include "services/fatture/fatture_service.h"

#include "backend/rest_backend.h"
#include "backend/rest_stream.h"
#include "core/rules/ricavi_forfettario.h"
#include "services/comuni/record_tenuti.h"
#include "services/comuni/registro_annuale.h"

#include <QDebug>

namespace {

const QString kFatture = QStringLiteral("fatture");

QString percorsoVoceFattura(const QString& id)
{
    return RegistroAnnuale::percorso(kFatture + u'/' + id);
}

// The rebuild writes no VAT number it does not have, so a stored one stays.
ValueMap mappaVoceRicostruita(const FatturaDoc& f)
{
    ValueMap m = f.toMap();
    // Dropping the key protects the stored value only because ricostruisciDaEmesse writes with
    // merge on: a key absent from the map is left untouched.
    if (!f.contropartePiva)
        m.remove(u"contropartePiva");
    return m;
}

} // namespace

FattureService& FattureService::instance()
{
    static FattureService service;
    return service;
}

std::unique_ptr<LiveStream<ElencoAnno<FatturaDoc>>> FattureService::watchAnno(int anno)
{
    // The year is captured by value, since the loader can run after watchAnno has returned.
    return restStream<ElencoAnno<FatturaDoc>>({restUserPath(kFatture)},
                                              [anno]() -> QCoro::Task<ElencoAnno<FatturaDoc>> {
                                                  co_return co_await RecordTenuti::anno<FatturaDoc>(
                                                      kFatture, anno, &FatturaDoc::fromDoc, "[registro fatture]");
                                              });
}

QCoro::Task<QString> FattureService::add(FatturaDoc entry)
{
    return RegistroAnnuale::aggiungi(kFatture, entry.toMap());
}

QCoro::Task<> FattureService::update(QString id, FatturaDoc entry)
{
    return RegistroAnnuale::aggiorna(kFatture, id, entry.toMap());
}

QCoro::Task<> FattureService::remove(QString id)
{
    return RegistroAnnuale::elimina(kFatture, id);
}

QCoro::Task<bool> FattureService::esiste(QString id)
{
    try {
        const QString path = percorsoVoceFattura(id);
        const std::optional<ValueMap> doc = co_await RestBackend::instance().db().getDoc(path);
        co_return doc.has_value();
    } catch (const std::exception& e) {
        qDebug().noquote() << "[registro fatture] esistenza di" << id << "non verificata:" << errorText(e);
        co_return false;
    }
}

QCoro::Task<int> FattureService::ricostruisciDaEmesse(QList<ValueMap> emesse)
{
    int scritte = 0;
    for (const ValueMap& record : emesse) {
        const std::optional<FatturaDoc> voce = FatturaDoc::daEmessa(record);
        // A record that yields no entry is passed over and not counted.
        if (!voce)
            continue;
        const QString path = percorsoVoceFattura(voce->id);
        // The path comes from the entry's own id, so two records giving the same id end in one
        // document yet count as two. A failed write throws out of the loop: earlier entries stay
        // written and no count is returned.
        co_await RestBackend::instance().db().setDoc(path, mappaVoceRicostruita(*voce), true);
        ++scritte;
    }
    co_return scritte;
}

double FattureService::ricaviForfettario(const QList<Incasso>& incassi, const QList<FatturaDoc>& fatture, int anno)
{
    // The leading :: selects the free function; without it the name would find this member and
    // call itself without end.
    return ::ricaviForfettario(incassi, fatture, anno);
}
