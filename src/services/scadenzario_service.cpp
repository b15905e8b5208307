/*
 * Builds the lists of invoices to collect and to pay from two collections, `fatture_emesse` and
 * `fatture`, and writes payment facts back onto the same documents. Each watch method gives one
 * empty list when no user is signed in, otherwise a stream whose loader queries the records,
 * converts them and orders or merges them. Issued invoices can sit in both collections, so
 * `watchEmesse` passes them through `unisciEmesse`, which uses `chiaveDedup` to keep one item per
 * key. The payment methods take `inArchivio` to choose the collection that is written.
 */
#include "services/scadenzario_service.h"

#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "backend/rest_stream.h"
#include "core/money.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "services/registro_annuale.h"

#include <QHash>

#include <algorithm>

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
    const QString path = RegistroAnnuale::percorso(kEmesseScad);
    co_return co_await RestBackend::instance().db().query(path, {}, QStringLiteral("data"), true);
}

QCoro::Task<QList<ValueMap>> vociRegistroScad(bool emessa)
{
    const QString path = RegistroAnnuale::percorso(kRegistroScad);
    QList<RestWhere> where;
    where.append(RestWhere{QStringLiteral("emessa"), QStringLiteral("=="), Value(emessa)});
    co_return co_await RestBackend::instance().db().query(path, where);
}

// Issued records in force read with `leggi`; those it gives nothing for are dropped.
template <typename F>
ScadenzarioService::Elenco leggiEmesseScad(const QList<ValueMap>& righe, F leggi)
{
    // Records not in force are taken out before the conversion, so they never reach `scartati`,
    // which counts only what `leggiRighe` reports.
    QList<ValueMap> valide;
    valide.reserve(righe.size());
    for (const ValueMap& r : righe) {
        if (ScadenzarioService::emissioneValida(r))
            valide.append(r);
    }
    // Reading into an optional lets `leggi` answer "not for this list" for a record it could read.
    // Those empty results are dropped in the loop below without adding to `scartati`.
    const auto lette = RegistroAnnuale::leggiRighe<std::optional<ScadenzaFattura>>(valide, leggi, kAreaScad);
    ScadenzarioService::Elenco out;
    out.scartati = lette.scartati;
    out.voci.reserve(lette.voci.size());
    for (const std::optional<ScadenzaFattura>& s : lette.voci) {
        if (s)
            out.voci.append(*s);
    }
    return out;
}

void piuRecentiPrimaScad(QList<ScadenzaFattura>& voci)
{
    // The sort is stable: items with the same date keep the order they came in, so the list does
    // not reshuffle between reads.
    std::stable_sort(voci.begin(), voci.end(),
                     [](const ScadenzaFattura& a, const ScadenzaFattura& b) { return a.data > b.data; });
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
    return restStream<Elenco>([]() -> QCoro::Task<Elenco> {
        const QList<ValueMap> emesse = co_await emesseRecentiScad();
        const QList<ValueMap> registro = co_await vociRegistroScad(true);
        const Elenco lettiEmesse = leggiEmesseScad(emesse, &ScadenzaFattura::fromEmessa);
        const Elenco lettiRegistro =
            RegistroAnnuale::leggiRighe<ScadenzaFattura>(registro, &ScadenzaFattura::fromEmessaImportata, kAreaScad);
        Elenco out;
        out.voci = unisciEmesse(lettiRegistro.voci, lettiEmesse.voci);
        // Counts what could not be read in either source. An item replaced in the merge is not a
        // discarded one and is not added.
        out.scartati = lettiEmesse.scartati + lettiRegistro.scartati;
        co_return out;
    });
}

std::unique_ptr<LiveStream<ScadenzarioService::Elenco>> ScadenzarioService::watchPassive()
{
    if (!connessoScad())
        return LiveStream<Elenco>::once(Elenco{});
    return restStream<Elenco>([]() -> QCoro::Task<Elenco> {
        const QList<ValueMap> registro = co_await vociRegistroScad(false);
        Elenco out = RegistroAnnuale::leggiRighe<ScadenzaFattura>(registro, &ScadenzaFattura::fromPassiva, kAreaScad);
        piuRecentiPrimaScad(out.voci);
        co_return out;
    });
}

std::unique_ptr<LiveStream<ScadenzarioService::Elenco>> ScadenzarioService::watchNoteCredito()
{
    if (!connessoScad())
        return LiveStream<Elenco>::once(Elenco{});
    return restStream<Elenco>([]() -> QCoro::Task<Elenco> {
        const QList<ValueMap> emesse = co_await emesseRecentiScad();
        // Every record in force is converted, then all but the credit notes are turned away with
        // an empty result. Nothing is sorted here: the order is the one the query on `data` gave.
        co_return leggiEmesseScad(emesse, [](const QString& id, const ValueMap& r) -> std::optional<ScadenzaFattura> {
            ScadenzaFattura s = ScadenzaFattura::fromEmessaRaw(id, r);
            if (!s.isNotaCredito())
                return std::nullopt;
            return s;
        });
    });
}

QString ScadenzarioService::chiaveDedup(const ScadenzaFattura& s)
{
    // A number made only of spaces counts as missing; such an item keys by its id and so cannot
    // merge with a numbered one. Otherwise " 12 " of type "td01" dated 2024 gives "2024_TD01_12",
    // while a register entry numbered 12 with a negative amount gives "2024_TD04_12".
    const QString numero = s.numero.value_or(QString()).trimmed();
    if (numero.isEmpty())
        return QStringLiteral("id_") + s.id;
    // The register keeps no document type: its credit notes are its negative amounts.
    QString tipo = s.inArchivio && s.totale < 0 ? QStringLiteral("TD04") : s.tipoDocumento.trimmed().toUpper();
    if (tipo.isEmpty())
        tipo = QStringLiteral("TD01");
    return QString::number(s.data.date().year()) + u'_' + tipo + u'_' + numero;
}

bool ScadenzarioService::emissioneValida(const ValueMap& record)
{
    const Value* stato = record.find(u"stato");
    if (!stato)
        return true;
    return stato->textForm() == u"emessa";
}

QList<ScadenzaFattura> ScadenzarioService::unisciEmesse(const QList<ScadenzaFattura>& registro,
                                                        const QList<ScadenzaFattura>& emesse)
{
    QList<ScadenzaFattura> out;
    out.reserve(registro.size() + emesse.size());
    QHash<QString, qsizetype> posizioni;
    posizioni.reserve(registro.size() + emesse.size());
    const auto metti = [&](const ScadenzaFattura& s) {
        // A key not seen before is inserted with position 0, and the reference lets the branch
        // below store the real position without a second lookup.
        qsizetype& posizione = posizioni[chiaveDedup(s)];
        if (posizione == 0) {
            out.append(s);
            posizione = out.size(); // one past, so 0 means "new key"
        } else {
            // Replacing in place keeps the row where the first item with that key stood. With
            // register A, B and issued A, C the result is the issued A, then B, then C.
            out[posizione - 1] = s;
        }
    };
    // The register must go first: a later item overwrites an earlier one with its key, and this
    // order is what makes the issued record win.
    for (const ScadenzaFattura& s : registro)
        metti(s);
    QList<ScadenzaFattura> emesseRecenti = emesse;
    piuRecentiPrimaScad(emesseRecenti);
    for (const ScadenzaFattura& s : emesseRecenti)
        metti(s);
    return out;
}

// The item is taken by value because the coroutine may still need it after the caller's own copy
// is gone.
QCoro::Task<> ScadenzarioService::segnaPagata(ScadenzaFattura s, bool pagata)
{
    co_await segnaPagataById(s.id, pagata, s.inArchivio);
}

QCoro::Task<> ScadenzarioService::segnaPagataById(QString id, bool pagata, bool inArchivio)
{
    const QString path = percorsoPagamentoScad(id, inArchivio);
    // `acconti` is not among the fields sent. When the invoice goes back to unpaid,
    // `dataPagamento` is sent as an empty value, so the old date is not left beside `pagata`
    // false.
    ValueMap m;
    m.append(QStringLiteral("pagata"), pagata);
    m.append(QStringLiteral("dataPagamento"),
             pagata ? Value(RestTimestamp::fromDateTime(Platform::clock().now())) : Value());
    m.append(QStringLiteral("riaperta"), !pagata);
    m.append(QStringLiteral("updatedAt"), RestServerTime{});
    co_await RestBackend::instance().db().setDoc(path, m, true);
}

QCoro::Task<> ScadenzarioService::salvaAccontiById(QList<Acconto> acconti, QString id, bool inArchivio, double totale)
{
    const QString path = percorsoPagamentoScad(id, inArchivio);
    // Sorting comes before the payment date is chosen: `acconti.last()` below stands for the
    // latest payment only in an ordered list.
    Acconto::ordina(acconti);
    const double somma = Acconto::somma(acconti);
    // The tolerance absorbs rounding in the sum of doubles. A total of 0 or less is never marked
    // paid here, although an empty list would otherwise reach it with a sum of 0.
    const bool pagata = totale > 0 && somma >= totale - Money::kZeroTolerance;
    ValueList salvati;
    salvati.reserve(acconti.size());
    for (const Acconto& a : acconti)
        salvati.append(a.toMap());
    ValueMap m;
    m.append(QStringLiteral("acconti"), salvati);
    m.append(QStringLiteral("pagata"), pagata);
    // The date is that of the last payment, not the moment of saving. The check for an empty list
    // guards `last()`, which needs at least one element.
    m.append(QStringLiteral("dataPagamento"),
             pagata && !acconti.isEmpty() ? Value(RestTimestamp::fromDateTime(acconti.last().data)) : Value());
    m.append(QStringLiteral("riaperta"), false);
    m.append(QStringLiteral("updatedAt"), RestServerTime{});
    co_await RestBackend::instance().db().setDoc(path, m, true);
}
