/*
 * Spreads open invoices over twelve monthly slots and carries a balance through them. Each side,
 * money in and money out, is handled alike: distribuisci() fills the slots and returns the overdue
 * sum, which aggiungiScadute() then places as the chosen mode asks. Only after both sides are
 * complete does costruisci() walk the months, since each balance builds on the one before.
 */
#include "core/situazione/previsione_cassa.h"

#include <algorithm>
#include <array>

namespace PrevisioneCassa {
namespace {

constexpr int kMesi = 12;
constexpr double kPresente = 0.005;

int slotDi(const QDate& inizio, const QDate& scadenza)
{
    // Whole months, days ignored: from November 2024 to February 2025 is 12 + (2 - 11) = 3. An
    // invoice due earlier in the current month is thus in slot 0, not overdue.
    const int diff = (scadenza.year() - inizio.year()) * 12 + (scadenza.month() - inizio.month());
    if (diff < 0)
        return -1;
    return std::min(diff, kMesi - 1);
}

double residuoPrevisto(const ScadenzaFattura& s)
{
    const double r = s.totale - s.importoPagato() - s.stornoNoteCredito;
    // Less than half a cent, or an overpaid invoice, counts as nothing due.
    return r < kPresente ? 0 : r;
}

// Adds each invoice to its month and gives the overdue sum.
double distribuisci(const QList<ScadenzaFattura>& voci, const QDate& inizio, std::array<double, kMesi>& mesi)
{
    double scadute = 0;
    for (const ScadenzaFattura& s : voci) {
        const int i = slotDi(inizio, s.scadenza.date());
        (i < 0 ? scadute : mesi[size_t(i)]) += residuoPrevisto(s);
    }
    return scadute;
}

void aggiungiScadute(std::array<double, kMesi>& mesi, double scadute, ModoScadute modo)
{
    // With escluse neither branch runs and the overdue sum is left out of the forecast.
    if (modo == ModoScadute::meseCorrente) {
        mesi[0] += scadute;
    } else if (modo == ModoScadute::seiMesi) {
        for (int i = 0; i < 6; ++i)
            mesi[size_t(i)] += scadute / 6;
    }
}

} // namespace

QString meseBreve(int mese)
{
    static const char* const nomi[] = {"gen", "feb", "mar", "apr", "mag", "giu",
                                       "lug", "ago", "set", "ott", "nov", "dic"};
    return mese >= 1 && mese <= 12 ? QString::fromLatin1(nomi[mese - 1]) : QString();
}

QList<MeseCassa> costruisci(const QList<ScadenzaFattura>& daIncassare, const QList<ScadenzaFattura>& daPagare,
                            ModoScadute modo, double saldoIniziale, const QDate& oggi)
{
    const QDate inizio(oggi.year(), oggi.month(), 1);
    std::array<double, kMesi> entrate{}, uscite{};
    aggiungiScadute(entrate, distribuisci(daIncassare, inizio, entrate), modo);
    aggiungiScadute(uscite, distribuisci(daPagare, inizio, uscite), modo);
    QList<MeseCassa> out;
    out.reserve(kMesi);
    double saldo = saldoIniziale;
    for (int i = 0; i < kMesi; ++i) {
        saldo += entrate[size_t(i)] - uscite[size_t(i)];
        out.append(MeseCassa{meseBreve(inizio.addMonths(i).month()), entrate[size_t(i)], uscite[size_t(i)], saldo});
    }
    return out;
}

double massimo(const QList<MeseCassa>& mesi)
{
    double m = 1.0;
    for (const MeseCassa& c : mesi)
        m = std::max({m, c.entrate, c.uscite});
    return m;
}

} // namespace PrevisioneCassa
