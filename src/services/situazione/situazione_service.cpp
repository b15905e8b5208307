#include "services/situazione/situazione_service.h"

#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "backend/rest_exceptions.h"
#include "core/errors.h"
#include "core/giorno.h"
#include "core/situazione/situazione_calcolo.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "services/comuni/anno_tenuto.h"
#include "services/comuni/calcolo_altrove.h"
#include "services/comuni/entro_il_tempo.h"
#include "services/comuni/record_tenuti.h"
#include "services/comuni/registro_annuale.h"
#include "services/scadenzario/scadenzario_service.h"

#include <QDebug>
#include <QFuture>
#include <QHash>
#include <QSet>
#include <QCoroFuture>

#include <algorithm>
#include <chrono>

namespace {

using namespace std::chrono_literals;

constexpr auto kAttesaCalcoloSit = 25s;
constexpr auto kAttesaAnniSit = 15s;
constexpr const char* kAreaSit = "[situazione]";

bool connessoSit()
{
    return RestBackend::instance().auth().uid().has_value();
}

QCoro::Task<QList<ValueMap>> tuttaSit(const QString& collezione)
{
    return AnnoTenuto::instance().query(collezione);
}

// The collections the analysis is made from: built outside the coroutines, which g++ 12
// mishandles braced lists of literals in.
QStringList fontiSit()
{
    return {QStringLiteral("fatture_emesse"), QStringLiteral("fatture"), QStringLiteral("clienti_anagrafica")};
}

QStringList fontiAnniSit()
{
    return {QStringLiteral("fatture_emesse"), QStringLiteral("fatture")};
}

// The three reads are out together before the first one is awaited.
QCoro::Task<SituazioneSorgenti> leggiSorgentiSit()
{
    QCoro::Task<QList<ValueMap>> emesse = tuttaSit(QStringLiteral("fatture_emesse"));
    QCoro::Task<QList<ValueMap>> registro = tuttaSit(QStringLiteral("fatture"));
    QCoro::Task<QList<ValueMap>> clienti = tuttaSit(QStringLiteral("clienti_anagrafica"));
    SituazioneSorgenti s;
    s.emesse = co_await std::move(emesse);
    s.registro = co_await std::move(registro);
    s.clienti = co_await std::move(clienti);
    co_return s;
}

// The result of pooled work, or its failure rethrown here with its own type; a future
// shared by several visits gives each its copy.
template <typename T> QCoro::Task<T> attendiSit(QFuture<T> futuro)
{
    co_await futuro;
    co_return futuro.result();
}

// An analysis on its way, by year: a visit while the one made ahead is still running waits
// for it instead of making a second. UI thread only.
struct AnalisiInCorsoSit
{
    QList<quint64> versioni;
    QFuture<SituazioneData> futuro;
    quint64 numero = 0; // which one: a later analysis of the year may take its place
};

QHash<int, AnalisiInCorsoSit>& inCorsoSit()
{
    static QHash<int, AnalisiInCorsoSit> inCorso;
    return inCorso;
}

QList<quint64> versioniSit()
{
    QList<quint64> v;
    for (const QString& c : fontiSit())
        v.append(AnnoTenuto::instance().versioneTenuta(c));
    return v;
}

// The analysis on a pooled thread, from rows of its own: the lists are copies (shared
// read-only, counted atomically) and the analysis touches no state outside them.
QCoro::Task<SituazioneData> calcolaSit(int anno, SituazioneSorgenti sorgenti)
{
    const QList<quint64> versioni = versioniSit();
    const bool tenute = !versioni.contains(0);
    QHash<int, AnalisiInCorsoSit>& inCorso = inCorsoSit();
    // No temporaries inside a co_await here: g++ 12 may destroy them twice.
    const auto it = inCorso.constFind(anno);
    if (tenute && it != inCorso.cend() && it->versioni == versioni) {
        QCoro::Task<SituazioneData> stessa = attendiSit(it->futuro);
        SituazioneData fatta = co_await std::move(stessa);
        co_return fatta;
    }
    QFuture<SituazioneData> futuro = CalcoloAltrove::avvia([anno, s = std::move(sorgenti)] {
        return SituazioneCalcolo::calcola(anno, s, &ScadenzarioService::chiaveDedup);
    });
    static quint64 avviate = 0;
    const quint64 numero = ++avviate;
    if (tenute)
        inCorso.insert(anno, AnalisiInCorsoSit{versioni, futuro, numero});
    const auto lascia = [anno, numero] {
        QHash<int, AnalisiInCorsoSit>& c = inCorsoSit();
        if (const auto it = c.find(anno); it != c.end() && it->numero == numero)
            c.erase(it);
    };
    try {
        QCoro::Task<SituazioneData> attesa = attendiSit(futuro);
        SituazioneData fatto = co_await std::move(attesa);
        lascia();
        co_return fatto;
    } catch (...) {
        lascia();
        throw;
    }
}

std::optional<int> annoDiSit(const Value& data)
{
    // A stored instant's local year by arithmetic: a year of records is tens of thousands of dates.
    if (data.isTimestamp())
        return Giorno::locale(data.toTimestamp()->toMsecsSinceEpoch()).anno();
    if (data.isDateTime())
        return data.toDateTime().date().year();
    if (data.isString()) {
        const QDateTime d = QDateTime::fromString(data.toString().trimmed(), Qt::ISODateWithMs);
        if (d.isValid())
            return d.toLocalTime().date().year();
    }
    return std::nullopt;
}

void anniDiSit(const QList<ValueMap>& righe, QSet<int>& anni)
{
    for (const ValueMap& r : righe) {
        const Value* data = r.find(u"data");
        if (const auto a = data ? annoDiSit(*data) : std::nullopt)
            anni.insert(*a);
    }
}

// The years of the invoices' dates, issued and registered.
QCoro::Task<QSet<int>> leggiAnniSit()
{
    QCoro::Task<QList<ValueMap>> emesse = tuttaSit(QStringLiteral("fatture_emesse"));
    QCoro::Task<QList<ValueMap>> registro = tuttaSit(QStringLiteral("fatture"));
    // Each list read where it is, on a pooled thread: no copy of a year's rows into one.
    QList<ValueMap> righeEmesse = co_await std::move(emesse);
    QList<ValueMap> righeRegistro = co_await std::move(registro);
    QFuture<QSet<int>> futuro = CalcoloAltrove::avvia([e = std::move(righeEmesse), r = std::move(righeRegistro)] {
        QSet<int> anni;
        anniDiSit(e, anni);
        anniDiSit(r, anni);
        return anni;
    });
    QCoro::Task<QSet<int>> attesa = attendiSit(std::move(futuro));
    QSet<int> anni = co_await std::move(attesa);
    co_return anni;
}

QCoro::Task<QSet<int>> anniTenutiSit()
{
    return RecordTenuti::di<QSet<int>>(fontiAnniSit(), QStringLiteral("situazione anni"), &leggiAnniSit);
}

} // namespace

SituazioneService& SituazioneService::instance()
{
    static SituazioneService service;
    return service;
}

QCoro::Task<SituazioneData> SituazioneService::leggi(int anno)
{
    if (!connessoSit())
        co_return SituazioneData::vuota();
    // Made once while the three collections stay as they are: a screen opened again finds it made.
    const auto fai = [anno]() -> QCoro::Task<SituazioneData> {
        std::optional<SituazioneSorgenti> sorgenti = co_await EntroIlTempo::attendi(leggiSorgentiSit(),
                                                                                    kAttesaCalcoloSit);
        if (!sorgenti) {
            qWarning().noquote() << kAreaSit << "analisi dell'anno" << anno << "non letta entro 25 s";
            throw RestTimeoutException(QStringLiteral("Tempo scaduto durante la lettura delle fatture."));
        }
        QCoro::Task<SituazioneData> analisi = calcolaSit(anno, std::move(*sorgenti));
        SituazioneData fatta = co_await std::move(analisi);
        co_return fatta;
    };
    co_return co_await RecordTenuti::di<SituazioneData>(fontiSit(),
                                                        QStringLiteral("situazione ") + QString::number(anno), fai);
}

QCoro::Task<> SituazioneService::anticipa()
{
    if (!connessoSit())
        co_return;
    // Its sources not held yet go out beside the reads already on their way, not after them;
    // the analysis itself waits for all of them, not to share the decoder with them.
    const QStringList fonti = fontiSit();
    AnnoTenuto::instance().anticipa(fonti);
    co_await AnnoTenuto::instance().letture();
    const int anno = Platform::clock().now().toLocalTime().date().year();
    try {
        co_await leggi(anno);
    } catch (const std::exception& e) {
        qWarning().noquote() << kAreaSit << "analisi dell'anno" << anno << "non fatta in anticipo:" << errorText(e);
    }
    co_await anniDisponibili();
}

void SituazioneService::rileggi()
{
    AnnoTenuto::instance().rileggi();
}

QCoro::Task<QList<int>> SituazioneService::anniDisponibili()
{
    QSet<int> anni{Platform::clock().now().toLocalTime().date().year()};
    if (connessoSit()) {
        try {
            const std::optional<QSet<int>> letti = co_await EntroIlTempo::attendi(anniTenutiSit(), kAttesaAnniSit);
            if (!letti)
                qWarning().noquote() << kAreaSit << "anni disponibili non letti entro 15 s";
            anni.unite(letti.value_or(QSet<int>{}));
        } catch (const std::exception& e) {
            qWarning().noquote() << kAreaSit << "anni disponibili non letti:" << errorText(e);
        }
    }
    QList<int> out(anni.begin(), anni.end());
    std::sort(out.begin(), out.end(), std::greater<int>());
    co_return out;
}
