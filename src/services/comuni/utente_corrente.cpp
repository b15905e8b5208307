#include "services/comuni/utente_corrente.h"

#include "backend/rest_auth.h"
#include "backend/rest_backend.h"

namespace UtenteCorrente {

std::optional<QString> uid()
{
    return RestBackend::instance().auth().uid();
}

QString percorso(const QString& uid, const QString& rest)
{
    return QStringLiteral("users/") + uid + u'/' + rest;
}

} // namespace UtenteCorrente
