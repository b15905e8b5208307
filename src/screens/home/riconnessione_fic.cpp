/*
 * Runs the linking call, held in a replaceable function shared by the whole process, and reports
 * its success or failure in a snack over the given widget if that still exists.
 */
#include "screens/home/riconnessione_fic.h"

#include "core/errors.h"
#include "services/incassi/fic_service.h"
#include "widgets/bv_snack.h"

using namespace std::chrono_literals;

namespace {

QCoro::Task<> collegaFic()
{
    return FicService::instance().collega();
}

RiconnessioneFic::Servizio& servizioFic()
{
    static RiconnessioneFic::Servizio s = collegaFic;
    return s;
}

} // namespace

namespace RiconnessioneFic {

void setServizio(Servizio servizio)
{
    servizioFic() = servizio ? std::move(servizio) : Servizio(collegaFic);
}

QCoro::Task<> avvia(QPointer<QWidget> contesto)
{
    // A copy, so that a setServizio() call during the wait cannot destroy the function, and
    // whatever it captured, while its coroutine is still running.
    const Servizio servizio = servizioFic();
    QString errore;
    bool riuscita = false;
    try {
        co_await servizio();
        riuscita = true;
    } catch (const std::exception& e) {
        errore = errorText(e);
    }
    if (!contesto)
        co_return;
    if (riuscita)
        BvSnack::show(contesto,
                      QStringLiteral("Autorizza Brivana nella pagina di Fatture in Cloud che si è aperta nel browser, "
                                     "poi torna qui."),
                      4s);
    else
        BvSnack::show(contesto, QStringLiteral("Riconnessione non riuscita: ") + errore);
}

} // namespace RiconnessioneFic
