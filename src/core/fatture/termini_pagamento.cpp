#include "core/fatture/termini_pagamento.h"

#include "core/euro_format.h"
#include "core/italian_format.h"
#include "core/money.h"

#include <cmath>

namespace {

QList<VocePagamento> voci(std::initializer_list<std::pair<const char*, const char*>> righe)
{
    QList<VocePagamento> out;
    for (const auto& [k, v] : righe)
        out.append({QString::fromUtf8(k), QString::fromUtf8(v)});
    return out;
}

bool presente(const QList<VocePagamento>& lista, const QString& chiave)
{
    for (const VocePagamento& v : lista) {
        if (v.chiave == chiave)
            return true;
    }
    return false;
}

QString etichetta(const QList<VocePagamento>& lista, const QString& chiave)
{
    for (const VocePagamento& v : lista) {
        if (v.chiave == chiave)
            return v.etichetta;
    }
    return chiave;
}

int interoTenuto(const QString& testo, int seNon, int massimo)
{
    bool ok = false;
    const int n = testo.trimmed().toInt(&ok);
    return std::clamp(ok ? n : seNon, 1, massimo);
}

// Whole cents handed out as evenly as they go, the odd cents to the last ones.
QList<double> centesimiDistribuiti(double totale, int n)
{
    const qint64 cent = qint64(std::llround(Money::roundCents(totale) * 100));
    const qint64 segno = cent < 0 ? -1 : 1;
    const qint64 assoluti = cent * segno;
    const qint64 base = assoluti / n;
    const qint64 resto = assoluti % n;
    QList<double> out;
    for (int i = 0; i < n; ++i) {
        const qint64 c = base + (i >= n - resto ? 1 : 0);
        out.append(double(c * segno) / 100.0);
    }
    return out;
}

} // namespace

namespace TerminiPagamento {

const QList<VocePagamento>& metodi()
{
    static const QList<VocePagamento> m = voci(
        {{"MP05", "Bonifico"}, {"MP01", "Contanti"}, {"MP08", "Carta"}, {"stornato", "Stornato"}});
    return m;
}

const QList<VocePagamento>& termini()
{
    static const QList<VocePagamento> t = voci({{"immediata", "Immediata"},
                                                {"30fm", "30 gg fine mese"},
                                                {"45", "45 gg"},
                                                {"60fm", "60 gg fine mese"},
                                                {"90fm", "90 gg fine mese"},
                                                {"rate", "Rate"}});
    return t;
}

bool metodoNoto(const QString& chiave)
{
    return presente(metodi(), chiave);
}

bool termineNoto(const QString& chiave)
{
    return presente(termini(), chiave);
}

QString etichettaMetodo(const QString& chiave)
{
    return etichetta(metodi(), chiave);
}

QString etichettaTermine(const QString& chiave)
{
    return etichetta(termini(), chiave);
}

QDate piuGiorni(const QDate& data, int giorni)
{
    return data.addDays(giorni);
}

QDate fineMese(const QDate& data)
{
    return QDate(data.year(), data.month(), data.daysInMonth());
}

QDate scadenzaDaTermine(const QString& termine, const QDate& data, bool giaPagata)
{
    if (giaPagata)
        return data;
    if (termine == u"30fm")
        return fineMese(piuGiorni(data, 30));
    if (termine == u"60fm")
        return fineMese(piuGiorni(data, 60));
    if (termine == u"90fm")
        return fineMese(piuGiorni(data, 90));
    if (termine == u"45")
        return piuGiorni(data, 45);
    return data;
}

} // namespace TerminiPagamento

namespace PianoRate {

int numeroRate(const QString& testo)
{
    return interoTenuto(testo, 1, kMaxRate);
}

int ogniGiorni(const QString& testo)
{
    return interoTenuto(testo, 30, kMaxGiorni);
}

QList<RataFattura> rate(double totale, const QDate& data, const ImpostazioniRate& imp)
{
    const double tot = Money::roundCents(totale);
    if (imp.notaCredito)
        return {};
    if (imp.giaPagata)
        return {RataFattura{data, tot}};
    if (imp.termine != u"rate")
        return {RataFattura{TerminiPagamento::scadenzaDaTermine(imp.termine, data), tot}};

    const int n = numeroRate(imp.numeroRate);
    const int giorni = ogniGiorni(imp.ogniGiorni);
    // The regular amount with the remainder on the last one, as long as that
    // keeps the sign of the total; a small total in many instalments (1,00 in
    // 36) would otherwise end on a negative one, so its cents are spread instead.
    const double regolare = Money::roundCents(tot / n);
    QList<double> importi(n, regolare);
    importi[n - 1] = Money::roundCents(tot - regolare * (n - 1));
    if (importi[n - 1] * tot < 0 || (tot == 0 && importi[n - 1] != 0))
        importi = centesimiDistribuiti(tot, n);

    QList<RataFattura> out;
    for (int i = 1; i <= n; ++i) {
        QDate giorno = TerminiPagamento::piuGiorni(data, giorni * i);
        if (imp.fineMese)
            giorno = TerminiPagamento::fineMese(giorno);
        out.append(RataFattura{giorno, importi[i - 1]});
    }
    return out;
}

QString riepilogo(const QList<RataFattura>& piano)
{
    if (piano.size() < 2)
        return {};
    const RataFattura& prima = piano.first();
    return QString::number(piano.size()) + QStringLiteral(" rate da ") + euro2(prima.importo.value_or(0)) +
           QStringLiteral(" · prima il ") + ItalianFormat::data(prima.scadenza.value_or(QDate()));
}

} // namespace PianoRate
