#pragma once

#include <QString>

// The dialog texts of the editor's actions, exactly as the user reads them.
namespace TestiEditor {
struct Testo
{
    QString titolo;
    QString testo;
};

// "Emettere la fattura?" / "Emettere la nota di credito?" with the total.
Testo confermaEmissione(bool notaCredito, double totale);
// "Inviata ✓" with the offer of the courtesy e-mail.
Testo inviata(bool notaCredito, const QString& numero, const QString& statoSdi);
// The revenue limit of the flat-rate regime would be passed.
Testo soglia(double somma, double limite);
QString viesPaeseNonVies(const QString& paese);
QString viesNonIscritta(const QString& partitaIvaCompleta);
QString viesNonVerificata(const QString& messaggio);
// Issued, but the recording failed.
Testo archivioNonAggiornato(bool notaCredito, const QString& numero, const QString& dettaglio);
// After a refusal: whether the reserved number went back, and the one the next invoice takes.
QString numeroDopoRifiuto(qint64 numero, bool restituito, qint64 contatore);
// "Proforma salvato ✓" or "Fattura aggiornato ✓" with the PDF offer.
Testo salvato(const QString& titoloDoc, bool inModifica);
} // namespace TestiEditor
