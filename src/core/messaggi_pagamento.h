#pragma once

#include "core/models/scadenza_fattura.h"

#include <QString>
#include <QUrl>
#include <optional>

// The texts and links of payment reminders and receipts. Nothing here sends
// anything: the links open the user's own mail or chat application.
namespace MessaggiPagamento {

// The customer's VAT number: the payload's cessionario, else the invoice's; none when both are blank.
std::optional<QString> piva(const ScadenzaFattura& f);
std::optional<QString> codiceFiscale(const ScadenzaFattura& f);
// The payload's cessionario `pec`, trimmed; empty when absent.
QString pecPayload(const ScadenzaFattura& f);
// "IBAN " + the payload's IBAN in groups of four (+ " — intestato a " + the beneficiary); empty without one.
QString rigaPagamentoPayload(const ScadenzaFattura& f);
QString rigaPagamento(const QString& ibanRaggruppato, const QString& intestatario);

// White space out, upper case, groups of four from the start.
QString gruppi4(const QString& iban);
// The number for a click-to-chat link: an Italian mobile gets 39 once; none without digits.
std::optional<QString> waNumero(const std::optional<QString>& telefono);

QString oggettoSollecito(const ScadenzaFattura& f);
QString sollecitoFormale(const ScadenzaFattura& f, const QString& rigaPagamento);
QString sollecitoBreve(const ScadenzaFattura& f, const QString& rigaPagamento);
QString oggettoRicevuta(const ScadenzaFattura& f);
// The total once paid, else what the partial payments brought, else the total.
double importoRicevuta(const ScadenzaFattura& f);
QString ricevutaFormale(const ScadenzaFattura& f);
QString ricevutaBreve(const ScadenzaFattura& f);

// Whether `indirizzo` reads as one mail address: no spaces, no header characters, one "@".
bool indirizzoValido(const QString& indirizzo);
// A mailto: link; none when the recipient is not blank and not an address.
// The recipient is percent-encoded, so "?" or "&" in it can add no header.
std::optional<QUrl> linkMail(const QString& destinatario, const QString& oggetto, const QString& corpo);
QUrl linkWhatsApp(const std::optional<QString>& numero, const QString& testo);

} // namespace MessaggiPagamento
