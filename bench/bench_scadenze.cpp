// The rebuild the deadlines screen runs on every change, over a realistic year:
// 5,000 register entries of this year and the last, 3,000 collections, 40 F24
// forms. Prints the median time of one rebuild; the goal is under 5 ms. The
// second figure is the same year through the screen's own computation (an
// ordinary user with monthly VAT: estimate, calendar, settlements, coverage, recap).
#include "metro.h"
#include "core/fiscale/copertura_scadenze.h"
#include "core/fiscale/iva_engine.h"
#include "core/fiscale/ordinario_engine.h"
#include "core/fiscale/quadro_scadenze.h"
#include "core/fiscale/scadenze_builder.h"
#include "core/fiscale/tax_engine.h"
#include "core/rules/ricavi_forfettario.h"

#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Builds its records from index arithmetic, with no random numbers, so two executions time the
// same data. main makes the three lists once and passes them by const reference to ricostruisci,
// which chains the engines by hand, and then copies them into one IngressiScadenze for
// QuadroScadenze::calcola. Both paths are warmed up untimed before their timed runs. The results
// of both add up in controllo, which is printed, so the computed values are really used.
constexpr int kAnno = 2026;

// Every field follows from the index. Entry 1 is issued, dated 2 February 2026, with a net of 237,
// VAT of 52.14 and a total of 289.14.
QList<FatturaDoc> registro()
{
    QList<FatturaDoc> fatture;
    fatture.reserve(5000);
    for (int i = 0; i < 5000; ++i) {
        FatturaDoc f;
        f.id = QStringLiteral("f%1").arg(i);
        // One entry in five, starting from 0, falls in the previous year, which gives 1,000 of the
        // 5,000.
        const int anno = i % 5 == 0 ? kAnno - 1 : kAnno;
        // The day stops at 28, so the date is valid in every month, February included.
        f.data = QDateTime(QDate(anno, 1 + i % 12, 1 + i % 28), QTime(9 + i % 8, 15));
        f.emessa = i % 3 != 0;
        f.imponibile = 200 + (i * 37) % 1800;
        f.iva = f.imponibile * 0.22;
        f.importo = f.imponibile + f.iva;
        // The year is part of the number, and incassi() builds its references in the same format,
        // so the two must change together.
        f.numero = QStringLiteral("%1/%2").arg(i).arg(anno);
        f.controparteNome = QStringLiteral("Cliente %1").arg(i % 150);
        fatture.append(f);
    }
    return fatture;
}

QList<Incasso> incassi()
{
    QList<Incasso> out;
    out.reserve(3000);
    for (int i = 0; i < 3000; ++i) {
        Incasso c;
        c.id = QStringLiteral("i%1").arg(i);
        c.importo = 150 + (i * 53) % 2000;
        c.data = QDateTime(QDate(kAnno, 1 + i % 12, 1 + i % 28), QTime(11, 0));
        // Only some collections name an existing entry. Collection 1 names 2/2026, which exists;
        // collection 5 names 10/2026, but entry 10 is numbered 10/2025; from collection 2500 on,
        // the numbers start at 5000/2026, past the end of the register.
        c.numeroFattura = QStringLiteral("%1/%2").arg(i * 2).arg(kAnno);
        out.append(c);
    }
    return out;
}

QList<F24Pagamento> moduli()
{
    QList<F24Pagamento> out;
    // Parallel to sezioni: the same index picks a code and its section, so both arrays need the
    // same length and order.
    const std::array<const char*, 5> codici{"1792", "6031", "CXX", "3918", "1790"};
    const std::array<const char*, 5> sezioni{"Erario", "Erario", "INPS", "IMU e altri tributi locali", "Erario"};
    for (int i = 0; i < 40; ++i) {
        F24Pagamento f;
        f.id = QStringLiteral("p%1").arg(i);
        // Since 7 and 12 share no factor, stepping by 7 reaches all twelve months.
        f.data = QDateTime(QDate(kAnno, 1 + (i * 7) % 12, 16), QTime(10, 0));
        f.pagato = i % 4 != 3;
        // A form has one to four rows. The unpaid forms, where i % 4 is 3, are the ones with four.
        for (int k = 0; k < 1 + i % 4; ++k) {
            TributoF24 t;
            t.codice = QString::fromUtf8(codici[(i + k) % 5]);
            t.sezione = QString::fromUtf8(sezioni[(i + k) % 5]);
            t.anno = QString::number(kAnno);
            t.importo = 120 + (i * 91 + k * 17) % 900;
            // The total grows with the rows, so it agrees with them: form 1 has rows of 211 and
            // 228, which add 439.
            f.totale += t.importo;
            f.tributi.append(t);
        }
        out.append(f);
    }
    return out;
}

// Turns a VAT period into a deadline, so it can be sorted and matched with those from
// ScadenzeBuilder.
Scadenza daPeriodo(const PeriodoIva& p)
{
    Scadenza s;
    s.data = p.scadenza;
    s.titolo = p.etichetta;
    // Half a cent is the threshold. At or below it the amount stays empty, nienteDaVersare is set
    // and any interest is left out; above it the interest is added to the amount due.
    s.importo = p.daVersare > 0.005 ? std::optional<double>(p.daVersare + p.interessi) : std::nullopt;
    s.tipo = TipoScadenza::iva;
    s.nienteDaVersare = p.daVersare <= 0.005;
    return s;
}

// One rebuild: revenue and costs from the records, the estimates of two regimes,
// their deadline lists, the VAT periods and the coverage by the paid forms.
double ricostruisci(const QList<FatturaDoc>& fatture, const QList<Incasso>& incassi, const QList<F24Pagamento>& f24,
                    const RatesConfig& rates)
{
    const ProfiloCalcolo profilo(0.78, false, CassaInps::artigiani, false, false, std::nullopt, 41, std::nullopt, 0);

    const double ricavi = ricaviForfettario(incassi, fatture, kAnno);
    const EsitoFiscale forfettario = TaxEngine(rates).calcola(profilo, ricavi);
    QList<Scadenza> scadenze = ScadenzeBuilder::build(kAnno, profilo, profilo.cassa(), rates, forfettario);

    double fatturato = 0;
    double costi = 0;
    QList<MovIva> movimenti;
    movimenti.reserve(fatture.size());
    for (const FatturaDoc& f : fatture) {
        // Appended before the year check, so the VAT engine also receives the previous year's
        // entries, while turnover and costs count kAnno alone.
        movimenti.append(f.mov());
        if (f.data.date().year() != kAnno)
            continue;
        (f.emessa ? fatturato : costi) += f.imponibile;
    }
    const EsitoOrdinario ordinario = OrdinarioEngine::calcola(profilo, rates, fatturato, costi);
    scadenze += ScadenzeBuilder::buildOrdinario(kAnno, profilo, profilo.cassa(), ordinario, rates);
    for (const PeriodoIva& p : IvaEngine::calcola(kAnno, movimenti, PeriodicitaIva::mensile, false))
        scadenze.append(daPeriodo(p));
    // Deadlines on the same date keep the order they were appended in: first regime, second
    // regime, then VAT periods.
    std::stable_sort(scadenze.begin(), scadenze.end(),
                     [](const Scadenza& a, const Scadenza& b) { return a.data < b.data; });

    QList<F24Pagamento> pagati;
    for (const F24Pagamento& f : f24) {
        if (f.pagato)
            pagati.append(f);
    }
    const CoperturaScadenze copertura = abbinaF24AlleScadenze(pagati, scadenze);
    // Mixes an amount with a count; the figure only serves as a checksum.
    return copertura.totalePagato() + scadenze.size();
}

// The median of 101 timed runs after 5 warm-ups, in milliseconds.
template <typename F> std::vector<double> tempiDi(F&& f, double& controllo)
{
    // Warm-up results go into controllo too, but their times are not recorded.
    for (int i = 0; i < 5; ++i)
        controllo += f();
    std::vector<double> tempi;
    for (int i = 0; i < 101; ++i) {
        QElapsedTimer t;
        t.start();
        controllo += f();
        tempi.push_back(t.nsecsElapsed() / 1e6);
    }
    // Callers rely on this order: the first element is the best time, the last the worst, and
    // index 50 of 101 the median.
    std::sort(tempi.begin(), tempi.end());
    return tempi;
}

} // namespace

int main()
{
    BancoMetro::stampa();
    const QList<FatturaDoc> fatture = registro();
    const QList<Incasso> collezioni = incassi();
    const QList<F24Pagamento> f24 = moduli();
    const RatesConfig rates = RatesConfig::builtIn();

    double controllo = 0;
    for (int i = 0; i < 5; ++i)
        controllo += ricostruisci(fatture, collezioni, f24, rates);
    std::vector<double> tempi;
    for (int i = 0; i < 101; ++i) {
        QElapsedTimer t;
        t.start();
        controllo += ricostruisci(fatture, collezioni, f24, rates);
        tempi.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(tempi.begin(), tempi.end());

    IngressiScadenze in;
    ProfiloFiscale profilo;
    profilo.tipo = TipoSoggetto::ordinario;
    profilo.periodicitaIva = PeriodicitaIva::mensile;
    in.profilo = profilo;
    in.incassi = collezioni;
    // Entries of any year other than kAnno go to fatturePrecedenti.
    for (const FatturaDoc& x : fatture)
        (x.data.date().year() == kAnno ? in.fatture : in.fatturePrecedenti).append(x);
    in.f24 = f24;
    // A fixed moment, so the result does not depend on the day the benchmark is run.
    const QDateTime oggi(QDate(kAnno, 6, 1), QTime(10, 0));
    const std::vector<double> schermo = tempiDi(
        [&] {
            const QuadroScadenze q = QuadroScadenze::calcola(in, rates, oggi);
            return q.residuoTotale + q.scadenze.size();
        },
        controllo);

    QTextStream out(stdout);
    // The check value also includes the screen runs, since tempiDi has already added to controllo
    // by now.
    out << "deadlines rebuild (5,000 register entries, 3,000 collections, 40 F24): median "
        << QString::number(tempi[tempi.size() / 2], 'f', 3) << " ms, best " << QString::number(tempi.front(), 'f', 3)
        << " ms, worst " << QString::number(tempi.back(), 'f', 3) << " ms (goal: under 5 ms)"
        << " [check " << QString::number(controllo, 'f', 0) << "]\n";
    out << "deadlines screen rebuild (ordinary, monthly VAT, same year): median "
        << QString::number(schermo[schermo.size() / 2], 'f', 3) << " ms, best "
        << QString::number(schermo.front(), 'f', 3) << " ms, worst " << QString::number(schermo.back(), 'f', 3)
        << " ms (goal: under 5 ms)\n";
    return 0;
}
