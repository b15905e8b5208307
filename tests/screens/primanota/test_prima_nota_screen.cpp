// The cash book over the local backend: movements added, edited and deleted
// through the dialog, the opening band and dialog, the CSV export.
#include "support/screens_fixture.h"
#include "support/service_test.h"
#include "support/ui_test.h"
#include "screens/primanota/righe_dipinte.h"

#include "platform/file_dialogs.h"
#include "platform/platform.h"
#include "screens/primanota/dialogo_apertura.h"
#include "screens/primanota/dialogo_movimento.h"
#include "screens/primanota/prima_nota_model.h"
#include "screens/primanota/prima_nota_screen.h"
#include "services/primanota/prima_nota_service.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_chip.h"
#include "widgets/bv_fascia.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace TestUi;

namespace {

// Works the cash book by clicks and typed text, then reads the result back through
// PrimaNotaService, so the checks cover the stored data as well as the screen. The two free
// functions write and read the register without the screen and wait for the service, which lets a
// test prepare its data before apri loads it. Before each test the fixture is reset, a user
// registered and a scripted file dialog installed, whose answer the export test supplies. Dialogs
// are looked up as overlays of m_screen.
QString movimento(double importo, bool entrata, const QDate& giorno, const QString& conto = QStringLiteral("cassa"))
{
    MovimentoPrimaNota m;
    m.data = QDateTime(giorno, QTime(9, 0));
    m.descrizione = QStringLiteral("Prelievo");
    m.importo = importo;
    m.entrata = entrata;
    m.contoId = conto;
    return TestWait::waitFor(PrimaNotaService::instance().add(m));
}

// Asks the service anew at each call, so a QTRY_COMPARE around it keeps polling until a write has
// arrived.
QList<MovimentoPrimaNota> registro2026()
{
    return TestWait::waitFor(PrimaNotaService::instance().leggi(2026));
}

} // namespace

class TestPrimaNotaScreen : public QObject
{
    Q_OBJECT

    ScreensFixture fx;
    PrimaNotaScreen* m_screen = nullptr;
    // Borrowed: the object belongs to Platform once init has moved it there. A new one before each
    // test keeps answers and suggested names from leaking into the next.
    ScriptedFileDialogs* m_dialoghi = nullptr;
    // Deleted with the exported file when the test object is destroyed.
    QTemporaryDir m_dir;

    // Movements and opening balances needed at the first load have to be stored before this call.
    void apri()
    {
        m_screen = new PrimaNotaScreen;
        fx.mostra(m_screen);
        QTRY_VERIFY_WITH_TIMEOUT(!m_screen->inCaricamento(), 20000);
        settle();
    }

    template <typename T> T* trova(const QString& nome) const { return m_screen->findChild<T*>(nome); }

    DialogoMovimento* dialogoMovimento()
    {
        DialogoMovimento* d = nullptr;
        // On failure QTRY_VERIFY does a plain return, which a function returning a pointer does
        // not allow; the lambda takes that return. After a timeout the test is marked as failed
        // and the result is null.
        [&] { QTRY_VERIFY((d = overlay<DialogoMovimento>(m_screen))); }();
        return d;
    }

    // Just clicks, without waiting for the dialog to close, because a refused form stays open. The
    // caller either reads the message or waits for the overlay to go.
    void salvaMovimento(DialogoMovimento* d) { clic(pulsante(d, QStringLiteral("Salva"))); }

    // Waits for the row of `id` to be shown, then clicks it.
    void clicRiga(const QString& id)
    {
        // The list is tested before it is used, since an empty register shows vuotoPrimaNota
        // instead, and after a save the row may arrive later than the dialog closes.
        QTRY_VERIFY(m_screen->lista() && RigheDipinte::indice(m_screen->lista(), id).isValid());
        settleLayouts();
        RigheDipinte::clic(m_screen->lista(), RigheDipinte::indice(m_screen->lista(), id));
    }

    QLineEdit* campo(QWidget* root, const QString& nome) { return root->findChild<BvCampo*>(nome)->edit(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(fx.start(), qPrintable(fx.error));
        QVERIFY(m_dir.isValid());
    }

    void init()
    {
        fx.reset();
        fx.registra(true);
        auto d = std::make_unique<ScriptedFileDialogs>();
        // The plain pointer is taken before the move, which leaves d null.
        m_dialoghi = d.get();
        Platform::install(std::move(d));
    }

    void aggiungeModificaElimina()
    {
        apri();
        QVERIFY(trova<QWidget>(QStringLiteral("vuotoPrimaNota")));
        clic(trova<QPushButton>(QStringLiteral("nuovoMovimento")));
        DialogoMovimento* d = dialogoMovimento();
        // Saves the untouched form. The missing description is what gets reported, and the dialog
        // stays open, so d can be filled in and saved again.
        salvaMovimento(d);
        QCOMPARE(d->messaggio(), QStringLiteral("Serve una descrizione: fra sei mesi deve dirti ancora qualcosa."));
        scrivi(campo(d, QStringLiteral("descrizione")), QStringLiteral("Cancelleria"));
        // The point is a decimal mark here, while in "1.234,50" further down it parts the
        // thousands; the field has to read both.
        scrivi(campo(d, QStringLiteral("importo")), QStringLiteral("12.50"));
        salvaMovimento(d);
        QTRY_VERIFY(!overlay<DialogoMovimento>(m_screen));
        QTRY_COMPARE(registro2026().size(), 1);
        const MovimentoPrimaNota salvato = registro2026().first();
        QCOMPARE(salvato.importo, 12.5); // not 1250
        // Neither the direction nor the account was chosen in the dialog, so these checks fix its
        // defaults: money out, from cassa.
        QVERIFY(!salvato.entrata);
        QCOMPARE(salvato.contoId, QStringLiteral("cassa"));

        clicRiga(salvato.id);
        // The first dialog has closed, so its pointer is of no more use and the new one is looked
        // up.
        d = dialogoMovimento();
        QCOMPARE(d->title(), QStringLiteral("Modifica movimento"));
        QCOMPARE(campo(d, QStringLiteral("importo"))->text(), QStringLiteral("12,50"));
        // A minus sign is refused: the direction is held in entrata, and the amount stays
        // positive.
        scrivi(campo(d, QStringLiteral("importo")), QStringLiteral("-5"));
        salvaMovimento(d);
        QCOMPARE(d->messaggio(), QStringLiteral("Importo non valido."));
        scrivi(campo(d, QStringLiteral("importo")), QStringLiteral("1.234,50"));
        salvaMovimento(d);
        QTRY_VERIFY(!overlay<DialogoMovimento>(m_screen));
        QTRY_COMPARE(registro2026().first().importo, 1234.5);

        // The id read before the edit still finds the row, so editing must keep the record's id.
        clicRiga(salvato.id);
        d = dialogoMovimento();
        clic(pulsante(d, QStringLiteral("Elimina")));
        BvDialog* conferma = nullptr;
        // BvDialog is a general type, so the title is part of the wait; another overlay is not
        // taken for the confirmation.
        QTRY_VERIFY((conferma = overlay<BvDialog>(m_screen)) && conferma->title() == u"Eliminare il movimento?");
        clic(pulsante(conferma, QStringLiteral("Elimina")));
        QTRY_VERIFY(!overlay<DialogoMovimento>(m_screen));
        QTRY_COMPARE(registro2026().size(), 0);
        QTRY_VERIFY(trova<QWidget>(QStringLiteral("vuotoPrimaNota")));
    }

    void righeAutomaticheBloccate()
    {
        // Stores a paid F24 straight in the database and adds no movement, so the single row
        // expected below can come only from that document.
        TestWait::waitFor(fiscalDb().addDoc(QStringLiteral("users/") + uidCorrente() + QStringLiteral("/f24"),
                                            ValueMap{{"data", RestTimestamp::fromDateTime(
                                                                  QDateTime(QDate(2026, 1, 10), QTime(9, 0)))},
                                                     {"totale", 420.0},
                                                     {"pagato", true}}));
        apri();
        QCOMPARE(m_screen->lista()->model()->rowCount(), 1);
        RigheDipinte::clic(m_screen->lista(), m_screen->lista()->model()->index(0, 0));
        settle();
        QVERIFY(!overlay<DialogoMovimento>(m_screen));
        QCOMPARE(m_screen->lista()->model()->index(0, 0).data(PrimaNotaModel::RuoloDescrizione).toString(),
                 QString::fromUtf8("F24 — imposte e contributi"));
    }

    void aperturaDialogo_data()
    {
        QTest::addColumn<QString>("scritto");
        QTest::addColumn<QString>("messaggio");
        // Not looked at when a message is expected, as the test returns before the comparison;
        // -1.0 just fills the column.
        QTest::addColumn<double>("salvato");
        QTest::newRow("not a number") << "12a" << QString::fromUtf8("Il valore di \"Cassa\" non è un numero.") << -1.0;
        // Clearing the field overrides the proposed 500,00 with a stored zero.
        QTest::newRow("empty is zero") << "" << QString() << 0.0;
        QTest::newRow("italian thousands") << "1.234,50" << QString() << 1234.5;
        QTest::newRow("english decimals") << "12.50" << QString() << 12.5;
    }
    void aperturaDialogo()
    {
        QFETCH(QString, scritto);
        QFETCH(QString, messaggio);
        QFETCH(double, salvato);
        // A receipt of 500 in 2025 closes that year at 500,00, which the band then proposes as the
        // opening of 2026.
        movimento(500, true, QDate(2025, 6, 1));
        apri();
        auto* fascia = trova<BvFascia>(QStringLiteral("fasciaApertura"));
        QVERIFY(fascia->text().startsWith(
            QString::fromUtf8("Saldo iniziale 2026 proposto: 500,00\u00a0€ — è la chiusura del 2025.")));
        // The balance column already starts from the proposal.
        QVERIFY(trova<QWidget>(QStringLiteral("cifraSaldoFinale")));
        clic(trova<BvChip>(QStringLiteral("aperturaCorreggi")));
        DialogoApertura* d = nullptr;
        QTRY_VERIFY((d = overlay<DialogoApertura>(m_screen)));
        QCOMPARE(campo(d, QStringLiteral("saldo:cassa"))->text(), QStringLiteral("500,00"));
        scrivi(campo(d, QStringLiteral("saldo:cassa")), scritto);
        clic(pulsante(d, QStringLiteral("Salva")));
        if (!messaggio.isEmpty()) {
            QCOMPARE(d->messaggio(), messaggio);
            QVERIFY(overlay<DialogoApertura>(m_screen));
            // A write still on its way could be missed, so the check that nothing was stored waits
            // for the proxy to be idle.
            QVERIFY(fx.backend.proxy->waitIdle());
            QVERIFY(!TestWait::waitFor(PrimaNotaService::instance().saldiApertura(2026)));
            return;
        }
        QTRY_VERIFY(!overlay<DialogoApertura>(m_screen));
        std::optional<SaldiConti> s;
        // The dialog may close before the balances are stored, so each try asks again. has_value
        // also tells a stored 0.0, as in the row with the empty field, from no opening at all.
        QTRY_VERIFY((s = TestWait::waitFor(PrimaNotaService::instance().saldiApertura(2026))).has_value());
        QCOMPARE(s->valore(QStringLiteral("cassa")), salvato);
        QTRY_VERIFY(trova<BvChip>(QStringLiteral("aperturaModifica")));
    }

    void vaBeneConfermaLaProposta()
    {
        movimento(500, true, QDate(2025, 6, 1));
        movimento(30, false, QDate(2025, 7, 1), QString()); // unattributed: saved under its reserved key
        apri();
        clic(pulsante(m_screen, QStringLiteral("Va bene")));
        // This chip replaces aperturaCorreggi once the opening is stored, so the balances can then
        // be read without retrying.
        QTRY_VERIFY(trova<BvChip>(QStringLiteral("aperturaModifica")));
        const std::optional<SaldiConti> s = TestWait::waitFor(PrimaNotaService::instance().saldiApertura(2026));
        QCOMPARE(s->valore(QStringLiteral("cassa")), 500.0);
        // Each account keeps its own balance, here -30 under the empty id, while the band shows
        // the sum: 500 - 30 = 470,00.
        QCOMPARE(s->valore(QString()), -30.0);
        QCOMPARE(trova<BvFascia>(QStringLiteral("fasciaApertura"))->text(),
                 QString::fromUtf8("Saldo iniziale 2026: 470,00\u00a0€"));
    }

    void esporta()
    {
        SaldiConti apertura;
        apertura.imposta(QStringLiteral("cassa"), 100);
        TestWait::waitFor(PrimaNotaService::instance().salvaSaldiApertura(2026, apertura));
        movimento(50, true, QDate(2026, 1, 5));
        apri();
        // The opening of 100 plus the 50 received gives 150,00 on the screen.
        QCOMPARE(m_screen->lista()->model()->index(0, 0).data(PrimaNotaModel::RuoloSaldo).toString(),
                 QString::fromUtf8("150,00\u00a0€"));
        const QString percorso = m_dir.filePath(QStringLiteral("prima_nota.csv"));
        // The answer has to be queued before the click, because the scripted dialog replies in
        // place of a user.
        m_dialoghi->saveAnswers.append(percorso);
        clic(trova<BvChip>(QStringLiteral("esportaCsv")));
        QVERIFY(aspettaSnack(m_screen, QStringLiteral("Esportate 1 righe.")));
        QCOMPARE(m_dialoghi->suggestedNames, QStringList{QStringLiteral("prima_nota_2026.csv")});
        QFile file(percorso);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray dati = file.readAll();
        // The file opens with the UTF-8 byte order mark. The literal is split after it because D
        // and a are hexadecimal digits and would be read as part of the \xBF escape.
        QVERIFY(dati.startsWith("\xEF\xBB\xBF"
                                "Data;Descrizione;Conto;Origine;Riferimento;Entrata;Uscita;Saldo\n"));
        // The file's balance starts from zero, the screen's from the opening.
        QVERIFY2(dati.endsWith(";50,00;;50,00\n"), dati.constData());

        clic(trova<BvChip>(QStringLiteral("filtro:uscite")));
        clic(trova<BvChip>(QStringLiteral("esportaCsv")));
        QVERIFY(aspettaSnack(m_screen, QString::fromUtf8("Non c'è niente da esportare con questi filtri.")));
        // The only movement is money in, so this filter leaves nothing to export and no file name
        // is asked for: the count stays at the one from the first export.
        QCOMPARE(m_dialoghi->suggestedNames.size(), 1);
        settle();
        QVERIFY(
            testo(m_screen, QString::fromUtf8("Saldo iniziale 2026: 100,00\u00a0€ (non applicato: stai guardando il "
                                              "registro filtrato)")));
    }
};

QTEST_MAIN(TestPrimaNotaScreen)
#include "test_prima_nota_screen.moc"
