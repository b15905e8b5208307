/*
 * Gathers the user's profile and the year's takings and payments into a DatiRiepilogo, lays it out
 * as a PDF and passes the bytes to the save step. The two lists come from live streams, so
 * riepilogoPrimoValore turns each into a single awaited value. The rates are those RatesService
 * holds at that moment; no read of them is started here.
 */
#include "services/profilo/report_pdf_service.h"

#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "core/fiscale/tax_engine.h"
#include "core/models/voce_cassa.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "services/comuni/consegna_pdf.h"
#include "services/incassi/incassi_service.h"
#include "services/profilo/profilo_service.h"
#include "services/profilo/rates_service.h"
#include "services/scadenze/salvadanaio_service.h"

#include <QFuture>
#include <QPromise>
#include <QCoroFuture>

namespace {

// The first list a live stream gives (or its failure); the stream ends then.
template <typename T> QCoro::Task<T> riepilogoPrimoValore(std::unique_ptr<LiveStream<T>> stream)
{
    // Shared by both handlers: whichever fires first finishes it, and their isFinished checks keep
    // a later value or error from touching the result.
    auto promessa = std::make_shared<QPromise<T>>();
    QFuture<T> futuro = promessa->future();
    promessa->start();
    LiveStream<T>* s = stream.get();
    s->onError(nullptr, [promessa](std::exception_ptr e) {
        if (!promessa->future().isFinished()) {
            promessa->setException(e);
            promessa->finish();
        }
    });
    s->onValue(nullptr, [promessa, s](const T& v) {
        if (!promessa->future().isFinished()) {
            promessa->addResult(v);
            promessa->finish();
        }
        s->cancel();
    });
    // The stream belongs to this coroutine's frame, so s stays valid during the wait. A failure
    // stored by onError is thrown from here to the caller.
    co_await futuro;
    co_return futuro.result();
}

} // namespace

ReportPdfService& ReportPdfService::instance()
{
    static ReportPdfService service;
    return service;
}

QString ReportPdfService::rigaAnagrafica(const std::optional<ProfiloFiscale>& profilo)
{
    if (!profilo)
        return {};
    // Absent or empty fields add no part, so no stray separator appears: a forfettario with P.IVA
    // 01234567890 and no ATECO code gives "Regime forfettario · P.IVA 01234567890".
    QStringList parti;
    switch (profilo->tipo) {
    case TipoSoggetto::forfettario:
        parti << QStringLiteral("Regime forfettario");
        break;
    case TipoSoggetto::ordinario:
        parti << QStringLiteral("Regime ordinario");
        break;
    case TipoSoggetto::societa:
        parti << (profilo->formaSocietaria && !profilo->formaSocietaria->isEmpty()
                      ? QStringLiteral("Società ") + *profilo->formaSocietaria
                      : QStringLiteral("Società"));
        break;
    }
    if (profilo->pIva && !profilo->pIva->isEmpty())
        parti << QStringLiteral("P.IVA ") + *profilo->pIva;
    if (profilo->codiceAteco && !profilo->codiceAteco->isEmpty())
        parti << QStringLiteral("ATECO ") + *profilo->codiceAteco;
    return parti.join(QStringLiteral(" · "));
}

QCoro::Task<> ReportPdfService::generaEcondividi()
{
    // Read once, before the waits, so the lists, the date and the file name agree on the year even
    // if it turns meanwhile.
    const QDateTime adesso = Platform::clock().now();
    const int anno = adesso.date().year();
    // load turns a failed read into none, so the summary still goes out without profile data; a
    // failure in either list below ends it.
    const std::optional<ProfiloFiscale> profilo = co_await ProfiloService::instance().load();
    const ElencoAnno<Incasso> incassi = co_await riepilogoPrimoValore(IncassiService::instance().watchAnno(anno));
    const QList<Versamento> versamenti = co_await riepilogoPrimoValore(SalvadanaioService::instance().watchAnno(anno));
    // Fetched after the last read: nothing suspends between here and the label below, so the
    // estimate and the label use the same rates.
    const RatesConfig& rates = RatesService::instance().config();

    DatiRiepilogo d;
    d.anno = anno;
    d.oggi = adesso.date();
    d.incassi = incassi.voci;
    d.versamenti = versamenti;
    const double totale = IncassiService::totale(d.incassi);
    if (profilo && profilo->ragioneSociale && !profilo->ragioneSociale->isEmpty()) {
        d.nome = *profilo->ragioneSociale;
    } else {
        const std::optional<QString>& email = RestBackend::instance().auth().email();
        d.nome = email && !email->isEmpty() ? *email : QStringLiteral("Contribuente");
    }
    // Only a forfettario with takings above zero gets an estimate; otherwise stima stays as it
    // starts.
    if (profilo && profilo->tipo == TipoSoggetto::forfettario && totale > 0)
        d.stima = TaxEngine(rates).calcola(profilo->toCalcolo(d.oggi), totale);
    d.etichettaContributi = profilo ? etichettaContributi(rates, profilo->cassa, profilo->cassaProfessionaleId)
                                    : QStringLiteral("Contributi previdenziali");
    d.rigaAnagrafica = rigaAnagrafica(profilo);

    const QByteArray pdf = impaginaRiepilogoCommercialista(d);
    const QString anno4 = QString::number(anno);
    co_await consegnaPdf(pdf, QStringLiteral("Salva il riepilogo ") + anno4,
                         QStringLiteral("Brivana_riepilogo_") + anno4 + QStringLiteral(".pdf"));
}
