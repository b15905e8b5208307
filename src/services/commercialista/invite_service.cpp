/*
 * Creates, accepts and removes the link between a client and an accountant through server
 * functions, and watches the resulting state. Each call checks the reply's shape before using it.
 * Accepting and removing turn failures of the call into an InviteException with text for the user,
 * then on success make the live lists read again, which is how watchCollegamento picks up the
 * change.
 */
#include "services/commercialista/invite_service.h"

#include "backend/rest_backend.h"
#include "backend/rest_auth.h"
#include "backend/rest_exceptions.h"
#include "backend/rest_stream.h"

#include <QDebug>
#include <QStringList>

namespace {

// Only a RestFunctionsException carries a code. Any other error, such as a malformed reply, gives
// an empty one, which the message functions answer with their general text and the detail.
QString codiceDi(const std::exception& e)
{
    if (const auto* f = dynamic_cast<const RestFunctionsException*>(&e))
        return f->code().value_or(QString());
    return QString();
}

// A missing field or one of another type throws; an empty string passes.
QString testoRichiesto(const ValueMap& m, QStringView key, const char* funzione)
{
    const Value v = m.value(key);
    if (!v.isString())
        throw BrivanaError(QStringLiteral("%1: risposta senza %2").arg(QLatin1StringView(funzione), key));
    return v.toString();
}

// The link functions write the two accounts' documents, their chat and their
// notices, never the ledger: every live list reads again, and the held year stays.
void notificaCollegamento()
{
    const QString uid = RestBackend::instance().auth().uid().value_or(QString());
    // The user's own document path is passed along when someone is signed in, and an empty list
    // otherwise.
    RestBackend::instance().notifyReloadAll(uid.isEmpty() ? QStringList()
                                                          : QStringList{QStringLiteral("users/") + uid});
}

} // namespace

InviteService& InviteService::instance()
{
    static InviteService service;
    return service;
}

// Accepts a bare code or a whole link and returns the last non-blank piece of the path. For
// example a/b/ABC/?x=1 is cut to a/b/ABC/, whose last piece with text is ABC.
QString InviteService::estraiToken(const QString& testo)
{
    QString t = testo.trimmed();
    if (t.isEmpty())
        return QString();
    // The query and fragment go before the split, or a slash inside them would be taken for the
    // end of the path.
    t = t.section(u'?', 0, 0).section(u'#', 0, 0);
    QString ultimo;
    for (const QString& pezzo : t.split(u'/')) {
        if (!pezzo.trimmed().isEmpty())
            ultimo = pezzo;
    }
    // With no piece left the cut text is returned: ?x=1 gives an empty string, which claimInvite
    // refuses.
    return ultimo.isEmpty() ? t.trimmed() : ultimo.trimmed();
}

// The detail is shown only in the last, general text; a known code has a sentence of its own.
QString InviteService::messaggioAccettazione(const QString& codice, const QString& dettaglio)
{
    if (codice == u"not-found")
        return QStringLiteral("Codice invito inesistente. Controlla di averlo copiato tutto.");
    if (codice == u"deadline-exceeded")
        return QStringLiteral("Invito scaduto. Chiedi al tuo cliente di generarne uno nuovo.");
    if (codice == u"already-exists")
        return QStringLiteral("Invito già utilizzato: qualcuno l'ha accettato prima di te.");
    if (codice == u"failed-precondition")
        return QStringLiteral("Questo invito l'hai generato tu: deve accettarlo il tuo commercialista, non tu.");
    if (codice == u"unauthenticated")
        return QStringLiteral("Sessione scaduta. Esci, rientra e riprova.");
    return QStringLiteral("Accettazione non riuscita. Riprova tra un momento. Dettaglio: ") + dettaglio;
}

QString InviteService::messaggioRimozione(const QString& codice, const QString& dettaglio)
{
    if (codice == u"not-found")
        return QStringLiteral("Nessun abbinamento da rimuovere.");
    // Here a passed deadline is reported as a slow connection, whereas in messaggioAccettazione
    // the same code means an expired invite. The two tables must stay separate.
    if (codice == u"deadline-exceeded" || codice == u"unavailable")
        return QStringLiteral("Connessione assente o troppo lenta. Riprova tra un momento.");
    if (codice == u"unauthenticated")
        return QStringLiteral("Sessione scaduta. Esci, rientra e riprova.");
    if (codice == u"permission-denied")
        return QStringLiteral("Non risulti collegato a questo commercialista.");
    return QStringLiteral(
               "Rimozione non riuscita: il collegamento è ancora attivo. Riprova tra un momento. Dettaglio: ") +
           dettaglio;
}

// Unlike the other two calls, errors leave here unchanged: the caller gets the function's own
// exception or a BrivanaError, not an InviteException.
QCoro::Task<InviteResult> InviteService::mintInvite(QString email, QString nome, std::optional<QString> telefono)
{
    ValueMap args;
    args.insert(QStringLiteral("inviteeName"), nome);
    args.insert(QStringLiteral("inviteeEmail"), email);
    // A missing phone is sent as an explicit null, so the argument is present either way.
    args.insert(QStringLiteral("inviteePhone"), telefono ? Value(*telefono) : Value());
    args.insert(QStringLiteral("role"), QStringLiteral("commercialista"));
    const Value risposta = co_await callFn(QStringLiteral("mintBrivanaInvite"), args);
    if (!risposta.isMap())
        throw BrivanaError(QStringLiteral("mintBrivanaInvite: la risposta non è una mappa"));
    const ValueMap m = risposta.toMap();
    InviteResult out;
    out.token = testoRichiesto(m, u"token", "mintBrivanaInvite");
    out.universalLink = testoRichiesto(m, u"universalLink", "mintBrivanaInvite");
    // Called for its check alone: a reply without `deepLink` is refused, though the link is not
    // returned.
    testoRichiesto(m, u"deepLink", "mintBrivanaInvite");
    co_return out;
}

QCoro::Task<ClaimResult> InviteService::claimInvite(QString testo)
{
    const QString token = estraiToken(testo);
    // Thrown before the try block, so this text reaches the user as it is; inside, the catch would
    // wrap it in the general message.
    if (token.isEmpty())
        throw InviteException(QStringLiteral("Inserisci il codice invito che hai ricevuto."));
    ValueMap args;
    args.insert(QStringLiteral("token"), token);
    try {
        const Value risposta = co_await callFn(QStringLiteral("claimBrivanaInvite"), args);
        const ValueMap m = risposta.toMap();
        if (!risposta.isMap())
            throw BrivanaError(QStringLiteral("claimBrivanaInvite: la risposta non è una mappa"));
        // These two may be missing or null, but not of another type. `myRole` is only checked and
        // does not reach the result.
        for (const char* facoltativo : {"partnerName", "myRole"}) {
            const Value v = m.value(QString::fromLatin1(facoltativo));
            if (!v.isNull() && !v.isString())
                throw BrivanaError(
                    QStringLiteral("claimBrivanaInvite: %1 non è un testo").arg(QLatin1StringView(facoltativo)));
        }
        ClaimResult out;
        out.partnerUid = testoRichiesto(m, u"partnerUid", "claimBrivanaInvite");
        out.dmId = testoRichiesto(m, u"dmId", "claimBrivanaInvite");
        out.partnerName = m.value(u"partnerName").toString(QStringLiteral("Commercialista"));
        // The function links both accounts' documents: the views that read them read again.
        notificaCollegamento();
        co_return out;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[commercialista] claim failed:" << errorText(e);
        // Malformed replies thrown above end up here as well, so callers have a single exception
        // type to handle.
        throw InviteException(messaggioAccettazione(codiceDi(e), errorText(e)));
    }
}

QCoro::Task<bool> InviteService::rimuoviCommercialista(std::optional<QString> clienteUid)
{
    ValueMap args;
    // A blank id is treated like none: the argument is left out, not sent empty.
    if (clienteUid && !clienteUid->trimmed().isEmpty())
        args.insert(QStringLiteral("clienteUid"), clienteUid->trimmed());
    try {
        const Value risposta = co_await callFn(QStringLiteral("rimuoviCommercialista"), args);
        // The function writes documents of its own choosing: every list reads again.
        notificaCollegamento();
        // True only for a map whose `rimosso` is true; any other reply gives false and not an
        // error.
        co_return risposta.toMap().value(u"rimosso").toBool() && risposta.isMap();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[commercialista] removal failed:" << errorText(e);
        throw InviteException(messaggioRimozione(codiceDi(e), errorText(e)));
    }
}

std::unique_ptr<LiveStream<CollegamentoCommercialista>> InviteService::watchCollegamento()
{
    return restStream<CollegamentoCommercialista>(
        {QStringLiteral("users/*")}, []() -> QCoro::Task<CollegamentoCommercialista> {
            ValueMap utente;
            // The user is looked up at each read, so a read after a change of account follows the
            // new one.
            const std::optional<QString> uid = RestBackend::instance().auth().uid();
            if (uid && !uid->isEmpty()) {
                try {
                    // A missing document, a failed read and no session all leave the map empty,
                    // and `da` turns that into the Invito view. The stream therefore gives a value
                    // in each of these cases.
                    utente = (co_await RestBackend::instance().db().getDoc(QStringLiteral("users/") + *uid))
                                 .value_or(ValueMap());
                } catch (const std::exception& e) {
                    qWarning().noquote() << "[commercialista] user document not read:" << errorText(e);
                }
            }
            co_return CollegamentoCommercialista::da(utente);
        });
}
