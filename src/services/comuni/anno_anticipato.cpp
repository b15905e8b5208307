#include "services/comuni/anno_anticipato.h"

#include "services/comuni/anno_tenuto.h"

#include <QStringList>

namespace {

// Built outside the coroutine: g++ 12 mishandles braced lists of literals inside one.
QStringList restoDelRegistro()
{
    return {QStringLiteral("incassi"), QStringLiteral("prima_nota")};
}

} // namespace

namespace AnnoAnticipato {

void perLaHome()
{
    AnnoTenuto::instance().anticipa({QStringLiteral("fatture_emesse"), QStringLiteral("fatture")});
}

QCoro::Task<> ilResto()
{
    // After the home's, not beside them: they would share the backend and the decoder.
    co_await AnnoTenuto::instance().letture();
    AnnoTenuto::instance().anticipa(restoDelRegistro());
}

} // namespace AnnoAnticipato
