/*
 * Reads the remote rates document and puts it in place of the held configuration only if it
 * arrives in time and shows no problems. A timeout, a missing document, a failed read or a
 * rejected one leaves m_config as it was, and load returns a copy of what is held at the end.
 */
#include "services/profilo/rates_service.h"

#include "backend/rest_backend.h"
#include "core/errors.h"
#include "services/comuni/entro_il_tempo.h"

#include <QDebug>

using namespace std::chrono_literals;

RatesService& RatesService::instance()
{
    static RatesService service;
    return service;
}

QCoro::Task<RatesConfig> RatesService::load()
{
    try {
        const auto letto = co_await EntroIlTempo::attendi(RestBackend::instance().db().getDoc(
                                                              QStringLiteral("app_config/forfettario_rates")),
                                                          6s);
        // Two layers: the outer optional is empty when the 6 seconds run out, the inner one when
        // there is no document.
        if (!letto) {
            qDebug().noquote() << "RatesService: lettura app_config/forfettario_rates fallita: "
                                  "TimeoutException(nessuna risposta entro 6 secondi)";
            co_return RatesConfig(m_config); // a copy: co_return moves from lvalues
        }
        if (!*letto)
            co_return RatesConfig(m_config); // a copy: co_return moves from lvalues
        const RatesConfig remoto = RatesConfig::fromMap(**letto);
        // All or nothing: a single problem rejects the whole document, so remote and held values
        // are not mixed.
        const QStringList problemi = remoto.problemi();
        if (problemi.isEmpty())
            m_config = remoto;
        else
            qDebug().noquote() << "RatesService: valori remoti scartati: " + problemi.join(QStringLiteral("; "));
    } catch (const std::exception& e) {
        qDebug().noquote() << "RatesService: lettura app_config/forfettario_rates fallita: " + errorText(e);
    }
    co_return RatesConfig(m_config); // a copy: co_return moves from lvalues
}
