#pragma once

#include "core/errors.h"

#include <exception>

// A failed sign-in, registration, password change or reset link, told apart
// the way the screens word it. The text form stays the backend's own
// ("RestAuthException(EMAIL_EXISTS)"), for the messages that quote it and the log.
class AuthError : public BrivanaError
{
public:
    enum class Tipo {
        EmailGiaRegistrata,
        PasswordDebole,
        EmailNonValida,
        PasswordMancante,
        CredenzialiErrate,
        AccountDisattivato,
        TroppiTentativi,
        Connessione,
        Altro,
    };

    AuthError(Tipo tipo, QString testo) : BrivanaError(std::move(testo)), m_tipo(tipo) {}
    // The failure of a session call, read by its text form: the first code found wins.
    static AuthError da(const std::exception& e);

    Tipo tipo() const { return m_tipo; }
    QString typeName() const override { return QStringLiteral("AuthError"); }
    QString toString() const override { return message(); }

private:
    Tipo m_tipo;
};
