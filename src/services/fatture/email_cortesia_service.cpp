/*
 * Picks the road for a courtesy copy, proposes and checks the client's address, then has the
 * document sent or saved. The PDF and the backend call belong to FatturaPdfService; its exceptions
 * become sentences here, so invia and salva report a failure as text instead of throwing a
 * std::exception. The class keeps no state of its own: the allow-list and the PEC domains are read
 * from the current settings at each call.
 */
#include "services/fatture/email_cortesia_service.h"

#include "backend/rest_exceptions.h"
#include "config/impostazioni_documenti.h"
#include "core/errors.h"
#include "core/rules/indirizzo_email.h"
#include "services/accesso/auth_service.h"
#include "services/anagrafica/clienti_service.h"
#include "services/comuni/messaggio_errore.h"
#include "services/fatture/fattura_pdf_service.h"

#include <QDebug>

namespace {

// A null field gives nullopt while a stored empty text stays an empty text, so value_or in
// indirizzoProposto replaces only the null.
std::optional<QString> emailCortesiaTesto(const ValueMap& m, QStringView k)
{
    const Value v = m.value(k);
    if (v.isNull())
        return std::nullopt;
    return v.textForm();
}

// The server's own sentence when it gave one, else the general one.
QString emailCortesiaErrore(const std::exception& e, const QString& azione)
{
    // Only "invalid-argument" lets the server's message through to the user; a missing code
    // compares unequal and takes the general sentence too.
    if (const auto* f = dynamic_cast<const RestFunctionsException*>(&e);
        f && f->code() == QLatin1String("invalid-argument")) {
        qWarning().noquote() << "[email]" << azione << "-" << errorText(e);
        return azione + QStringLiteral(": ") + f->message();
    }
    return MessaggioErrore::perUtente(e, azione, "email");
}

} // namespace

EmailCortesiaService& EmailCortesiaService::instance()
{
    static EmailCortesiaService s;
    return s;
}

bool EmailCortesiaService::stradaEmail()
{
    const std::optional<QString> uid = AuthService::instance().uid();
    return uid && ImpostazioniDocumenti::current().emailAbilitati.contains(*uid);
}

bool EmailCortesiaService::indirizzoPec(const QString& indirizzo)
{
    // Exactly two parts are needed: "abc" gives one and "a@b@c" three, and both are refused.
    const QStringList parti = indirizzo.trimmed().toLower().split(u'@');
    if (parti.size() != 2 || parti[1].isEmpty())
        return false;
    const QString& dominio = parti[1];
    // "pec" must be a whole label: "studio.pec.it" matches, "specchio.it" does not.
    if (dominio.split(u'.').contains(QStringLiteral("pec")))
        return true;
    // The dot put before p keeps the match on a label border: with "esempio.it" listed,
    // "posta.esempio.it" matches and "mioesempio.it" does not. The address was lower-cased above
    // but the entries are compared as they stand, so they must be lower case.
    for (const QString& p : ImpostazioniDocumenti::current().dominiPec)
        if (dominio == p || dominio.endsWith(u'.' + p))
            return true;
    return false;
}

std::optional<QString> EmailCortesiaService::motivoRifiuto(const QString& indirizzo)
{
    // The field's check comes first, so its precise sentence wins over the general one.
    if (const std::optional<QString> campo = erroreAlCampo(indirizzo))
        return campo;
    if (indirizzoEmailValido(indirizzo.trimmed()))
        return std::nullopt;
    return QStringLiteral("Inserisci un indirizzo email valido.");
}

std::optional<QString> EmailCortesiaService::erroreAlCampo(const QString& indirizzo)
{
    if (parteLocaleNonAscii(indirizzo.trimmed()))
        return QStringLiteral("Prima della @ l'indirizzo non può avere lettere accentate o altri caratteri speciali: "
                              "il server di posta non li accetta.");
    return std::nullopt;
}

QString EmailCortesiaService::motivoSalvataggio()
{
    return QStringLiteral("L'invio per email non è attivo per il tuo account: salva il PDF e mandalo tu al cliente.");
}

QCoro::Task<IndirizzoProposto> EmailCortesiaService::indirizzoProposto(PayloadFattura payload)
{
    const ValueMap cliente = payload.value(u"cessionario").toMap();
    IndirizzoProposto out;
    std::optional<QString> trovato;
    // A failed lookup does not end the method: errore is set, trovato stays empty and the PEC from
    // the payload is still proposed, so both fields of the result can be filled.
    try {
        trovato = co_await ClientiService::instance().emailCliente(emailCortesiaTesto(cliente, u"codiceFiscale"),
                                                                   emailCortesiaTesto(cliente, u"piva"));
    } catch (const std::exception& e) {
        out.errore = MessaggioErrore::perUtente(e, QStringLiteral("Non riesco a leggere l'email del cliente"), "email");
    }
    out.indirizzo = trovato ? *trovato : emailCortesiaTesto(cliente, u"pec").value_or(QString());
    co_return out;
}

QCoro::Task<QString> EmailCortesiaService::invia(PayloadFattura payload, QString titolo, QString indirizzo,
                                                 bool fiscale, QString stato, bool trasmessa, QString linkFirma)
{
    // The same trimmed text is checked, sent and shown in the answer.
    const QString a = indirizzo.trimmed();
    if (const std::optional<QString> motivo = motivoRifiuto(a))
        co_return *motivo;
    try {
        co_await FatturaPdfService::instance().inviaEmail(payload, titolo, a, fiscale, stato, trasmessa, linkFirma);
    } catch (const std::exception& e) {
        co_return emailCortesiaErrore(e, QStringLiteral("Invio non riuscito"));
    }
    co_return QStringLiteral("Email inviata a ") + a + QStringLiteral(" ✓");
}

QCoro::Task<std::optional<QString>> EmailCortesiaService::salva(PayloadFattura payload, QString titolo, bool fiscale,
                                                                QString stato, bool trasmessa)
{
    try {
        // The returned optional is dropped, so a save and a cancelled dialog both end in nullopt;
        // only an exception yields a sentence.
        co_await FatturaPdfService::instance().generaEcondividi(payload, titolo, fiscale, stato, trasmessa);
    } catch (const std::exception& e) {
        const auto* b = dynamic_cast<const BrivanaError*>(&e);
        co_return QStringLiteral("Condivisione non riuscita: ") + (b ? b->message() : errorText(e));
    }
    co_return std::nullopt;
}
