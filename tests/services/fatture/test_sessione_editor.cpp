// The invoice editor's session over the local backend: loading, issuing a
// flat-rate invoice and an ordinary credit note, the number rules, the VIES and
// revenue-limit questions, the uncertain outcome on the manual clock, a
// validation refusal, failures after the issue, and saves that a retry never
// doubles.
#include "support/service_test.h"
#include "core/fatture/editor_test_data.h"

#include "core/fatture/righe_editor.h"
#include "core/fatture/testi_editor.h"
#include "core/models/incasso.h"
#include "platform/clock.h"
#include "services/anagrafica/clienti_service.h"
#include "services/anagrafica/numerazione_service.h"
#include "services/documenti/documenti_service.h"
#include "services/profilo/dati_pagamento_service.h"
#include "services/profilo/preferenze_service.h"
#include "backend/rest_backend.h"
#include "services/fatture/emissione_service.h"
#include "services/fatture/fatture_service.h"
#include "services/incassi/incassi_service.h"
#include "services/notifiche/notifiche_service.h"
#include "services/profilo/profilo_service.h"
#include "services/fatture/sessione_editor_fattura.h"
#include "services/scadenzario/scadenzario_service.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The screen's side, scripted: every question answered as told (yes unless
// said), every message kept.
class DomandeDiProva : public DomandeEditorFattura
{
public:
    QStringList snacks;
    QList<std::pair<QString, QString>> dialoghi;
    QList<DomandaEditor> domande;
    // Keyed by the question's type as an int. A type with no entry is answered yes, so a test
    // lists only the refusals it needs.
    QHash<int, bool> risposte;

    void snack(const QString& testo) override { snacks << testo; }
    void dialog(const QString& titolo, const QString& testo) override { dialoghi.append({titolo, testo}); }
    // Nothing is awaited inside, so the answer is there at once and the session goes on without a
    // user. The question is recorded before it is answered, so a refused one is in the list too.
    QCoro::Task<bool> chiedi(DomandaEditor domanda) override
    {
        domande << domanda;
        co_return risposte.value(int(domanda.tipo), true);
    }
    // Titles in the order asked. Comparing the whole list also proves that no other question came
    // up.
    QStringList titoliDomande() const
    {
        QStringList out;
        for (const DomandaEditor& d : domande)
            out << d.titolo;
        return out;
    }
    QStringList titoliDialoghi() const
    {
        QStringList out;
        for (const auto& d : dialoghi)
            out << d.first;
        return out;
    }
};

// A row at rate 0 needs a natura to pass the editor's field check; a row at 22 can leave it out.
RigaFattura riga(const QString& descrizione, double quantita, double prezzo, double aliquota,
                 std::optional<QString> natura = std::nullopt)
{
    RigaFattura r;
    r.descrizione = descrizione;
    r.quantita = quantita;
    r.prezzoUnitario = prezzo;
    r.aliquota = aliquota;
    r.natura = natura;
    return r;
}

// Built from the user signed in at the time of the call, so it must be called after utente() or
// another sign-in.
QString percorso(const QString& resto)
{
    return QStringLiteral("users/") + uidCorrente() + u'/' + resto;
}

// Opens a new stream for each call and takes its first value, so two calls around a save show the
// state before and after it.
QList<ValueMap> documenti()
{
    auto stream = DocumentiService::instance().streamDocumenti();
    return primoValore(*stream);
}

} // namespace

// One row of the edits table: the edit, and what the state holds after it.
using ModificaEditor = std::function<void(SessioneEditorFattura&)>;
using VerificaEditor = std::function<bool(const EditorFattura&)>;
// The edits table keeps these function types in its test data, which goes through the meta-type
// system. The macro specialises a global template, so it has to stand outside the unnamed
// namespace.
Q_DECLARE_METATYPE(ModificaEditor)
Q_DECLARE_METATYPE(VerificaEditor)

class TestSessioneEditor : public QObject
{
    Q_OBJECT

    BackendFixture f;
    // Borrowed from m_domande and handed to the sessions, which use it for as long as they live.
    // The sessions are locals of the tests, so they are gone before init() replaces the object.
    DomandeDiProva* d = nullptr;
    std::unique_ptr<DomandeDiProva> m_domande;

    // A session opened as the screen opens it, once every loader has finished.
    std::unique_ptr<SessioneEditorFattura> apri(const QString& tipo, const PrefillFattura& prefill = {})
    {
        auto s = std::make_unique<SessioneEditorFattura>(tipo, prefill, d);
        s->apri();
        // Being ready is not enough: requests the session does not wait for may still be under way
        // and would disturb the counts and scripts of a test. A failed wait can only warn here,
        // because QVERIFY returns no value and this function has to return one.
        if (!QTest::qWaitFor([&] { return s->pronto(); }, 20000) || !f.proxy->waitIdle())
            qWarning("the editor did not finish loading");
        return s;
    }

    // Must run before a session is opened, since the editor takes the regime from the saved
    // profile.
    void utente(TipoSoggetto tipo)
    {
        f.signUp();
        TestWait::waitFor(ProfiloService::instance().salva(profiloCompleto(tipo)));
    }

    // A complete invoice for the registry client, with an activity chosen.
    std::unique_ptr<SessioneEditorFattura> fatturaForno(const QString& tipo, const QList<RigaFattura>& righe)
    {
        auto s = apri(tipo, PrefillFattura::perCliente(clienteForno()));
        // Set by hand because a new user has no default activity yet. Tests that open the editor
        // through apri() and mean to issue set it themselves.
        s->imposta(&EditorFattura::attivitaId, QStringLiteral("consulenza"));
        for (const RigaFattura& r : righe)
            s->applica([&](EditorFattura& e) { e.aggiungiRiga(r); });
        // Set whatever the type is, so that the credit note tests can use this helper with no step
        // of their own.
        s->imposta(&EditorFattura::numeroStornata, QStringLiteral("5"));
        return s;
    }

private Q_SLOTS:
    // The backend is started once for all the tests. When it does not start, the failure here
    // keeps Qt Test from running the others against nothing.
    void initTestCase()
    {
        if (!f.start())
            QFAIL(qPrintable(f.error));
    }
    void init()
    {
        // Each test starts from a clean backend and a new set of scripted answers, so a refusal
        // set in one test cannot answer a question in the next. This is also why the tests can
        // count on number 1.
        f.reset();
        m_domande = std::make_unique<DomandeDiProva>();
        d = m_domande.get();
    }
    void cleanupTestCase() { f.stop(); }

    void flatRateInvoiceFromARegistryClient()
    {
        utente(TipoSoggetto::forfettario);
        TestWait::waitFor(ClientiService::instance().salvaCliente(clienteForno()));
        // Puts the 2026 counter at 41, so the editor has to propose 42. The default would be 1,
        // which would not show that the counter was read.
        TestWait::waitFor(NumerazioneService::instance().riservaNumero(41, 2026, QStringLiteral("fatture")));

        auto s = apri(QStringLiteral("fattura"), PrefillFattura::perCliente(clienteForno()));
        QCOMPARE(s->stato().numero, QStringLiteral("42"));
        // The editor wrote this note itself from the proposed number; the issue and the change of
        // instalments may rewrite it later.
        QCOMPARE(s->stato().note, QStringLiteral("Saldo fattura n. 42"));
        QCOMPARE(s->stato().clientiRegistro.size(), 1);
        QVERIFY(s->stato().forfettario());
        s->imposta(&EditorFattura::attivitaId, QStringLiteral("consulenza"));
        s->applica([](EditorFattura& e) {
            // 2.5 times 200 plus 60 gives the 560 checked in the question, in the record and in
            // the register.
            e.aggiungiRiga(riga(QStringLiteral("Progetto logo"), 2.5, 200, 0, QStringLiteral("N2.2")));
            e.aggiungiRiga(riga(QStringLiteral("Biglietti da visita"), 1, 60, 0, QStringLiteral("N2.2")));
        });

        // Both listeners must be in place before emetti(), because the signals are sent while it
        // runs.
        QSignalSpy nuovo(s.get(), &SessioneEditorFattura::nuovoDocumentoIniziato);
        QList<InvioCortesia> concluse;
        connect(s.get(), &SessioneEditorFattura::emissioneConclusa, s.get(),
                [&concluse](const InvioCortesia& invio) { concluse << invio; });
        // No default before the issue, so the one found at the end of the test can only come from
        // it.
        QCOMPARE(TestWait::waitFor(PreferenzeService::instance().attivitaDefault()), std::nullopt);
        TestWait::waitFor(s->emetti());
        // Exactly one question: neither the VIES step nor the revenue limit has anything to ask
        // for this invoice.
        QCOMPARE(d->titoliDomande(), QStringList({"Emettere la fattura?"}));
        // The amount and the euro sign are joined by a non-breaking space, so an ordinary space
        // here would not match.
        QCOMPARE(d->domande.first().testo,
                 QStringLiteral("Verrà inviata allo SdI tramite Openapi.\nTotale: 560,00\u00a0€"));
        // The issue ends with what the screen's e-mail offer needs.
        QCOMPARE(concluse.size(), 1);
        const InvioCortesia& invio = concluse.first();
        QCOMPARE(invio.titolo, QStringLiteral("FATTURA"));
        QCOMPARE(invio.numero, QStringLiteral("42"));
        QVERIFY(invio.trasmessa);
        QVERIFY(TestiEditor::inviata(invio.notaCredito, invio.numero, invio.sdiStatus)
                    .testo.startsWith(u"Fattura elettronica n. 42 inviata correttamente"));

        // The record's id is made of the series, the year and the number. The register entry below
        // has an id of its own built from the same year and number.
        const std::optional<ValueMap> record = leggiDoc(percorso(QStringLiteral("fatture_emesse/fatture_2026_42")));
        QVERIFY(record);
        QCOMPARE(record->value(u"numero").toString(), QStringLiteral("42"));
        QCOMPARE(record->value(u"totale").toDouble(), 560.0);
        QCOMPARE(record->value(u"tipoDocumento").toString(), QStringLiteral("TD01"));
        const ValueList righe = record->value(u"payload").toMap().value(u"righe").toList();
        QCOMPARE(righe.size(), 2);
        QCOMPARE(righe.first().toMap().value(u"quantita").toDouble(), 2.5);
        // The register holds the issue under the flat-rate regime too, for its revenue; the counter moved on.
        const std::optional<ValueMap> voce = leggiDoc(percorso(QStringLiteral("fatture/em_2026_42")));
        QVERIFY(voce);
        QCOMPARE(voce->value(u"imponibile").toDouble(), 560.0);
        QCOMPARE(voce->value(u"emessa").toBool(), true);
        QCOMPARE(TestWait::waitFor(
                     NumerazioneService::instance().prossimoNumeroProposto(2026, QStringLiteral("fatture"))),
                 qint64(43));

        // The editor is on a new, empty document with the next number.
        QCOMPARE(nuovo.count(), 1);
        QCOMPARE(s->stato().numero, QStringLiteral("43"));
        QVERIFY(s->stato().cliente.denominazione.isEmpty());
        QCOMPARE(s->stato().cliente.nazione, QStringLiteral("IT"));
        QVERIFY(s->stato().righe.isEmpty());
        // The activity is carried over to the next document, while the client and the rows are
        // cleared.
        QCOMPARE(s->stato().attivitaId.value_or(QString()), QStringLiteral("consulenza"));
        QVERIFY(!s->occupato());
        // The activity of the issued invoice is the default of the next ones.
        QTRY_COMPARE(TestWait::waitFor(PreferenzeService::instance().attivitaDefault()),
                     std::optional<QString>("consulenza"));
    }

    void ordinaryCreditNoteWritesANegativeRegisterEntry()
    {
        utente(TipoSoggetto::ordinario);
        // The helper is called with one row of 100 at 22%, which gives a base of 100 and a total
        // of 122.
        auto s = fatturaForno(QStringLiteral("nota_credito"), {riga(QStringLiteral("Storno"), 1, 100, 22)});
        QList<InvioCortesia> concluse;
        connect(s.get(), &SessioneEditorFattura::emissioneConclusa, s.get(),
                [&concluse](const InvioCortesia& invio) { concluse << invio; });
        TestWait::waitFor(s->emetti());
        QCOMPARE(d->titoliDomande(), QStringList({"Emettere la nota di credito?"}));
        QCOMPARE(concluse.size(), 1);
        QVERIFY(concluse.first().notaCredito);
        QVERIFY(TestiEditor::inviata(true, concluse.first().numero, concluse.first().sdiStatus)
                    .testo.contains(u"È il documento che gli dimostra lo storno."));

        // The issued record keeps the credit note's amount positive and tells it apart by its
        // type. Only the register entry turns the sign, so that sums over the register subtract
        // it.
        const std::optional<ValueMap> record = leggiDoc(percorso(QStringLiteral("fatture_emesse/note_credito_2026_1")));
        QVERIFY(record);
        QCOMPARE(record->value(u"imponibile").toDouble(), 100.0);
        QCOMPARE(record->value(u"tipoDocumento").toString(), QStringLiteral("TD04"));
        // The type in the id keeps credit note 1 away from invoice 1: the two series count
        // separately and will often hold the same number.
        const std::optional<ValueMap> voce = leggiDoc(percorso(QStringLiteral("fatture/em_2026_TD04_1")));
        QVERIFY(voce);
        QCOMPARE(voce->value(u"imponibile").toDouble(), -100.0);
        QCOMPARE(voce->value(u"importo").toDouble(), -122.0);
        // The notice names the credit note, not an invoice.
        auto notifiche = NotificheService::instance().watch();
        QStringList avvisi;
        for (const NotificaItem& n : primoValore(*notifiche))
            avvisi << n.titolo + QStringLiteral(" · ") + n.corpo;
        // The whole notice is compared, title and body, and the list is printed when it is not
        // found, since a bare true or false would not say what was written instead.
        QVERIFY2(avvisi.contains(
                     QStringLiteral("Nota di credito emessa · La nota di credito 1 è stata inviata allo SdI "
                                    "(sandbox locale).")),
                 qPrintable(avvisi.join(u'|')));
        // The check above would still pass if a second notice spoke of an invoice, so that is
        // excluded here.
        QVERIFY2(!avvisi.join(u'|').contains(u"Fattura emessa"), qPrintable(avvisi.join(u'|')));
    }

    // A new user issues invoice n. 1 and records a payment: the flat-rate revenue and its limit count the
    // invoice once, whether the payment is a partial payment on it or a collection that names it, and
    // still after signing in again.
    void newUserRoadCountsTheInvoiceOnce_data()
    {
        QTest::addColumn<bool>("comeIncasso");
        QTest::addColumn<double>("ricavi");
        // A partial payment leaves the invoice in the revenue at its full 1,562.50.
        QTest::newRow("partial payment on the invoice") << false << 1562.50;
        // A collection that names the invoice takes its place, so 520.83 is what counts. Adding
        // the two up would give 2,083.33.
        QTest::newRow("collection naming the invoice") << true << 520.83;
    }
    void newUserRoadCountsTheInvoiceOnce()
    {
        QFETCH(bool, comeIncasso);
        QFETCH(double, ricavi);
        // The account is made by hand and not through utente(), because the same address and
        // password are needed to sign in again at the end.
        const QString email = f.newEmail();
        TestWait::waitFor(RestBackend::instance().auth().registerAccount(email, QStringLiteral("segreta-1"),
                                                                         QStringLiteral("Prova")));
        TestWait::waitFor(ProfiloService::instance().salva(profiloCompleto(TipoSoggetto::forfettario)));
        auto s = fatturaForno(QStringLiteral("fattura"), {riga(QStringLiteral("Sito web"), 1, 1562.50, 0, "N2.2")});
        // The branches below refer to the invoice as number 1 and as fatture_2026_1, so they
        // depend on this.
        QCOMPARE(s->stato().numero, QStringLiteral("1"));
        TestWait::waitFor(s->emetti());
        QVERIFY2(d->titoliDialoghi().isEmpty(), qPrintable(d->titoliDialoghi().join(u'|')));
        // Inside 2026, the year whose revenue is computed; in another year the collection would
        // not be in the list.
        const QDateTime pagamento(QDate(2026, 3, 2), QTime(10, 0));
        if (comeIncasso) {
            Incasso incasso;
            incasso.importo = 520.83;
            incasso.data = pagamento;
            incasso.numeroFattura = QStringLiteral("1");
            TestWait::waitFor(IncassiService::instance().add(incasso));
        } else {
            TestWait::waitFor(
                ScadenzarioService::instance().salvaAccontiById({Acconto{pagamento, 520.83, std::nullopt}},
                                                                QStringLiteral("fatture_2026_1"), false, 1562.50));
        }
        // Opens both streams again on each call. After the new sign-in the values are therefore
        // read from the backend and not taken from a stream of the earlier session.
        const auto ricaviAnno = [] {
            auto incassi = IncassiService::instance().watchAnno(2026);
            auto registro = FattureService::instance().watchAnno(2026);
            return FattureService::ricaviForfettario(primoValore(*incassi).voci, primoValore(*registro).voci, 2026);
        };
        QCOMPARE(ricaviAnno(), ricavi);
        // The result must come from what was stored, not from something the services remember of
        // the first session.
        TestWait::waitFor(RestBackend::instance().auth().signOut());
        TestWait::waitFor(RestBackend::instance().auth().signIn(email, QStringLiteral("segreta-1")));
        QCOMPARE(ricaviAnno(), ricavi);
    }

    void typedNumberAgainstTheCounter_data()
    {
        QTest::addColumn<QString>("digitato");
        QTest::addColumn<QString>("emesso");
        QTest::addColumn<QString>("snack");
        // 7 is behind the counter, so the issue takes the next free number, 9 + 1 = 10, and tells
        // the user with a message.
        QTest::newRow("7 with the counter at 9")
            << "7"
            << "10"
            << "Il numero 7 era già stato usato: questo documento prende il n. 10.";
        // 15 is ahead of the counter, so it is used as typed and the counter jumps to it. Nothing
        // is said, hence the empty text.
        QTest::newRow("15 moves the counter") << "15"
                                              << "15"
                                              << "";
    }
    void typedNumberAgainstTheCounter()
    {
        QFETCH(QString, digitato);
        QFETCH(QString, emesso);
        utente(TipoSoggetto::forfettario);
        TestWait::waitFor(NumerazioneService::instance().riservaNumero(9, 2026, QStringLiteral("fatture")));
        auto s = fatturaForno(QStringLiteral("fattura"), {riga(QStringLiteral("Consulenza"), 1, 50, 0, "N2.2")});
        s->imposta(&EditorFattura::numero, digitato);
        // The note has the editor's own wording with the typed number. If the issue takes another
        // number, the note must follow it: n. 7 becomes n. 10.
        s->imposta(&EditorFattura::note, QStringLiteral("Saldo fattura n. ") + digitato);
        TestWait::waitFor(s->emetti());
        QFETCH(QString, snack);
        // Joining the messages makes an empty expectation mean no message at all, and shows any
        // extra one in the failure.
        QCOMPARE(d->snacks.join(u'|'), snack);
        const std::optional<ValueMap> record = leggiDoc(
            percorso(QStringLiteral("fatture_emesse/fatture_2026_") + emesso));
        QVERIFY(record);
        QCOMPARE(record->value(u"payload").toMap().value(u"note").toString(),
                 QStringLiteral("Saldo fattura n. ") + emesso);
        // The counter ends on the number issued, so the next proposal is 11 in the first case and
        // 16 in the second.
        QCOMPARE(TestWait::waitFor(
                     NumerazioneService::instance().prossimoNumeroProposto(2026, QStringLiteral("fatture"))),
                 emesso.toLongLong() + 1);
    }

    void viesStep_data()
    {
        QTest::addColumn<QString>("paese");
        QTest::addColumn<QString>("natura");
        QTest::addColumn<int>("chiamateVies");
        QTest::addColumn<QString>("primaDomanda");
        // The country alone decides, so the user is asked without a call to the check.
        QTest::newRow("outside VIES: asked without a check") << "US"
                                                             << "N3.2" << 0 << "Il paese US non fa parte del VIES";
        // One call to the check. The first question is left open with an empty text, because it
        // depends on what the check answers.
        QTest::newRow("EU country: checked") << "DE"
                                             << "N3.2" << 1 << "";
        // The same country without N3.2 skips the step, so the first question is already the
        // confirmation of the issue.
        QTest::newRow("no N3.2: no step") << "DE"
                                          << "N3.1" << 0 << "Verrà inviata";
    }
    void viesStep()
    {
        QFETCH(int, chiamateVies);
        QFETCH(QString, paese);
        QFETCH(QString, natura);
        utente(TipoSoggetto::ordinario);
        auto s = fatturaForno(QStringLiteral("fattura"), {riga(QStringLiteral("Macchinario"), 1, 1000, 0, natura)});
        // The client comes from the registry with its own country, and the case needs another one,
        // so it is changed after the session has loaded.
        s->applica([&](EditorFattura& e) { e.cliente.nazione = paese; });
        s->applica([&](EditorFattura& e) { e.cliente.piva = QStringLiteral("123456789"); });
        // Both questions are refused, so the issue stops whether or not the VIES step asks
        // something. No case reaches the transmission.
        d->risposte.insert(int(DomandaEditor::Tipo::vies), false);
        d->risposte.insert(int(DomandaEditor::Tipo::emissione), false);
        TestWait::waitFor(s->emetti());
        QCOMPARE(f.proxy->count("verificaVies"), chiamateVies);
        QCOMPARE(f.proxy->count("fatturaOpenapi"), 0);
        QFETCH(QString, primaDomanda);
        // An empty expectation is skipped explicitly: every text starts with an empty one, so the
        // comparison would prove nothing.
        if (!primaDomanda.isEmpty()) {
            QVERIFY(!d->domande.isEmpty());
            QVERIFY2(d->domande.first().testo.startsWith(primaDomanda), qPrintable(d->domande.first().testo));
        }
        // Stopped before the reservation: the counter did not move.
        QCOMPARE(TestWait::waitFor(
                     NumerazioneService::instance().prossimoNumeroProposto(2026, QStringLiteral("fatture"))),
                 qint64(1));
        QVERIFY(!s->occupato());
    }

    void revenueLimitWarning_data()
    {
        QTest::addColumn<int>("tipoSoggetto");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<bool>("avviso");
        // 84,000 already collected plus 1,500 on this invoice makes 85,500, which is over the
        // limit of 85,000.
        QTest::newRow("flat rate, 84,000 + 1,500") << int(TipoSoggetto::forfettario) << "fattura" << true;
        // A credit note does not add revenue, so the same amounts bring up no warning.
        QTest::newRow("flat-rate credit note") << int(TipoSoggetto::forfettario) << "nota_credito" << false;
        QTest::newRow("ordinary") << int(TipoSoggetto::ordinario) << "fattura" << false;
    }
    void revenueLimitWarning()
    {
        QFETCH(QString, tipo);
        QFETCH(int, tipoSoggetto);
        utente(TipoSoggetto(tipoSoggetto));
        Incasso incasso;
        incasso.importo = 84000;
        incasso.data = QDateTime(QDate(2026, 1, 5), QTime(12, 0));
        TestWait::waitFor(IncassiService::instance().add(incasso));
        auto s = fatturaForno(tipo, {riga(QStringLiteral("Progetto"), 1, 1500, 0, "N2.2")});
        // The refusal of the limit question ends the first case. The refusal of the confirmation
        // ends the other two, which are not asked about the limit, so nothing is sent in any of
        // them.
        d->risposte.insert(int(DomandaEditor::Tipo::soglia), false);
        d->risposte.insert(int(DomandaEditor::Tipo::emissione), false);
        TestWait::waitFor(s->emetti());
        QFETCH(bool, avviso);
        // The list is searched for the exact title, so the warning must be absent in the cases
        // that expect none.
        QCOMPARE(d->titoliDomande().contains(u"Attenzione: soglia forfettario"), avviso);
        if (avviso) {
            QVERIFY(d->domande.last().testo.startsWith(
                u"Con questa fattura i tuoi ricavi dell'anno arrivano a circa 85.500,00\u00a0€, oltre il limite di "
                u"85.000,00\u00a0€ del regime forfettario."));
            QCOMPARE(d->domande.size(), 1); // "Rivedo": no confirmation follows
        }
        QCOMPARE(f.proxy->count("fatturaOpenapi"), 0);
    }

    void uncertainOutcomeAfter115Seconds()
    {
        utente(TipoSoggetto::forfettario);
        auto s = fatturaForno(QStringLiteral("fattura"), {riga(QStringLiteral("Consulenza"), 1, 300, 0, "N2.2")});
        // The request goes through but its answer is held back, as when the connection is lost
        // after the server has done its work.
        f.proxy->script("POST", "fatturaOpenapi", RecordingProxy::Reply{.forwardSilently = true});
        // The task is kept and not waited for, since it cannot end until the test moves the clock.
        auto task = s->emetti();
        QTRY_COMPARE(f.proxy->count("fatturaOpenapi"), 1);
        // The time-out has to be waiting on the manual clock before the clock moves. Advancing too
        // early would pass it by, and the task would not end.
        QTRY_COMPARE(f.clock->sleepers(), 1);
        // One second short of the limit the session must still be busy; the next second brings it
        // to 115 and ends the wait. The figures are written out here, so a change of the limit
        // shows up in this test.
        f.clock->advance(114s);
        QVERIFY(s->occupato());
        f.clock->advance(1s);
        TestWait::waitFor(std::move(task));
        QCOMPARE(d->titoliDialoghi(), QStringList({"Errore invio"}));
        QVERIFY(d->dialoghi.first().second.startsWith(u"Il server non ha risposto in tempo: l'esito è INCERTO."));
        QVERIFY(!s->occupato());
        QCOMPARE(s->stato().righe.size(), 1); // the document stays on screen
        // Still one request: the invoice may have been issued, and sending it again without asking
        // could issue it twice.
        QCOMPARE(f.proxy->count("fatturaOpenapi"), 1);
    }

    // A refusal for certain gives the reserved number back, unless one was
    // reserved since; an open outcome keeps it. The dialog says what comes next.
    void theNumberAfterAFailedIssue_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body"); // empty: no answer until the time-out
        QTest::addColumn<bool>("reservedMeanwhile");
        QTest::addColumn<QString>("detto");
        QTest::addColumn<qint64>("prossimo");
        const QByteArray rifiuto =
            R"({"error":{"status":"FAILED_PRECONDITION","message":"fatturaOpenapi: La fattura non è valida."}})";
        // The server refused the invoice for certain, so number 1 was not used and goes back: the
        // next proposal is 1 again.
        QTest::newRow("refused") << 400 << rifiuto << false
                                 << "Il numero 1 non è stato usato: la prossima fattura prende il n. 1." << qint64(1);
        // Number 2 was taken while the answer was awaited. Giving 1 back would move the counter
        // behind a number already in use, so 1 stays spent and the next is 3.
        QTest::newRow("refused after another reservation")
            << 400 << rifiuto << true
            << "Il numero 1 resta usato, perché nel frattempo è stato riservato il n. 2: la prossima fattura prende il "
               "n. 3."
            << qint64(3);
        // An internal error does not tell whether the invoice went out. The number is kept, the
        // next one is 2, and the dialog promises nothing about it.
        QTest::newRow("fault inside the function")
            << 500 << QByteArray(R"({"error":{"status":"INTERNAL","message":"x"}})") << false << "" << qint64(2);
        // The status is not used here, because the empty body selects the branch that lets the
        // time run out.
        QTest::newRow("time-out") << 0 << QByteArray() << false << "" << qint64(2);
    }
    void theNumberAfterAFailedIssue()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, reservedMeanwhile);
        QFETCH(QString, detto);
        QFETCH(qint64, prossimo);
        utente(TipoSoggetto::forfettario);
        auto s = fatturaForno(QStringLiteral("fattura"), {riga(QStringLiteral("Consulenza"), 1, 300, 0, "N2.2")});
        QCOMPARE(s->stato().numero, QStringLiteral("1"));
        // Holds the request open, which gives the test time to reserve another number before it
        // decides on the answer.
        f.proxy->script("POST", "fatturaOpenapi", RecordingProxy::Reply{.hang = true});
        auto task = s->emetti();
        // The number is reserved before the request is sent, so from here on the counter is known
        // to stand at 1.
        QTRY_COMPARE(f.proxy->count("fatturaOpenapi"), 1);
        if (reservedMeanwhile)
            QCOMPARE(TestWait::waitFor(
                         NumerazioneService::instance().riservaNumero(1, 2026, QStringLiteral("fatture"))),
                     qint64(2));
        if (body.isEmpty()) {
            // As in the test above, the wait must be registered before the clock moves. The
            // service's own constant is used, since the length of the wait is not the point here.
            QTRY_COMPARE(f.clock->sleepers(), 1);
            f.clock->advance(EmissioneService::kAttesaOpenapi);
        } else {
            // Answers the request that is being held, so the refusal arrives after the other
            // reservation.
            f.proxy->answerSilences(status, body);
        }
        TestWait::waitFor(std::move(task));
        // Done after the task has ended, so that in the time-out case the request still held does
        // not stay open into the next test.
        f.proxy->dropSilences();
        QCOMPARE(d->titoliDialoghi(), QStringList({"Errore invio"}));
        const QString testo = d->dialoghi.first().second;
        // For an open outcome the text must not name the next number, because nobody knows yet
        // whether this one was used.
        if (detto.isEmpty())
            QVERIFY2(!testo.contains(u"la prossima fattura"), qPrintable(testo));
        else
            QVERIFY2(testo.endsWith(QStringLiteral("\n\n") + detto), qPrintable(testo));
        QCOMPARE(TestWait::waitFor(
                     NumerazioneService::instance().prossimoNumeroProposto(2026, QStringLiteral("fatture"))),
                 prossimo);
        QCOMPARE(f.proxy->count("fatturaOpenapi"), 1);
    }

    void validationRefusalListsTheBackendsErrors()
    {
        utente(TipoSoggetto::forfettario);
        auto s = fatturaForno(QStringLiteral("fattura"), {riga(QStringLiteral("Consulenza"), 1, 300, 0, "N2.2")});
        // A certified e-mail address with blanks and no at sign: the field check lets it through
        // and the backend's validation refuses it.
        s->applica([&](EditorFattura& e) { e.cliente.pec = QStringLiteral("non una pec"); });
        TestWait::waitFor(s->valida());
        QCOMPARE(d->titoliDialoghi(), QStringList({"Validazione"}));
        const QString testo = d->dialoghi.first().second;
        // The errors follow the first sentence as a list, one dash for each, and the user reads
        // the wrong value back in the line about it.
        QVERIFY2(testo.startsWith(u"La fattura NON è valida: non può essere trasmessa così.\n\n- "), qPrintable(testo));
        QVERIFY2(testo.contains(u"- Cliente: la PEC non una pec non è un indirizzo valido."), qPrintable(testo));
        // Nothing reserved, nothing recorded.
        QCOMPARE(TestWait::waitFor(
                     NumerazioneService::instance().prossimoNumeroProposto(2026, QStringLiteral("fatture"))),
                 qint64(1));
        QVERIFY(!s->occupato());
    }

    void fieldCheckComesFirst()
    {
        utente(TipoSoggetto::forfettario);
        // The natura holds a single blank, which must count as not chosen. A test for an empty
        // text alone would let it pass.
        auto s = fatturaForno(QStringLiteral("fattura"), {riga(QStringLiteral("Consulenza"), 1, 300, 0, " ")});
        TestWait::waitFor(s->emetti());
        // The field check ends the issue before any question is asked or any request is sent, so
        // this message is the only trace.
        QCOMPARE(d->snacks.size(), 1);
        QVERIFY(d->snacks.first().startsWith(u"Riga 1 ha IVA 0 ma nessuna natura"));
        QVERIFY(d->domande.isEmpty());
        QCOMPARE(f.proxy->count("fatturaOpenapi"), 0);
    }

    // Every regime writes the register entry of an issue, while the answer is slow to come too.
    void registerEntryUnderEveryRegime_data()
    {
        QTest::addColumn<int>("tipoSoggetto");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("voce");
        QTest::addColumn<double>("importo");
        // At 22% a credit note for 100 weighs -122 in the register.
        QTest::newRow("ordinary credit note") << int(TipoSoggetto::ordinario) << "nota_credito"
                                              << "em_2026_TD04_1" << -122.0;
        QTest::newRow("company invoice") << int(TipoSoggetto::societa) << "fattura"
                                         << "em_2026_1" << 122.0;
        // At rate 0 there is no tax to add, so the same 100 weighs -100. The type in the id is the
        // same as under the ordinary regime.
        QTest::newRow("flat-rate credit note") << int(TipoSoggetto::forfettario) << "nota_credito"
                                               << "em_2026_TD04_1" << -100.0;
    }
    void registerEntryUnderEveryRegime()
    {
        QFETCH(int, tipoSoggetto);
        QFETCH(QString, tipo);
        const bool forfettario = TipoSoggetto(tipoSoggetto) == TipoSoggetto::forfettario;
        utente(TipoSoggetto(tipoSoggetto));
        // The row fits the regime: rate 0 with a natura for the flat rate, 22% for the other two.
        auto s = fatturaForno(tipo, {forfettario ? riga(QStringLiteral("Storno"), 1, 100, 0, "N2.2")
                                                 : riga(QStringLiteral("Storno"), 1, 100, 22)});
        RecordingProxy::Reply lenta = risultato(ValueMap{{"data", ValueMap{{"sdi_status", "inviata"}}}});
        // Long enough for the request to be seen while the issue is still running, so the entry is
        // checked with an answer that does not come at once.
        lenta.delayMs = 400;
        f.proxy->script("POST", "fatturaOpenapi", lenta, 1);
        auto task = s->emetti();
        QTRY_COMPARE(f.proxy->count("fatturaOpenapi"), 1);
        TestWait::waitFor(std::move(task));
        QVERIFY2(d->titoliDialoghi().isEmpty(), qPrintable(d->titoliDialoghi().join(u'|')));
        QFETCH(QString, voce);
        const std::optional<ValueMap> letta = leggiDoc(percorso(QStringLiteral("fatture/") + voce));
        QVERIFY(letta);
        // QTEST reads the expected value from the column by its name, so there is no QFETCH for
        // it.
        QTEST(letta->value(u"importo").toDouble(), "importo");
        QCOMPARE(letta->value(u"emessa").toBool(), true);
    }

    void issueEndsOnANewDocumentBeforeTheEmailOffer()
    {
        utente(TipoSoggetto::forfettario);
        auto s = fatturaForno(QStringLiteral("fattura"), {riga(QStringLiteral("Consulenza"), 1, 300, 0, "N2.2")});
        // What the screen would find when it offers the e-mail: nothing left to issue again.
        std::optional<EditorFattura> allOfferta;
        // The state is copied inside the handler. Read after emetti() it would prove nothing about
        // the moment the signal was sent. The handler takes the bare pointer, as the session stays
        // with the test's unique_ptr.
        connect(s.get(), &SessioneEditorFattura::emissioneConclusa, s.get(),
                [&allOfferta, s = s.get()](const InvioCortesia&) { allOfferta = s->stato(); });
        TestWait::waitFor(s->emetti());
        QVERIFY2(d->titoliDialoghi().isEmpty(), qPrintable(d->titoliDialoghi().join(u'|')));
        QVERIFY(leggiDoc(percorso(QStringLiteral("fatture_emesse/fatture_2026_1"))));
        QVERIFY(allOfferta);
        QVERIFY(allOfferta->righe.isEmpty());
        QVERIFY(allOfferta->cliente.denominazione.isEmpty());
        // The next number is already proposed, so the change to the new document was complete when
        // the offer came.
        QCOMPARE(allOfferta->numero, QStringLiteral("2"));
        QVERIFY(!s->occupato());
    }

    void paidSwitchIgnoredWhileReversed()
    {
        utente(TipoSoggetto::forfettario);
        auto s = fatturaForno(QStringLiteral("fattura"), {riga(QStringLiteral("Consulenza"), 1, 300, 0, "N2.2")});
        // The switch is turned on first and the method is set afterwards, so the state holds both.
        // The record must follow the method: not paid, and no payment date.
        s->imposta(&EditorFattura::giaPagata, true);
        s->imposta(&EditorFattura::metodo, QStringLiteral("stornato"));
        TestWait::waitFor(s->emetti());
        const std::optional<ValueMap> record = leggiDoc(percorso(QStringLiteral("fatture_emesse/fatture_2026_1")));
        QVERIFY(record);
        QCOMPARE(record->value(u"pagata").toBool(), false);
        QVERIFY(record->value(u"dataPagamento").isNull());
    }

    void quoteSavedAndReopenedInEditMode()
    {
        utente(TipoSoggetto::forfettario);
        // Saved before the editor opens, since a new document takes its payment method from here.
        TestWait::waitFor(
            DatiPagamentoService::instance().salvaDatiPagamento(QStringLiteral("Giulia Bianchi"),
                                                                QStringLiteral("IT60X0542811101000000123456"),
                                                                QStringLiteral("MP08"), QStringLiteral("30fm")));
        auto s = fatturaForno(QStringLiteral("preventivo"), {riga(QStringLiteral("Sito vetrina"), 1, 900, 0, "N2.2")});
        QCOMPARE(s->stato().metodo, QStringLiteral("MP08"));
        // Differs from the saved MP08, so the reopened quote shows whether it keeps its own method
        // or takes the settings again.
        s->imposta(&EditorFattura::metodo, QStringLiteral("MP01"));
        // The message that the quote is saved is itself a question, about the PDF. Refusing it
        // lets the save end without one.
        d->risposte.insert(int(DomandaEditor::Tipo::pdf), false);
        QSignalSpy chiusa(s.get(), &SessioneEditorFattura::chiudi);
        TestWait::waitFor(s->salvaDocumento());
        QCOMPARE(d->titoliDomande(), QStringList({"Preventivo salvato ✓"}));
        QCOMPARE(chiusa.count(), 1);
        QList<ValueMap> salvati = documenti();
        QCOMPARE(salvati.size(), 1);
        const QString id = salvati.first().value(u"id").toString();
        QCOMPARE(salvati.first().value(u"numero").toString(), QStringLiteral("1"));

        const std::optional<ValueMap> letto = TestWait::waitFor(DocumentiService::instance().leggiDocumento(id));
        QVERIFY(letto);
        auto modifica = apri(QStringLiteral("preventivo"), PrefillFattura::modificaDocumento(*letto));
        QVERIFY(modifica->stato().inModifica());
        QCOMPARE(modifica->stato().numero, QStringLiteral("1"));
        QCOMPARE(modifica->stato().metodo, QStringLiteral("MP01")); // the saved settings do not apply
        // The date of a new document comes from the test's clock, which stands in January 2026;
        // that is why the ids and counters in these tests are those of 2026.
        QCOMPARE(modifica->stato().data.date(), QDate(2026, 1, 15));
        QCOMPARE(modifica->stato().righe.size(), 1);
        // 900 plus 100 makes the 1,000 expected in the saved record.
        modifica->applica(
            [&](EditorFattura& e) { e.aggiungiRiga(riga(QStringLiteral("Hosting"), 1, 100, 0, "N2.2")); });
        TestWait::waitFor(modifica->salvaDocumento());
        QCOMPARE(d->titoliDomande().last(), QStringLiteral("Preventivo aggiornato ✓"));
        salvati = documenti();
        // Saving in edit mode rewrites the same document. A second one here would mean that its id
        // was lost on the way.
        QCOMPARE(salvati.size(), 1);
        QCOMPARE(salvati.first().value(u"totale").toDouble(), 1000.0);
        QCOMPARE(salvati.first().value(u"stato").toString(), QStringLiteral("aperto"));
        // One number was reserved for two saves: the edit keeps number 1, and the next quote is 2.
        QCOMPARE(TestWait::waitFor(
                     NumerazioneService::instance().prossimoNumeroProposto(2026, QStringLiteral("preventivi"))),
                 qint64(2));
    }

    // The write lands but its answer never comes: the retry rewrites the same
    // record under the same number.
    void retryAfterAnUnheardSaveKeepsOneDocument()
    {
        utente(TipoSoggetto::forfettario);
        auto s = fatturaForno(QStringLiteral("proforma"), {riga(QStringLiteral("Acconto"), 1, 400, 0, "N2.2")});
        d->risposte.insert(int(DomandaEditor::Tipo::pdf), false);
        // Applies to one request only, so the second save gets its answer.
        f.proxy->script("PATCH", "/documenti/", RecordingProxy::Reply{.forwardSilently = true}, 1);
        TestWait::waitFor(s->salvaDocumento());
        // The session cannot know that the write landed, so the text asks the user to check and
        // does not say that the save failed.
        QCOMPARE(d->titoliDialoghi(), QStringList({"Errore"}));
        QVERIFY2(d->dialoghi.first().second.contains(u"potrebbe essere stato salvato: controlla prima di riprovare"),
                 qPrintable(d->dialoghi.first().second));
        QCOMPARE(documenti().size(), 1); // it did land

        // The same session saves again. It has to remember the id and the number of the first
        // attempt, or the retry would leave two documents and spend two numbers.
        TestWait::waitFor(s->salvaDocumento());
        const QList<ValueMap> salvati = documenti();
        QCOMPARE(salvati.size(), 1);
        QCOMPARE(salvati.first().value(u"numero").toString(), QStringLiteral("1"));
        QCOMPARE(TestWait::waitFor(
                     NumerazioneService::instance().prossimoNumeroProposto(2026, QStringLiteral("proforma"))),
                 qint64(2));
    }

    void failureAfterTheWriteSaysTheDocumentIsSaved()
    {
        utente(TipoSoggetto::forfettario);
        auto s = fatturaForno(QStringLiteral("fattura"), {riga(QStringLiteral("Consulenza"), 1, 300, 0, "N2.2")});
        s->imposta(&EditorFattura::trasmetti, false);
        // The client's entry in the registry, written after the document, fails.
        f.proxy->script("PATCH", "/clienti_anagrafica/", RecordingProxy::Reply{503, "{}"}, 1);
        QSignalSpy chiusa(s.get(), &SessioneEditorFattura::chiudi);
        std::optional<InvioCortesia> salvata;
        connect(s.get(), &SessioneEditorFattura::salvataSenzaSdi, s.get(),
                [&salvata](const InvioCortesia& invio) { salvata = invio; });
        TestWait::waitFor(s->salvaSenzaSdi());
        // The outcome is a message that begins by saying the document is saved, followed by what
        // went wrong.
        QCOMPARE(d->snacks.size(), 1);
        QVERIFY2(d->snacks.first().startsWith(u"Documento salvato. "), qPrintable(d->snacks.first()));
        // The screen sends it and closes the editor.
        QVERIFY(salvata);
        QCOMPARE(salvata->titolo, QStringLiteral("FATTURA"));
        QVERIFY(!salvata->trasmessa);
        // In this path the session reports through salvataSenzaSdi and does not ask to be closed,
        // unlike the save of a quote.
        QCOMPARE(chiusa.count(), 0);
        const QList<ValueMap> salvati = documenti();
        QCOMPARE(salvati.size(), 1);
        QCOMPARE(salvati.first().value(u"tipo").toString(), QStringLiteral("fattura_non_trasmessa"));
    }

    void conversionOfADocument_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<bool>("resta");
        // The quote stays as a document of its own and receives the state and the number of the
        // invoice made from it.
        QTest::newRow("a quote is marked converted") << "preventivo" << true;
        // This one is replaced by the issued invoice, so keeping it would leave the same sale in
        // two places.
        QTest::newRow("a non-transmitted invoice goes") << "fattura_non_trasmessa" << false;
    }
    void conversionOfADocument()
    {
        QFETCH(QString, tipo);
        QFETCH(bool, resta);
        utente(TipoSoggetto::forfettario);
        auto origine = fatturaForno(tipo, {riga(QStringLiteral("Sito vetrina"), 1, 900, 0, "N2.2")});
        d->risposte.insert(int(DomandaEditor::Tipo::pdf), false);
        TestWait::waitFor(origine->salvaDocumento());
        // Read back from the store, because the conversion starts from a saved record with its id
        // and not from the state of the first editor.
        const ValueMap record = documenti().first();

        auto s = apri(QStringLiteral("fattura"), PrefillFattura::conversione(record));
        QCOMPARE(s->stato().righe.size(), 1);
        QCOMPARE(s->stato().cliente.denominazione, clienteForno().denominazione);
        // Chosen again: the prefill goes through apri(), and this test issues the document.
        s->imposta(&EditorFattura::attivitaId, QStringLiteral("consulenza"));
        TestWait::waitFor(s->emetti());
        // Quotes count in a series of their own, so the invoice made from one is number 1. A
        // non-transmitted invoice has already taken 1 from the invoices' series, so its conversion
        // gets 2.
        const QString numero = tipo == u"preventivo" ? QStringLiteral("1") : QStringLiteral("2");
        QVERIFY(leggiDoc(percorso(QStringLiteral("fatture_emesse/fatture_2026_") + numero)));
        const std::optional<ValueMap> dopo = leggiDoc(
            percorso(QStringLiteral("documenti/") + record.value(u"id").toString()));
        // The record is either there or gone, as the case says; its contents are read only when it
        // stays.
        QCOMPARE(bool(dopo), resta);
        if (resta) {
            QCOMPARE(dopo->value(u"stato").toString(), QStringLiteral("convertito"));
            QCOMPARE(dopo->value(u"fatturaNumero").toString(), numero);
        }
        // The editor has moved on to a new invoice: issuing it leaves the origin as the first one left it.
        QVERIFY(!s->stato().origineId);
        QVERIFY(!s->stato().eliminaOrigine);
    }

    // "Saldo" is the last payment: notes the editor wrote follow the instalments, the user's own stay.
    void notesFollowTheInstalments()
    {
        utente(TipoSoggetto::forfettario);
        auto s = apri(QStringLiteral("fattura"));
        QCOMPARE(s->stato().note, QStringLiteral("Saldo fattura n. 1"));
        // The term alone is enough to change the note, with three instalments when no number has
        // been given.
        s->setTermine(QStringLiteral("rate"));
        QCOMPARE(s->stato().note, QStringLiteral("Fattura n. 1, pagamento in 3 rate"));
        s->setNumeroRate(QStringLiteral("5"));
        QCOMPARE(s->stato().note, QStringLiteral("Fattura n. 1, pagamento in 5 rate"));
        // One instalment is a single payment, so the note goes back to the final-payment wording
        // even though the term is still in instalments.
        s->setNumeroRate(QStringLiteral("1"));
        QCOMPARE(s->stato().note, QStringLiteral("Saldo fattura n. 1"));
        // The number goes to 3 before the term changes, so the next check shows that with
        // immediate payment the number of instalments no longer matters.
        s->setNumeroRate(QStringLiteral("3"));
        s->setTermine(QStringLiteral("immediata"));
        QCOMPARE(s->stato().note, QStringLiteral("Saldo fattura n. 1"));
        // From here the text is the user's. The editor rewrites only a note it recognises as its
        // own, so the next change of term must leave this one alone.
        s->imposta(&EditorFattura::note, QStringLiteral("Pagamento alla consegna"));
        s->setTermine(QStringLiteral("rate"));
        QCOMPARE(s->stato().note, QStringLiteral("Pagamento alla consegna"));
    }

    void anotherYearProposesItsNumber()
    {
        utente(TipoSoggetto::forfettario);
        // Each year has its own counter: 2025 stands at 4 and proposes 5, while 2026 is untouched
        // and proposes 1.
        TestWait::waitFor(NumerazioneService::instance().riservaNumero(4, 2025, QStringLiteral("fatture")));
        auto s = apri(QStringLiteral("fattura"));
        QCOMPARE(s->stato().numero, QStringLiteral("1"));
        s->cambiaData(QDateTime(QDate(2025, 12, 30), QTime(10, 0)));
        // The number of the other year has to be asked of the backend, so it arrives some time
        // after the date has changed.
        QTRY_COMPARE(s->stato().numero, QStringLiteral("5"));
        QCOMPARE(s->stato().note, QStringLiteral("Saldo fattura n. 5"));
        s->imposta(&EditorFattura::numero, QStringLiteral("9")); // the user's number stays
        s->cambiaData(QDateTime(QDate(2026, 1, 2), QTime(10, 0)));
        // Waits for the new year's loading to end. Checked earlier, the 9 would still be there
        // even if the answer were about to replace it with 1.
        QTRY_VERIFY(s->pronto());
        QCOMPARE(s->stato().numero, QStringLiteral("9"));
    }

    void productionBanner_data()
    {
        QTest::addColumn<QString>("env");
        QTest::addColumn<bool>("sandbox");
        QTest::addColumn<bool>("produzione");
        // The setting is compared without regard to case or to blanks around it.
        QTest::newRow("prod in capitals with blanks") << " PROD " << false << true;
        // The flag on the user's own document wins over the environment, so there is no banner
        // although the setting says production.
        QTest::newRow("forced to the sandbox") << "prod" << true << false;
        QTest::newRow("sandbox environment") << "sandbox" << false << false;
    }
    void productionBanner()
    {
        QFETCH(QString, env);
        QFETCH(bool, sandbox);
        utente(TipoSoggetto::forfettario);
        // Written before the editor opens, because the flag is read while it loads.
        if (sandbox)
            scriviDoc(QStringLiteral("users/") + uidCorrente(), ValueMap{{"openapiSandbox", true}});
        // The document in the REST form the backend returns, where a value is wrapped in an object
        // that names its type. The answer is scripted, so the test does not depend on what the
        // store holds.
        const QByteArray documento = Json::write(
            ValueMap{{"name", "projects/brivana/databases/(default)/documents/app_config/openapi"},
                     {"fields", ValueMap{{"env", ValueMap{{"stringValue", env}}}}}});
        f.proxy->script("GET", "app_config/openapi", RecordingProxy::Reply{200, documento});
        auto s = apri(QStringLiteral("fattura"));
        // The setting is waited for on its own, and then the proxy is let go quiet, so the state
        // is read after the answer has been taken in.
        QTRY_COMPARE(f.proxy->count("app_config/openapi"), 1);
        QVERIFY(f.proxy->waitIdle());
        QTEST(s->stato().produzione, "produzione");
    }

    // While a loader the issue depends on is out, no action runs.
    void noActionBeforeTheLoadersFinish()
    {
        utente(TipoSoggetto::forfettario);
        // A counter that does not exist yet is a normal answer and leads to number 1. The delay
        // keeps this one loader out while the rest can finish.
        RecordingProxy::Reply lenta{404, R"({"error":{"code":404,"message":"not found","status":"NOT_FOUND"}})"};
        lenta.delayMs = 600;
        f.proxy->script("GET", "/meta/fatture_2026", lenta, 1);
        // Built here and not through apri(), which would wait for the very loader this test wants
        // to catch unfinished.
        auto s = std::make_unique<SessioneEditorFattura>(QStringLiteral("fattura"),
                                                         PrefillFattura::perCliente(clienteForno()), d);
        QSignalSpy pronto(s.get(), &SessioneEditorFattura::prontoCambiato);
        s->apri();
        QVERIFY(!s->pronto());
        QVERIFY(!s->azioniAttive());
        // Edits are accepted while the session is loading; only the actions are held back. The
        // document is complete, so the early emetti() has no other reason to stop.
        s->imposta(&EditorFattura::attivitaId, QStringLiteral("consulenza"));
        s->applica([&](EditorFattura& e) { e.aggiungiRiga(riga(QStringLiteral("Consulenza"), 1, 300, 0, "N2.2")); });
        // Returns without a message or a question. Going on would mean issuing with a number that
        // is not known yet.
        TestWait::waitFor(s->emetti());
        QVERIFY(d->snacks.isEmpty());
        QVERIFY(d->domande.isEmpty());
        QTRY_VERIFY(s->pronto());
        QCOMPARE(pronto.last().first().toBool(), true);
        // The same call on the same document now goes through, which shows that the first one left
        // nothing behind.
        TestWait::waitFor(s->emetti());
        QVERIFY(leggiDoc(percorso(QStringLiteral("fatture_emesse/fatture_2026_1"))));
    }

    // An edit of the user is announced once a call, a repeated value too (the
    // screen redrew on every keystroke before), and an empty choice falls back.
    void editsAnnounceOnce_data()
    {
        QTest::addColumn<ModificaEditor>("modifica");
        QTest::addColumn<VerificaEditor>("verifica");
        QTest::addColumn<ModificaEditor>("prima"); // the state the edit starts from
        using S = SessioneEditorFattura;
        using E = const EditorFattura&;
        // The starting edit defaults to one that does nothing, so only the rows that need another
        // starting state give one.
        auto row = [](
                       const char* nome, ModificaEditor m, VerificaEditor v, ModificaEditor prima = [](S&) {}) {
            QTest::newRow(nome) << m << v << prima;
        };
        row(
            "field", [](S& s) { s.imposta(&EditorFattura::iban, QStringLiteral("IT60X")); },
            [](E e) { return e.iban == u"IT60X"; });
        const RigaFattura logo = riga(QStringLiteral("Logo"), 1, 90, 22);
        // The row is captured by copy, since the function is kept in the table and runs after this
        // one has returned. The inner lambda runs at once and can hold references.
        row(
            "operation", [=](S& s) { s.applica([&](EditorFattura& e) { e.aggiungiRiga(logo); }); },
            [](E e) { return !e.righe.isEmpty(); });
        row(
            "method", [](S& s) { s.setMetodo(QStringLiteral("MP08")); }, [](E e) { return e.metodo == u"MP08"; });
        // An empty choice means the default, MP05. The state starts from MP08 so that the fallback
        // is a real change and not the value that was there from the beginning.
        row(
            "no method", [](S& s) { s.setMetodo(QString()); }, [](E e) { return e.metodo == u"MP05"; },
            [](S& s) { s.setMetodo(QStringLiteral("MP08")); });
        row(
            "term", [](S& s) { s.setTermine(QStringLiteral("rate")); }, [](E e) { return e.termine == u"rate"; });
        // Falls back to immediate payment, again from another term set beforehand.
        row(
            "no term", [](S& s) { s.setTermine(QString()); }, [](E e) { return e.termine == u"immediata"; },
            [](S& s) { s.setTermine(QStringLiteral("rate")); });
        row(
            "activity", [](S& s) { s.setAttivitaId(QStringLiteral("consulenza")); },
            [](E e) { return e.attivitaId == QStringLiteral("consulenza"); });
        // The activity has no default to fall back to, so an empty choice clears it to no value,
        // not to an empty text.
        row(
            "no activity", [](S& s) { s.setAttivitaId(QString()); }, [](E e) { return !e.attivitaId; },
            [](S& s) { s.setAttivitaId(QStringLiteral("consulenza")); });
    }

    void editsAnnounceOnce()
    {
        QFETCH(ModificaEditor, modifica);
        QFETCH(VerificaEditor, verifica);
        QFETCH(ModificaEditor, prima);
        // The session is not opened, so no loader runs and the announcements counted below come
        // from the edits alone.
        SessioneEditorFattura s(QStringLiteral("fattura"), {}, d);
        // Runs before the spy exists, so its own announcement is not counted.
        prima(s);
        QSignalSpy cambiato(&s, &SessioneEditorFattura::cambiato);
        modifica(s);
        QVERIFY(verifica(s.stato()));
        QCOMPARE(cambiato.count(), 1);
        // The same edit again, with a value that is already there, must be announced too. Leaving
        // out unchanged values would give 1 here and not 2. Adding a row really adds a second one,
        // and its check holds for both.
        modifica(s);
        QVERIFY(verifica(s.stato()));
        QCOMPARE(cambiato.count(), 2);
    }
};

// The editor's session is tested without its screen, so an application object without a graphical
// interface is enough and no display is needed.
QTEST_GUILESS_MAIN(TestSessioneEditor)
#include "test_sessione_editor.moc"
