#include "services/scadenzario/scadenzario_service.h"

#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "backend/rest_shared.h"
#include "backend/rest_stream.h"
#include "core/models/fattura_emessa.h"
#include "core/models/lettore_scadenze.h"
#include "core/money.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "services/comuni/anno_tenuto.h"
#include "services/comuni/calcolo_altrove.h"
#include "services/comuni/record_tenuti.h"
#include "services/comuni/registro_annuale.h"
#include "services/scadenzario/anno_scadenze.h"

#include <QCoroFuture>

#include <memory>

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
    LettoreScadenze lettore(righe.size());
    return RegistroAnnuale::leggiRighe<ScadenzaFattura>(
        righe, [&lettore](const QString& id, const ValueMap& r) { return lettore.emessa(id, r); }, kAreaScad,
        &ScadenzarioService::emissioneValida);
}

// The received invoices of the register, newest first.
QCoro::Task<ScadenzarioService::Elenco> passiveRecentiScad()
{
    const QList<ValueMap> registro = co_await vociRegistroScad(false);
    // Read on a pooled thread: the screen that asked goes on building meanwhile.
    QFuture<ScadenzarioService::Elenco> letto = CalcoloAltrove::avvia([registro] {
        LettoreScadenze lettore(registro.size());
        ScadenzarioService::Elenco lette = RegistroAnnuale::leggiRighe<ScadenzaFattura>(
            registro, [&lettore](const QString& id, const ValueMap& r) { return lettore.passiva(id, r); }, kAreaScad);
        const VociEstratte ordinate = VociEstratte::piuRecenti(std::move(lette.voci));
        ScadenzarioService::Elenco out;
        out.scartati = lette.scartati;
        out.voci.reserve(ordinate.voci.size());
        for (const qint32 i : ordinate.ordine)
            out.voci.append(ordinate.voci.at(i));
        return out;
    });
    co_await letto;
    co_return letto.takeResult();
}

using EmesseLetteScad = AnnoScadenze::Unite;

// Each source's items read once per held version of its records and kept with it: a
// screen that asks for the year again merges them, and reads no record.
QCoro::Task<std::shared_ptr<const EmesseEstratte>> emesseEstratteScad()
{
    using Tenute = std::shared_ptr<const EmesseEstratte>;
    const auto fai = []() -> QCoro::Task<Tenute> {
        const QList<ValueMap> emesse = co_await emesseRecentiScad();
        // A year of records: read beside the UI thread.
        QFuture<Tenute> estratte = CalcoloAltrove::avvia(
            [emesse] { return std::make_shared<const EmesseEstratte>(AnnoScadenze::estraiEmesse(emesse)); });
        co_await estratte;
        co_return estratte.takeResult();
    };
    QCoro::Task<Tenute> tenute = RecordTenuti::di<Tenute>(kEmesseScad, QStringLiteral("scadenzario emesse estratte"),
                                                          fai);
    co_return co_await std::move(tenute);
}

QCoro::Task<std::shared_ptr<const VociEstratte>> registroEstrattoScad()
{
    using Tenute = std::shared_ptr<const VociEstratte>;
    const auto fai = []() -> QCoro::Task<Tenute> {
        const QList<ValueMap> registro = co_await vociRegistroScad(true);
        // The register's year: read beside the UI thread.
        QFuture<Tenute> estratte = CalcoloAltrove::avvia(
            [registro] { return std::make_shared<const VociEstratte>(AnnoScadenze::estraiRegistro(registro)); });
        co_await estratte;
        co_return estratte.takeResult();
    };
    QCoro::Task<Tenute> tenute = RecordTenuti::di<Tenute>(kRegistroScad,
                                                          QStringLiteral("scadenzario registro estratto"), fai);
    co_return co_await std::move(tenute);
}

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
    const QStringList legge{restUserPath(kEmesseScad), restUserPath(kRegistroScad)};
    return RestShared::loader<EmesseLetteScad>(
        QStringLiteral("scadenzario emesse"), legge, []() -> QCoro::Task<EmesseLetteScad> {
            // Both start at once: the year waits for the slower one, not for the two in turn.
            QCoro::Task<std::shared_ptr<const EmesseEstratte>> inArrivoEmesse = emesseEstratteScad();
            QCoro::Task<std::shared_ptr<const VociEstratte>> inArrivoRegistro = registroEstrattoScad();
            const std::shared_ptr<const EmesseEstratte> emesse = co_await std::move(inArrivoEmesse);
            const std::shared_ptr<const VociEstratte> registro = co_await std::move(inArrivoRegistro);
            AnnoScadenze::Unite unite = AnnoScadenze::unisci(*emesse, *registro);
            // Held for the session: the room the merge reserved for both sources, whose
            // keys mostly meet, goes back.
            unite.unite.voci.squeeze();
            co_return unite;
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
    return AnnoScadenze::unisci(VociEstratte::inOrdine(std::move(registro)),
                                VociEstratte::piuRecenti(std::move(emesse)));
}

QCoro::Task<> ScadenzarioService::segnaPagata(ScadenzaFattura s, bool pagata)
{
    co_await segnaPagataById(s.id(), pagata, s.inArchivio);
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
