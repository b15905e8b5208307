#include "services/primanota/prima_nota_service.h"

#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "core/errors.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "services/comuni/anno_tenuto.h"
#include "services/comuni/calcolo_altrove.h"
#include "services/comuni/primo_valore.h"
#include "services/comuni/record_tenuti.h"
#include "services/comuni/registro_annuale.h"
#include "services/incassi/incassi_service.h"
#include "services/scadenzario/scadenzario_service.h"
#include "services/scadenze/f24_service.h"

#include <QDebug>
#include <QFuture>
#include <QHash>
#include <QThreadPool>
#include <QCoroFuture>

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

// The held collections a year's rows are made from: built outside the coroutines, which
// g++ 12 mishandles braced lists of literals in.
QStringList fontiRegistroPn()
{
    return {QStringLiteral("fatture_emesse"), QStringLiteral("fatture"), QStringLiteral("incassi"),
            kCollezionePrimaNota, QStringLiteral("f24")};
}

QList<quint64> versioniPn()
{
    QList<quint64> v;
    for (const QString& c : fontiRegistroPn())
        v.append(AnnoTenuto::instance().versioneTenuta(c));
    return v;
}

// The current year's rows made ahead on a pooled thread, with the versions of the sources
// they are made from, till the next load takes them: the one visit they are for finds them
// made, and nothing is held for the session beside the ledger. UI thread only.
struct AnticipatoPn
{
    QString uid;
    int anno = 0;
    QList<quint64> versioni;
    QFuture<QList<MovimentoPrimaNota>> futuro;
};

// Loads of the register begun: rows made ahead after a load began the gathering of theirs
// are for no one, that load made its own.
quint64& caricheRegistroPn()
{
    static quint64 cariche = 0;
    return cariche;
}

std::optional<AnticipatoPn>& anticipatoPn()
{
    static std::optional<AnticipatoPn> anticipato;
    static const QMetaObject::Connection uscita = QObject::connect(&RestBackend::instance().auth(),
                                                                   &RestAuth::authState, &RestBackend::instance(),
                                                                   [](const std::optional<QString>& uid) {
                                                                       if (anticipato &&
                                                                           anticipato->uid != uid.value_or(QString()))
                                                                           anticipato.reset();
                                                                   });
    Q_UNUSED(uscita);
    return anticipato;
}

// The rows of `futuro`, or its failure rethrown here.
QCoro::Task<QList<MovimentoPrimaNota>> attendiRighePn(QFuture<QList<MovimentoPrimaNota>> futuro)
{
    co_await futuro;
    co_return futuro.takeResult();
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

struct PrimaNotaService::Fonti
{
    FontiAnno anno;
    FontiComuni comuni;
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

QCoro::Task<QList<MovimentoPrimaNota>> PrimaNotaService::registro(int anno)
{
    ++caricheRegistroPn();
    std::optional<AnticipatoPn>& anticipato = anticipatoPn();
    if (anticipato && anticipato->anno == anno) {
        const QList<quint64> ora = versioniPn();
        QFuture<QList<MovimentoPrimaNota>> futuro = anticipato->futuro;
        const bool valido = anticipato->versioni == ora;
        // Taken, or stale: either way let go.
        anticipato.reset();
        if (valido) {
            // No temporaries inside a co_await here: g++ 12 may destroy them twice.
            QCoro::Task<QList<MovimentoPrimaNota>> fatte = attendiRighePn(futuro);
            QList<MovimentoPrimaNota> righe = co_await std::move(fatte);
            co_return righe;
        }
    }
    QCoro::Task<Fonti> tFonti = fonti(anno);
    std::optional<Fonti> f(co_await std::move(tFonti));
    QList<MovimentoPrimaNota> out = componi(anno, f->anno, f->comuni);
    lasciaAltrovePn(std::move(f));
    co_return out;
}

QCoro::Task<PrimaNotaService::Fonti> PrimaNotaService::fonti(int anno)
{
    // The issued year first: it is by far the longest to come.
    QCoro::Task<FontiComuni> tComuni = fontiComuni();
    QCoro::Task<FontiAnno> tAnno = fontiAnno(anno);
    std::exception_ptr errore;
    std::optional<FontiComuni> c;
    std::optional<FontiAnno> a;
    co_await attendiCaricoPrimaNota(tComuni, c, errore);
    co_await attendiCaricoPrimaNota(tAnno, a, errore);
    if (errore)
        std::rethrow_exception(errore);
    co_return Fonti{std::move(*a), std::move(*c)};
}

QCoro::Task<QList<MovimentoPrimaNota>> PrimaNotaService::leggi(int anno)
{
    if (!connessoPrimaNota())
        co_return QList<MovimentoPrimaNota>{};
    QCoro::Task<QList<MovimentoPrimaNota>> righe = registro(anno);
    co_return co_await std::move(righe);
}

QCoro::Task<> PrimaNotaService::anticipa()
{
    if (!connessoPrimaNota())
        co_return;
    // After the reads already on their way: the rows are made from what they bring.
    co_await AnnoTenuto::instance().letture();
    const QString uid = RestBackend::instance().auth().uid().value_or(QString());
    const int anno = Platform::clock().now().toLocalTime().date().year();
    // Each source held first, and its version taken before the rows are gathered: a change
    // while they are gathered must not pass for what they were made from.
    for (const QString& c : fontiRegistroPn()) {
        QCoro::Task<quint64> letta = AnnoTenuto::instance().versione(c);
        co_await std::move(letta);
    }
    const QList<quint64> versioni = versioniPn();
    const quint64 cariche = caricheRegistroPn();
    std::optional<Fonti> f;
    try {
        QCoro::Task<Fonti> tFonti = fonti(anno);
        f.emplace(co_await std::move(tFonti));
    } catch (const std::exception& e) {
        qWarning().noquote() << "[prima nota] registro del" << anno << "non fatto in anticipo:" << errorText(e);
        co_return;
    } catch (...) {
        qWarning().noquote() << "[prima nota] registro del" << anno << "non fatto in anticipo";
        co_return;
    }
    // Not for a session signed out meanwhile, nor from sources not all held or changed
    // meanwhile, nor once a load has made its own.
    if (versioni.contains(0) || versioniPn() != versioni || caricheRegistroPn() != cariche ||
        RestBackend::instance().auth().uid().value_or(QString()) != uid)
        co_return;
    // The sources are the worker's own copies, shared read-only with what is held, and
    // let go there with the work.
    QFuture<QList<MovimentoPrimaNota>> futuro = CalcoloAltrove::avvia(
        [anno, presi = std::move(*f)] { return componi(anno, presi.anno, presi.comuni); }, CalcoloAltrove::dietro());
    f.reset();
    anticipatoPn() = AnticipatoPn{uid, anno, versioni, futuro};
    co_await futuro;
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
    // The year's rows and the map of every year's opening start together. The year before
    // is made only when its closing is to be proposed.
    QCoro::Task<QList<MovimentoPrimaNota>> tRighe = registro(anno);
    QCoro::Task<std::optional<ValueMap>> tSaldi = RestBackend::instance().db().getDoc(
        RegistroAnnuale::percorso(kSaldiPrimaNota));
    std::exception_ptr errore;
    std::optional<std::optional<ValueMap>> saldi;
    co_await attendiCaricoPrimaNota(tSaldi, saldi, errore);
    CaricoPrimaNota out;
    if (saldi)
        out.salvata = saldiDelAnnoPn(*saldi, anno);
    std::optional<QCoro::Task<QList<MovimentoPrimaNota>>> tPrima;
    if (saldi && !out.salvata)
        tPrima.emplace(registro(anno - 1));
    std::optional<QList<MovimentoPrimaNota>> righe, prima;
    co_await attendiCaricoPrimaNota(tRighe, righe, errore);
    if (tPrima)
        co_await attendiCaricoPrimaNota(*tPrima, prima, errore);
    if (errore)
        std::rethrow_exception(errore);
    out.movimenti = std::move(*righe);
    if (prima)
        out.proposta = RegistroPrimaNota::aperturaProposta(saldiDelAnnoPn(*saldi, anno - 1).value_or(SaldiConti{}),
                                                           *prima);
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
