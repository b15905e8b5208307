#pragma once

#include "core/contabilita/movimento_prima_nota.h"
#include "core/contabilita/saldi_conti.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

struct Incasso;
struct ScadenzaFattura;
struct F24Pagamento;

// The cash book as plain computation: rows derived from the other registers,
// running balance, totals, the opening proposal and the CSV text.
namespace RegistroPrimaNota {

// The year's rows, sorted by date: manual movements first, then in turn what
// collections, issued invoices, credit notes, received invoices and paid F24 give.
// Rows outside the year and dateless rows are left out.
QList<MovimentoPrimaNota> componi(int anno, const QList<MovimentoPrimaNota>& manuali, const QList<Incasso>& incassi,
                                  const QList<ScadenzaFattura>& emesse, const QList<ScadenzaFattura>& noteCredito,
                                  const QList<ScadenzaFattura>& passive, const QList<F24Pagamento>& f24);

MovimentoPrimaNota daIncasso(const Incasso& i);
// Invoice numbers of the collections, trimmed, blanks left out: those issued invoices give no row.
QSet<QString> numeriGiaIncassati(const QList<Incasso>& incassi);
// One row per partial payment, else one when paid, else none.
QList<MovimentoPrimaNota> daFattura(const ScadenzaFattura& s, bool emessa);
// None when the form is not paid.
std::optional<MovimentoPrimaNota> daF24(const F24Pagamento& f);

SaldiConti saldiPerConto(const QList<MovimentoPrimaNota>& movimenti);
// The balance after each movement, in order.
QList<double> saldiProgressivi(const QList<MovimentoPrimaNota>& movimenti, double saldoIniziale = 0);
QList<RigaPrimaNota> conSaldo(const QList<MovimentoPrimaNota>& movimenti, double saldoIniziale = 0);
TotaliPrimaNota totali(const QList<MovimentoPrimaNota>& movimenti, double apertura);
// The closing of the year before: its saved opening plus its net movements per account.
SaldiConti aperturaProposta(const SaldiConti& aperturaPrecedente, const QList<MovimentoPrimaNota>& registroPrecedente);

// "Data;Descrizione;Conto;Origine;Riferimento;Entrata;Uscita;Saldo" and one
// line per row, each ended by "\n"; no byte-order mark.
QString csv(const QList<RigaPrimaNota>& righe, const std::function<QString(const QString&)>& nomeConto);
// A CSV text field: quoted, quotes doubled, and a leading "'" when a spreadsheet would take it for a formula.
QString campoTesto(const QString& testo);
// 05/03/2025.
QString gg(const QDateTime& data);

} // namespace RegistroPrimaNota
