#pragma once

#include "core/models/riga_fattura.h"

#include <QList>
#include <QString>
#include <optional>

// What the row sheet holds when the user confirms it, as typed.
struct BozzaRiga
{
    QString descrizione;
    QString quantita = QStringLiteral("1");
    QString prezzo;
    QString aliquota = QStringLiteral("22");
    std::optional<QString> natura;
    std::optional<QString> codice;       // from a price-list product
    std::optional<double> prezzoListino; // the product's price the field was given
};

// The rules of the rows card: reading the sheet, the stamp-duty row, the texts of a row.
namespace RigheEditor {
// A sheet's first state: rate 22 and no nature, or 0 and "N2.2" for a flat-rate profile.
BozzaRiga bozzaNuova(bool forfettario);
// A number of the sheet: "," read as ".", none when it is not a number.
std::optional<double> leggiNumero(const QString& testo);
// The rate field as a number: 22 (0 for a flat-rate profile) when it is not one.
double aliquotaCorrente(const QString& testo, bool forfettario);
// The nature drop-down shows for a non-flat-rate (or not yet loaded) profile at rate 0.
bool mostraNatura(const QString& aliquota, bool forfettario);
// The unit price as the amount fields read it; an empty field is 0.
std::optional<double> leggiPrezzo(const BozzaRiga& bozza);
// Why the sheet cannot become a row (a price that does not read), or none.
std::optional<QString> errore(const BozzaRiga& bozza);
// The row of a confirmed sheet; quantity 1 and price 0 when unreadable, the nature only at rate 0.
RigaFattura riga(const BozzaRiga& bozza, bool forfettario);
// The row the editor adds for a stamp duty charged to the customer.
RigaFattura rigaBollo();
inline const QString kDescrizioneBollo = QStringLiteral("Rimborso imposta di bollo assolta virtualmente");
// The first stamp-duty row, or -1.
int indiceRigaBollo(const QList<RigaFattura>& righe);

// "2,5" for 2.5, "1" for 1: a quantity with the decimals it has.
QString testoQuantita(double quantita);
// The muted line under a row: "2,5 × 12,50 € · IVA 22%".
QString dettaglio(const RigaFattura& r);
// The description, or "(senza descrizione)".
QString titolo(const RigaFattura& r);
} // namespace RigheEditor
