/*
 * Turns a caught exception into an AuthError by searching its text for known backend codes, then
 * by its class, and keeps that text as the message.
 */
#include "services/accesso/auth_error.h"

#include "backend/rest_exceptions.h"

#include <initializer_list>
#include <utility>

AuthError AuthError::da(const std::exception& e)
{
    const QString testo = errorText(e);
    // Substrings, in this order: a code may come with an explanation or a suffix.
    const std::initializer_list<std::pair<const char*, Tipo>> codici = {
        {"EMAIL_EXISTS", Tipo::EmailGiaRegistrata},
        {"WEAK_PASSWORD", Tipo::PasswordDebole},
        {"INVALID_EMAIL", Tipo::EmailNonValida},
        {"MISSING_PASSWORD", Tipo::PasswordMancante},
        {"INVALID_LOGIN_CREDENTIALS", Tipo::CredenzialiErrate},
        {"INVALID_PASSWORD", Tipo::CredenzialiErrate},
        {"EMAIL_NOT_FOUND", Tipo::CredenzialiErrate},
        {"USER_DISABLED", Tipo::AccountDisattivato},
        {"TOO_MANY_ATTEMPTS", Tipo::TroppiTentativi},
    };
    for (const auto& [codice, tipo] : codici) {
        if (testo.contains(QLatin1String(codice)))
            return AuthError(tipo, testo);
    }
    // The class is looked at after the codes, so a connection failure whose text holds a code is
    // told by the code. Whatever matches nothing becomes Altro, so a caller gets a kind in every
    // case.
    if (dynamic_cast<const RestConnectionException*>(&e))
        return AuthError(Tipo::Connessione, testo);
    return AuthError(Tipo::Altro, testo);
}
