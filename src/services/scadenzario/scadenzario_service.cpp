#include "services/scadenzario/scadenzario_service.h"

#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "backend/rest_shared.h"
#include "backend/rest_stream.h"
#include "core/models/fattura_emessa.h"
#include "core/money.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "services/comuni/anno_tenuto.h"
#include "services/comuni/record_tenuti.h"
#include "services/comuni/registro_annuale.h"
#include "services/scadenzario/chiave_scadenza.h"

#include <algorithm>
#include <vector>

namespace {

const QString kEmesseScad = QStringLiteral("fatture_emesse");
const QString kRegistroScad = QStringLiteral("fatture");
constexpr const char* kAreaScad = "[scadenzario]";

bool connessoScad()
{
    return RestBackend::instance().auth().uid().has_value();
}

QString percorsoPagamentoScad(const QString& id, bool inArchivio)
{
    return RegistroAnnuale::percorso((inArchivio ? kRegistroScad : kEmesseScad) + u'/' + id);
}

QCoro::Task<QList<ValueMap>> emesseRecentiScad()
{
    co_return co_await AnnoTenuto::instance().query(kEmesseScad, {}, QStringLiteral("data"), true);
}

QCoro::Task<QList<ValueMap>> vociRegistroScad(bool emessa)
{
    QList<RestWhere> where;
    where.append(RestWhere{QStringLiteral("emessa"), QStringLiteral("=="), Value(emessa)});
    co_return co_await AnnoTenuto::instance().query(kRegistroScad, where);
}

// Issued records in force, each read whole; the year is not copied to leave the others out.
ScadenzarioService::Elenco leggiEmesseScad(const QList<ValueMap>& righe)
{
    return RegistroAnnuale::leggiRighe<ScadenzaFattura>(righe, &ScadenzaFattura::fromEmessaRaw, kAreaScad,
                                                        &ScadenzarioService::emissioneValida);
}

// Positions by invoice date, newest first; each date's instant is taken once.
std::vector<qsizetype> ordinePiuRecentiScad(const QList<ScadenzaFattura>& voci)
{
    std::vector<std::pair<qint64, qsizetype>> chiavi;
    chiavi.reserve(size_t(voci.size()));
    for (qsizetype i = 0; i < voci.size(); ++i)
        chiavi.emplace_back(voci.at(i).data.toMSecsSinceEpoch(), i);
    std::stable_sort(chiavi.begin(), chiavi.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<qsizetype> out;
    out.reserve(chiavi.size());
    for (const auto& c : chiavi)
        out.push_back(c.second);
    return out;
}

// The received invoices of the register, newest first.
QCoro::Task<ScadenzarioService::Elenco> passiveRecentiScad()
{
    const QList<ValueMap> registro = co_await vociRegistroScad(false);
    const ScadenzarioService::Elenco lette = RegistroAnnuale::leggiRighe<ScadenzaFattura>(registro,
                                                                                          &ScadenzaFattura::fromPassiva,
                                                                                          kAreaScad);
    ScadenzarioService::Elenco out;
    out.scartati = lette.scartati;
    out.voci.reserve(lette.voci.size());
    for (qsizetype i : ordinePiuRecentiScad(lette.voci))
        out.voci.append(lette.voci.at(i));
    co_return out;
}

// The year of issued records, read once for the issued list and for the credit notes among them.
struct EmesseLetteScad
{
    ScadenzarioService::Elenco unite; // both sources, each once, less their linked credit notes
    ScadenzarioService::Elenco note;  // the credit notes among the issued records, newest first
};

std::function<QCoro::Task<EmesseLetteScad>()> caricaAnnoEmessoScad();

// The list, the schedule, the cash book, the credit notes and the cards share one year, made
// once from the ledger the session holds and kept for the session with it: a screen opened
// again finds it made, a write that touches it has it made again from memory. Let go at sign-out.
std::function<QCoro::Task<EmesseLetteScad>()> annoEmessoScad()
{
    static std::function<QCoro::Task<EmesseLetteScad>()> tenuto;
    static QString uidTenuto;
    static const QMetaObject::Connection uscita = QObject::connect(&RestBackend::instance().auth(),
                                                                   &RestAuth::authState, &RestBackend::instance(),
                                                                   [](const std::optional<QString>& uid) {
                                                                       if (uid.value_or(QString()) != uidTenuto)
                                                                           tenuto = {};
                                                                   });
    Q_UNUSED(uscita);
    const QString uid = RestBackend::instance().auth().uid().value_or(QString());
    if (!tenuto || uid != uidTenuto) {
        tenuto = caricaAnnoEmessoScad();
        uidTenuto = uid;
    }
    return tenuto;
}

std::function<QCoro::Task<EmesseLetteScad>()> caricaAnnoEmessoScad()
{
    using Elenco = ScadenzarioService::Elenco;
    const QStringList legge{restUserPath(kEmesseScad), restUserPath(kRegistroScad)};
    return RestShared::loader<EmesseLetteScad>(
        QStringLiteral("scadenzario emesse"), legge, []() -> QCoro::Task<EmesseLetteScad> {
            // Both reads start at once: the list waits for the slower one, not for the two in turn.
            QCoro::Task<QList<ValueMap>> inArrivoEmesse = emesseRecentiScad();
            QCoro::Task<QList<ValueMap>> inArrivoRegistro = vociRegistroScad(true);
            // Read once whole: the credit notes among them take their amount off the invoices they reverse.
            // Read as soon as they are in, while the register may still be on its way, and let go then.
            Elenco lettiEmesse;
            {
                const QList<ValueMap> emesse = co_await std::move(inArrivoEmesse);
                lettiEmesse = leggiEmesseScad(emesse);
            }
            const QList<ValueMap> registro = co_await std::move(inArrivoRegistro);
            QList<ScadenzaFattura> daIncassare;
            QList<ScadenzaFattura> note;
            daIncassare.reserve(lettiEmesse.voci.size());
            for (ScadenzaFattura& s : lettiEmesse.voci) {
                if (s.isNotaCredito())
                    note.append(std::move(s));
                else if (ScadenzaFattura::daIncassare(s))
                    daIncassare.append(std::move(s));
            }
            Elenco lettiRegistro = RegistroAnnuale::leggiRighe<ScadenzaFattura>(registro,
                                                                                &ScadenzaFattura::fromEmessaImportata,
                                                                                kAreaScad);
            EmesseLetteScad out;
            out.unite.voci = ScadenzarioService::unisciEmesse(std::move(lettiRegistro.voci), std::move(daIncassare));
            ScadenzaFattura::applicaNoteCredito(out.unite.voci, note);
            out.unite.scartati = lettiEmesse.scartati + lettiRegistro.scartati;
            out.note.voci = std::move(note);
            out.note.scartati = lettiEmesse.scartati;
            co_return out;
        });
}

} // namespace

ScadenzarioService& ScadenzarioService::instance()
{
    static ScadenzarioService service;
    return service;
}

std::unique_ptr<LiveStream<ScadenzarioService::Elenco>> ScadenzarioService::watchEmesse()
{
    if (!connessoScad())
        return LiveStream<Elenco>::once(Elenco{});
    std::function<QCoro::Task<EmesseLetteScad>()> anno = annoEmessoScad();
    return restStream<Elenco>(QStringList{restUserPath(kEmesseScad), restUserPath(kRegistroScad)},
                              [anno]() -> QCoro::Task<Elenco> {
                                  const EmesseLetteScad lette = co_await anno();
                                  co_return lette.unite;
                              });
}

std::unique_ptr<LiveStream<ScadenzarioService::Elenco>> ScadenzarioService::watchPassive()
{
    if (!connessoScad())
        return LiveStream<Elenco>::once(Elenco{});
    return restStream<Elenco>({restUserPath(kRegistroScad)}, []() -> QCoro::Task<Elenco> {
        co_return co_await RecordTenuti::di<Elenco>(kRegistroScad, QStringLiteral("scadenzario passive"),
                                                    &passiveRecentiScad);
    });
}

std::unique_ptr<LiveStream<ScadenzarioService::Elenco>> ScadenzarioService::watchNoteCredito()
{
    if (!connessoScad())
        return LiveStream<Elenco>::once(Elenco{});
    // Out of the same read as the issued list: the year is not read again for its credit notes.
    // They follow the issued records only: the register holds none of them.
    std::function<QCoro::Task<EmesseLetteScad>()> anno = annoEmessoScad();
    return restStream<Elenco>(QStringList{restUserPath(kEmesseScad)}, [anno]() -> QCoro::Task<Elenco> {
        const EmesseLetteScad lette = co_await anno();
        co_return lette.note;
    });
}

std::unique_ptr<LiveStream<ScadenzarioService::Elenco>> ScadenzarioService::watchEmesseAnno(int anno)
{
    if (!connessoScad())
        return LiveStream<Elenco>::once(Elenco{});
    return restStream<Elenco>({restUserPath(kEmesseScad)}, [anno]() -> QCoro::Task<Elenco> {
        const QList<ValueMap> righe = co_await RegistroAnnuale::righeAnno(kEmesseScad, anno);
        co_return leggiEmesseScad(righe);
    });
}

QString ScadenzarioService::chiaveDedup(const ScadenzaFattura& s)
{
    ChiaveScadenza::Testo t;
    ChiaveScadenza::scrivi(s, t);
    return QString(reinterpret_cast<const QChar*>(t.constData()), t.size());
}

bool ScadenzarioService::emissioneValida(const ValueMap& record)
{
    // One rule for "issued" everywhere: "Emessa" and " emessa " are the same state.
    return FatturaEmessa::emessaReale(record);
}

QList<ScadenzaFattura> ScadenzarioService::unisciEmesse(QList<ScadenzaFattura> registro, QList<ScadenzaFattura> emesse)
{
    // Keyed as chiaveDedup keys them, without a string per item: the register's
    // keys are numbered first, then the issued items'.
    ChiaveScadenza::Posizioni posizioni(registro.size() + emesse.size());
    posizioni.aggiungi(registro);
    posizioni.aggiungi(emesse);
    // The register's items stay where they are, in its own list: only a later
    // entry with the key of an earlier one moves, into that one's place.
    const qsizetype daRegistro = registro.size();
    QList<ScadenzaFattura> out = std::move(registro);
    qsizetype tenute = 0;
    for (qsizetype i = 0; i < daRegistro; ++i) {
        if (i + 8 < daRegistro)
            posizioni.anticipa(i + 8);
        const qsizetype posizione = posizioni.trova(i, tenute + 1);
        if (posizione != 0)
            out[posizione - 1] = std::move(out[i]);
        else if (tenute++ != i)
            out[tenute - 1] = std::move(out[i]);
    }
    out.resize(tenute);
    // The list grows in place: its items are relocatable, so a larger block is a reallocation.
    // The issued items are taken newest first, in no order of memory: each item and its
    // slot are asked for a few turns ahead, so their waits overlap.
    const std::vector<qsizetype> ordine = ordinePiuRecentiScad(emesse);
    constexpr std::size_t kAvanti = 8;
    for (std::size_t k = 0; k < ordine.size(); ++k) {
        if (k + kAvanti < ordine.size()) {
            const qsizetype dopo = ordine[k + kAvanti];
            const auto* voce = reinterpret_cast<const char*>(emesse.constData() + dopo);
            for (std::size_t riga = 0; riga < sizeof(ScadenzaFattura); riga += 64)
                __builtin_prefetch(voce + riga);
            posizioni.anticipa(daRegistro + dopo);
        }
        const qsizetype i = ordine[k];
        const qsizetype posizione = posizioni.trova(daRegistro + i, out.size() + 1);
        if (posizione == 0)
            out.append(std::move(emesse[i]));
        else
            out[posizione - 1] = std::move(emesse[i]);
    }
    return out;
}

QCoro::Task<> ScadenzarioService::segnaPagata(ScadenzaFattura s, bool pagata)
{
    co_await segnaPagataById(s.id, pagata, s.inArchivio);
}

QCoro::Task<> ScadenzarioService::segnaPagataById(QString id, bool pagata, bool inArchivio,
                                                  std::optional<QDateTime> quando)
{
    const QString path = percorsoPagamentoScad(id, inArchivio);
    ValueMap m;
    m.append(QStringLiteral("pagata"), pagata);
    m.append(QStringLiteral("dataPagamento"),
             pagata ? Value(RestTimestamp::fromDateTime(quando.value_or(Platform::clock().now()))) : Value());
    m.append(QStringLiteral("riaperta"), !pagata);
    m.append(QStringLiteral("updatedAt"), RestServerTime{});
    co_await RestBackend::instance().db().setDoc(path, m, true);
}

QCoro::Task<> ScadenzarioService::salvaAccontiById(QList<Acconto> acconti, QString id, bool inArchivio, double totale)
{
    const QString path = percorsoPagamentoScad(id, inArchivio);
    Acconto::ordina(acconti);
    const double somma = Acconto::somma(acconti);
    const bool pagata = totale > 0 && somma >= totale - Money::kZeroTolerance;
    ValueList salvati;
    salvati.reserve(acconti.size());
    for (const Acconto& a : acconti)
        salvati.append(a.toMap());
    ValueMap m;
    m.append(QStringLiteral("acconti"), salvati);
    m.append(QStringLiteral("pagata"), pagata);
    m.append(QStringLiteral("dataPagamento"),
             pagata && !acconti.isEmpty() ? Value(RestTimestamp::fromDateTime(acconti.last().data)) : Value());
    m.append(QStringLiteral("riaperta"), false);
    m.append(QStringLiteral("updatedAt"), RestServerTime{});
    co_await RestBackend::instance().db().setDoc(path, m, true);
}
