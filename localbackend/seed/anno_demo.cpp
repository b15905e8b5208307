/*
 * Generates an invented business year for one account and writes it as documents of a seed:
 * clients, price list, quotes, invoices both ways, payments, tax forms, savings and cash book. The
 * constructor prepares clients and products, then scrivi() runs the sections in an order that
 * matters, because quotes feed the issued invoices, and invoices and collections feed the taxes.
 * Random choices come from the one generator m_caso, so a draw added, removed or moved changes
 * what is drawn after it. inbox() separately builds received invoices as files from the same
 * generator.
 */
#include "localbackend/seed/anno_demo.h"

#include "core/fatture/editor_fattura.h"
#include "core/fatture/termini_pagamento.h"
#include "core/models/acconto.h"
#include "core/models/contatore_serie.h"
#include "core/models/conto_pagamento.h"
#include "core/models/documento_record.h"
#include "core/models/f24_pagamento.h"
#include "core/models/fattura_emessa.h"
#include "core/models/incasso.h"
#include "core/models/versamento.h"
#include "core/money.h"
#include "core/rest_timestamp.h"
#include "localbackend/functions/fatturapa_payload.h"
#include "localbackend/functions/fatturapa_validator.h"
#include "localbackend/functions/fatturapa_writer.h"
#include "localbackend/seed/f24_demo.h"
#include "localbackend/seed/seed_scrittura.h"

#include <QTimeZone>
#include <cmath>
#include <stdexcept>

namespace {

// Used for dates, document numbers and counters alike. One description in inbox() spells the year
// out and does not follow this constant.
const int kAnno = 2026;
// The demo year is seen from mid-December: what falls due later is still open.
const QDate kOggi(kAnno, 12, 16);
const QString kIban = QStringLiteral("IT60X0542811101000000123456");

// Town, province and postcode are drawn together, so that an address is consistent in itself.
struct Luogo
{
    const char* comune;
    const char* provincia;
    const char* cap;
};

// Chosen by index, so adding or moving an entry gives other addresses for the same seed number.
const Luogo kLuoghi[] = {
    {"Milano", "MI", "20121"},  {"Torino", "TO", "10121"}, {"Bologna", "BO", "40121"}, {"Firenze", "FI", "50122"},
    {"Roma", "RM", "00184"},    {"Verona", "VR", "37121"}, {"Bergamo", "BG", "24121"}, {"Padova", "PD", "35122"},
    {"Brescia", "BS", "25121"}, {"Monza", "MB", "20900"},  {"Parma", "PR", "43121"},   {"Genova", "GE", "16121"},
};

const QStringList kVie = {QStringLiteral("Via Roma"),
                          QStringLiteral("Corso Italia"),
                          QStringLiteral("Via Garibaldi"),
                          QStringLiteral("Via Mazzini"),
                          QStringLiteral("Viale Europa"),
                          QStringLiteral("Via Cavour"),
                          QStringLiteral("Piazza della Libertà"),
                          QStringLiteral("Via Dante"),
                          QStringLiteral("Via dei Mille"),
                          QStringLiteral("Via Verdi")};

// With kSecondi and kForme these make 18 × 12 × 5 = 1080 company names; a year with more companies
// than that needs the numbered names of nomeAzienda().
const QStringList kPrimi = {QStringLiteral("Alba"),  QStringLiteral("Borgo"),  QStringLiteral("Cielo"),
                            QStringLiteral("Delta"), QStringLiteral("Ermes"),  QStringLiteral("Faro"),
                            QStringLiteral("Gemma"), QStringLiteral("Iride"),  QStringLiteral("Lago"),
                            QStringLiteral("Monte"), QStringLiteral("Nova"),   QStringLiteral("Orsa"),
                            QStringLiteral("Polo"),  QStringLiteral("Quarzo"), QStringLiteral("Riva"),
                            QStringLiteral("Sole"),  QStringLiteral("Vela"),   QStringLiteral("Zenit")};
const QStringList kSecondi = {QStringLiteral("Comunicazione"), QStringLiteral("Design"),     QStringLiteral("Edizioni"),
                              QStringLiteral("Consulting"),    QStringLiteral("Arredi"),     QStringLiteral("Tech"),
                              QStringLiteral("Eventi"),        QStringLiteral("Alimentari"), QStringLiteral("Studio"),
                              QStringLiteral("Immobiliare"),   QStringLiteral("Logistica"),  QStringLiteral("Moda")};
const QStringList kForme = {QStringLiteral("S.r.l."), QStringLiteral("S.p.A."), QStringLiteral("S.n.c."),
                            QStringLiteral("S.a.s."), QStringLiteral("S.r.l.s.")};
const QStringList kNomi = {QStringLiteral("Marco"),  QStringLiteral("Laura"), QStringLiteral("Paolo"),
                           QStringLiteral("Chiara"), QStringLiteral("Luca"),  QStringLiteral("Elena"),
                           QStringLiteral("Andrea"), QStringLiteral("Sara")};
const QStringList kCognomi = {QStringLiteral("Rossi"),   QStringLiteral("Bianchi"), QStringLiteral("Colombo"),
                              QStringLiteral("Ricci"),   QStringLiteral("Marino"),  QStringLiteral("Greco"),
                              QStringLiteral("Bruno"),   QStringLiteral("Gallo"),   QStringLiteral("Conti"),
                              QStringLiteral("De Luca"), QStringLiteral("Costa"),   QStringLiteral("Fontana")};

// `unita` is null for services sold as a whole, and the product then gets no unit of measure.
struct VoceListino
{
    const char* descrizione;
    double prezzo;
    const char* unita;
};

// The order counts: prodotti() walks the list from the top and starts over after its 15 entries,
// so a position here decides a product's id and code.
const VoceListino kListino[] = {
    {"Consulenza strategica", 90.0, "ore"},          {"Progettazione identità visiva", 1800.0, nullptr},
    {"Logo e manuale d'uso", 950.0, nullptr},        {"Impaginazione catalogo", 45.0, "pagine"},
    {"Sito web vetrina", 2400.0, nullptr},           {"Manutenzione sito (mese)", 120.0, "mesi"},
    {"Gestione social media (mese)", 480.0, "mesi"}, {"Servizio fotografico prodotto", 650.0, "giorni"},
    {"Workshop in azienda", 750.0, "giorni"},        {"Copywriting", 60.0, "ore"},
    {"Presentazione aziendale", 540.0, nullptr},     {"Packaging: studio e bozzetti", 1200.0, nullptr},
    {"Newsletter (invio)", 180.0, nullptr},          {"Formazione individuale", 70.0, "ore"},
    {"Rimborso trasferta", 85.0, nullptr},
};

// The invoices of the year that end up partly paid (the early ones past their due date by
// now), and the ones still unpaid past their due date.
const QList<int> kParziali = {22, 47, 63, 78, 99, 104};
// Like those of kParziali, these positions count from 0 within a block of kBlocco invoices. Keep
// both lists apart from each other and from the positions in kNoteCredito and kDaPreventivo: an
// overdue invoice gets no payment even if it is also listed as partly paid, and a credit note
// ignores both lists.
const QList<int> kScadute = {15, 52, 70, 86, 93, 101, 106, 108};
// Credit notes: their position in the year and the invoice each reverses.
const QList<QPair<int, int>> kNoteCredito = {{40, 35}, {95, 90}};
// The invoice made from the converted quote.
const int kDaPreventivo = 100;

} // namespace

// An issued document held in memory until the whole year is drawn, because a later credit note
// still changes the payment state of the invoice it reverses.
struct AnnoDemo::Emessa
{
    EditorFattura editor;
    QString serie;
    bool pagata = false;
    bool stornata = false; // reversed by a credit note: nothing came in
    std::optional<QDateTime> dataPagamento;
    QList<Acconto> acconti;
};

// The generator must be seeded before the body runs: clienti() draws from it, whereas prodotti()
// draws nothing.
AnnoDemo::AnnoDemo(QString uid, ProfiloFiscale profilo, quint64 seme, Quantita quante)
    : m_uid(std::move(uid)), m_profilo(std::move(profilo)), m_caso(seme), m_quante(quante)
{
    clienti();
    prodotti();
}

// Fixed to UTC, so the dates do not depend on the time zone of the machine that generates the
// seed.
QDateTime AnnoDemo::alle(const QDate& giorno, int ora) const
{
    return QDateTime(giorno, QTime(ora, 0), QTimeZone::utc());
}

// Gives a company name not yet in `usati` and adds it there. The set belongs to the caller, so
// names are unique within one set only: clients and additional suppliers use separate ones.
QString AnnoDemo::nomeAzienda(QSet<QString>& usati)
{
    // Drawn again while taken, as long as a free combination is likely to come up.
    constexpr int kTentativi = 64;
    QString nome;
    for (int t = 0; t < kTentativi; ++t) {
        nome = m_caso.uno(kPrimi) + u' ' + m_caso.uno(kSecondi) + u' ' + m_caso.uno(kForme);
        if (!usati.contains(nome)) {
            usati.insert(nome);
            return nome;
        }
    }
    // Then the last one drawn with a number before its form: "Alba Design 2 S.r.l.".
    const qsizetype forma = nome.lastIndexOf(u' ');
    // The forms contain no space, so the last space of the name is the one before its form. The
    // loop ends because the set is finite while the number keeps growing.
    for (int n = 2;; ++n) {
        const QString numerato = nome.left(forma) + u' ' + QString::number(n) + nome.mid(forma);
        if (!usati.contains(numerato)) {
            usati.insert(numerato);
            return numerato;
        }
    }
}

void AnnoDemo::clienti()
{
    QSet<QString> usati;
    // The last eighth of the list are private persons, the rest companies: with 40 clients,
    // indexes 35 to 39 are persons. Fewer than 8 clients give none.
    const int privati = m_quante.clienti / 8;
    for (int i = 0; i < m_quante.clienti; ++i) {
        ClienteAnagrafica c;
        // Padded to three digits; from the thousandth client on, the id simply becomes longer.
        c.id = QStringLiteral("cliente-%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        const Luogo& l = kLuoghi[m_caso.intero(int(std::size(kLuoghi)))];
        c.indirizzo = m_caso.uno(kVie) + u' ' + QString::number(m_caso.tra(1, 120));
        c.comune = QString::fromUtf8(l.comune);
        c.provincia = QString::fromUtf8(l.provincia);
        c.cap = QString::fromUtf8(l.cap);
        if (i >= m_quante.clienti - privati) {
            const QString nome = m_caso.uno(kNomi);
            const QString cognome = m_caso.uno(kCognomi);
            c.denominazione = nome + u' ' + cognome;
            // Days stop at 28, so that each drawn date exists in any month.
            const QDate nascita(m_caso.tra(1960, 1995), m_caso.tra(1, 12), m_caso.tra(1, 28));
            c.codiceFiscale = m_caso.codiceFiscale(cognome, nome, nascita, nome.endsWith(u'a'));
            c.email = nome.toLower() + u'.' + cognome.toLower().remove(u' ') + QStringLiteral("@esempio.it");
        } else {
            const QString nome = nomeAzienda(usati);
            c.denominazione = nome;
            c.piva = m_caso.partitaIva();
            // A company uses its VAT number as its tax code as well.
            c.codiceFiscale = c.piva;
            // Made from the first two words: "Alba Design S.r.l." gives "albadesign.it". A
            // numbered name such as "Alba Design 2 S.r.l." gives the same domain, so domains and
            // addresses are not unique.
            const QString dominio = nome.section(u' ', 0, 1).toLower().remove(u' ') + QStringLiteral(".it");
            // A company gets either a recipient code or a certified mail address, not both.
            if (m_caso.probabile(60))
                c.codiceDestinatario = m_caso.codiceDestinatario();
            else
                c.pec = QStringLiteral("amministrazione@pec.") + dominio;
            c.email = QStringLiteral("info@") + dominio;
            c.telefono = QStringLiteral("+39 0%1 %2").arg(m_caso.tra(2, 99)).arg(m_caso.tra(100000, 9999999));
        }
        m_clienti << c;
    }
}

void AnnoDemo::prodotti()
{
    const int voci = int(std::size(kListino));
    for (int i = 0; i < m_quante.prodotti; ++i) {
        // A longer list offers the same services in larger packages.
        const VoceListino& voce = kListino[i % voci];
        // With 15 entries, index 18 is entry 3 in package 1: the catalogue layout at 45 euro
        // becomes "(pacchetto 2)" at 67.50, which is rounded to 70 when `prezzi` is 1. The floor
        // of 5 euro keeps small scaled prices from rounding to zero.
        const int pacchetto = i / voci;
        ProdottoListino p;
        p.id = QStringLiteral("prodotto-%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        p.codice = QStringLiteral("P%1").arg(i + 1, 4, 10, QLatin1Char('0'));
        p.descrizione = QString::fromUtf8(voce.descrizione);
        if (pacchetto > 0)
            p.descrizione += QStringLiteral(" (pacchetto %1)").arg(pacchetto + 1);
        // Rounded to 5 euro, as a price list is.
        p.prezzoUnitario = std::max(5.0, std::round(voce.prezzo * (1 + 0.5 * pacchetto) * m_quante.prezzi / 5) * 5);
        // The zero rate of the flat-rate scheme is also what makes riga() add a nature code.
        p.aliquota = m_profilo.tipo == TipoSoggetto::forfettario ? 0 : 22;
        if (voce.unita)
            p.unitaMisura = QString::fromUtf8(voce.unita);
        m_prodotti << p;
    }
}

RigaFattura AnnoDemo::riga(const ProdottoListino& p, double quantita) const
{
    RigaFattura r;
    r.descrizione = p.descrizione;
    r.quantita = quantita;
    r.prezzoUnitario = p.prezzoUnitario;
    r.aliquota = p.aliquota;
    r.codice = p.codice;
    // FatturaPA wants a nature code on each line with a zero rate and none on the others.
    if (p.aliquota == 0)
        r.natura = QStringLiteral("N2.2");
    return r;
}

// Draws between 1 and m_quante.righe lines of different products. A product already taken is drawn
// again, so the price list must hold at least as many products as the lines asked for, or the loop
// would not end.
QList<RigaFattura> AnnoDemo::righeCasuali()
{
    QList<RigaFattura> righe;
    const int n = m_caso.tra(1, m_quante.righe);
    QList<int> presi;
    while (righe.size() < n) {
        const int i = m_caso.intero(int(m_prodotti.size()));
        if (presi.contains(i))
            continue;
        presi << i;
        const ProdottoListino& p = m_prodotti.at(i);
        // Cheap items, such as hours or pages, come in quantity and costly ones singly. The
        // threshold of 200 scales with the price level, so the same products stay on the same side
        // of it.
        const double q = p.prezzoUnitario < 200 * m_quante.prezzi ? m_caso.tra(1, m_quante.quantita) : 1;
        righe << riga(p, q);
    }
    return righe;
}

// The demo account seen as a customer, for the invoices it receives in inbox().
ClienteFattura AnnoDemo::clienteUtente() const
{
    const SoggettoFiscale s = m_profilo.emittente();
    ClienteFattura c;
    // Assigns just the base part with the fiscal details; the fields that ClienteFattura adds are
    // set below.
    static_cast<SoggettoFiscale&>(c) = s;
    c.nazione = QStringLiteral("IT");
    // Without a code of its own, the recipient gets the seven zeros that FatturaPA prescribes for
    // that case.
    c.codiceDestinatario = m_profilo.codiceDestinatario.value_or(QStringLiteral("0000000"));
    return c;
}

// Writes the whole year into `seed`. The register, the collections and the counters pile up in
// members along the way, so it is meant to run once on each object.
void AnnoDemo::scrivi(SeedScrittura& seed, const RatesConfig& rates)
{
    const QDateTime inizio = alle(QDate(kAnno, 1, 2), 9);
    seed.documento(QStringLiteral("users/") + m_uid, m_profilo.toMap(), inizio);

    ContoPagamento conto;
    conto.id = QStringLiteral("conto-1");
    conto.etichetta = QStringLiteral("Conto principale");
    conto.intestatario = m_profilo.emittente().denominazione;
    conto.iban = kIban;
    conto.predefinito = true;
    // The default account is written twice: inside the list `conti`, and again as single fields
    // beside it. Both come from `conto`, so they agree.
    ValueMap pagamento;
    pagamento.append(QStringLiteral("conti"), ValueList{conto.toMap()});
    pagamento.append(QStringLiteral("iban"), conto.iban);
    pagamento.append(QStringLiteral("beneficiario"), conto.intestatario);
    pagamento.append(QStringLiteral("metodo"), TipoContoX::modalitaSdi(conto.tipo));
    pagamento.append(QStringLiteral("updatedAt"), RestServerTime{});
    seed.documento(path(QStringLiteral("meta/pagamento")), pagamento, inizio);

    for (int i = 0; i < m_clienti.size(); ++i) {
        ValueMap m = m_clienti.at(i).toMap();
        m.append(QStringLiteral("createdAt"), RestServerTime{});
        seed.documento(path(QStringLiteral("clienti_anagrafica/") + m_clienti.at(i).id), m,
                       alle(QDate(kAnno, 1, 2).addDays(i), 9));
    }
    for (const ProdottoListino& p : m_prodotti) {
        ValueMap m = p.toMap();
        m.append(QStringLiteral("createdAt"), RestServerTime{});
        seed.documento(path(QStringLiteral("listino_prodotti/") + p.id), m, inizio);
    }
    ValueMap listino;
    // Equal to the number in the last product code: 15 products end with P0015, and the counter
    // says 15.
    listino.append(QStringLiteral("progressivo"), qint64(m_prodotti.size()));
    listino.append(QStringLiteral("updatedAt"), RestServerTime{});
    seed.documento(path(QStringLiteral("meta/listino")), listino, inizio);

    // Must run before emesse(), which takes the client and lines of the converted quote from here.
    documenti(seed);
    emesse(seed);
    // Must follow emesse() and come before fisco(): the purchases join the issued invoices in
    // m_registro. A flat-rate year gets no supplier invoices.
    if (m_profilo.tipo != TipoSoggetto::forfettario)
        costi(seed);
    for (const Bilancio& b : m_bilanci)
        seed.documento(path(QStringLiteral("bilanci/") + b.anno), b.toMap(), alle(QDate(kAnno, 6, 10), 16));
    // Reads the collections, the register and the balance sheets, so it has to come after whatever
    // fills them.
    fisco(seed, rates);
    primaNota(seed);
}

void AnnoDemo::primaNota(SeedScrittura& seed)
{
    // The balances are keyed by account id. "conto-1" has to stay equal to the id scrivi() gives
    // the bank account, and the movements below refer to the same two keys.
    ValueMap saldi;
    saldi.append(QStringLiteral("cassa"), 350.0);
    saldi.append(QStringLiteral("conto-1"), 4200.0);
    ValueMap apertura;
    apertura.append(QString::number(kAnno), saldi);
    apertura.append(QStringLiteral("updatedAt"), RestServerTime{});
    seed.documento(path(QStringLiteral("meta/prima_nota_saldi")), apertura, alle(QDate(kAnno, 1, 2), 9));

    // One line typed by hand in the cash book; `entrata` tells money in from money out, so the
    // amount itself is positive.
    struct Movimento
    {
        int mese;
        int giorno;
        const char* descrizione;
        double importo;
        bool entrata;
        const char* conto;
        const char* centro; // empty: left for the user to attribute
    };
    const Movimento movimenti[] = {
        {1, 9, "Prelievo contanti per la cassa", 200.0, true, "cassa", ""},
        {1, 20, "Cancelleria e toner", 64.9, false, "cassa", "ufficio"},
        {2, 14, "Pranzo di lavoro in trattoria", 38.0, false, "cassa", "pasti_aziendali"},
        {3, 6, "Parcheggio centro città", 12.5, false, "cassa", "viaggi"},
        {4, 18, "Webinar di aggiornamento professionale", 149.0, false, "conto-1", "formazione"},
        {6, 3, "Rimborso spese trasferta cliente", 120.0, true, "conto-1", ""},
        {9, 12, "Corriere per spedizione campionario", 18.3, false, "cassa", ""},
        {11, 25, "Giroconto da conto a cassa", 150.0, true, "cassa", ""},
    };
    // Counts on through the repetitions, so ids stay unique: the first round writes demo-1 to
    // demo-8, the second starts at demo-9.
    int n = 0;
    for (int volta = 0; volta < m_quante.ripetizioni; ++volta) {
        for (const Movimento& m : movimenti) {
            // The first round keeps the days of the table and draws nothing, so one demo-sized
            // year always shows the same movements. Later rounds keep the month and draw the day,
            // at most 28 so that February works too.
            const QDateTime quando = alle(QDate(kAnno, m.mese, volta == 0 ? m.giorno : m_caso.tra(1, 28)), 11);
            ValueMap doc;
            doc.append(QStringLiteral("data"), RestTimestamp::fromDateTime(quando));
            doc.append(QStringLiteral("descrizione"), QString::fromUtf8(m.descrizione));
            doc.append(QStringLiteral("importo"), m.importo);
            doc.append(QStringLiteral("entrata"), m.entrata);
            doc.append(QStringLiteral("contoId"), QString::fromUtf8(m.conto));
            doc.append(QStringLiteral("origine"), QStringLiteral("manuale"));
            // Written as an empty value instead of being left out: a hand-typed movement refers to
            // no document.
            doc.append(QStringLiteral("riferimentoId"), Value());
            doc.append(QStringLiteral("riferimento"), Value());
            doc.append(QStringLiteral("nota"), Value());
            // Tests the first character, so an empty string in the table becomes an empty value,
            // not an empty id.
            doc.append(QStringLiteral("centroCostoId"), *m.centro ? Value(QString::fromUtf8(m.centro)) : Value());
            doc.append(QStringLiteral("createdAt"), RestServerTime{});
            seed.documento(path(QStringLiteral("prima_nota/demo-%1").arg(++n)), doc, quando);
        }
    }
}

// Derives the tax forms and the monthly savings from the figures gathered so far. It adds no
// income or cost of its own; a change in the invoices or collections shows up here by itself.
void AnnoDemo::fisco(SeedScrittura& seed, const RatesConfig& rates)
{
    IngressiScadenze ingressi;
    ingressi.profilo = m_profilo;
    ingressi.incassi = m_incassiAnno;
    ingressi.fatture = m_registro;
    ingressi.bilanci = m_bilanci;
    // The year's forms and savings follow the estimates as they split the advances when paid: 40/60,
    // and half the separate scheme's contributions each. The year is shown by today's rules, so its
    // payments no longer match the deadlines one for one.
    RatesConfig allora = rates;
    // Changed on a copy, so the caller's rates keep their own shares.
    allora.quotaPrimoAcconto = 0.4;
    allora.quotaAccontoSeparata = 0.5;
    // Calculated as of noon on kOggi, the same day that is given to F24Demo::moduli() below.
    const QuadroScadenze quadro = QuadroScadenze::calcola(ingressi, allora, alle(kOggi, 12));
    int n = 0;
    for (const F24Pagamento& f : F24Demo::moduli(quadro, kOggi)) {
        // A form still to pay was prepared at the start of the month it falls due in.
        const QDateTime scritto = f.pagato ? f.data : alle(QDate(kAnno, f.data.date().month(), 1), 9);
        seed.documento(path(QStringLiteral("f24/f24-%1").arg(++n, 2, 10, QChar(u'0'))), f.toMap(), scritto);
    }

    // A saving at the start of each month, a twelfth of the year's estimated taxes and
    // contributions (VAT is paid from the takings), to taxes or contributions by their share.
    double imposte = 0;
    // Each deadline is split in two: its `quotaInps` counts as contributions and the rest as
    // taxes. A deadline of 1000 with 300 of contributions adds 300 here and 700 to the taxes.
    double contributi = 0;
    for (const Scadenza& s : quadro.scadenze) {
        // A deadline without an amount is left out before the amount is read.
        if (s.tipo == TipoScadenza::iva || !s.importo)
            continue;
        const double inps = s.quotaInps.value_or(0);
        contributi += inps;
        imposte += *s.importo - inps;
    }
    // A year without anything due would divide by zero; the share is then 0 and each saving goes
    // to taxes.
    const double quotaContributi = imposte + contributi > 0 ? contributi / (imposte + contributi) : 0;
    // Rounded to the nearest 50 euro: 10000 a year is 833.33 a month, or 16.67 fifties, so 17 of
    // them and 850.
    const double mensile = std::round((imposte + contributi) / 12 / 50) * 50;
    for (int mese = 1; mese <= 12; ++mese) {
        Versamento v;
        // The amounts swing in a cycle of three months around the average: from 850 come 850, 900
        // and 800. The swings cancel out within each quarter, so the year still adds up to twelve
        // averages.
        v.importo = mensile + (mese % 3 - 1) * 50.0;
        v.data = alle(QDate(kAnno, mese, 5), 9);
        // Rounded up: the contributions never fall short of their share.
        const bool aiContributi = std::ceil(mese * quotaContributi - 1e-9) >
                                  std::ceil((mese - 1) * quotaContributi - 1e-9);
        // A month goes to contributions when the rounded-up running share passes a whole number.
        // With a share of 0.3 that happens in months 1, 4, 7 and 11: four months, where the exact
        // share would be 3.6. The tiny subtraction keeps a rounding error in a product such as 10
        // × 0.3 from adding a month.
        v.destinazione = aiContributi ? DestinazioneVersamento::contributi : DestinazioneVersamento::imposte;
        if (mese == 6)
            v.nota = QStringLiteral("Accantonamento per saldo e acconto di luglio");
        seed.documento(path(QStringLiteral("salvadanaio/v-%1").arg(mese, 2, 10, QChar(u'0'))), v.toMap(), v.data);
    }
}

// Writes the invoices received from suppliers and adds them to m_registro, where fisco() finds
// them as costs. Each supplier has a fixed net amount and a rhythm in months.
void AnnoDemo::costi(SeedScrittura& seed)
{
    // `ogniMesi` is the step between invoices, counted from January: 1 means monthly, 3 means
    // January, April, July and October.
    struct Costo
    {
        const char* fornitore;
        double imponibile;
        int ogniMesi;
        int giorno;
    };
    // A sole professional's studio; the company also pays its developers, servers and energy.
    const QList<Costo> studio = {
        {"Immobiliare Navigli S.r.l.", 850.0, 1, 3},
        {"Telefonia Nordovest S.p.A.", 45.0, 1, 8},
        {"Pixelforge Software S.p.A.", 180.0, 3, 15},
        {"Studio Contabile Moretti S.n.c.", 600.0, 3, 20},
    };
    const QList<Costo> azienda = {
        {"Immobiliare Navigli S.r.l.", 2400.0, 1, 3},   {"Telefonia Nordovest S.p.A.", 180.0, 1, 8},
        {"Pixelforge Software S.p.A.", 1450.0, 3, 15},  {"Studio Contabile Moretti S.n.c.", 1500.0, 3, 20},
        {"Cloudnord Hosting S.r.l.", 950.0, 1, 5},      {"Energia Lombarda S.p.A.", 320.0, 1, 12},
        {"Codice Vivo Sviluppo S.r.l.", 6800.0, 1, 28}, {"Sistemi Ferraris S.n.c.", 4500.0, 1, 27},
    };
    // A larger year buys the same from more suppliers, each on a day of its own.
    QSet<QString> altri;
    // The first round uses the named suppliers on their own days; later rounds keep the amounts
    // and rhythm under newly drawn names. `altri` holds just the drawn names, not those of the
    // tables.
    for (int volta = 0; volta < m_quante.ripetizioni; ++volta) {
        for (const Costo& c : m_profilo.tipo == TipoSoggetto::societa ? azienda : studio) {
            const QString fornitore = volta == 0 ? QString::fromUtf8(c.fornitore) : nomeAzienda(altri);
            const int giorno = volta == 0 ? c.giorno : m_caso.tra(1, 28);
            // Drawn once for each supplier and outside the month loop, so that all its invoices
            // carry the same VAT number.
            const QString piva = m_caso.partitaIva();
            // The supplier's numbering starts at a random point and goes up by one with each
            // invoice to this customer.
            int n = m_caso.tra(10, 200);
            for (int mese = 1; mese <= 12; mese += c.ogniMesi) {
                FatturaDoc f;
                // What arrives later this month is dated no later than the day the demo is seen from.
                f.data = alle(std::min(QDate(kAnno, mese, giorno), kOggi));
                f.imponibile = c.imponibile;
                // Net 850 gives 187 of VAT and 1037 in total. Tax and total are each rounded to
                // cents, so the stored figures add up.
                f.iva = Money::roundCents(c.imponibile * 0.22);
                f.importo = Money::roundCents(f.imponibile + f.iva);
                f.numero = QStringLiteral("%1/%2").arg(++n).arg(kAnno);
                f.emessa = false;
                f.controparteNome = fornitore;
                f.contropartePiva = piva;
                m_registro << f;
                // The VAT number is part of the id because two suppliers may well use the same
                // invoice number.
                const QString id = QStringLiteral("ric_") + piva + u'_' + FatturaDoc::idEmessa(f.data, *f.numero);
                // As the exchange system's sync keeps it: the due date of its one instalment, and its status.
                const QDate scadenza = TerminiPagamento::fineMese(f.data.date().addDays(30));
                ValueMap m = f.toMap();
                m.append(QStringLiteral("scadenza"), RestTimestamp::fromDateTime(alle(scadenza, 0)));
                m.append(QStringLiteral("sdiStatus"), QStringLiteral("Ricevuta"));
                // Suppliers are paid on the due date, all but the accountant's October fee, still disputed.
                const bool contestata = mese == 10 && QByteArray(c.fornitore).startsWith("Studio Contabile");
                // An invoice of 3 October falls due on 30 November and is paid; one of 3 November
                // falls due on 31 December, after kOggi, and stays open. The disputed fee is
                // recognised by the name in the table, not the drawn one, so in a larger year the
                // suppliers that repeat the accountant's entry also have an unpaid October.
                if (scadenza < kOggi && !contestata) {
                    m.append(QStringLiteral("pagata"), true);
                    m.append(QStringLiteral("dataPagamento"), RestTimestamp::fromDateTime(alle(scadenza, 9)));
                    m.append(QStringLiteral("riaperta"), false);
                }
                seed.documento(path(QStringLiteral("fatture/") + id), m, f.data.addSecs(3600));
            }
        }
    }
}

// Builds the issued invoices and credit notes in date order, then writes them. Two passes are
// needed because a credit note clears the payments of an invoice created before it. Each block of
// kBlocco documents repeats the same pattern of overdue, partly paid and reversed invoices.
void AnnoDemo::emesse(SeedScrittura& seed)
{
    const int totale = m_quante.emesse;
    const QDate primo(kAnno, 1, 8);
    const int giorni = primo.daysTo(QDate(kAnno, 12, 12));
    QList<Emessa> fatte;
    fatte.reserve(totale);
    qint64 numeroFattura = 0;
    qint64 numeroNota = 0;
    for (int i = 0; i < totale; ++i) {
        // Spreads the documents evenly: the first falls on 8 January, the last on 12 December, 338
        // days later. Dates never go backwards, so the numbers follow them. The max() avoids a
        // division by zero when there is a single document.
        const QDate giorno = primo.addDays(qint64(i) * giorni / std::max(1, totale - 1));
        // Start of the block, by integer division. Position kBlocco + 40 has `blocco` equal to
        // kBlocco and `k` equal to 40, so it is a credit note for the invoice at kBlocco + 35.
        const int blocco = i / kBlocco * kBlocco;
        const int k = i % kBlocco;
        const auto nota = std::find_if(kNoteCredito.begin(), kNoteCredito.end(),
                                       [k](const auto& n) { return n.first == k; });
        // The reversed invoice has to come earlier in the block, because it is read from `fatte`
        // below.
        const bool notaCredito = nota != kNoteCredito.end() && nota->second < k;
        const int daStornare = notaCredito ? blocco + nota->second : -1;
        // The series is filled in further down from the editor; until then the document counts as
        // unpaid.
        Emessa e{EditorFattura(notaCredito ? QStringLiteral("nota_credito") : QStringLiteral("fattura"), alle(giorno)),
                 {},
                 false,
                 false,
                 std::nullopt,
                 {}};
        EditorFattura& ed = e.editor;
        ed.applicaProfilo(m_profilo);
        ed.iban = kIban;
        ed.beneficiario = m_profilo.emittente().denominazione;
        if (notaCredito) {
            // Same client and same lines, so the note reverses the invoice in full, and it names
            // that invoice by number and date.
            const EditorFattura& stornata = fatte.at(daStornare).editor;
            ed.applicaCliente(stornata.cliente);
            ed.righe = stornata.righe;
            ed.numeroStornata = stornata.numero;
            ed.dataStornata = stornata.data.date();
            // Credit notes have a numbering of their own and leave no gap in the invoices:
            // position 39 is invoice 40, position 40 is credit note 1 and position 41 is invoice
            // 41.
            ed.numero = QString::number(++numeroNota);
            // The credit note settles it: nothing came in, so it is neither paid nor collected.
            fatte[daStornare].pagata = false;
            fatte[daStornare].stornata = true;
            fatte[daStornare].dataPagamento.reset();
            fatte[daStornare].acconti.clear();
        } else {
            // Compared with `i`, not `k`: the quote was converted once, so just the first block
            // has this invoice. Its client and lines come from documenti() and use no draw.
            const int cliente = i == kDaPreventivo ? m_clienteConvertito : m_caso.intero(int(m_clienti.size()));
            ed.applicaCliente(m_clienti.at(cliente));
            ed.righe = i == kDaPreventivo ? m_righeConvertite : righeCasuali();
            ed.numero = QString::number(++numeroFattura);
            static const QStringList termini = {QStringLiteral("immediata"), QStringLiteral("30fm"),
                                                QStringLiteral("60fm"), QStringLiteral("45")};
            // Overdue invoices are payable at once, so they are past due by kOggi even when issued
            // on the last day, 12 December. Partly paid ones get the long term, and for the rest
            // the term is drawn.
            ed.termine = kScadute.contains(k)    ? QStringLiteral("immediata")
                         : kParziali.contains(k) ? QStringLiteral("60fm")
                                                 : m_caso.uno(termini);
            if (m_caso.probabile(70))
                ed.scegliAddebitoBollo(true);
        }
        e.serie = ed.genere.serie;
        // Credit notes and overdue invoices skip this, and so keep no payment at all.
        if (!notaCredito && !kScadute.contains(k)) {
            const QDate scadenza = TerminiPagamento::scadenzaDaTermine(ed.termine, giorno);
            const double dovuto = ed.totale();
            if (kParziali.contains(k)) {
                const int parti = m_caso.tra(1, 2);
                // Between 30 and 60 percent of the total comes in. With 1000 due, 45 percent and
                // two payments, 225 arrives after 7 days and 225 after 22. The last payment takes
                // whatever remains, so the cents add up to the chosen sum.
                double resto = Money::roundCents(dovuto * m_caso.tra(30, 60) / 100.0);
                for (int parte = 0; parte < parti; ++parte) {
                    const double importo = parte + 1 == parti ? resto : Money::roundCents(resto / 2);
                    resto = Money::roundCents(resto - importo);
                    e.acconti << Acconto{alle(giorno.addDays(7 + 15 * parte)), importo,
                                         parte == 0 ? std::optional<QString>(QStringLiteral("Acconto")) : std::nullopt};
                }
            } else if (scadenza < kOggi) {
                // Paid from 5 days before to 10 days after the due date, but no later than the day
                // before kOggi: due on 10 December and drawn 10 days late, it becomes 15 December.
                // The max() below then keeps a payment from preceding its invoice, as an early one
                // would on an invoice payable at once.
                const QDate pagata = std::min(scadenza.addDays(m_caso.tra(-5, 10)), kOggi.addDays(-1));
                e.pagata = true;
                e.dataPagamento = alle(std::max(pagata, giorno));
            }
        }
        // Each document is appended at index `i`; credit notes rely on this to find the invoice
        // they reverse.
        fatte << std::move(e);
    }
    for (const Emessa& e : fatte)
        scriviEmessa(seed, e);

    const QDateTime fine = alle(QDate(kAnno, 12, 12), 11);
    // The counters carry the last number given out in each series, so they must be written after
    // the loop.
    seed.documento(ContatoreSerie::metaSeriePath(m_uid, QStringLiteral("fatture"), kAnno),
                   ContatoreSerie::datiContatore(numeroFattura, kAnno), fine);
    seed.documento(ContatoreSerie::metaSeriePath(m_uid, QStringLiteral("note_credito"), kAnno),
                   ContatoreSerie::datiContatore(numeroNota, kAnno), fine);
}

// Writes what one issued document leaves behind: the invoice itself, its register entry except
// under the flat-rate scheme, and a collection for each payment. The entries and collections are
// also kept in members for fisco().
void AnnoDemo::scriviEmessa(SeedScrittura& seed, const Emessa& e)
{
    const EditorFattura& ed = e.editor;
    const PayloadFattura payload = ed.payload();
    // Each generated document goes through the FatturaPA checks. One that fails stops the whole
    // generation with its number and the errors, so no seed comes out with an invoice that they
    // reject.
    const QStringList errori = erroriFatturaPa(FatturaPa::da(payload));
    if (!errori.isEmpty())
        throw std::runtime_error(QStringLiteral("invoice %1: %2").arg(ed.numero, errori.join(u' ')).toStdString());
    const TotaliFattura t = ed.totali();

    FatturaEmessa r;
    r.numero = ed.numero;
    r.data = ed.data;
    r.clienteNome = ed.cliente.denominazione;
    r.imponibile = t.imponibile;
    r.imposta = t.iva;
    r.sdiStatus = QStringLiteral("Consegnata");
    r.tipoDocumento = ed.genere.tipoDocumentoSdi;
    r.rispostaSdi = ValueMap{{"data", ValueMap{{"sdi_status", QStringLiteral("Consegnata")}}}};
    r.payload = payload;
    r.pagata = e.pagata;
    r.dataPagamento = e.dataPagamento;
    ValueMap m = r.toMap();
    // The two keys are added just for partly paid invoices; the others do not have them at all.
    if (!e.acconti.isEmpty()) {
        ValueList acconti;
        for (const Acconto& a : e.acconti)
            acconti << a.toMap();
        m.append(QStringLiteral("acconti"), acconti);
        m.append(QStringLiteral("riaperta"), false);
    }
    const int anno = ed.data.date().year();
    seed.documento(path(QStringLiteral("fatture_emesse/") + FatturaEmessa::idEmessa(e.serie, anno, ed.numero)), m,
                   ed.data.addSecs(60));

    // The flat-rate year keeps its revenue in the collections alone, as it was recorded.
    if (m_profilo.tipo != TipoSoggetto::forfettario) {
        // A pair of document id and entry. Credit notes go through here too, so the register holds
        // the reversal beside the invoice it reverses.
        const auto voce = ed.voceRegistro();
        m_registro << voce.second;
        seed.documento(path(QStringLiteral("fatture/") + voce.first), voce.second.toMap(), ed.data.addSecs(60));
    }

    // What came in for it: the whole amount on the payment date, or each partial payment.
    QList<Acconto> entrate = e.acconti;
    // Partial payments and full payment exclude each other, so no amount is counted twice.
    // Reversed invoices and credit notes have neither and produce no collection.
    if (e.pagata && !e.stornata && e.acconti.isEmpty() && e.dataPagamento)
        entrate << Acconto{*e.dataPagamento, Money::roundCents(ed.totale()), std::nullopt};
    for (const Acconto& a : entrate) {
        Incasso in;
        in.importo = a.importo;
        in.fonte = FonteIncasso::sdi;
        in.data = a.data;
        in.descrizione = QStringLiteral("Fattura ") + ed.numero + u' ' + ed.cliente.denominazione;
        in.numeroFattura = ed.numero;
        in.origine = QStringLiteral("manuale");
        m_incassiAnno << in;
        // The number comes from a member that runs through the whole year. It follows the order of
        // the invoices, not of the payment dates.
        seed.documento(path(QStringLiteral("incassi/incasso-%1").arg(++m_incassi, 4, 10, QLatin1Char('0'))), in.toMap(),
                       a.data);
    }
}

// Writes two quotes and two proformas with their counters. The converted quote also leaves its
// client and lines in members, from which emesse() later makes the invoice.
void AnnoDemo::documenti(SeedScrittura& seed)
{
    struct Voce
    {
        const char* tipo;
        QDate giorno;
        const char* stato; // "firmato", "convertito" or none
    };
    const Voce voci[] = {
        {"preventivo", QDate(kAnno, 9, 3), "firmato"},
        {"preventivo", QDate(kAnno, 10, 14), "convertito"},
        {"proforma", QDate(kAnno, 11, 5), nullptr},
        {"proforma", QDate(kAnno, 12, 1), nullptr},
    };
    // The last number used in each series. A series met for the first time starts from 0, so its
    // first document is number 1.
    QMap<QString, qint64> numeri;
    for (const Voce& v : voci) {
        const QString tipo = QString::fromLatin1(v.tipo);
        EditorFattura ed(tipo, alle(v.giorno));
        ed.applicaProfilo(m_profilo);
        ed.iban = kIban;
        ed.beneficiario = m_profilo.emittente().denominazione;
        const int cliente = m_caso.intero(int(m_clienti.size()));
        ed.applicaCliente(m_clienti.at(cliente));
        ed.righe = righeCasuali();
        ed.numero = QString::number(++numeri[ed.genere.serie]);
        const TotaliFattura t = ed.totali();
        ValueMap m = DocumentoRecord::datiNuovo(tipo, ed.numero, ed.data, ed.cliente.denominazione, t.imponibile, t.iva,
                                                ed.payload());
        const QString id = QStringLiteral("%1-%2-%3").arg(ed.genere.serie).arg(kAnno).arg(ed.numero);
        // A null state becomes an empty string and matches neither case below.
        const QString stato = v.stato ? QString::fromLatin1(v.stato) : QString();
        if (stato == u"firmato") {
            ValueMap firma;
            firma.append(QStringLiteral("stato"), QStringLiteral("firmato"));
            firma.append(QStringLiteral("link"), QString());
            firma.append(QStringLiteral("destinatario"), m_clienti.at(cliente).email.value_or(QString()));
            firma.append(QStringLiteral("firmatoIl"), RestTimestamp::fromDateTime(alle(v.giorno.addDays(4), 15)));
            m.append(QStringLiteral("firma"), firma);
        }
        if (stato == u"convertito") {
            // An index into m_clienti, used by emesse() to pick the same client again.
            m_clienteConvertito = cliente;
            m_righeConvertite = ed.righe;
            // The invoice number follows from its place in the year; it is one of the plain invoices.
            const int prima = int(std::count_if(kNoteCredito.begin(), kNoteCredito.end(),
                                                [](const auto& n) { return n.first < kDaPreventivo; }));
            // Positions 40 and 95 are credit notes, so the invoice at position 100 gets number 100
            // + 1 - 2 = 99, just as emesse() will count it. The quote points to an invoice not yet
            // created, so the year needs more than 100 issued documents.
            for (const auto& [k, valore] : DocumentoRecord::datiConvertito(QString::number(kDaPreventivo + 1 - prima)))
                m.insert(k, valore);
        }
        seed.documento(path(QStringLiteral("documenti/") + id), m, ed.data);
    }
    const QDateTime fine = alle(QDate(kAnno, 12, 1), 11);
    // One counter for each series met above, under the same kind of path that emesse() uses for
    // its own.
    for (auto it = numeri.cbegin(); it != numeri.cend(); ++it)
        seed.documento(ContatoreSerie::metaSeriePath(m_uid, it.key(), kAnno),
                       ContatoreSerie::datiContatore(it.value(), kAnno), fine);
}

// Gives six supplier invoices of December as FatturaPA files, without writing to a seed. It draws
// from m_caso like the rest, so calling it before or after scrivi() changes the numbers and
// addresses that come out.
QList<FileInbox> AnnoDemo::inbox()
{
    // `importo` is the net price of the one line on the invoice; VAT is added when the instalment
    // is worked out.
    struct Fornitore
    {
        const char* nome;
        const char* descrizione;
        double importo;
        QDate giorno;
    };
    const Fornitore fornitori[] = {
        {"Spazio Comune Coworking S.r.l.", "Postazione fissa coworking, dicembre", 250.0, QDate(kAnno, 12, 1)},
        {"Pixelforge Software S.p.A.", "Licenza annuale suite grafica", 720.0, QDate(kAnno, 12, 2)},
        {"Studio Contabile Moretti S.n.c.", "Tenuta contabilità e dichiarativi 2026", 600.0, QDate(kAnno, 12, 4)},
        {"Telefonia Nordovest S.p.A.", "Canone fibra e mobile, novembre", 54.90, QDate(kAnno, 12, 5)},
        {"Elettronica Brambilla S.r.l.", "Monitor 27 pollici calibrato", 489.0, QDate(kAnno, 12, 9)},
        {"Accademia Grafica Lombarda S.r.l.", "Corso di aggiornamento tipografia", 320.0, QDate(kAnno, 12, 11)},
    };
    QList<FileInbox> files;
    int n = 0;
    for (const Fornitore& f : fornitori) {
        ProfiloFiscale emittente;
        emittente.tipo = TipoSoggetto::ordinario;
        emittente.ragioneSociale = QString::fromUtf8(f.nome);
        emittente.pIva = m_caso.partitaIva();
        emittente.indirizzo = m_caso.uno(kVie) + u' ' + QString::number(m_caso.tra(1, 80));
        const Luogo& l = kLuoghi[m_caso.intero(int(std::size(kLuoghi)))];
        emittente.comune = QString::fromUtf8(l.comune);
        emittente.provincia = QString::fromUtf8(l.provincia);
        emittente.cap = QString::fromUtf8(l.cap);

        DatiPayloadFattura d;
        // Read without a check, so the profile fields set above must be enough for toCedente() to
        // give a sender.
        d.cedente = *emittente.toCedente();
        // Here the roles are turned round: the demo account is the customer and the supplier is
        // the sender.
        d.cliente = clienteUtente();
        d.data = f.giorno;
        d.numero = QStringLiteral("%1/%2").arg(m_caso.tra(200, 900)).arg(kAnno);
        d.progressivo = progressivoDa(d.numero);
        d.tipoDocumento = QStringLiteral("TD01");
        RigaFattura r;
        r.descrizione = QString::fromUtf8(f.descrizione);
        r.prezzoUnitario = f.importo;
        r.aliquota = 22;
        d.righe = {r};
        d.modalita = QStringLiteral("MP05");
        d.iban = kIban;
        d.beneficiario = emittente.ragioneSociale.value();
        // One instalment for the gross amount, rounded to cents: 54.90 net makes 66.978 and so
        // 66.98. The rate here must stay in step with the 22 of the line above.
        d.rate = {RataFattura{TerminiPagamento::fineMese(f.giorno.addDays(30)), Money::roundCents(f.importo * 1.22)}};
        const FatturaPa fattura = FatturaPa::da(buildFatturaPayload(d));
        const QStringList errori = erroriFatturaPa(fattura);
        if (!errori.isEmpty())
            throw std::runtime_error(
                QStringLiteral("received invoice %1: %2").arg(d.numero, errori.join(u' ')).toStdString());
        // The same serial, R0001 onwards, goes into the file name and the file's content, so the
        // two must be built from this one value.
        const QString progressivo = QStringLiteral("R%1").arg(++n, 4, 10, QLatin1Char('0'));
        files << FileInbox{nomeFileFatturaPa(fattura, progressivo), scriviFatturaPa(fattura, progressivo)};
    }
    return files;
}
