/*
 * Passes account calls on to the backend session and holds one copy of the signed-in user's
 * document. Session failures from sign-in, registration and the password calls go through tradotto
 * and come out as AuthError, while signOut and deleteAccount do not use it. The held copy is let
 * go through lasciaDocumento, which also moves a generation counter; reads and calls that suspend
 * compare that counter before and after to decide whether their result may be held.
 */
#include "services/accesso/auth_service.h"

#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "backend/rest_functions.h"
#include "core/errors.h"
#include "services/accesso/auth_error.h"
#include "services/notifiche/notifications_service.h"

#include <QDebug>

namespace {
RestAuth& session()
{
    return RestBackend::instance().auth();
}

// The session call's failure as the screens tell it apart.
QCoro::Task<> tradotto(QCoro::Task<> chiamata)
{
    // The await has to be inside the try: a coroutine's exception surfaces when its task is
    // awaited, not when the task is made.
    try {
        co_await std::move(chiamata);
    } catch (const std::exception& e) {
        throw AuthError::da(e);
    }
}
} // namespace

AuthService::AuthService()
{
    connect(&session(), &RestAuth::authState, this, &AuthService::authState);
    connect(&RestBackend::instance(), &RestBackend::changes, this, [this](const QStringList& paths) {
        // Paths that do not touch the held user's document leave the copy in place.
        if (m_documento && RestBackend::touches({QStringLiteral("users/") + m_documento->uid}, paths))
            lasciaDocumento();
    });
    connect(&session(), &RestAuth::authState, this, [this](const std::optional<QString>& uid) {
        // An empty uid differs from any held one, so sign-out drops the copy, while a new signal
        // for the same user keeps it.
        if (m_documento && uid != m_documento->uid)
            lasciaDocumento();
    });
}

void AuthService::lasciaDocumento()
{
    m_documento.reset();
    // A read that noted the earlier number finds a different one when it resumes and does not
    // store its result.
    ++m_generazioneDocumento;
}

AuthService& AuthService::instance()
{
    static AuthService service;
    return service;
}

std::optional<QString> AuthService::uid() const
{
    return session().uid();
}

std::optional<QString> AuthService::email() const
{
    return session().email();
}

bool AuthService::sessioneAttiva() const
{
    return session().uid() && session().refreshToken();
}

QCoro::Task<> AuthService::signIn(QString email, QString password)
{
    return tradotto(session().signIn(std::move(email), std::move(password)));
}

QCoro::Task<> AuthService::registerAccount(QString email, QString password, QString name)
{
    return tradotto(session().registerAccount(std::move(email), std::move(password), std::move(name)));
}

QCoro::Task<> AuthService::signOut()
{
    // The push token is removed while the session is still open. A failure here is logged and does
    // not keep the user signed in.
    try {
        co_await NotificationsService::instance().rimuoviTokenUtenteCorrente();
    } catch (const std::exception& e) {
        qInfo().noquote() << "[auth] push token not removed:" << errorText(e);
    }
    co_await session().signOut();
}

QCoro::Task<> AuthService::deleteAccount()
{
    // If the backend refuses, the exception leaves from here and the session stays open.
    co_await callFn(QStringLiteral("deleteMyAccount"));
    // The account is already gone at this point, so a failed sign-out is logged and not reported
    // as a failed deletion.
    try {
        co_await session().signOut();
    } catch (const std::exception& e) {
        qInfo().noquote() << "[auth] account deleted; sign-out left a stored key:" << errorText(e);
    }
}

QCoro::Task<> AuthService::cambiaPassword(QString oldPassword, QString newPassword)
{
    return tradotto(session().cambiaPassword(std::move(oldPassword), std::move(newPassword)));
}

QCoro::Task<> AuthService::sendPasswordReset(QString email)
{
    return tradotto(session().sendPasswordReset(std::move(email)));
}

QCoro::Task<std::optional<ValueMap>> AuthService::documentoUtente()
{
    const std::optional<QString> id = uid();
    if (!id)
        co_return std::nullopt;
    // Noted before the read starts, to be compared once it ends. The caller gets the document read
    // even when it is not held.
    const quint64 generazione = m_generazioneDocumento;
    QCoro::Task<std::optional<ValueMap>> lettura = RestBackend::instance().db().getDoc(QStringLiteral("users/") + *id);
    std::optional<ValueMap> doc = co_await std::move(lettura);
    // Not kept when the user changed or the document was written while it was read.
    if (doc && uid() == id && generazione == m_generazioneDocumento)
        m_documento = DocumentoTenuto{*id, *doc};
    co_return doc;
}

std::optional<ValueMap> AuthService::documentoTenuto() const
{
    // The uid is checked again on each call, so a copy of another user is not given out even if it
    // is still held.
    if (m_documento && m_documento->uid == uid())
        return m_documento->documento;
    return std::nullopt;
}

QCoro::Task<Value> AuthService::assegnaCodiceCliente()
{
    // The function writes the document: what is held now, or read while it runs, is let go.
    std::optional<DocumentoTenuto> prima = m_documento;
    lasciaDocumento();
    // Taken after the let-go above, so this method's own step is not mistaken for a foreign
    // change: if the counter goes from 4 to 5 there, 5 is what must still stand after the answer.
    const quint64 generazione = m_generazioneDocumento;
    QCoro::Task<Value> chiamata = callFn(QStringLiteral("assegnaCodiceCliente"));
    Value risposta;
    try {
        risposta = co_await std::move(chiamata);
    } catch (...) {
        // The function may have written before the failure reached us, so whatever was held
        // meanwhile is dropped before the error goes on.
        lasciaDocumento();
        throw;
    }
    // Its own write, applied from its answer to the document held before it, unless
    // anything else wrote the document meanwhile or the user changed.
    const Value* codice = risposta.isMap() ? risposta.toMap().find(u"codiceCliente") : nullptr;
    if (prima && codice && codice->isString() && !codice->toString().isEmpty() &&
        generazione == m_generazioneDocumento && prima->uid == uid()) {
        // Updating the earlier copy spares a new read of the document. With no earlier copy there
        // is nothing to complete, and the code alone is not held as if it were the document.
        prima->documento.insert(QStringLiteral("codiceCliente"), *codice);
        m_documento = std::move(prima);
    } else {
        lasciaDocumento();
    }
    co_return risposta;
}
