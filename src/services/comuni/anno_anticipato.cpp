#include "services/comuni/anno_anticipato.h"

#include "services/comuni/anno_tenuto.h"

#include <QStringList>

namespace {

// Built outside the coroutine: g++ 12 mishandles braced lists of literals inside one.
QStringList restoDelRegistro()
{
    return {QStringLiteral("incassi"), QStringLiteral("prima_nota"), QStringLiteral("clienti_anagrafica"),
            QStringLiteral("f24")};
}

// Asked only after the home's: they would share the backend and the decoder with the reads
// the first screen waits for.
QCoro::Task<> poiIlResto()
{
    co_await AnnoTenuto::instance().letture();
    AnnoTenuto::instance().anticipa(restoDelRegistro());
}

} // namespace

namespace AnnoAnticipato {

void perLaHome()
{
    AnnoTenuto::instance().anticipa({QStringLiteral("fatture_emesse"), QStringLiteral("fatture")});
    poiIlResto();
}

QCoro::Task<> finito()
{
    co_await AnnoTenuto::instance().letture();
    // Its own ask may not have resumed yet: this one is the same, and starts nothing twice.
    AnnoTenuto::instance().anticipa(restoDelRegistro());
    co_await AnnoTenuto::instance().letture();
}

} // namespace AnnoAnticipato
