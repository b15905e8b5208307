// The invoice editor's rules on their own: kinds, field check, numbers,
// stamp duty, terms, instalments, accounts, prefill, VIES step, register entry,
// the reading of a validation answer.
#include "core/fatture/editor_test_data.h"

#include "core/fatture/editor_fattura.h"
#include "core/fatture/esito_validazione.h"
#include "core/fatture/nature_iva.h"
#include "core/fatture/righe_editor.h"
#include "core/fatture/termini_pagamento.h"
#include "core/fatture/testi_editor.h"
#include "core/json.h"
#include "core/money.h"

#include <QTest>

#include <functional>

namespace {

// A fixed moment in place of the clock, so that whatever takes its year from it, such as the
// register id em_2026_1, comes out the same on every run.
const QDateTime kOggi(QDate(2026, 3, 10), QTime(9, 30));

// Defaults to the flat-rate regime; tests that need other rules pass the type or replace the
// profile.
ProfiloFiscale profilo(TipoSoggetto tipo = TipoSoggetto::forfettario)
{
    return profiloCompleto(tipo);
}

// Leaves the quantity at the model's initial 1, so the taxable amount equals the price. A rate of
// 0 needs a natura as well, or validaCampi rejects the row.
RigaFattura riga(double prezzo, double aliquota = 22, std::optional<QString> natura = std::nullopt,
                 const QString& descrizione = QStringLiteral("Consulenza"))
{
    RigaFattura r;
    r.descrizione = descrizione;
    r.prezzoUnitario = prezzo;
    r.aliquota = aliquota;
    r.natura = natura;
    return r;
}

// An invoice that passes every check.
EditorFattura pronta(const QString& tipo = QStringLiteral("fattura"))
{
    EditorFattura e(tipo, kOggi);
    e.profilo = profilo();
    e.attivitaId = QStringLiteral("consulenza");
    e.cliente.denominazione = QStringLiteral("Forno Finto S.n.c.");
    e.cliente.piva = QStringLiteral("01231231232");
    e.righe = {riga(100)};
    // Set whatever the kind, because a credit note fails the field check without the number of the
    // invoice it reverses.
    e.numeroStornata = QStringLiteral("4");
    return e;
}

using Modifica = std::function<void(EditorFattura&)>;

// The current row's value of a column.
template <typename T> T dato(const char* nome)
{
    // Reads a column straight from the current row, for values that need no local variable. T must
    // be the exact type given to addColumn, since the untyped pointer is simply cast to it.
    return *static_cast<T*>(QTest::qData(nome, qMetaTypeId<T>()));
}

} // namespace

// Allows a function as a test column. It has to stand outside the unnamed namespace, because the
// macro specialises a Qt template at global scope.
Q_DECLARE_METATYPE(Modifica)

class TestEditorFattura : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Ties each kind of document to its titles, its number series, its SdI document type and
    // whether it is fiscal.
    void generi_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("titolo");
        QTest::addColumn<QString>("pdf");
        QTest::addColumn<QString>("serie");
        QTest::addColumn<QString>("sdi");
        QTest::addColumn<bool>("fiscale");
        QTest::newRow("fattura") << "fattura"
                                 << "Nuova fattura"
                                 << "FATTURA"
                                 << "fatture"
                                 << "TD01" << true;
        // Counts in the same series as the ordinary invoice, so the two share their numbers, but
        // it is not fiscal and so is not sent.
        QTest::newRow("non trasmessa") << "fattura_non_trasmessa"
                                       << "Fattura"
                                       << "FATTURA"
                                       << "fatture"
                                       << "TD01" << false;
        QTest::newRow("nota") << "nota_credito"
                              << "Nota di credito"
                              << "NOTA DI CREDITO"
                              << "note_credito"
                              << "TD04" << true;
        QTest::newRow("proforma") << "proforma"
                                  << "Proforma"
                                  << "PROFORMA"
                                  << "proforma"
                                  << "TD01" << false;
        QTest::newRow("preventivo") << "preventivo"
                                    << "Preventivo"
                                    << "PREVENTIVO"
                                    << "preventivi"
                                    << "TD01" << false;
        // An unknown kind gets the titles and series of an invoice but is not fiscal, so a
        // mistyped kind cannot end up being transmitted.
        QTest::newRow("altro") << "ricevuta"
                               << "Nuova fattura"
                               << "FATTURA"
                               << "fatture"
                               << "TD01" << false;
    }
    void generi()
    {
        QFETCH(QString, tipo);
        const GenereDocumento g = GenereDocumento::di(tipo);
        QCOMPARE(g.titoloDoc, dato<QString>("titolo"));
        QTEST(g.titoloPdf, "pdf");
        QTEST(g.serie, "serie");
        QTEST(g.tipoDocumentoSdi, "sdi");
        QTEST(g.fiscale, "fiscale");
        EditorFattura e(tipo, kOggi);
        e.trasmetti = false;
        // Switching trasmetti off holds back the plain invoice and nothing else. A credit note is
        // fiscal and goes to the SdI all the same, and the kinds that are not fiscal were never
        // going.
        QCOMPARE(e.inviaSdi(), g.fiscale && tipo != u"fattura");
        QCOMPARE(e.senzaSdi(), tipo == u"fattura");
    }

    // Each row spoils the valid document from pronta() and names the message that must come back.
    // Many rows spoil two things at once, which pins down the order of the checks: the earlier one
    // has to answer.
    void controlliInOrdine_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<Modifica>("modifica");
        QTest::addColumn<QString>("messaggio");
        const QString numeroIntero = QStringLiteral(
            "Il numero deve essere un numero intero (solo cifre): la serie si conta su quello. Se usi un formato tipo "
            "\"2026/12\", scrivi solo 12.");
        QTest::newRow("no profile first, whatever else is missing") << "fattura" << Modifica([](EditorFattura& e) {
            e.profilo.reset();
            e.righe.clear();
        }) << "Non riesco a leggere i tuoi dati di fatturazione. Riprova fra un istante.";
        QTest::newRow("issuer data missing")
            << "proforma" << Modifica([](EditorFattura& e) {
                   // An unset field and an empty one both count as missing, and they are reported
                   // together in one message, in the order address, postcode. This check holds for
                   // a proforma too.
                   e.profilo->indirizzo.reset();
                   e.profilo->cap = "";
               })
            << "Mancano i dati di chi emette la fattura: indirizzo, CAP. Usa \"Compila i miei dati\" qui sopra: si fa "
               "una volta sola, e se hai la partita IVA li recupero io.";
        QTest::newRow("activity before customer") << "fattura" << Modifica([](EditorFattura& e) {
            // The name is blank as well, so this message shows that the activity is looked at
            // before the customer.
            e.attivitaId.reset();
            e.cliente.denominazione = " ";
        }) << "Seleziona l'attività.";
        QTest::newRow("no activity needed for a proforma") << "proforma" << Modifica([](EditorFattura& e) {
            // The same two changes as the row above, but the missing activity is passed over and
            // the blank name is reported.
            e.attivitaId.reset();
            e.cliente.denominazione = " ";
        }) << "Inserisci la denominazione del cliente.";
        QTest::newRow("tax id") << "nota_credito" << Modifica([](EditorFattura& e) {
            // A single blank is trimmed away, so it does not pass for a tax id.
            e.cliente.piva = " ";
            e.cliente.codiceFiscale = "";
        }) << "Il cliente deve avere P.IVA o codice fiscale.";
        QTest::newRow("recipient code of three")
            << "fattura" << Modifica([](EditorFattura& e) {
                   // The rows are cleared too: the recipient code is checked before them and must
                   // be the one reported.
                   e.cliente.codiceDestinatario = "AB1";
                   e.righe.clear();
               })
            << "Il codice destinatario AB1 non è valido: deve avere 7 lettere o cifre (6 per una pubblica "
               "amministrazione). Se il cliente non ne ha uno, scrivi 0000000.";
        // Six characters are accepted, so the check moves on and stops at the missing rows. The
        // rows below use the same device: reaching "Aggiungi almeno una riga." proves that the
        // earlier check let the document through.
        QTest::newRow("recipient code of a public office") << "fattura" << Modifica([](EditorFattura& e) {
            e.cliente.codiceDestinatario = "UFY9MH";
            e.righe.clear();
        }) << "Aggiungi almeno una riga.";
        QTest::newRow("no recipient code needed abroad") << "fattura" << Modifica([](EditorFattura& e) {
            // AB1 is refused for an Italian customer but passes here, because the code is not
            // checked when the country is not IT.
            e.cliente.nazione = "DE";
            e.cliente.codiceDestinatario = "AB1";
            e.righe.clear();
        }) << "Aggiungi almeno una riga.";
        QTest::newRow("no recipient code needed for a proforma") << "proforma" << Modifica([](EditorFattura& e) {
            e.cliente.codiceDestinatario = "AB1";
            e.righe.clear();
        }) << "Aggiungi almeno una riga.";
        QTest::newRow("no tax id needed for a quote") << "preventivo" << Modifica([](EditorFattura& e) {
            e.cliente.piva.reset();
            e.righe.clear();
        }) << "Aggiungi almeno una riga.";
        QTest::newRow("row 3 at rate 0 without nature")
            << "proforma" << Modifica([](EditorFattura& e) {
                   // Row 1 is taxed and row 2 has its nature, so both pass. Row 3 has a blank
                   // nature and is reported. Row 4 fails too but is not mentioned: the check stops
                   // at the first, and counts rows from 1.
                   e.righe = {riga(10), riga(5, 0, "N2.2"), riga(5, 0, " "), riga(1, 0)};
               })
            << "Riga 3 ha IVA 0 ma nessuna natura dell'operazione. Rimuovila e riaggiungila indicando la natura (es. "
               "N2.2 se l'operazione non è soggetta a IVA): senza, la fattura viene scartata.";
        QTest::newRow("empty number") << "fattura" << Modifica([](EditorFattura& e) { e.numero = "  "; })
                                      << "Inserisci il numero.";
        // Digits alone are not enough; the series starts at 1, so 0 gets the same message as a
        // number with a slash.
        QTest::newRow("number 0") << "fattura" << Modifica([](EditorFattura& e) { e.numero = "0"; }) << numeroIntero;
        QTest::newRow("number 12/2026") << "preventivo" << Modifica([](EditorFattura& e) { e.numero = "12/2026"; })
                                        << numeroIntero;
        QTest::newRow("reversed invoice")
            << "nota_credito" << Modifica([](EditorFattura& e) { e.numeroStornata = " "; })
            << "Indica il numero della fattura da stornare.";
        // The empty string stands for "no message": the test maps an empty optional to it.
        QTest::newRow("all well") << "nota_credito" << Modifica([](EditorFattura&) {}) << "";
    }
    void controlliInOrdine()
    {
        QFETCH(QString, tipo);
        QFETCH(Modifica, modifica);
        EditorFattura e = pronta(tipo);
        // The change is applied to a document that is otherwise valid, so the message can only
        // come from what the row altered.
        modifica(e);
        QCOMPARE(e.validaCampi().value_or(QString()), dato<QString>("messaggio"));
    }

    // voluto is the number the user asked for and riservato the one the counter gave. The cases
    // turn on whether the two differ.
    void numeroRiservato_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<qint64>("voluto");
        QTest::addColumn<qint64>("riservato");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("snack");
        // The number asked for was taken and 10 was given. The number in the field and the one in
        // the payment note both move from 7 to 10, and the user is told.
        QTest::newRow("7 with the counter at 9")
            << "fattura" << qint64(7) << qint64(10) << "10"
            << "Saldo fattura n. 10"
            << "Il numero 7 era già stato usato: questo documento prende il n. 10.";
        // Asked and given are equal, so there is no message and the note is not rewritten, even
        // though it names 7.
        QTest::newRow("15 above the counter stays") << "fattura" << qint64(15) << qint64(15) << "15"
                                                    << "Saldo fattura n. 7"
                                                    << "";
        // The number moves and the user is told, but the note is left alone: just the invoice has
        // its note follow the number.
        QTest::newRow("a proforma keeps its notes")
            << "proforma" << qint64(7) << qint64(10) << "10"
            << "Saldo fattura n. 7"
            << "Il numero 7 era già stato usato: questo documento prende il n. 10.";
    }
    void numeroRiservato()
    {
        QFETCH(QString, tipo);
        QFETCH(qint64, voluto);
        QFETCH(qint64, riservato);
        EditorFattura e(tipo, kOggi);
        e.numero = QString::number(voluto);
        e.note = QStringLiteral("Saldo fattura n. 7");
        const std::optional<QString> snack = e.applicaRiservato(voluto, riservato);
        QTEST(e.numero, "numero");
        QTEST(e.note, "note");
        QTEST(snack.value_or(QString()), "snack");
        // The last proposal follows the reserved number in every case, also when nothing else
        // changed.
        QCOMPARE(e.ultimoProposto, riservato);
    }

    void numeroProposto()
    {
        EditorFattura e(QStringLiteral("fattura"), kOggi);
        e.numero = QStringLiteral("50"); // typed before the first proposal: the first one always fills
        e.applicaProposta(42);
        QCOMPARE(e.numero, QStringLiteral("42"));
        // The first proposal also fills the empty note of an invoice with its number.
        QCOMPARE(e.note, QStringLiteral("Saldo fattura n. 42"));
        e.numero = QStringLiteral("50"); // typed after it: kept
        e.applicaProposta(7);
        QCOMPARE(e.numero, QStringLiteral("50"));
        // The proposal is remembered although the field kept 50, so the two values can differ from
        // here on.
        QCOMPARE(e.ultimoProposto, qint64(7));

        EditorFattura nota(QStringLiteral("nota_credito"), kOggi);
        nota.applicaProposta(3);
        QCOMPARE(nota.numero, QStringLiteral("3"));
        // A credit note takes the number but gets no payment note, since nothing is to be paid on
        // it.
        QVERIFY(nota.note.isEmpty());

        EditorFattura scritte(QStringLiteral("fattura"), kOggi);
        // A note written by the user is not empty, so the proposal does not overwrite it.
        scritte.note = QStringLiteral("Acconto progetto");
        scritte.applicaProposta(3);
        QCOMPARE(scritte.note, QStringLiteral("Acconto progetto"));
    }

    // The "fm" terms add the days first and then move to the end of the month reached. 30fm from
    // 15 January 2027 lands on 14 February and so gives the 28th.
    void scadenze_data()
    {
        QTest::addColumn<QString>("termine");
        QTest::addColumn<QDate>("data");
        QTest::addColumn<QDate>("scadenza");
        QTest::newRow("30fm") << "30fm" << QDate(2027, 1, 15) << QDate(2027, 2, 28);
        // Days are counted, not months: 31 December plus 60 days is 1 March, hence 31 March.
        // Adding two months would have given the end of February.
        QTest::newRow("60fm") << "60fm" << QDate(2026, 12, 31) << QDate(2027, 3, 31);
        // Without "fm" the day reached is kept: 11 days to the end of December, 31 for January and
        // 3 more give 3 February.
        QTest::newRow("45") << "45" << QDate(2026, 12, 20) << QDate(2027, 2, 3);
        QTest::newRow("90fm") << "90fm" << QDate(2026, 11, 30) << QDate(2027, 2, 28);
        QTest::newRow("immediata") << "immediata" << QDate(2026, 11, 30) << QDate(2026, 11, 30);
        // 20 January 2028 plus 30 days is 19 February, and the end of that month is the 29th.
        QTest::newRow("30fm in a leap year") << "30fm" << QDate(2028, 1, 20) << QDate(2028, 2, 29);
    }
    void scadenze()
    {
        QFETCH(QString, termine);
        QFETCH(QDate, data);
        QTEST(TerminiPagamento::scadenzaDaTermine(termine, data), "scadenza");
        // With the third argument true the term is ignored and the document date comes back,
        // whichever row is running.
        QCOMPARE(TerminiPagamento::scadenzaDaTermine(termine, data, true), data);
    }

    void rate_data()
    {
        QTest::addColumn<double>("totale");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("giorni");
        QTest::addColumn<bool>("fineMese");
        QTest::addColumn<QString>("piano"); // date=amount, in order
        // From 31 January 2027, steps of 30 days reach 2 March, 1 April and 1 May, each then moved
        // to the end of its month. The last instalment takes the cent left over: 100 - 2 × 33.33 =
        // 33.34.
        QTest::newRow("100 in 3, end of month") << 100.0 << "3"
                                                << "30" << true << "2027-03-31=33.33 2027-04-30=33.33 2027-05-31=33.34";
        // The same three dates as above before the move to the end of the month.
        QTest::newRow("100 in 3, plain days") << 100.0 << "3"
                                              << "30" << false << "2027-03-02=33.33 2027-04-01=33.33 2027-05-01=33.34";
        // A count of 0, like one that is not a number, becomes a single instalment for the whole
        // total.
        QTest::newRow("0 instalments is one") << 100.0 << "0"
                                              << "30" << false << "2027-03-02=100";
        QTest::newRow("letters are one") << 100.0 << "tre"
                                         << "30" << false << "2027-03-02=100";
        // The interval is at least one day, so two instalments never share a date: they fall on 1
        // and 2 February.
        QTest::newRow("0 days is one day") << 10.0 << "2"
                                           << "0" << false << "2027-02-01=5 2027-02-02=5";
        // The interval is cut to 365 days, which leads from 31 January 2027 to 31 January 2028.
        QTest::newRow("400 days is 365") << 10.0 << "1"
                                         << "400" << false << "2028-01-31=10";
    }
    void rate()
    {
        QFETCH(double, totale);
        ImpostazioniRate imp;
        imp.termine = QStringLiteral("rate");
        imp.numeroRate = dato<QString>("numero");
        imp.ogniGiorni = dato<QString>("giorni");
        imp.fineMese = dato<bool>("fineMese");
        QStringList piano;
        for (const RataFattura& r : PianoRate::rate(totale, QDate(2027, 1, 31), imp))
            piano << r.scadenza->toString(Qt::ISODate) + u'=' + QString::number(*r.importo);
        QCOMPARE(piano.join(u' '), dato<QString>("piano"));
    }

    // Picks totals so small for their number of instalments that rounding each share shows. 1.00
    // over 36 is 0.0278: rounded up to 0.03, 35 shares would already make 1.05 and the last one
    // would have to be -0.05.
    void rateSempreAlTotale_data()
    {
        QTest::addColumn<double>("totale");
        QTest::addColumn<int>("numero");
        QTest::newRow("1,00 in 36") << 1.00 << 36;
        // A share here is less than one cent, 0.10 / 12 = 0.0083, so some instalments have to be
        // zero.
        QTest::newRow("0,10 in 12") << 0.10 << 12;
        QTest::newRow("100,00 in 6") << 100.00 << 6;
        QTest::newRow("1.234,57 in 36") << 1234.57 << 36;
        // Asks for 40 instalments and expects 36, the upper limit.
        QTest::newRow("40 in 36 held at 36") << 1.00 << 40;
    }
    void rateSempreAlTotale()
    {
        QFETCH(double, totale);
        ImpostazioniRate imp;
        imp.termine = QStringLiteral("rate");
        imp.numeroRate = QString::number(dato<int>("numero"));
        const QList<RataFattura> piano = PianoRate::rate(totale, QDate(2027, 1, 31), imp);
        QCOMPARE(piano.size(), std::min(dato<int>("numero"), 36));
        double somma = 0;
        for (const RataFattura& r : piano) {
            // Guards against a last instalment that turns negative to make up for shares rounded
            // upwards. A zero is allowed.
            QVERIFY2(*r.importo >= 0, qPrintable(QString::number(*r.importo)));
            somma += *r.importo;
        }
        // The sum is rounded to cents before the comparison, because adding up to 36 doubles
        // leaves a small binary error.
        QCOMPARE(Money::roundCents(somma), totale);
    }

    void rateDaStato()
    {
        EditorFattura e = pronta();
        e.data = QDateTime(QDate(2027, 1, 31), QTime(10, 0));
        // Uses rate 0 with a nature so that the total is 100 and not 122, which keeps the amounts
        // easy to check.
        e.righe = {riga(100, 0, "N2.2")};
        e.termine = QStringLiteral("rate");
        // No count, interval or month rule is set here, so this also pins the initial values:
        // three instalments, and a first date of 31 March from a document of 31 January. The
        // summary quotes the first amount, 33.33, not the final 33.34. A no-break space stands
        // before the euro sign.
        QCOMPARE(e.riepilogoRate(), QStringLiteral("3 rate da 33,33\u00a0€ · prima il 31/03/2027"));

        // Already paid: one instalment on the document date, no summary.
        e.giaPagata = true;
        QCOMPARE(e.rate().size(), 1);
        QCOMPARE(*e.rate().first().scadenza, QDate(2027, 1, 31));
        QVERIFY(e.riepilogoRate().isEmpty());
        QCOMPARE(e.rigaScadenza(), QStringLiteral("Scadenza: 31/01/2027"));

        // ... but not while the method is "stornato".
        e.metodo = QStringLiteral("stornato");
        // giaPagata is still true; the method alone cancels its effect, and the three instalments
        // return.
        QVERIFY(!e.pagataEffettiva());
        QCOMPARE(e.rate().size(), 3);

        EditorFattura nota = pronta(QStringLiteral("nota_credito"));
        nota.termine = QStringLiteral("rate");
        // A credit note has no plan even with the instalment term chosen.
        QVERIFY(nota.rate().isEmpty());
        QCOMPARE(nota.rigaScadenza(), QStringLiteral("Nota di credito: nessuna scadenza di pagamento."));
    }

    void bolloDovuto_data()
    {
        QTest::addColumn<QList<RigaFattura>>("righe");
        QTest::addColumn<bool>("dovuto");
        // The threshold itself is not enough: 77.47 is free and 77.48 is the first amount that
        // owes the duty.
        QTest::newRow("N2.2 at 77.47") << QList<RigaFattura>{riga(77.47, 0, "N2.2")} << false;
        QTest::newRow("N2.2 at 77.48") << QList<RigaFattura>{riga(77.48, 0, "N2.2")} << true;
        // Some natures do not count towards the duty whatever the amount, so 5000 under N3.1 owes
        // nothing while 100 under N4 does.
        QTest::newRow("N3.1 never") << QList<RigaFattura>{riga(5000, 0, "N3.1")} << false;
        QTest::newRow("N4") << QList<RigaFattura>{riga(100, 0, "N4")} << true;
        QTest::newRow("taxed rows") << QList<RigaFattura>{riga(500)} << false;
    }
    void bolloDovuto()
    {
        EditorFattura e = pronta();
        // Replaces the flat-rate profile from pronta(), so the rows are judged under the ordinary
        // regime.
        e.profilo = profilo(TipoSoggetto::ordinario);
        QFETCH(QList<RigaFattura>, righe);
        e.righe = righe;
        QTEST(e.bolloDovuto(), "dovuto");
    }

    // Walks one document through the life of its stamp-duty row. Each step builds on the rows left
    // by the one before, so the order of the blocks matters.
    void rigaBollo()
    {
        EditorFattura e = pronta();
        e.righe.clear();
        e.aggiungiRiga(riga(100, 0, "N2.2"));
        QVERIFY(e.bolloDovuto());
        // Choosing to charge the duty adds the row for 2.00, and the total goes from 100 to 102.
        e.scegliAddebitoBollo(true);
        QCOMPARE(e.righe.size(), 2);
        QCOMPARE(e.righe.last(), RigheEditor::rigaBollo());
        QCOMPARE(e.totale(), 102.00);

        // A new row goes after the stamp-duty row, which keeps its place.
        e.aggiungiRiga(riga(10, 0, "N2.2", QStringLiteral("Trasferta")));
        QCOMPARE(RigheEditor::indiceRigaBollo(e.righe), 1);
        QCOMPARE(e.righe.last().descrizione, QStringLiteral("Trasferta"));

        // Below the threshold again: the row goes and the choice is back off.
        e.rimuoviRiga(0);
        QVERIFY(!e.bolloDovuto());
        QVERIFY(!e.addebitaBollo);
        QCOMPARE(RigheEditor::indiceRigaBollo(e.righe), -1);

        // Removing the stamp-duty row itself switches the charge off for good.
        e.aggiungiRiga(riga(200, 0, "N2.2"));
        e.scegliAddebitoBollo(true);
        // Removing the row by hand is a choice by the user. The duty is still owed on 10 + 200,
        // but the charge flag goes off.
        e.rimuoviRiga(RigheEditor::indiceRigaBollo(e.righe));
        QVERIFY(!e.addebitaBollo);
        // Adding a row is the moment when the duty row might come back. It must not, although the
        // rows now sum to 211.
        e.aggiungiRiga(riga(1, 0, "N2.2"));
        QCOMPARE(RigheEditor::indiceRigaBollo(e.righe), -1);

        // "La pago io" removes it.
        e.scegliAddebitoBollo(true);
        // Confirms that the row is there again; otherwise the check after switching the charge off
        // would pass without proving anything.
        QVERIFY(RigheEditor::indiceRigaBollo(e.righe) >= 0);
        e.scegliAddebitoBollo(false);
        QCOMPARE(RigheEditor::indiceRigaBollo(e.righe), -1);
    }

    // The form's fields arrive as text. The rows give what was typed and the quantity, price, rate
    // and nature that must come out.
    void rigaDalFoglio_data()
    {
        QTest::addColumn<bool>("forfettario");
        QTest::addColumn<QString>("quantita");
        QTest::addColumn<QString>("prezzo");
        QTest::addColumn<QString>("aliquota");
        QTest::addColumn<double>("q");
        QTest::addColumn<double>("p");
        QTest::addColumn<double>("a");
        QTest::addColumn<QString>("natura");
        QTest::newRow("decimal comma") << false << "2,5"
                                       << "12,50"
                                       << "22" << 2.5 << 12.5 << 22.0 << "";
        // An empty quantity means 1 but an empty price means 0, so the line counts for nothing
        // until a price is typed.
        QTest::newRow("empty quantity and price") << false << ""
                                                  << ""
                                                  << "22" << 1.0 << 0.0 << 22.0 << "";
        // A rate that cannot be read falls back to 22 under the ordinary regime. It does not
        // become 0, and the N4 set by the test is dropped along with it.
        QTest::newRow("letters in the rate") << false << "1"
                                             << "10"
                                             << "iva" << 1.0 << 10.0 << 22.0 << "";
        // Under the flat-rate regime the same text gives rate 0 and the nature N2.2, so the row
        // still passes the field check.
        QTest::newRow("flat rate letters") << true << "1"
                                           << "10"
                                           << "iva" << 1.0 << 10.0 << 0.0 << "N2.2";
        // The draft carries N4, but a nature belongs to rate 0, so at 4% it is left out.
        QTest::newRow("nature only at rate 0") << false << "1"
                                               << "10"
                                               << "4" << 1.0 << 10.0 << 4.0 << "";
        // A rate outside the usual steps is neither rounded nor replaced.
        QTest::newRow("5,5 stays") << false << "1"
                                   << "10"
                                   << "5,5" << 1.0 << 10.0 << 5.5 << "";
    }
    void rigaDalFoglio()
    {
        QFETCH(bool, forfettario);
        BozzaRiga b = RigheEditor::bozzaNuova(forfettario);
        if (!forfettario)
            b.natura = QStringLiteral("N4"); // chosen while the rate read 0
        b.quantita = dato<QString>("quantita");
        b.prezzo = dato<QString>("prezzo");
        b.aliquota = dato<QString>("aliquota");
        const RigaFattura r = RigheEditor::riga(b, forfettario);
        QTEST(r.quantita, "q");
        QTEST(r.prezzoUnitario, "p");
        QTEST(r.aliquota, "a");
        QTEST(r.natura.value_or(QString()), "natura");
    }

    void rigaMostrata()
    {
        RigaFattura r = riga(12.5);
        r.quantita = 2.5;
        // The quantity shows just the decimals it has, while the price has two. The text has a
        // no-break space before the euro sign, so a plain space would not match.
        QCOMPARE(RigheEditor::dettaglio(r), QStringLiteral("2,5 × 12,50\u00a0€ · IVA 22%"));
        QCOMPARE(RigheEditor::testoQuantita(3), QStringLiteral("3"));
        QCOMPARE(r.imponibile(), 31.25);
        r.descrizione.clear();
        QCOMPARE(RigheEditor::titolo(r), QStringLiteral("(senza descrizione)"));
        // The nature field appears at rate 0. With the second argument true it stays hidden even
        // then.
        QVERIFY(RigheEditor::mostraNatura(QStringLiteral("0"), false));
        QVERIFY(!RigheEditor::mostraNatura(QStringLiteral("4"), false));
        QVERIFY(!RigheEditor::mostraNatura(QStringLiteral("0"), true));
    }

    void nature()
    {
        // Pins the size of the list and three positions in it, so that a code added, lost or moved
        // is noticed.
        QCOMPARE(natureIva().size(), 21);
        QCOMPARE(natureIva().first().codice, QStringLiteral("N1"));
        QCOMPARE(natureIva().at(4).etichetta, QStringLiteral("non imponibili - cessioni intracomunitarie"));
        QCOMPARE(natureIva().last().codice, QStringLiteral("N7"));
    }

    void conti()
    {
        EditorFattura e = pronta();
        ContoPagamento banca;
        banca.id = QStringLiteral("b");
        banca.iban = QStringLiteral("IT60X0542811101000000123456");
        banca.intestatario = QStringLiteral("Giulia Bianchi");
        ContoPagamento carta;
        carta.id = QStringLiteral("c");
        carta.tipo = TipoConto::visa;
        carta.ultime4 = QStringLiteral("4242");
        // The card comes first, so the expected index 1 has to be a real match on the IBAN and
        // cannot be a fallback to the first account.
        e.conti = {carta, banca};
        e.iban = QStringLiteral("it60 x054 2811-1010 0000 0123 456");
        QCOMPARE(e.indiceContoSelezionato(), 1); // blanks, dashes and lower case still match

        e.beneficiario = QStringLiteral("Studio");
        // Choosing a card sets method MP08 and empties the IBAN, so the bank account of the
        // earlier choice does not stay on the document.
        e.scegliConto(QStringLiteral("c"));
        QCOMPARE(e.metodo, QStringLiteral("MP08"));
        QVERIFY(e.iban.isEmpty());
        QCOMPARE(e.beneficiario, QStringLiteral("Studio")); // a card without holder leaves it
        e.scegliConto(QStringLiteral("b"));
        QCOMPARE(e.metodo, QStringLiteral("MP05"));
        // This account has a holder, who replaces the "Studio" typed before.
        QCOMPARE(e.beneficiario, QStringLiteral("Giulia Bianchi"));
        // The field gets the account's formatted IBAN, not the raw string stored in it. Matching
        // ignores blanks, so the account is still recognised.
        QCOMPARE(e.iban, banca.ibanFormattato());
    }

    void prefill()
    {
        PrefillFattura p;
        ClienteFattura c;
        c.denominazione = QStringLiteral("Acme GmbH");
        // Blanks and lower case are given on purpose: the country must come out as "DE".
        c.nazione = QStringLiteral(" de ");
        p.cliente = c;
        RigaFattura bollo = RigheEditor::rigaBollo();
        // The stamp-duty row is altered to a spaced, lower-case nature. It must still be
        // recognised, which is what turns addebitaBollo on below.
        bollo.natura = QStringLiteral(" n1 ");
        p.righe = {riga(100, 0, "N2.2"), bollo};
        p.numero = QStringLiteral(" 12 ");
        p.pagamento = ValueMap{{"modalita", "MP01"},
                               {"iban", "IT60X0542811101000000123456"},
                               {"rate", ValueList{ValueMap{}, ValueMap{}}}};
        EditorFattura e(QStringLiteral("proforma"), kOggi);
        e.applicaPrefill(p);
        QCOMPARE(e.cliente.nazione, QStringLiteral("DE"));
        // The fallback "x" tells an unset optional from an empty one. The VAT number has to be set
        // and empty, although the prefill's customer had none.
        QCOMPARE(e.cliente.piva.value_or("x"), QString());
        QVERIFY(e.addebitaBollo);
        QCOMPARE(e.numero, QStringLiteral("12"));
        QCOMPARE(e.metodo, QStringLiteral("MP01"));
        QCOMPARE(e.termine, QStringLiteral("rate"));
        // The two entries in the payment select the instalment term but do not set the count,
        // which keeps its initial 3.
        QCOMPARE(e.numeroRate, QStringLiteral("3"));

        // A single instalment is no plan, so the term becomes immediate payment.
        p.pagamento = ValueMap{{"rate", ValueList{ValueMap{}}}};
        EditorFattura una(QStringLiteral("proforma"), kOggi);
        una.applicaPrefill(p);
        QCOMPARE(una.termine, QStringLiteral("immediata"));
    }

    // The activity is chosen before the profile is known, which is an order the editor has to cope
    // with.
    void attivitaFuoriOggettoTolta()
    {
        EditorFattura e(QStringLiteral("fattura"), kOggi);
        e.applicaAttivitaDefault(QStringLiteral("it_consulenza")); // no profile yet: the whole catalogue
        QCOMPARE(e.attivitaId.value_or(QString()), QStringLiteral("it_consulenza"));
        ProfiloFiscale p = profilo();
        p.oggettoSociale = {QStringLiteral("software_produzione")};
        // The profile's list of activities does not include the one already set. Applying it must
        // clear the choice, or the document would keep an activity outside the profile.
        e.applicaProfilo(p);
        QVERIFY(!e.attivitaId);

        EditorFattura proforma(QStringLiteral("proforma"), kOggi);
        proforma.applicaAttivitaDefault(QStringLiteral("it_consulenza"));
        QVERIFY(!proforma.attivitaId); // only fiscal kinds take one
    }

    // Goes the whole way round: an invoice is turned into a payload, the payload into a prefill,
    // and the prefill into a credit note.
    void notaDaFattura()
    {
        DatiPayloadFattura d;
        d.cliente.denominazione = QStringLiteral("Forno Finto S.n.c.");
        d.data = QDate(2026, 2, 3);
        d.numero = QStringLiteral("12");
        d.righe = {riga(100)};
        EditorFattura e(QStringLiteral("nota_credito"), kOggi);
        e.applicaPrefill(PrefillFattura::notaDaFattura(buildFatturaPayload(d)));
        QCOMPARE(e.cliente.denominazione, QStringLiteral("Forno Finto S.n.c."));
        QCOMPARE(e.righe.size(), 1);
        // The invoice's number and date become the reference to the reversed document. They do not
        // become the credit note's own.
        QCOMPARE(e.numeroStornata, QStringLiteral("12"));
        QCOMPARE(e.dataStornata, QDate(2026, 2, 3));
        QCOMPARE(e.numero, QStringLiteral("1")); // a number of its own series comes from the proposal
    }

    // Stored payment preferences fill a new document but must not change one being edited.
    void datiPagamento()
    {
        const ValueMap dati{{"metodo", "MP08"}, {"iban", "IT60X0542811101000000123456"}, {"termine", "60fm"}};
        EditorFattura e(QStringLiteral("fattura"), kOggi);
        e.applicaDatiPagamento(dati);
        QCOMPARE(e.metodo, QStringLiteral("MP08"));
        QCOMPARE(e.termine, QStringLiteral("60fm"));
        QCOMPARE(e.iban, QStringLiteral("IT60X0542811101000000123456"));

        EditorFattura modifica(QStringLiteral("proforma"), kOggi);
        // The id of the document under edit is what makes the call below leave the method at MP01.
        modifica.modificaId = QStringLiteral("doc1");
        modifica.metodo = QStringLiteral("MP01");
        modifica.applicaDatiPagamento(dati);
        QCOMPARE(modifica.metodo, QStringLiteral("MP01"));
    }

    // A VIES check is asked for when the customer is in another VIES country, has a VAT number and
    // a row has nature N3.2. Each row after the first changes one of these conditions.
    void passoVies_data()
    {
        QTest::addColumn<QString>("paese");
        QTest::addColumn<QString>("natura");
        QTest::addColumn<QString>("piva");
        QTest::addColumn<int>("passo");
        QTest::newRow("DE") << "DE"
                            << "N3.2"
                            << "123456789" << int(PassoVies::verifica);
        // A country outside VIES is told apart from "nothing to do": the nature says
        // intra-community, but no check can confirm it.
        QTest::newRow("US") << "US"
                            << "N3.2"
                            << "123456789" << int(PassoVies::paeseNonVies);
        QTest::newRow("IT") << "IT"
                            << "N3.2"
                            << "123456789" << int(PassoVies::nessuno);
        QTest::newRow("no N3.2") << "DE"
                                 << "N3.1"
                                 << "123456789" << int(PassoVies::nessuno);
        // A blank VAT number counts as none, so there is nothing to look up.
        QTest::newRow("no VAT number") << "DE"
                                       << "N3.2"
                                       << " " << int(PassoVies::nessuno);
    }
    void passoVies()
    {
        EditorFattura e = pronta();
        e.cliente.nazione = dato<QString>("paese");
        e.cliente.piva = dato<QString>("piva");
        // The first row is taxed, so one row with the nature among others is enough to call for
        // the step.
        e.righe = {riga(100), riga(100, 0, dato<QString>("natura"))};
        QCOMPARE(int(e.passoVies()), dato<int>("passo"));
    }

    void voceRegistro()
    {
        EditorFattura nota = pronta(QStringLiteral("nota_credito"));
        nota.numero = QStringLiteral("3");
        nota.righe = {riga(100)};
        const auto voce = nota.voceRegistro();
        // A credit note has its type in the id and an invoice does not. The two kinds count in
        // separate series, so credit note 3 and invoice 3 would otherwise share an id.
        QCOMPARE(voce.first, QStringLiteral("em_2026_TD04_3"));
        // The row is entered as a positive 100. The register entry turns the sign of base, VAT and
        // total: -100, -22 and -122.
        QCOMPARE(voce.second.imponibile, -100.0);
        QCOMPARE(voce.second.iva, -22.0);
        QCOMPARE(voce.second.importo, -122.0);
        QVERIFY(voce.second.emessa);
        QCOMPARE(voce.second.contropartePiva.value_or(QString()), QStringLiteral("01231231232"));
        // Under the flat-rate regime too: its revenue counts the issued entries.
        EditorFattura fattura = pronta(QStringLiteral("fattura"));
        fattura.profilo = profilo(TipoSoggetto::forfettario);
        fattura.numero = QStringLiteral("1");
        // The stamp duty is due on this amount but nobody chose to charge it, so the total equals
        // the base of 1562.5.
        fattura.righe = {riga(1562.5, 0, QStringLiteral("N2.2"))};
        const auto forfettaria = fattura.voceRegistro();
        QCOMPARE(forfettaria.first, QStringLiteral("em_2026_1"));
        QCOMPARE(forfettaria.second.imponibile, 1562.5);
        QCOMPARE(forfettaria.second.importo, 1562.5);
        QVERIFY(forfettaria.second.emessa);
    }

    // Customer, rows, method, term and paid mark go back to their initial values, while the
    // activity, the number and the instalment count carry over to the next document.
    void nuovoDocumento()
    {
        EditorFattura e = pronta();
        e.cliente.nazione = QStringLiteral("DE");
        e.metodo = QStringLiteral("MP08");
        e.giaPagata = true;
        e.termine = QStringLiteral("rate");
        e.numeroRate = QStringLiteral("6");
        e.numero = QStringLiteral("11");
        e.nuovoDocumento(kOggi.addDays(1));
        QVERIFY(e.cliente.denominazione.isEmpty());
        QCOMPARE(e.cliente.nazione, QStringLiteral("IT"));
        QCOMPARE(e.cliente.codiceDestinatario, QStringLiteral("0000000"));
        QVERIFY(e.righe.isEmpty());
        QCOMPARE(e.metodo, QStringLiteral("MP05"));
        QCOMPARE(e.termine, QStringLiteral("immediata"));
        QVERIFY(!e.giaPagata);
        // The count survives although the term was reset, so choosing instalments again offers 6
        // and not the initial 3.
        QCOMPARE(e.numeroRate, QStringLiteral("6"));
        QCOMPARE(e.numero, QStringLiteral("11"));
        QCOMPARE(e.attivitaId.value_or(QString()), QStringLiteral("consulenza"));
    }

    void esitoValidazione_data()
    {
        QTest::addColumn<QByteArray>("risposta");
        QTest::addColumn<QString>("testo");
        const QString nonValida = QStringLiteral("La fattura NON è valida: non può essere trasmessa così.\n\n");
        // The server's message is not taken for an error when the verdict is positive.
        QTest::newRow("valid") << QByteArray(R"({"data":{"valid":true,"message":"Invoice is valid"}})")
                               << "Fattura valida ✓ (struttura corretta).";
        // A listed error outweighs the positive verdict: the invoice is reported as not valid.
        QTest::newRow("valid with an error")
            << QByteArray(R"({"data":{"valid":true,"errors":["CAP mancante"]}})") << nonValida + "- CAP mancante";
        // With neither a verdict nor an error the answer is not read as success. The user is told
        // that validity cannot be confirmed.
        QTest::newRow("no verdict")
            << QByteArray(R"({"data":{}})")
            << "Il server ha risposto senza indicare l'esito della validazione: non posso confermare che la fattura sia "
               "valida. Riprova, e se il messaggio resta uguale controlla i dati prima di emettere.";
        // The flag arrives as text and not as a boolean, and still counts as a refusal. As no
        // reason is given, a general sentence takes its place.
        QTest::newRow("success false") << QByteArray(R"({"success":"false"})")
                                       << nonValida + "Il server non ha spiegato il motivo.";
        // The verdict sits two levels down and the errors come in several forms. An object gives
        // its message, else its description, else "key: value"; the repeated text appears once.
        // The nested errors come first, then the error object, then the message beside it.
        QTest::newRow("levels and kinds")
            << QByteArray(
                   R"({"data":{"data":{"is_valid":false,"errors":[{"message":"P.IVA errata"},{"description":"Data"},"P.IVA errata"]},)"
                   R"("error":{"campo":"cap"},"message":"not valid"}})")
            << nonValida + "- P.IVA errata\n- Data\n- campo: cap\n- not valid";
    }
    void esitoValidazione()
    {
        QFETCH(QByteArray, risposta);
        QTEST(leggiEsito(Json::parse(risposta).toMap()), "testo");
    }

    void testi()
    {
        // The amount is shown to the cent, so 1220.004 reads 1.220,00 in the confirmation.
        const TestiEditor::Testo c = TestiEditor::confermaEmissione(false, 1220.004);
        QCOMPARE(c.titolo, QStringLiteral("Emettere la fattura?"));
        QCOMPARE(c.testo, QStringLiteral("Verrà inviata allo SdI tramite Openapi.\nTotale: 1.220,00\u00a0€"));
        QCOMPARE(TestiEditor::confermaEmissione(true, 1).titolo, QStringLiteral("Emettere la nota di credito?"));
        // Compares just the opening sentence with its number and SdI state, leaving the rest of
        // the text free to change.
        QVERIFY(TestiEditor::inviata(false, "12", "RC")
                    .testo.startsWith(u"Fattura elettronica n. 12 inviata correttamente (stato SdI: RC).\n\n"));
        QCOMPARE(TestiEditor::salvato("Proforma", false).titolo, QStringLiteral("Proforma salvato ✓"));
        QCOMPARE(TestiEditor::salvato("Fattura", true).titolo, QStringLiteral("Fattura aggiornato ✓"));
    }
};

QTEST_GUILESS_MAIN(TestEditorFattura)
#include "test_editor_fattura.moc"
