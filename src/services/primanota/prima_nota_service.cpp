#include "services/primanota/prima_nota_service.h"

#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "services/comuni/primo_valore.h"
#include "services/comuni/record_tenuti.h"
#include "services/comuni/registro_annuale.h"
#include "services/incassi/incassi_service.h"
#include "services/scadenzario/scadenzario_service.h"
#include "services/scadenze/f24_service.h"

#include <QThreadPool>

namespace {

const QString kCollezionePrimaNota = QStringLiteral("prima_nota");
const QString kSaldiPrimaNota = QStringLiteral("meta/prima_nota_saldi");

bool connessoPrimaNota()
{
    return RestBackend::instance().auth().uid().has_value();
}

// Built outside the coroutine: g++ 12 mishandles braced lists of literals inside one.
ValueMap saldiPrimaNotaDaScrivere(int anno, const SaldiConti& saldi)
{
    ValueMap m;
    m.insert(QString::number(anno), saldi.toMap());
    m.insert(QStringLiteral("updatedAt"), RestServerTime{});
    return m;
}

template <typename T>
QCoro::Task<> attendiCaricoPrimaNota(QCoro::Task<T>& task, std::optional<T>& valore, std::exception_ptr& primoErrore)
{
    try {
        valore.emplace(co_await task);
    } catch (...) {
        if (!primoErrore)
            primoErrore = std::current_exception();
    }
}

// Freeing a year of invoices is tens of thousands of blocks: a worker does it, not the
// thread that is about to paint the register. What is moved in is shared only by
// implicitly shared handles, whose counts are atomic.
template <typename... F> void lasciaAltrovePn(F&&... fonti)
{
    QThreadPool::globalInstance()->start([... f = std::move(fonti)]() mutable { (f.reset(), ...); });
}

// The year's map in meta/prima_nota_saldi; none without the document or the map.
std::optional<SaldiConti> saldiDelAnnoPn(const std::optional<ValueMap>& doc, int anno)
{
    if (!doc)
        return std::nullopt;
    const Value mappa = doc->value(QString::number(anno));
    if (!mappa.isMap())
        return std::nullopt;
    return SaldiConti::fromMap(mappa.toMap());
}

} // namespace

PrimaNotaService& PrimaNotaService::instance()
{
    static PrimaNotaService service;
    return service;
}

QCoro::Task<QList<MovimentoPrimaNota>> PrimaNotaService::manuali(int anno)
{
    if (!connessoPrimaNota())
        co_return QList<MovimentoPrimaNota>{};
    const ElencoAnno<MovimentoPrimaNota> letti = co_await RecordTenuti::anno<MovimentoPrimaNota>(
        kCollezionePrimaNota, anno, &MovimentoPrimaNota::fromDoc, "[prima nota]");
    co_return letti.voci;
}

struct PrimaNotaService::FontiAnno
{
    QList<MovimentoPrimaNota> manuali;
    QList<Incasso> incassi;
    QList<F24Pagamento> f24;
};

struct PrimaNotaService::FontiComuni
{
    QList<ScadenzaFattura> emesse, note, passive;
};

QCoro::Task<PrimaNotaService::FontiAnno> PrimaNotaService::fontiAnno(int anno)
{
    // All three start now; each is awaited in turn, so the slowest sets the pace.
    QCoro::Task<QList<MovimentoPrimaNota>> tManuali = manuali(anno);
    QCoro::Task<ElencoAnno<Incasso>> tIncassi = PrimoValore::di(IncassiService::instance().watchAnno(anno));
    QCoro::Task<QList<F24Pagamento>> tF24 = PrimoValore::di(F24Service::instance().watchAnno(anno));
    std::exception_ptr errore;
    std::optional<QList<MovimentoPrimaNota>> m;
    std::optional<ElencoAnno<Incasso>> incassi;
    std::optional<QList<F24Pagamento>> f24;
    co_await attendiCaricoPrimaNota(tManuali, m, errore);
    co_await attendiCaricoPrimaNota(tIncassi, incassi, errore);
    co_await attendiCaricoPrimaNota(tF24, f24, errore);
    if (errore)
        std::rethrow_exception(errore);
    co_return FontiAnno{std::move(*m), std::move(incassi->voci), std::move(*f24)};
}

QCoro::Task<PrimaNotaService::FontiComuni> PrimaNotaService::fontiComuni()
{
    using Elenco = ScadenzarioService::Elenco;
    QCoro::Task<Elenco> tEmesse = PrimoValore::di(ScadenzarioService::instance().watchEmesse());
    QCoro::Task<Elenco> tNote = PrimoValore::di(ScadenzarioService::instance().watchNoteCredito());
    QCoro::Task<Elenco> tPassive = PrimoValore::di(ScadenzarioService::instance().watchPassive());
    std::exception_ptr errore;
    std::optional<Elenco> emesse, note, passive;
    co_await attendiCaricoPrimaNota(tEmesse, emesse, errore);
    co_await attendiCaricoPrimaNota(tNote, note, errore);
    co_await attendiCaricoPrimaNota(tPassive, passive, errore);
    if (errore)
        std::rethrow_exception(errore);
    co_return FontiComuni{std::move(emesse->voci), std::move(note->voci), std::move(passive->voci)};
}

QList<MovimentoPrimaNota> PrimaNotaService::componi(int anno, const FontiAnno& a, const FontiComuni& c)
{
    return RegistroPrimaNota::componi(anno, a.manuali, a.incassi, c.emesse, c.note, c.passive, a.f24);
}

QCoro::Task<QList<MovimentoPrimaNota>> PrimaNotaService::leggi(int anno)
{
    if (!connessoPrimaNota())
        co_return QList<MovimentoPrimaNota>{};
    QCoro::Task<FontiAnno> tAnno = fontiAnno(anno);
    QCoro::Task<FontiComuni> tComuni = fontiComuni();
    std::exception_ptr errore;
    std::optional<FontiAnno> a;
    std::optional<FontiComuni> c;
    co_await attendiCaricoPrimaNota(tAnno, a, errore);
    co_await attendiCaricoPrimaNota(tComuni, c, errore);
    if (errore)
        std::rethrow_exception(errore);
    QList<MovimentoPrimaNota> out = componi(anno, *a, *c);
    lasciaAltrovePn(std::move(a), std::move(c));
    co_return out;
}

QCoro::Task<std::optional<SaldiConti>> PrimaNotaService::saldiApertura(int anno)
{
    if (!connessoPrimaNota())
        co_return std::nullopt;
    const std::optional<ValueMap> doc = co_await RestBackend::instance().db().getDoc(
        RegistroAnnuale::percorso(kSaldiPrimaNota));
    co_return saldiDelAnnoPn(doc, anno);
}

QCoro::Task<SaldiConti> PrimaNotaService::aperturaProposta(int anno)
{
    const std::optional<SaldiConti> salvata = co_await saldiApertura(anno - 1);
    const QList<MovimentoPrimaNota> registro = co_await leggi(anno - 1);
    co_return RegistroPrimaNota::aperturaProposta(salvata.value_or(SaldiConti{}), registro);
}

QCoro::Task<CaricoPrimaNota> PrimaNotaService::caricaConApertura(int anno)
{
    if (!connessoPrimaNota())
        co_return CaricoPrimaNota{};
    // The year's reads and the map of every year's opening start together, the issued
    // year first: it is by far the longest to come. The year before is read only when
    // its closing is to be proposed, and then shares the lists.
    QCoro::Task<FontiComuni> tComuni = fontiComuni();
    QCoro::Task<FontiAnno> tAnno = fontiAnno(anno);
    QCoro::Task<std::optional<ValueMap>> tSaldi = RestBackend::instance().db().getDoc(
        RegistroAnnuale::percorso(kSaldiPrimaNota));
    std::exception_ptr errore;
    std::optional<std::optional<ValueMap>> saldi;
    co_await attendiCaricoPrimaNota(tSaldi, saldi, errore);
    CaricoPrimaNota out;
    if (saldi)
        out.salvata = saldiDelAnnoPn(*saldi, anno);
    std::optional<QCoro::Task<FontiAnno>> tPrima;
    if (saldi && !out.salvata)
        tPrima.emplace(fontiAnno(anno - 1));
    std::optional<FontiAnno> a, prima;
    std::optional<FontiComuni> c;
    co_await attendiCaricoPrimaNota(tAnno, a, errore);
    co_await attendiCaricoPrimaNota(tComuni, c, errore);
    if (tPrima)
        co_await attendiCaricoPrimaNota(*tPrima, prima, errore);
    if (errore)
        std::rethrow_exception(errore);
    out.movimenti = componi(anno, *a, *c);
    if (prima)
        out.proposta = RegistroPrimaNota::aperturaProposta(saldiDelAnnoPn(*saldi, anno - 1).value_or(SaldiConti{}),
                                                           componi(anno - 1, *prima, *c));
    lasciaAltrovePn(std::move(a), std::move(c), std::move(prima));
    co_return out;
}

QCoro::Task<> PrimaNotaService::salvaSaldiApertura(int anno, SaldiConti saldi)
{
    if (!connessoPrimaNota())
        co_return;
    const ValueMap dati = saldiPrimaNotaDaScrivere(anno, saldi);
    co_await RestBackend::instance().db().setDoc(RegistroAnnuale::percorso(kSaldiPrimaNota), dati, true);
}

QCoro::Task<QString> PrimaNotaService::add(MovimentoPrimaNota movimento)
{
    return RegistroAnnuale::aggiungi(kCollezionePrimaNota, movimento.toMap());
}

QCoro::Task<> PrimaNotaService::update(QString id, MovimentoPrimaNota movimento)
{
    return RegistroAnnuale::aggiorna(kCollezionePrimaNota, id, movimento.toUpdateMap());
}

QCoro::Task<> PrimaNotaService::remove(QString id)
{
    return RegistroAnnuale::elimina(kCollezionePrimaNota, id);
}
