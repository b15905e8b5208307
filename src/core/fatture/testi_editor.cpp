/*
 * Builds the Italian texts of the editor's dialogs around an invoice or credit note. The functions
 * share no state and need no order of calls: each result depends on its arguments alone, and the
 * caller decides which case applies. Those returning Testo give a title and a body, the others one
 * string for the caller to place.
 */
#include "core/fatture/testi_editor.h"

#include "core/euro_format.h"
#include "core/money.h"

namespace TestiEditor {

Testo confermaEmissione(bool notaCredito, double totale)
{
    // Braces fill Testo by position, title first. Both fields are QString, so a swap would still
    // compile. The total is rounded to cents before it is formatted.
    return {QStringLiteral("Emettere ") +
                (notaCredito ? QStringLiteral("la nota di credito") : QStringLiteral("la fattura")) + u'?',
            QStringLiteral("Verrà inviata allo SdI tramite Openapi.\nTotale: ") + euro2(Money::roundCents(totale))};
}

Testo inviata(bool notaCredito, const QString& numero, const QString& statoSdi)
{
    QString t = (notaCredito ? QStringLiteral("Nota di credito") : QStringLiteral("Fattura elettronica")) +
                QStringLiteral(" n. ") + numero + QStringLiteral(" inviata correttamente");
    // An empty state drops the whole parenthesis. The full stop is added afterwards, so the
    // sentence closes the same way in both cases.
    if (!statoSdi.isEmpty())
        t += QStringLiteral(" (stato SdI: ") + statoSdi + u')';
    t += QStringLiteral(".\n\n");
    t += notaCredito ? QStringLiteral("Vuoi mandare al cliente la nota di credito in PDF via email? È il documento che "
                                      "gli dimostra lo storno.")
                     : QStringLiteral("Vuoi inviare al cliente la copia di cortesia in PDF via email?");
    return {QStringLiteral("Inviata ✓"), t};
}

// Compares nothing itself: the caller must already know that somma, this invoice included, passes
// limite. The 100.000 € in the text is fixed and does not follow limite.
Testo soglia(double somma, double limite)
{
    return {QStringLiteral("Attenzione: soglia forfettario"),
            QStringLiteral("Con questa fattura i tuoi ricavi dell'anno arrivano a circa ") + euro2(somma) +
                QStringLiteral(", oltre il limite di ") + euro2(limite) +
                QStringLiteral(" del regime forfettario.\n\nSuperare la soglia ha conseguenze fiscali (uscita dal "
                               "forfettario dall'anno successivo, o subito se superi i 100.000 €). Vuoi emetterla "
                               "lo stesso?")};
}

QString viesPaeseNonVies(const QString& paese)
{
    return QStringLiteral("Il paese ") + paese +
           QStringLiteral(" non fa parte del VIES, quindi la natura N3.2 (cessione intracomunitaria) non si applica. "
                          "Per un cliente fuori UE di solito si usa N3.1 (esportazioni).");
}

QString viesNonIscritta(const QString& partitaIvaCompleta)
{
    return partitaIvaCompleta +
           QStringLiteral(" NON risulta iscritta al VIES.\n\nSenza iscrizione la cessione non è intracomunitaria: la "
                          "natura N3.2 non regge e l'IVA va addebitata. Togli la natura N3.2 dalle righe, oppure "
                          "fatti confermare dal cliente la sua posizione VIES.");
}

// The message forms the first paragraph. The wording stays conditional because the registration is
// unknown here, while viesNonIscritta states it as a fact.
QString viesNonVerificata(const QString& messaggio)
{
    return messaggio +
           QStringLiteral("\n\nNon ho potuto confermare che la P.IVA sia iscritta al VIES. Se non lo fosse, "
                          "l'operazione sarebbe imponibile.");
}

// Fits only when the transmission has succeeded and the recording has not, since it tells the user
// not to issue the document again.
Testo archivioNonAggiornato(bool notaCredito, const QString& numero, const QString& dettaglio)
{
    return {QStringLiteral("Fattura trasmessa, archivio non aggiornato"),
            QStringLiteral("La ") + (notaCredito ? QStringLiteral("nota di credito") : QStringLiteral("fattura")) +
                QStringLiteral(" n. ") + numero +
                QStringLiteral(" È STATA TRASMESSA allo SdI.\n\nNon è riuscita solo la registrazione nell'archivio di "
                               "Brivana. NON riemetterla: uscirebbe una seconda volta. Controlla la connessione e "
                               "riapri l'elenco fatture, oppure reimportala da \"Importa fattura\".\n\nDettaglio: ") +
                dettaglio};
}

QString numeroDopoRifiuto(qint64 numero, bool restituito, qint64 contatore)
{
    // When the number went back, contatore is ignored: a refused 12 is offered again as 12.
    if (restituito)
        return QStringLiteral("Il numero ") + QString::number(numero) +
               QStringLiteral(" non è stato usato: la prossima fattura prende il n. ") + QString::number(numero) + u'.';
    // Here contatore is the last number reserved, so the next is one above it: with 12 refused and
    // contatore at 13, the next invoice takes 14.
    return QStringLiteral("Il numero ") + QString::number(numero) +
           QStringLiteral(" resta usato, perché nel frattempo è stato riservato il n. ") + QString::number(contatore) +
           QStringLiteral(": la prossima fattura prende il n. ") + QString::number(contatore + 1) + u'.';
}

Testo salvato(const QString& titoloDoc, bool inModifica)
{
    return {titoloDoc + (inModifica ? QStringLiteral(" aggiornato ✓") : QStringLiteral(" salvato ✓")),
            QStringLiteral("Vuoi generare/condividere il PDF ora?")};
}

} // namespace TestiEditor
