// A year's cash book derived, totalled and written as CSV, and cost-centre
// proposals for a batch of new items: median times over a few runs.
#include "metro.h"
#include "core/contabilita/proposte_centri.h"
#include "core/contabilita/registro_prima_nota.h"
#include "core/models/f24_pagamento.h"
#include "core/models/incasso.h"
#include "core/models/scadenza_fattura.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace {

// A synthetic year is built in memory and three steps over it are timed with mediana: composing
// the register with its totals and balances, adding the running balance and writing CSV, and
// proposing cost centres. The order matters for the first two, since the first leaves its rows in
// registro and the second reads them. Everything is derived from loop indexes, with giorno
// wrapping an index onto the days of 2026 at hours 8 to 17, so each execution works on the same
// data.
QDateTime giorno(int i)
{
    return QDateTime(QDate(2026, 1, 1).addDays(i % 365), QTime(8 + i % 10, i % 60));
}

// Runs f volte times and returns the middle time in milliseconds: with 15 runs, index 7 of the
// sorted list. An even count gives the upper of the two middle values. volte has to be at least 1,
// as an empty list has no element to return.
double mediana(const std::function<void()>& f, int volte = 15)
{
    QList<double> t;
    for (int i = 0; i < volte; ++i) {
        QElapsedTimer c;
        c.start();
        f();
        t.append(c.nsecsElapsed() / 1e6);
    }
    std::sort(t.begin(), t.end());
    return t.at(t.size() / 2);
}

} // namespace

int main(int argc, char** argv)
{
    BancoMetro::stampa();
    QCoreApplication app(argc, argv);
    QList<Incasso> incassi;
    for (int i = 0; i < 5000; ++i) {
        Incasso x;
        x.id = QStringLiteral("inc%1").arg(i);
        // Every seventh amount is negative: i = 0 gives -50, i = 1 gives 51, i = 7 gives -57.
        x.importo = (i % 7 == 0 ? -1 : 1) * (50 + i % 400);
        x.fonte = i % 3 == 0 ? FonteIncasso::contanti : FonteIncasso::bonifico;
        x.data = giorno(i);
        // Odd collections keep an empty invoice number. The even numbers also occur among the
        // issued entries built below, which take the even indexes up to 7998.
        if (i % 2 == 0)
            x.numeroFattura = QString::number(i);
        incassi.append(x);
    }
    QList<ScadenzaFattura> emesse, passive;
    for (int i = 0; i < 8000; ++i) {
        ScadenzaFattura s;
        s.setId(QStringLiteral("fat%1").arg(i));
        s.setNumero(QString::number(i));
        s.setControparte(QStringLiteral("Cliente %1 Srl").arg(i % 300));
        s.data = giorno(i);
        s.hasData = true;
        s.totale = 100 + i % 900;
        s.pagata = i % 3 != 0;
        // Multiples of ten are even, so part payments occur only in emesse, on 800 entries. The
        // two add up to 100, the lowest totale, and so do not exceed the entry's total.
        if (i % 10 == 0)
            s.setAcconti({Acconto{giorno(i + 5), 40, {}}, Acconto{giorno(i + 30), 60, {}}});
        (i % 2 == 0 ? emesse : passive).append(s);
    }
    QList<F24Pagamento> f24;
    for (int i = 0; i < 40; ++i) {
        F24Pagamento f;
        f.id = QStringLiteral("f24_%1").arg(i);
        f.data = giorno(i * 9);
        f.totale = 300 + i;
        f24.append(f);
    }
    QList<MovimentoPrimaNota> manuali;
    for (int i = 0; i < 500; ++i) {
        MovimentoPrimaNota m;
        m.id = QStringLiteral("m%1").arg(i);
        m.data = giorno(i * 3);
        // Every fiftieth description contains double quotes, which CSV has to escape, and starts
        // with an equals sign, which spreadsheets read as a formula. The timed CSV step therefore
        // meets more than plain text.
        m.descrizione = i % 50 == 0 ? QStringLiteral("=SOMMA(A1) \"piccola\" spesa") : QStringLiteral("Piccola spesa");
        m.importo = 5 + i % 40;
        m.entrata = i % 4 == 0;
        m.contoId = QStringLiteral("cassa");
        manuali.append(m);
    }
    const auto nomeConto = [](const QString& k) {
        return k.isEmpty() ? QStringLiteral("Non attribuito") : QStringLiteral("Cassa");
    };

    QList<MovimentoPrimaNota> registro;
    // registro is captured by reference and replaced in each run; the rows of the last run feed
    // the CSV step.
    const double tDeriva = mediana([&] {
        registro = RegistroPrimaNota::componi(2026, manuali, incassi, emesse, {}, passive, f24);
        const TotaliPrimaNota t = RegistroPrimaNota::totali(registro, 100);
        const SaldiConti s = RegistroPrimaNota::saldiPerConto(registro);
        Q_UNUSED(t);
        Q_UNUSED(s);
    });
    QString csv;
    const double tCsv = mediana(
        [&] { csv = RegistroPrimaNota::csv(RegistroPrimaNota::conSaldo(registro, 0), nomeConto); });

    const QStringList fornitori{QStringLiteral("Enel Energia S.p.A."),         QStringLiteral("Ipotesi Srl"),
                                QStringLiteral("Ristorante Da Mario"),         QStringLiteral("Aruba S.p.A."),
                                QStringLiteral("Studio Rossi commercialista"), QStringLiteral("Bottega Verdi")};
    QList<VoceDaClassificare> voci;
    for (int i = 0; i < 3000; ++i) {
        VoceDaClassificare v;
        v.id = QStringLiteral("v%1").arg(i);
        // Six names and 97 suffixes give 582 different suppliers, so each one comes back about
        // five times among the 3,000 items.
        v.controparte = fornitori.at(i % fornitori.size()) + u' ' + QString::number(i % 97);
        v.descrizione = QStringLiteral("Fattura n. %1").arg(i);
        // The supplier key is stored in the item here, before the clock starts, so this call is
        // not part of the proposal time.
        v.chiaveFornitore = ProposteCentri::chiaveFornitore(std::nullopt, v.controparte);
        voci.append(v);
    }
    QList<CentroCosto> catalogo = CentroCosto::predefiniti();
    catalogo.append(CentroCosto{QStringLiteral("p_luce"), QStringLiteral("Luce"), {QStringLiteral("luce")}, true});
    // Holds a single remembered choice, for the supplier of item 3, "Aruba S.p.A. 3".
    const QHash<QString, QString> memoria{{voci.at(3).chiaveFornitore, QStringLiteral("software")}};
    int proposte = 0;
    const double tProposte = mediana([&] {
        // The lambda runs 15 times, so without this reset the printed count would be 15 times too
        // high. has_value() adds 1 or 0.
        proposte = 0;
        for (const VoceDaClassificare& v : voci)
            proposte += ProposteCentri::proponiPerVoce(v, catalogo, memoria).has_value();
    });

    QTextStream out(stdout);
    out << "cash book 2026: " << registro.size() << " rows from 5000 collections, 8000 register entries, 40 F24, "
        << "500 manual movements\n";
    out << "  derive + totals + balances per account: " << QString::number(tDeriva, 'f', 2) << " ms (goal < 50)\n";
    out << "  running balance + CSV (" << csv.size() / 1024 << " KiB): " << QString::number(tCsv, 'f', 2)
        << " ms (goal < 50)\n";
    out << "cost-centre proposals for 3000 new items (" << proposte
        << " proposed): " << QString::number(tProposte, 'f', 2) << " ms (goal < 50)\n";
    return 0;
}
