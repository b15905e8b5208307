#pragma once

#include "core/models/payload_fattura.h"

#include <QString>
#include <QCoroTask>

#include <optional>

// The address the dialog proposes, or why it could not be looked up.
struct IndirizzoProposto
{
    QString indirizzo;             // empty when none is known
    std::optional<QString> errore; // the lookup failed: a sentence for the user
};

// The courtesy copy of a document: which road (e-mail or save) an account
// takes, the address to propose, its check, and the sending with the
// sentences the screens show. The dialog lives with the screens.
class EmailCortesiaService
{
public:
    static EmailCortesiaService& instance();

    // The signed-in account is on the e-mail allow-list; false when signed out.
    static bool stradaEmail();
    static bool indirizzoPec(const QString& indirizzo);
    // "Inserisci un indirizzo email valido." for an address nothing can be sent to; none when it will do.
    static std::optional<QString> motivoRifiuto(const QString& indirizzo);
    // What the field says while it is typed: only the faults worth naming before "Invia".
    static std::optional<QString> erroreAlCampo(const QString& indirizzo);
    // Why an account off the allow-list gets the save dialog instead of an e-mail.
    static QString motivoSalvataggio();

    QCoro::Task<IndirizzoProposto> indirizzoProposto(PayloadFattura payload);
    // The message to show: "Email inviata a … ✓", or "Invio non riuscito: …" (refused addresses send nothing).
    QCoro::Task<QString> invia(PayloadFattura payload, QString titolo, QString indirizzo, bool fiscale, QString stato,
                               bool trasmessa, QString linkFirma);
    // The save road: nothing to show after a save or a cancelled dialog, else "Condivisione non riuscita: …".
    QCoro::Task<std::optional<QString>> salva(PayloadFattura payload, QString titolo, bool fiscale, QString stato,
                                              bool trasmessa);

private:
    EmailCortesiaService() = default;
};
