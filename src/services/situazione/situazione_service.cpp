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
#include "services/comuni/entro_il_tempo.h"
#include "services/comuni/record_tenuti.h"
#include "services/comuni/registro_annuale.h"
#include "services/scadenzario/scadenzario_service.h"

#include <QDebug>
#include <QSet>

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
    // Each list read where it is: no copy of a year's rows into one.
    const QList<ValueMap> righeEmesse = co_await std::move(emesse);
    const QList<ValueMap> righeRegistro = co_await std::move(registro);
    QSet<int> anni;
    anniDiSit(righeEmesse, anni);
    anniDiSit(righeRegistro, anni);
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
    co_return co_await RecordTenuti::di<SituazioneData>(
        fontiSit(), QStringLiteral("situazione ") + QString::number(anno), [anno]() -> QCoro::Task<SituazioneData> {
            std::optional<SituazioneSorgenti> sorgenti = co_await EntroIlTempo::attendi(leggiSorgentiSit(),
                                                                                        kAttesaCalcoloSit);
            if (!sorgenti) {
                qWarning().noquote() << kAreaSit << "analisi dell'anno" << anno << "non letta entro 25 s";
                throw RestTimeoutException(QStringLiteral("Tempo scaduto durante la lettura delle fatture."));
            }
            co_return SituazioneCalcolo::calcola(anno, *sorgenti, &ScadenzarioService::chiaveDedup);
        });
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
