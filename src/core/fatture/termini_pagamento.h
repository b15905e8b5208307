#pragma once

#include "core/models/payload_fattura.h"

#include <QDate>
#include <QList>
#include <QString>

// A code of a drop-down of the payment card with its label.
struct VocePagamento
{
    QString chiave;
    QString etichetta;
};

// Payment methods and terms of the editor, and the due dates they give.
namespace TerminiPagamento {
// "MP05", "MP01", "MP08", "stornato".
const QList<VocePagamento>& metodi();
// "immediata", "30fm", "45", "60fm", "90fm", "rate".
const QList<VocePagamento>& termini();
bool metodoNoto(const QString& chiave);
bool termineNoto(const QString& chiave);
// The label, or the key itself when unknown.
QString etichettaMetodo(const QString& chiave);
QString etichettaTermine(const QString& chiave);

// Calendar days later: 31 January plus 30 days is 2 March in a common year.
QDate piuGiorni(const QDate& data, int giorni);
// The last day of the date's month.
QDate fineMese(const QDate& data);
// The due date of a term from the document date; with the invoice already paid, the date itself.
QDate scadenzaDaTermine(const QString& termine, const QDate& data, bool giaPagata = false);
} // namespace TerminiPagamento

// What the instalment plan is made from.
struct ImpostazioniRate
{
    QString termine = QStringLiteral("immediata");
    QString numeroRate = QStringLiteral("3");  // as typed
    QString ogniGiorni = QStringLiteral("30"); // as typed
    bool fineMese = true;
    bool giaPagata = false;
    bool notaCredito = false;
};

namespace PianoRate {
inline constexpr int kMaxRate = 36;
inline constexpr int kMaxGiorni = 365;

// The typed count held between 1 and 36 (1 when it is not a whole number).
int numeroRate(const QString& testo);
// The typed interval held between 1 and 365 (30 when it is not a whole number).
int ogniGiorni(const QString& testo);
// The plan of a total, in date order, always adding up to the total; a credit note has none.
QList<RataFattura> rate(double totale, const QDate& data, const ImpostazioniRate& impostazioni);
// "3 rate da 33,33 € · prima il 31/03/2027"; empty for fewer than two instalments.
QString riepilogo(const QList<RataFattura>& piano);
} // namespace PianoRate
