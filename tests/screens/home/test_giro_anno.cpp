// A company's year toured through every entry of the sidebar, offscreen against
// the local backend loaded with a generated year: the issued records, the
// register, the client registry and the cash book are read once for the whole
// tour, and an invoice issued, a payment and a credit note made on the way, a
// client saved and a cash-book entry added, changed and removed, show at once,
// without a read of the year.
#include "support/backend_fixture.h"
#include "support/ui_test.h"

#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "localbackend/seed/anno_azienda.h"
#include "platform/clock.h"
#include "screens/fatture/fatture_model.h"
#include "screens/fatture/lista_documenti_view.h"
#include "screens/home/home_shell_desktop.h"
#include "screens/home/voce_sidebar.h"
#include "services/anagrafica/clienti_service.h"
#include "services/comuni/primo_valore.h"
#include "services/fatture/fatture_emesse_service.h"
#include "services/primanota/prima_nota_service.h"
#include "services/scadenzario/scadenzario_service.h"
#include "support/wait_for.h"
#include "theme/brivana_theme.h"
#include "widgets/bv_animazioni.h"

#include <QTemporaryDir>
#include <QTest>

// Counts the collection queries a client sends while it moves through the shell, to show that
// screens share data already held and that writes reach it without a new query. A recording proxy
// sits between client and backend, and letture counts matching requests in its log. One shell, one
// session and one log serve all the slots and nothing clears them between slots, so the expected
// counts are totals since the start. vaiA waits for the proxy to fall idle after each click, which
// makes a count taken afterwards final. The last slot issues documents and repeats the tour to
// show that the totals stay put.
class TestGiroAnno : public QObject
{
    Q_OBJECT

    BackendFixture f;
    // Holds the generated seed file and removes it when the test object goes.
    QTemporaryDir m_cartella;
    std::unique_ptr<QWidget> m_finestra;
    // Placed in m_finestra at the start, so it may be used just as long as that window lives.
    HomeShellDesktop* m_shell = nullptr;

    // The full reads of a collection of the user's the client sent.
    int letture(const char* collezione) const
    {
        // The closing quote is part of the pattern: without it a search for fatture would also
        // count the queries on fatture_emesse. The pattern has no space after the colon, so it
        // relies on compact JSON.
        const QByteArray nome = QByteArray("\"collectionId\":\"") + collezione + '"';
        int n = 0;
        for (const RecordingProxy::Request& r : f.proxy->requests)
            if (r.target.contains(":runQuery") && r.body.contains(nome))
                ++n;
        return n;
    }

    // Gives the position that vaiA needs, or -1 when no entry has this exact label.
    int voce(const QString& etichetta) const
    {
        for (int i = 0; i < m_shell->voci().size(); ++i)
            if (m_shell->voci().at(i)->etichetta() == etichetta)
                return i;
        return -1;
    }

    // Clicks an entry and returns once it is selected, its requests are answered and the layout
    // has settled.
    void vaiA(int i)
    {
        QTest::mouseClick(m_shell->voci().at(i), Qt::LeftButton);
        QTRY_COMPARE(m_shell->selezionato(), i);
        QVERIFY(f.proxy->waitIdle(30000));
        TestUi::settle();
    }

    // With twenty entries this makes twenty-one visits, as the first entry is opened again at the
    // end and must also find its data held.
    void giro()
    {
        for (int i = 0; i < m_shell->voci().size(); ++i)
            vaiA(i);
        vaiA(0);
    }

    // The list the shell shows, once it has its data.
    ListaDocumentiView* lista()
    {
        // findChild looks below the content and not at the content itself, so the cast covers the
        // case where the list is the whole screen. A list still loading counts as null, which lets
        // callers poll.
        auto* v = m_shell->contenuto()->findChild<ListaDocumentiView*>();
        if (!v)
            v = qobject_cast<ListaDocumentiView*>(m_shell->contenuto());
        return v && v->caricato() ? v : nullptr;
    }

    // The result is a copy, so callers ask again to see a change. It is empty both when the number
    // is missing and when no list is loaded; a check that a number is absent therefore needs a
    // loaded list first.
    std::optional<ScadenzaFattura> inLista(const QString& numero)
    {
        ListaDocumentiView* v = lista();
        if (!v)
            return std::nullopt;
        for (int i = 0; i < v->modello()->rowCount(); ++i)
            if (v->modello()->fattura(i).numero().value_or(QString()) == numero)
                return v->modello()->fattura(i);
        return std::nullopt;
    }

    static DatiEmissione emissione(const QString& numero, bool nota)
    {
        DatiEmissione d;
        d.cliente.denominazione = QStringLiteral("Cliente del giro");
        d.cliente.piva = QStringLiteral("01234567890");
        d.cliente.nazione = QStringLiteral("IT");
        d.cliente.codiceDestinatario = QStringLiteral("0000000");
        d.clienteNome = d.cliente.denominazione;
        // 22% VAT on 1000 gives 220.
        d.imponibile = 1000;
        d.imposta = 220;
        d.data = QDateTime(QDate(2026, 12, 15), QTime(9, 0));
        d.numero = numero;
        d.payload = ValueMap{{"numero", numero}, {"righe", ValueList{}}};
        d.sdiStatus = QStringLiteral("inviata");
        // The series and the document type go together: TD04 is a credit note and TD01 an ordinary
        // invoice in the electronic invoice format.
        d.serie = nota ? QStringLiteral("note_credito") : QStringLiteral("fatture");
        d.tipoDocumento = nota ? QStringLiteral("TD04") : QStringLiteral("TD01");
        return d;
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString seme = m_cartella.filePath(QStringLiteral("azienda.json"));
        QString errore;
        QVERIFY2(AnnoAzienda::scrivi(AnnoAzienda::kMinimo, seme, &errore), qPrintable(errore));
        QVERIFY2(f.start(seme), qPrintable(f.error));
        BvTheme::loadFonts(QStringLiteral(BRIVANA_BIN_DIR "/data/fonts"));
        BvAnimazioni::disattiva();
        // Set before the sign-in and before the shell is built, so that both start in the year the
        // seed covers. The documents issued later are dated 15 December, the day before.
        f.clock->setNow(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
        TestWait::waitFor(RestBackend::instance().auth().signIn(QString::fromLatin1(AnnoAzienda::kEmail),
                                                                QString::fromLatin1(AnnoAzienda::kPassword)));
        m_shell = new HomeShellDesktop;
        m_finestra = TestUi::finestra(m_shell, TestUi::kFinestra);
        QVERIFY(f.proxy->waitIdle(30000));
    }

    void cleanupTestCase()
    {
        // The window goes before the session, so no screen is left to react to the sign-out.
        m_finestra.reset();
        TestWait::waitFor(RestBackend::instance().auth().signOut());
    }

    void aTourReadsTheYearOnce()
    {
        QCOMPARE(m_shell->voci().size(), 20);
        giro();
        QCOMPARE(letture("fatture_emesse"), 1);
        QCOMPARE(letture("fatture"), 1);
        // Zero is accepted too: what matters here is that the payments are not read twice.
        QVERIFY(letture("incassi") <= 1);
        QCOMPARE(letture("clienti_anagrafica"), 1);
        QCOMPARE(letture("prima_nota"), 1);
    }

    void registryAndCashBookWritesShowAtOnce()
    {
        // Each call opens a new watch and takes its first value, as a newly opened screen would. A
        // stale first value would fail the checks, and a new query would show in the counts at the
        // end.
        const auto clienti = [] {
            QStringList nomi;
            for (const ClienteAnagrafica& c :
                 TestWait::waitFor(PrimoValore::di(ClientiService::instance().watchClienti())))
                nomi << c.denominazione;
            return nomi;
        };
        QVERIFY(!clienti().contains(u"Cliente scritto nel giro"));
        ClienteAnagrafica c;
        c.denominazione = QStringLiteral("Cliente scritto nel giro");
        c.piva = QStringLiteral("09876543210");
        c.nazione = QStringLiteral("IT");
        c.email = QStringLiteral("giro@example.it");
        const QString idCliente = TestWait::waitFor(ClientiService::instance().salvaCliente(c));
        QVERIFY(clienti().contains(u"Cliente scritto nel giro"));
        // The client just saved is found by VAT number, with no value given for the first
        // argument.
        QCOMPARE(TestWait::waitFor(
                     ClientiService::instance().emailCliente(std::nullopt, QStringLiteral("09876543210"))),
                 std::optional<QString>(QStringLiteral("giro@example.it")));
        TestWait::waitFor(ClientiService::instance().eliminaCliente(idCliente));
        QVERIFY(!clienti().contains(u"Cliente scritto nel giro"));

        const auto descrizioni = [] {
            // The entry added below is dated 10 December 2026, so it falls within the year asked
            // for here.
            QStringList d;
            for (const MovimentoPrimaNota& m : TestWait::waitFor(PrimaNotaService::instance().leggi(2026)))
                d << m.descrizione;
            return d;
        };
        MovimentoPrimaNota m;
        m.data = QDateTime(QDate(2026, 12, 10), QTime(9, 0));
        m.descrizione = QStringLiteral("Movimento del giro");
        m.importo = 50;
        m.contoId = QStringLiteral("cassa");
        const QString id = TestWait::waitFor(PrimaNotaService::instance().add(m));
        QVERIFY(descrizioni().contains(u"Movimento del giro"));
        m.descrizione = QStringLiteral("Movimento del giro, corretto");
        TestWait::waitFor(PrimaNotaService::instance().update(id, m));
        QVERIFY(descrizioni().contains(u"Movimento del giro, corretto"));
        // contains on a string list compares whole strings, so the corrected text does not count
        // as the old one. This shows that the update replaced the entry and did not add a second.
        QVERIFY(!descrizioni().contains(u"Movimento del giro"));
        TestWait::waitFor(PrimaNotaService::instance().remove(id));
        QVERIFY(!descrizioni().contains(u"Movimento del giro, corretto"));

        // Still the totals of the whole run: the single read made earlier has served all the
        // lookups above.
        QCOMPARE(letture("clienti_anagrafica"), 1);
        QCOMPARE(letture("prima_nota"), 1);
    }

    void ownWritesShowAtOnce()
    {
        const int emesse = voce(QStringLiteral("Fatture emesse"));
        const int note = voce(QStringLiteral("Nota di credito"));
        QVERIFY(emesse >= 0 && note >= 0);
        vaiA(emesse);
        QTRY_VERIFY(lista());
        // Meaningful because the list is loaded by now; before that inLista finds nothing whatever
        // the data.
        QVERIFY(!inLista(QStringLiteral("G/1")));

        const std::optional<QString> id = TestWait::waitFor(
            FattureEmesseService::instance().registraEmissione(emissione(QStringLiteral("G/1"), false)));
        // The id is needed below to mark this same invoice as paid.
        QVERIFY(id);
        QTRY_VERIFY(inLista(QStringLiteral("G/1")));
        QVERIFY(!inLista(QStringLiteral("G/1"))->pagata);

        TestWait::waitFor(ScadenzarioService::instance().segnaPagataById(*id, true, false));
        // Asked twice because each call gives a fresh copy; the first part also guards the
        // dereference while the list is being refreshed.
        QTRY_VERIFY(inLista(QStringLiteral("G/1")) && inLista(QStringLiteral("G/1"))->pagata);

        vaiA(note);
        QTRY_VERIFY(lista());
        QVERIFY(TestWait::waitFor(
            FattureEmesseService::instance().registraEmissione(emissione(QStringLiteral("NC/1"), true))));
        QTRY_VERIFY(inLista(QStringLiteral("NC/1")));

        // Neither the writes nor a second tour read the year again.
        giro();
        QCOMPARE(letture("fatture_emesse"), 1);
        QCOMPARE(letture("fatture"), 1);
        vaiA(emesse);
        QTRY_VERIFY(lista());
        // After the tour the entry is opened again, and the payment must still be there and not
        // just in the list that was on screen when it was made.
        QVERIFY(inLista(QStringLiteral("G/1")) && inLista(QStringLiteral("G/1"))->pagata);
        QCOMPARE(letture("fatture_emesse"), 1);
    }
};

QTEST_MAIN(TestGiroAnno)
#include "test_giro_anno.moc"
