/*
 * Writes the fund's figures into the signed-in user's document and holds back writes that would
 * change little. pubblica compares the new residuo and the current time with a record kept for the
 * whole run, builds the map through mappa, and replaces the record only after the write has
 * succeeded. A failed write therefore does not count towards the waiting time.
 */
#include "services/scadenze/fondo_tasse_sync.h"

#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "core/errors.h"
#include "platform/clock.h"
#include "platform/platform.h"

#include <QDebug>

#include <cmath>

namespace {

// What was last published in this run; lost at exit.
struct FondoPubblicato
{
    bool fatto = false;
    double residuo = 0;
    QDateTime quando;
};

FondoPubblicato& fondoPubblicato()
{
    static FondoPubblicato stato;
    return stato;
}

bool fondoDaPubblicare(const FondoPubblicato& ultimo, double residuo, const QDateTime& adesso)
{
    if (!ultimo.fatto)
        return true;
    // The distance is taken from the last published amount, not the last one seen, so small steps
    // add up: after 1200.00, 1200.60 waits but 1201.20 goes out.
    if (std::abs(residuo - ultimo.residuo) > 1.0)
        return true;
    // Whole minutes, the remainder dropped: 299 s gives 4 and waits, 300 s gives 5 and publishes.
    return ultimo.quando.secsTo(adesso) / 60 > 4;
}

// Built outside the coroutine: g++ 12 mishandles braced lists of literals inside one.
ValueMap campoFondoTasse(const FondoTasse& fondo, int anno)
{
    ValueMap campo;
    campo.insert(QStringLiteral("fondoTasse"), FondoTasseSync::mappa(fondo, anno));
    return campo;
}

} // namespace

ValueMap FondoTasseSync::mappa(const FondoTasse& fondo, int anno)
{
    ValueMap m{{"anno", anno},
               {"dovuto", fondo.dovuto},
               {"sistemato", fondo.sistemato},
               {"accantonato", fondo.accantonato},
               {"residuo", fondo.residuo},
               {"ricaviAttesiResidui", fondo.ricaviAttesiResidui}};
    // The lower bound keeps the division away from zero and tiny incomes. With 300 still to set
    // aside and 2000 of income expected the value is 15; otherwise the key is written as null.
    if (fondo.ricaviAttesiResidui > 1 && fondo.residuo > 0)
        m.insert(QStringLiteral("percentualeResidua"), fondo.residuo / fondo.ricaviAttesiResidui * 100);
    else
        m.insert(QStringLiteral("percentualeResidua"), nullptr);
    if (fondo.prossimoTitolo && fondo.prossimaData) {
        m.insert(QStringLiteral("prossimaScadenza"),
                 ValueMap{{"titolo", *fondo.prossimoTitolo},
                          {"data", RestTimestamp::fromDateTime(*fondo.prossimaData)},
                          {"importo", fondo.prossimoImporto}});
    }
    m.insert(QStringLiteral("aggiornatoAt"), RestServerTime{});
    return m;
}

QCoro::Task<> FondoTasseSync::pubblica(FondoTasse fondo)
{
    const std::optional<QString> uid = RestBackend::instance().auth().uid();
    if (!uid)
        co_return;
    // Read once, so the interval check, the published year and the record all refer to the same
    // moment, even around New Year.
    const QDateTime adesso = Platform::clock().now();
    if (!fondoDaPubblicare(fondoPubblicato(), fondo.residuo, adesso))
        co_return;
    const ValueMap campo = campoFondoTasse(fondo, adesso.date().year());
    try {
        co_await RestBackend::instance().db().setDoc(QStringLiteral("users/") + *uid, campo, true);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[fondo tasse] pubblicazione non riuscita:" << errorText(e);
        co_return;
    } catch (...) {
        qWarning().noquote() << "[fondo tasse] pubblicazione non riuscita: errore sconosciuto";
        co_return;
    }
    fondoPubblicato() = FondoPubblicato{true, fondo.residuo, adesso};
}
