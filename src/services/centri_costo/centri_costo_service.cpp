/*
 * Assigns expense items to cost centres and remembers the centre chosen for a supplier. Items come
 * from three collections, are converted and sorted in pieces on pooled threads and then merged; an
 * assignment is written on the item's own document. Custom centres, supplier memory, supplier
 * names and the time of the last check share one document, meta/centri_costo, where each writer
 * merges its own keys. m_fornitori and m_personalizzati mirror parts of it, and writers build on
 * these copies, so they have to be loaded before a change is saved.
 */
#include "services/centri_costo/centri_costo_service.h"

#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "core/errors.h"
#include "core/models/data_ignota.h"
#include "core/models/map_read.h"
#include "core/models/record_type_error.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "services/comuni/anno_tenuto.h"
#include "services/comuni/calcolo_altrove.h"
#include "services/comuni/record_tenuti.h"
#include "services/comuni/registro_annuale.h"

#include <QCoroFuture>
#include <QDebug>
#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

const QString kMetaCentri = QStringLiteral("meta/centri_costo");

bool connessoCentri()
{
    return RestBackend::instance().auth().uid().has_value();
}

QHash<QString, QString> mappaTestiCentri(const ValueMap& doc, QStringView chiave)
{
    QHash<QString, QString> out;
    const std::optional<ValueMap> m = MapRead::map(doc, chiave);
    if (!m)
        return out;
    // A null value keeps its key with an empty text, so the entry survives when the map is written
    // back.
    for (const auto& [k, v] : *m)
        out.insert(k, v.isNull() ? QString() : v.textForm());
    return out;
}

ValueMap comeMappaCentri(const QHash<QString, QString>& h)
{
    // QHash has no fixed order; sorting the keys inserts equal contents in the same order at each
    // write.
    QStringList chiavi = h.keys();
    chiavi.sort();
    ValueMap m;
    for (const QString& k : chiavi)
        m.insert(k, h.value(k));
    return m;
}

// Built outside the coroutines: g++ 12 mishandles braced lists of literals inside one.
ValueMap scritturaFornitoriCentri(const QHash<QString, QString>& memoria,
                                  const std::optional<QHash<QString, QString>>& nomi)
{
    ValueMap m;
    m.insert(QStringLiteral("fornitori"), comeMappaCentri(memoria));
    // Without names the key is left out, and the merge write then leaves the stored names alone.
    if (nomi)
        m.insert(QStringLiteral("fornitoriNomi"), comeMappaCentri(*nomi));
    m.insert(QStringLiteral("updatedAt"), RestServerTime{});
    return m;
}

ValueMap scritturaPersonalizzatiCentri(const QList<CentroCosto>& centri)
{
    ValueList lista;
    for (const CentroCosto& c : centri)
        lista.append(c.toMap());
    ValueMap m;
    m.insert(QStringLiteral("personalizzati"), lista);
    m.insert(QStringLiteral("updatedAt"), RestServerTime{});
    return m;
}

ValueMap scritturaCentroVoce(const QString& centroId)
{
    // An empty centroId is written as empty text rather than removed; assegna treats that the same
    // as having no centre.
    ValueMap m;
    m.insert(QStringLiteral("centroCostoId"), centroId);
    return m;
}

// The collections the items are made from.
QStringList fontiVociCentri()
{
    return {QStringLiteral("fatture"), QStringLiteral("incassi"), QStringLiteral("prima_nota")};
}

// Items of one supplier share one key's text: a year holds thousands of items and few suppliers.
void condividiChiaviCentri(QList<VoceDaClassificare>& voci)
{
    // QString shares its buffer between copies: the set keeps the first copy of a key, and later
    // equal keys are replaced by it, which releases their own buffers. Call it per list, since the
    // set lasts for one call.
    QSet<QString> chiavi;
    for (VoceDaClassificare& v : voci) {
        if (v.chiaveFornitore.isEmpty())
            continue;
        const auto gia = chiavi.constFind(v.chiaveFornitore);
        if (gia != chiavi.cend())
            v.chiaveFornitore = *gia;
        else
            chiavi.insert(v.chiaveFornitore);
    }
}

// The rows one pooled job makes into items.
constexpr qsizetype kPezzoCentri = 2000;

// One source's items of the year, newest first, with each one's instant.
struct VociOrdinateCentri
{
    // The two lists run in parallel: istanti holds, at the same index, the milliseconds since the
    // epoch of the item in voci. The merge in vociDa reads both with one position, so they must
    // keep the same length and order.
    QList<VoceDaClassificare> voci;
    std::vector<qint64> istanti;
};

// The items of `righe` made by `fai` on a pooled thread, kept to `anno` (every year without
// one) and sorted newest first. Each item's instant and year are taken once: a local time's
// are dear, and the sort would ask for them at every comparison. Dateless items sit in
// 1970, a year nobody asks for.
template <typename F>
QFuture<VociOrdinateCentri> vociAltroveCentri(QList<ValueMap> righe, std::optional<int> anno, F fai, QThreadPool* pool)
{
    return CalcoloAltrove::avvia(
        [righe = std::move(righe), anno, fai] {
            QList<VoceDaClassificare> tutte;
            tutte.reserve(righe.size());
            // fai may answer none, which leaves the row out.
            for (const ValueMap& r : righe)
                if (std::optional<VoceDaClassificare> v = fai(r))
                    tutte.append(std::move(*v));
            // The sort works on pairs of instant and index, so the items themselves stay put until
            // the final order is known.
            std::vector<std::pair<qint64, qsizetype>> ordine;
            ordine.reserve(size_t(tutte.size()));
            for (qsizetype i = 0; i < tutte.size(); ++i) {
                const QDateTime& data = tutte.at(i).data;
                if (!anno || data.date().year() == *anno)
                    ordine.emplace_back(data.toMSecsSinceEpoch(), i);
            }
            // Items with equal instants stay in row order, which the merge in vociDa counts on.
            std::stable_sort(ordine.begin(), ordine.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
            VociOrdinateCentri out;
            out.voci.reserve(qsizetype(ordine.size()));
            out.istanti.reserve(ordine.size());
            for (const auto& [istante, i] : ordine) {
                // An index occurs once in ordine, so no item is moved from twice.
                out.voci.append(std::move(tutte[i]));
                out.istanti.push_back(istante);
            }
            condividiChiaviCentri(out.voci);
            return out;
        },
        pool);
}

ValueMap scritturaVerificaCentri()
{
    ValueMap m;
    m.insert(QStringLiteral("ultimaVerifica"), RestServerTime{});
    return m;
}

} // namespace

CentriCostoService& CentriCostoService::instance()
{
    static CentriCostoService service;
    return service;
}

QCoro::Task<ValueMap> CentriCostoService::leggiMeta()
{
    const std::optional<ValueMap> doc = co_await RestBackend::instance().db().getDoc(
        RegistroAnnuale::percorso(kMetaCentri));
    // A document that does not exist reads as an empty map, so callers deal with absent keys
    // alone.
    co_return doc.value_or(ValueMap{});
}

QCoro::Task<QList<ValueMap>> CentriCostoService::leggi(QString collezione, bool soloRicevute)
{
    QList<RestWhere> where;
    if (soloRicevute)
        where.append(RestWhere{QStringLiteral("emessa"), QStringLiteral("=="), false});
    co_return co_await AnnoTenuto::instance().query(collezione, where);
}

QCoro::Task<QList<CentroCosto>> CentriCostoService::personalizzati()
{
    if (!connessoCentri())
        co_return QList<CentroCosto>{};
    const ValueMap doc = co_await leggiMeta();
    QList<CentroCosto> out;
    if (const std::optional<ValueList> lista = MapRead::list(doc, u"personalizzati")) {
        for (const Value& v : *lista) {
            if (!v.isMap())
                continue;
            // Entries without an id or a name are left out of the result and of m_personalizzati
            // alike.
            CentroCosto c = CentroCosto::fromMap(v.toMap());
            if (!c.id.isEmpty() && !c.nome.isEmpty())
                out.append(c);
        }
    }
    // Kept for creaPersonalizzato, which appends to this copy and saves the list whole.
    m_personalizzati = out;
    co_return out;
}

QCoro::Task<QList<CentroCosto>> CentriCostoService::catalogo()
{
    // The predefined centres come first and are the whole catalogue when signed out.
    QList<CentroCosto> out = CentroCosto::predefiniti();
    if (connessoCentri())
        out.append(co_await personalizzati());
    co_return out;
}

QCoro::Task<QHash<QString, QString>> CentriCostoService::fornitori()
{
    if (!connessoCentri())
        co_return QHash<QString, QString>{};
    const ValueMap doc = co_await leggiMeta();
    m_fornitori = mappaTestiCentri(doc, u"fornitori");
    co_return QHash<QString, QString>(m_fornitori);
}

QCoro::Task<QHash<QString, QString>> CentriCostoService::nomiFornitori()
{
    if (!connessoCentri())
        co_return QHash<QString, QString>{};
    const ValueMap doc = co_await leggiMeta();
    co_return mappaTestiCentri(doc, u"fornitoriNomi");
}

QCoro::Task<QList<VoceDaClassificare>> CentriCostoService::voci(std::optional<int> anno)
{
    if (!connessoCentri())
        co_return QList<VoceDaClassificare>{};
    // Awaited for its side effect: it refreshes m_fornitori, the copy that ricordaFornitore starts
    // from. The returned hash is not needed.
    QCoro::Task<QHash<QString, QString>> memoria = fornitori();
    co_await std::move(memoria);
    QCoro::Task<QList<VoceDaClassificare>> tenute = vociTenute(anno);
    co_return co_await std::move(tenute);
}

QCoro::Task<> CentriCostoService::anticipa()
{
    if (!connessoCentri())
        co_return;
    // After the reads already on their way: these items are made from their rows.
    QCoro::Task<> letture = AnnoTenuto::instance().letture();
    co_await std::move(letture);
    const int anno = Platform::clock().now().toLocalTime().date().year();
    try {
        // The holding key in vociTenute does not include the pool, so a later voci call for this
        // year asks for the same entry that is filled here.
        QCoro::Task<QList<VoceDaClassificare>> fatte = vociTenute(anno, CalcoloAltrove::dietro());
        co_await std::move(fatte);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[centri di costo] voci del" << anno << "non fatte in anticipo:" << errorText(e);
    }
}

QCoro::Task<QList<VoceDaClassificare>> CentriCostoService::vociTenute(std::optional<int> anno, QThreadPool* pool)
{
    // The year is part of the key so that lists of different years do not share an entry: 2023
    // gives "centri voci 2023", no year gives "centri voci tutte".
    const QString chiave = QStringLiteral("centri voci ") + (anno ? QString::number(*anno) : QStringLiteral("tutte"));
    const auto fai = [this, anno, pool] { return vociDa(anno, pool); };
    QCoro::Task<QList<VoceDaClassificare>> tenute = RecordTenuti::di<QList<VoceDaClassificare>>(fontiVociCentri(),
                                                                                                chiave, fai);
    co_return co_await std::move(tenute);
}

QCoro::Task<QList<VoceDaClassificare>> CentriCostoService::vociDa(std::optional<int> anno, QThreadPool* pool)
{
    // A QCoro task starts running when it is called, so the three reads are under way together
    // before the first co_await.
    QCoro::Task<QList<ValueMap>> tFatture = leggi(QStringLiteral("fatture"), true);
    QCoro::Task<QList<ValueMap>> tIncassi = leggi(QStringLiteral("incassi"), false);
    QCoro::Task<QList<ValueMap>> tMovimenti = leggi(QStringLiteral("prima_nota"), false);
    const QList<ValueMap> fatture = co_await tFatture;
    const QList<ValueMap> incassi = co_await tIncassi;
    const QList<ValueMap> movimenti = co_await tMovimenti;
    // Each source in pieces on pooled threads; here only their sorted items are merged.
    const auto daFattura = [](const ValueMap& r) {
        return std::optional<VoceDaClassificare>(VoceDaClassificare::daFatturaPassiva(r));
    };
    const auto daMovimento = [](const ValueMap& r) {
        return std::optional<VoceDaClassificare>(VoceDaClassificare::daMovimento(r));
    };
    std::vector<QFuture<VociOrdinateCentri>> pezzi;
    // Cuts one source into jobs of at most kPezzoCentri rows: 4500 rows become pieces of 2000,
    // 2000 and 500, as mid stops at the end of the list. An empty source adds no piece.
    const auto aPezzi = [&pezzi, anno, pool](const QList<ValueMap>& righe, auto fai) {
        for (qsizetype da = 0; da < righe.size(); da += kPezzoCentri)
            pezzi.push_back(vociAltroveCentri(righe.mid(da, kPezzoCentri), anno, fai, pool));
    };
    // The order of these three calls settles ties: at equal instants the merge takes the piece
    // with the lower index.
    aPezzi(fatture, daFattura);
    aPezzi(incassi, &VoceDaClassificare::daIncasso);
    aPezzi(movimenti, daMovimento);
    std::vector<VociOrdinateCentri> ordinate(pezzi.size());
    qsizetype totale = 0;
    for (size_t p = 0; p < pezzi.size(); ++p) {
        // Awaiting first means takeResult finds the job finished and does not block this thread.
        // takeResult moves the result out, so a future can be read just once.
        co_await pezzi.at(p);
        ordinate.at(p) = pezzi.at(p).takeResult();
        totale += ordinate.at(p).voci.size();
    }
    // Newest first; at the same instant the register's, then the collections', then the
    // cash book's own, each in its own order: as one stable sort of them all in that order.
    QList<VoceDaClassificare> scelte;
    scelte.reserve(totale);
    // For each piece, the index of its first item not yet merged.
    std::vector<qsizetype> posto(pezzi.size(), 0);
    for (qsizetype n = 0; n < totale; ++n) {
        // pezzi.size() stands for "none chosen yet". While n is below totale at least one piece
        // has items left, so the loop below replaces it before it is used as an index.
        size_t scelta = pezzi.size();
        for (size_t p = 0; p < pezzi.size(); ++p) {
            if (posto.at(p) >= ordinate.at(p).voci.size())
                continue;
            // Strictly greater, so a tie stays with the earlier piece: with next instants 50, 70
            // and 70 the second piece is chosen. Using >= here would reverse the order of the
            // sources at equal instants.
            if (scelta == pezzi.size() || ordinate.at(p).istanti.at(size_t(posto.at(p))) >
                                              ordinate.at(scelta).istanti.at(size_t(posto.at(scelta))))
                scelta = p;
        }
        // Takes the item and moves that piece's position on in the same step.
        scelte.append(std::move(ordinate.at(scelta).voci[posto.at(scelta)++]));
    }
    co_return scelte;
}

QCoro::Task<> CentriCostoService::assegna(VoceDaClassificare voce, QString centroId)
{
    // The centre it already has: nothing to write.
    if (!connessoCentri() || voce.centroCostoId.value_or(QString()) == centroId)
        co_return;
    const QString path = RegistroAnnuale::percorso(TipoVoceX::collezione(voce.tipo) + u'/' + voce.id);
    // A merge write of one key: the other fields of the invoice, collection or movement stay as
    // they are.
    co_await RestBackend::instance().db().setDoc(path, scritturaCentroVoce(centroId), true);
}

QCoro::Task<int> CentriCostoService::assegnaEImpara(VoceDaClassificare voce, QString centroId,
                                                    QList<VoceDaClassificare> voci)
{
    co_await assegna(voce, centroId);
    // Without a supplier key there is nothing to remember and no way to find similar items.
    if (voce.chiaveFornitore.isEmpty())
        co_return 0;
    co_await ricordaFornitore(voce.chiaveFornitore, voce.controparte, centroId);
    // An empty centroId has cleared this item and made the supplier forgotten; the supplier's
    // other items keep the centre they have.
    if (centroId.isEmpty())
        co_return 0;
    int n = 0;
    for (const VoceDaClassificare& altra : voci) {
        // Centres already assigned are not overwritten, and the item itself is not counted. With
        // five items of one supplier, of which voce is one and another is assigned, three are
        // written and 3 is returned.
        if (altra.id == voce.id || altra.assegnata() || altra.chiaveFornitore != voce.chiaveFornitore)
            continue;
        co_await assegna(altra, centroId);
        ++n;
    }
    co_return n;
}

QCoro::Task<> CentriCostoService::ricordaFornitore(QString chiave, QString nome, std::optional<QString> centroId)
{
    if (!connessoCentri() || chiave.isEmpty())
        co_return;
    // The change is made on a copy, and m_fornitori takes it over after the write. If the write
    // throws, the copy in memory still matches what was last known to be stored.
    QHash<QString, QString> memoria = m_fornitori;
    if (centroId && !centroId->isEmpty())
        memoria.insert(chiave, *centroId);
    else
        memoria.remove(chiave);
    // The names map is written whole, so it is read first to keep the other suppliers' names.
    std::optional<QHash<QString, QString>> nomi;
    bool nomeNuovo = false;
    if (!nome.isEmpty()) {
        nomi = mappaTestiCentri(co_await leggiMeta(), u"fornitoriNomi");
        // An absent key reads as an empty text, so a supplier's first name counts as new. A
        // changed name alone is enough to cause a write, even when the centre is the same.
        nomeNuovo = nomi->value(chiave) != nome;
        nomi->insert(chiave, nome);
    }
    // What is stored already: nothing to write.
    if (memoria == m_fornitori && !nomeNuovo)
        co_return;
    const ValueMap dati = scritturaFornitoriCentri(memoria, nomi);
    co_await RestBackend::instance().db().setDoc(RegistroAnnuale::percorso(kMetaCentri), dati, true);
    m_fornitori = memoria;
}

QCoro::Task<int> CentriCostoService::riempiAutomaticamente(int anno)
{
    // Loaded once, before the loop, so the proposals below are weighed against the same list of
    // centres.
    const QList<CentroCosto> centri = co_await catalogo();
    const QList<VoceDaClassificare> elenco = co_await voci(anno);
    int n = 0;
    for (const VoceDaClassificare& v : elenco) {
        if (v.assegnata())
            continue;
        // An item without a proposal stays unassigned and is not counted.
        const std::optional<PropostaCentro> p = proponiPerVoce(v, centri);
        if (!p)
            continue;
        // Items are written one at a time: if a write throws, the earlier ones stay assigned and
        // the count is lost with the exception.
        co_await assegna(v, p->centro.id);
        if (!v.chiaveFornitore.isEmpty())
            co_await ricordaFornitore(v.chiaveFornitore, v.controparte, p->centro.id);
        ++n;
    }
    co_return n;
}

QCoro::Task<CentroCosto> CentriCostoService::creaPersonalizzato(QString nome, QStringList parole)
{
    // Needed for more than the id: when signed in, catalogo also refreshes m_personalizzati. The
    // list below is built on that copy and saved whole, so without this read stored centres could
    // be missing from it.
    const QList<CentroCosto> centri = co_await catalogo();
    CentroCosto nuovo;
    // The id is worked out against the full catalogue, predefined centres included.
    nuovo.id = ProposteCentri::idPersonalizzato(nome, centri);
    nuovo.nome = nome.trimmed();
    nuovo.parole = parole;
    nuovo.personalizzato = true;
    QList<CentroCosto> lista = m_personalizzati;
    lista.append(nuovo);
    co_await salvaPersonalizzati(lista);
    co_return nuovo;
}

QCoro::Task<> CentriCostoService::salvaPersonalizzati(QList<CentroCosto> centri)
{
    if (!connessoCentri())
        co_return;
    const ValueMap dati = scritturaPersonalizzatiCentri(centri);
    co_await RestBackend::instance().db().setDoc(RegistroAnnuale::percorso(kMetaCentri), dati, true);
    // Updated after the write, so a failed save does not leave an unsaved centre in the copy.
    m_personalizzati = centri;
}

QCoro::Task<std::optional<QDateTime>> CentriCostoService::ultimaVerifica()
{
    if (!connessoCentri())
        co_return std::nullopt;
    const ValueMap doc = co_await leggiMeta();
    const Value v = doc.value(u"ultimaVerifica");
    // A missing or differently typed value gives none, which nuoveDaSegnalare takes for a first
    // run.
    if (v.isTimestamp() || v.isDateTime())
        co_return v.toDateTime().toLocalTime();
    co_return std::nullopt;
}

QCoro::Task<> CentriCostoService::segnaVerificato()
{
    if (!connessoCentri())
        co_return;
    co_await RestBackend::instance().db().setDoc(RegistroAnnuale::percorso(kMetaCentri), scritturaVerificaCentri(),
                                                 true);
}

QCoro::Task<QList<VoceDaClassificare>> CentriCostoService::nuoveDaSegnalare()
{
    const std::optional<QDateTime> ultima = co_await ultimaVerifica();
    // On a first run there is no limit to compare with, so the moment is recorded and nothing is
    // reported; items already stored would otherwise all show up as new.
    if (!ultima) {
        co_await segnaVerificato();
        co_return QList<VoceDaClassificare>{};
    }
    // Asked as the home opens: its items are looked for once the year being read for the
    // home is in, so that the cash book and the collections do not share its wire.
    co_await AnnoTenuto::instance().letture();
    QList<VoceDaClassificare> tutte = co_await voci();
    const QDateTime limite = *ultima;
    // Keeps unassigned items created strictly after the last check: with a check at 10:00, one
    // created at 10:00 is dropped and one at 10:01 stays. An item without createdAt is dropped
    // too. The check time is not moved here, so the same items are returned until segnaVerificato
    // is called.
    tutte.removeIf(
        [&limite](const VoceDaClassificare& v) { return v.assegnata() || !v.createdAt || !(*v.createdAt > limite); });
    co_return tutte;
}

QCoro::Task<std::optional<ValueMap>> CentriCostoService::documentoDiVoce(VoceDaClassificare voce)
{
    // Other kinds of item give none without a read, as the path below is that of an invoice.
    if (voce.tipo != TipoVoce::fatturaPassiva || !connessoCentri())
        co_return std::nullopt;
    co_return co_await RestBackend::instance().db().getDoc(
        RegistroAnnuale::percorso(QStringLiteral("fatture/") + voce.id));
}
