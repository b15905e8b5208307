/*
 * Serves the cash book of the signed-in user: the typed movements of a year, the whole register
 * composed from six sources, and the opening balances. A load starts the reads together, waits for
 * them all, then hands the lists to RegistroPrimaNota::componi, which takes no part in the
 * reading. The proposed opening chains two of these reads over the year before. Nothing is held
 * here between calls, so each one goes back to its sources.
 */
#include "services/prima_nota_service.h"

#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "services/f24_service.h"
#include "services/incassi_service.h"
#include "services/primo_valore.h"
#include "services/registro_annuale.h"
#include "services/scadenzario_service.h"

namespace {

const QString kCollezionePrimaNota = QStringLiteral("prima_nota");
const QString kSaldiPrimaNota = QStringLiteral("meta/prima_nota_saldi");

// Asked by the readers and by salvaSaldiApertura, which then end quietly with an empty result.
// aggiungi, aggiorna and elimina do not ask it.
bool connessoPrimaNota()
{
    return RestBackend::instance().auth().uid().has_value();
}

// Built outside the coroutine: g++ 12 mishandles braced lists of literals inside one.
ValueMap saldiPrimaNotaDaScrivere(int anno, const SaldiConti& saldi)
{
    ValueMap m;
    // The year is the key, so one document carries the openings of many years: 2025 gives a map
    // with "2025" beside "updatedAt".
    m.insert(QString::number(anno), saldi.toMap());
    m.insert(QStringLiteral("updatedAt"), RestServerTime{});
    return m;
}

// Keeps a failure instead of throwing it, so the caller goes on to await the tasks still running.
// `valore` stays empty when its task fails, and must not be read before `primoErrore` is checked.
// The references stay good because the caller awaits this at once, with the three objects in its
// own frame.
template <typename T>
QCoro::Task<> attendiCaricoPrimaNota(QCoro::Task<T>& task, std::optional<T>& valore, std::exception_ptr& primoErrore)
{
    try {
        valore.emplace(co_await task);
    } catch (...) {
        // A later failure never replaces the first one kept.
        if (!primoErrore)
            primoErrore = std::current_exception();
    }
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
    const QList<ValueMap> righe = co_await RegistroAnnuale::righeAnno(kCollezionePrimaNota, anno);
    co_return RegistroAnnuale::leggiRighe<MovimentoPrimaNota>(righe, &MovimentoPrimaNota::fromDoc, "[prima nota]").voci;
}

QCoro::Task<QList<MovimentoPrimaNota>> PrimaNotaService::carica(int anno)
{
    if (!connessoPrimaNota())
        co_return QList<MovimentoPrimaNota>{};
    using Elenco = ScadenzarioService::Elenco;
    // All six start now; each is awaited in turn, so the slowest sets the pace.
    QCoro::Task<QList<MovimentoPrimaNota>> tManuali = manuali(anno);
    QCoro::Task<ElencoAnno<Incasso>> tIncassi = PrimoValore::di(IncassiService::instance().watchAnno(anno));
    // The three invoice lists are asked for without a year; only componi, which is given `anno`,
    // relates them to one.
    QCoro::Task<Elenco> tEmesse = PrimoValore::di(ScadenzarioService::instance().watchEmesse());
    QCoro::Task<Elenco> tNote = PrimoValore::di(ScadenzarioService::instance().watchNoteCredito());
    QCoro::Task<Elenco> tPassive = PrimoValore::di(ScadenzarioService::instance().watchPassive());
    QCoro::Task<QList<F24Pagamento>> tF24 = PrimoValore::di(F24Service::instance().watchAnno(anno));

    std::exception_ptr errore;
    std::optional<QList<MovimentoPrimaNota>> m;
    std::optional<ElencoAnno<Incasso>> incassi;
    std::optional<Elenco> emesse, note, passive;
    std::optional<QList<F24Pagamento>> f24;
    // The order of these lines decides which failure is reported: if the credit notes fail early
    // and the collections fail later, the one rethrown is still that of the collections.
    co_await attendiCaricoPrimaNota(tManuali, m, errore);
    co_await attendiCaricoPrimaNota(tIncassi, incassi, errore);
    co_await attendiCaricoPrimaNota(tEmesse, emesse, errore);
    co_await attendiCaricoPrimaNota(tNote, note, errore);
    co_await attendiCaricoPrimaNota(tPassive, passive, errore);
    co_await attendiCaricoPrimaNota(tF24, f24, errore);
    // Past this check all six optionals are filled, which the dereferences below rely on.
    if (errore)
        std::rethrow_exception(errore);
    co_return RegistroPrimaNota::componi(anno, *m, incassi->voci, emesse->voci, note->voci, passive->voci, *f24);
}

QCoro::Task<std::optional<SaldiConti>> PrimaNotaService::saldiApertura(int anno)
{
    if (!connessoPrimaNota())
        co_return std::nullopt;
    const std::optional<ValueMap> doc =
        co_await RestBackend::instance().db().getDoc(RegistroAnnuale::percorso(kSaldiPrimaNota));
    if (!doc)
        co_return std::nullopt;
    const Value anno_ = doc->value(QString::number(anno));
    // A year never saved ends here too, so the caller can tell "no opening" from an opening saved
    // with zero balances.
    if (!anno_.isMap())
        co_return std::nullopt;
    co_return SaldiConti::fromMap(anno_.toMap());
}

// For 2025 this takes the opening saved for 2024 and the register of 2024. Without a saved opening
// it starts from an empty SaldiConti; it does not look back to 2023.
QCoro::Task<SaldiConti> PrimaNotaService::aperturaProposta(int anno)
{
    const std::optional<SaldiConti> salvata = co_await saldiApertura(anno - 1);
    const QList<MovimentoPrimaNota> registro = co_await carica(anno - 1);
    co_return RegistroPrimaNota::aperturaProposta(salvata.value_or(SaldiConti{}), registro);
}

QCoro::Task<> PrimaNotaService::salvaSaldiApertura(int anno, SaldiConti saldi)
{
    if (!connessoPrimaNota())
        co_return;
    const ValueMap dati = saldiPrimaNotaDaScrivere(anno, saldi);
    // Written as a merge: without it the maps of the other years in the same document would be
    // lost.
    co_await RestBackend::instance().db().setDoc(RegistroAnnuale::percorso(kSaldiPrimaNota), dati, true);
}

// The movement is taken by value so that the coroutine frame owns it across the suspension.
QCoro::Task<QString> PrimaNotaService::aggiungi(MovimentoPrimaNota movimento)
{
    const QString path = RegistroAnnuale::percorso(kCollezionePrimaNota);
    co_return co_await RestBackend::instance().db().addDoc(path, movimento.toMap());
}

QCoro::Task<> PrimaNotaService::aggiorna(QString id, MovimentoPrimaNota movimento)
{
    // Merged from toUpdateMap, not toMap: stored fields that this map leaves out stay as they are.
    const QString path = RegistroAnnuale::percorso(kCollezionePrimaNota + u'/' + id);
    co_await RestBackend::instance().db().setDoc(path, movimento.toUpdateMap(), true);
}

QCoro::Task<> PrimaNotaService::elimina(QString id)
{
    const QString path = RegistroAnnuale::percorso(kCollezionePrimaNota + u'/' + id);
    co_await RestBackend::instance().db().deleteDoc(path);
}
