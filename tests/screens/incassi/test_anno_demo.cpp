// The collections, schedule, statement and reconciliation pages over the demo
// year, as its user sees them; the pictures land in the build folder.
#include "support/backend_fixture.h"
#include "support/local_backend_process.h"
#include "support/recording_proxy.h"
#include "support/service_test.h"
#include "support/ui_test.h"
#include "screens/scadenze/scadenze_test_support.h"

#include "backend/rest_backend.h"
#include "platform/file_dialogs.h"
#include "platform/platform.h"
#include "core/fatture/dettaglio_fattura.h"
#include "screens/incassi/estratto_cliente_screen.h"
#include "screens/incassi/estratto_fatture_model.h"
#include "screens/incassi/incassi_screen.h"
#include "screens/incassi/riconciliazione_screen.h"
#include "screens/scadenzario/scadenzario_fatture_screen.h"
#include "screens/scadenzario/scadenze_model.h"
#include "services/anagrafica/clienti_service.h"
#include "services/fatture/fatture_emesse_service.h"
#include "services/scadenzario/scadenzario_service.h"

#include <QFile>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace TestUi;

namespace {

// The account every test signs in with; it has to exist in the seed file that initTestCase loads.
const QString kEmailDemo = QStringLiteral("forfettario@brivana.local");
const QString kPasswordDemo = QStringLiteral("demo-forfettario-2026");

// Reads a field as trimmed text, with a null value as an empty string, so that numbers and VAT
// numbers can be compared without separate null checks.
QString testoDi(const ValueMap& m, QStringView chiave)
{
    const Value v = m.value(chiave);
    return v.isNull() ? QString() : v.textForm().trimmed();
}

// One issued invoice of the demo as its stored records tell it, worked out by hand:
// the credit notes naming it (number and date) come off its total; it is reversed
// when they take the whole of it.
struct FatturaAttesa
{
    // note adds up the credit notes as a positive amount, while nota keeps the number of just one
    // of them. incassato is what has come in, net of the notes when the invoice is paid.
    QString numero;
    QString piva;
    double totale = 0;
    double note = 0;
    QString nota;
    double incassato = 0;
    bool pagata = false;
    // Half a cent absorbs rounding in the doubles: 100.00 with notes of 100.00 is reversed, with
    // notes of 99.99 it is not. The first test keeps an invoice of zero without notes from
    // counting as reversed.
    bool stornata() const { return note > 0 && totale - note < 0.005; }
};

// Works out the expected figures from the raw records, apart from the code under test. For each
// invoice it scans the whole list again for credit notes that name it, so the order of the records
// does not matter for the sums.
QList<FatturaAttesa> attese(const QList<ValueMap>& emesse)
{
    QList<FatturaAttesa> out;
    for (const ValueMap& r : emesse) {
        // TD04 is the credit note type of the Italian electronic invoice. Such records get no
        // entry of their own; the inner loop takes them off the invoice they name.
        if (testoDi(r, u"tipoDocumento").startsWith(u"TD04"))
            continue;
        FatturaAttesa a;
        a.numero = testoDi(r, u"numero");
        a.piva = testoDi(r.value(u"payload").toMap().value(u"cessionario").toMap(), u"piva");
        a.totale = r.value(u"totale").toDouble(0);
        // A pagata that is not a boolean counts as unpaid.
        a.pagata = r.value(u"pagata").isBool() && r.value(u"pagata").toBool();
        double acconti = 0;
        for (const Value& v : r.value(u"acconti").toList())
            acconti += v.toMap().value(u"importo").toDouble(0);
        // The day is taken in local time: 23:00 UTC on 9 March is already 10 March in a UTC+1
        // zone, and the wrong day would lose the match with the credit note below.
        const QDate giorno = r.value(u"data").toDateTime().toLocalTime().date();
        for (const ValueMap& n : emesse) {
            const ValueMap collegata = n.value(u"payload").toMap().value(u"fatturaCollegata").toMap();
            if (!testoDi(n, u"tipoDocumento").startsWith(u"TD04") || testoDi(collegata, u"numero") != a.numero)
                continue;
            // The first ten characters are the yyyy-MM-dd part, so a time after it does no harm. A
            // note without a readable date matches by number alone; with one, the day must agree
            // too, which tells apart equal numbers from different years.
            const QDate data = QDate::fromString(testoDi(collegata, u"data").left(10), Qt::ISODate);
            if (data.isValid() && data != giorno)
                continue;
            // The absolute value lets a note stored with either sign reduce the invoice. Several
            // notes add up, but only the first number found is kept.
            a.note += std::abs(n.value(u"totale").toDouble(0));
            if (a.nota.isEmpty())
                a.nota = testoDi(n, u"numero");
        }
        // A paid invoice has brought in its total less the notes, never below zero: 1000 with a
        // note of 200 gives 800. An unpaid one has brought in only its part payments.
        a.incassato = a.pagata ? std::max(a.totale - a.note, 0.0) : acconti;
        out << a;
    }
    return out;
}

} // namespace

class TestAnnoDemo : public QObject
{
    Q_OBJECT

    BackendFixture f;
    // Holds the bank statement written by riconciliazione() and is removed with its content when
    // the test object goes.
    QTemporaryDir m_dir;
    // The window of the running test; mostra() replaces it and cleanup() drops it.
    std::unique_ptr<QWidget> m_window;

    // Shows a screen in a new window and hands it back with its own type. The old window goes
    // first, because a plain assignment would build the new one while the old was still alive. Use
    // the result only until the next mostra() or cleanup().
    template <typename S> S* mostra(S* screen, QSize size = QSize(1280, 800))
    {
        m_window.reset();
        m_window = finestra(screen, size);
        settle();
        return screen;
    }

private Q_SLOTS:
    void initTestCase()
    {
        installTheme();
        QVERIFY2(f.start(LocalBackendProcess::demoSeedFile()), qPrintable(f.error));
    }

    // Signs in again after each reset, before any page is built, so that every test starts as the
    // demo user.
    void init()
    {
        f.reset();
        TestWait::waitFor(RestBackend::instance().auth().signIn(kEmailDemo, kPasswordDemo));
    }

    // Qt Test calls this even after a failed check has left the test early, so no window stays
    // open while the next init() resets the backend.
    void cleanup() { m_window.reset(); }

    void incassi()
    {
        auto* s = mostra(new IncassiScreen);
        QTRY_VERIFY_WITH_TIMEOUT(s->caricato(), 30000);
        QVERIFY(!s->incassi().isEmpty());
        settleLayouts();
        QVERIFY(screenshot(s, QStringLiteral("demo_incassi_menu")));
        s->setFiltro(IncassiScreen::Filtro::elenco);
        // The list pointer is tested before its model is read. Equal counts mean that every
        // collection has its row, so the picture does not catch a half-filled list.
        QTRY_VERIFY_WITH_TIMEOUT(s->listaIncassi() && s->listaIncassi()->model()->rowCount() == s->incassi().size(),
                                 30000);
        settleLayouts();
        QVERIFY(screenshot(s, QStringLiteral("demo_incassi_elenco")));
        s->setFiltro(IncassiScreen::Filtro::fatture);
        // There is no row count to compare for this filter, so the page counts as ready when the
        // proxy has no more traffic.
        QVERIFY(f.proxy->waitIdle(30000));
        settleLayouts();
        QVERIFY(screenshot(s, QStringLiteral("demo_incassi_fatture")));
        for (const auto& [filtro, nome] :
             {std::pair{IncassiScreen::Filtro::fattureInviate, "demo_incassi_inviate"},
              std::pair{IncassiScreen::Filtro::fattureRicevute, "demo_incassi_ricevute"}}) {
            s->setFiltro(filtro);
            QVERIFY(f.proxy->waitIdle(30000));
            settleLayouts();
            QVERIFY(screenshot(s, QString::fromLatin1(nome)));
        }
    }

    void scadenzario()
    {
        auto* s = mostra(new ScadenzarioFattureScreen(0));
        // Being loaded is not enough: at least one row must be there, or the picture would show an
        // empty schedule.
        QTRY_VERIFY_WITH_TIMEOUT(s->caricato() && s->modello()->rowCount() > 0, 30000);
        settleLayouts();
        QVERIFY(screenshot(s, QStringLiteral("demo_scadenzario")));
        // Further down the year the summary has scrolled away with the first invoices.
        s->scorrimento()->verticalScrollBar()->setValue(s->scorrimento()->verticalScrollBar()->maximum() / 2);
        settleLayouts();
        QVERIFY(screenshot(s, QStringLiteral("demo_scadenzario_scorso")));
        s->setTab(1);
        QTRY_VERIFY_WITH_TIMEOUT(s->caricato(), 30000);
        settleLayouts();
        QVERIFY(screenshot(s, QStringLiteral("demo_scadenzario_da_pagare")));
    }

    void estrattoCliente()
    {
        auto clienti = ClientiService::instance().watchClienti();
        const QList<ClienteAnagrafica> tutti = primoValore(*clienti);
        auto emesse = ScadenzarioService::instance().watchEmesse();
        const QList<ScadenzaFattura> fatture = primoValore(*emesse).voci;
        // The client with the most issued invoices by VAT number makes the fullest page.
        std::optional<ClienteAnagrafica> scelto;
        // Starting from zero with a strict comparison means a client without invoices is never
        // chosen and a tie keeps the earlier one: counts of 2, 5 and 5 pick the second client.
        int migliore = 0;
        for (const ClienteAnagrafica& c : tutti) {
            const QString piva = c.piva.value_or(QString()).trimmed();
            if (piva.isEmpty())
                continue;
            int n = 0;
            // The condition is a bool, so each matching invoice adds 1. payload() is tested first
            // because it may be empty.
            for (const ScadenzaFattura& s : fatture)
                n += s.payload() &&
                     s.payload()->value(u"cessionario").toMap().value(u"piva").toString().trimmed() == piva;
            if (n > migliore) {
                migliore = n;
                scelto = c;
            }
        }
        QVERIFY(scelto);
        auto* s = mostra(new EstrattoClienteScreen(*scelto, false));
        QTRY_VERIFY_WITH_TIMEOUT(s->caricato(), 30000);
        settleLayouts();
        QVERIFY(screenshot(s, QStringLiteral("demo_estratto_cliente")));
    }

    // The statement of a client with a reversed invoice, against the seed's own records: the reversed
    // invoice reads "Stornata" with its note's number, is neither collected nor owed, and the detail's
    // residual of every invoice is the statement's.
    void statementOfAClientWithAReversedInvoice()
    {
        auto registro = FattureEmesseService::instance().streamEmesse();
        const QList<FatturaAttesa> tutte = attese(primoValore(*registro));
        QString piva;
        // The first reversed invoice with a VAT number decides the client; without one no client
        // could be looked up.
        for (const FatturaAttesa& a : tutte) {
            if (a.stornata() && !a.piva.isEmpty()) {
                piva = a.piva;
                break;
            }
        }
        QVERIFY2(!piva.isEmpty(), "the demo year has no reversed invoice of a client with a VAT number");
        double dovuto = 0;
        double incassato = 0;
        QHash<QString, QString> stornate;
        // Sums all invoices of that client. A reversed one adds nothing to what is owed. An open
        // one of 1000 with 300 paid in and a note of 200 adds 300 to incassato and 500 to dovuto.
        for (const FatturaAttesa& a : tutte) {
            if (a.piva != piva)
                continue;
            incassato += a.incassato;
            if (a.stornata())
                stornate.insert(a.numero, a.nota);
            else if (!a.pagata)
                dovuto += std::max(a.totale - a.incassato - a.note, 0.0);
        }

        auto clienti = ClientiService::instance().watchClienti();
        std::optional<ClienteAnagrafica> cliente;
        for (const ClienteAnagrafica& c : primoValore(*clienti))
            if (c.piva.value_or(QString()).trimmed() == piva)
                cliente = c;
        QVERIFY(cliente);
        auto* s = mostra(new EstrattoClienteScreen(*cliente, false));
        QTRY_VERIFY_WITH_TIMEOUT(s->caricato(), 30000);
        const EstrattoCliente& e = *s->estratto();
        // Amounts are compared within half a cent, and a failure prints the figure of the page.
        QVERIFY2(qAbs(e.daIncassare - dovuto) < 0.005, qPrintable(QString::number(e.daIncassare, 'f', 2)));
        QVERIFY2(qAbs(e.incassato - incassato) < 0.005, qPrintable(QString::number(e.incassato, 'f', 2)));

        auto* elenco = s->findChild<QListView*>();
        QVERIFY(elenco);
        int lette = 0;
        for (int i = 0; i < elenco->model()->rowCount(); ++i) {
            const QModelIndex ix = elenco->model()->index(i, 0);
            // Cuts the fixed prefix off the title, so "Fattura n. 12" gives "12", the key used in
            // stornate.
            const QString numero =
                ix.data(EstrattoFattureModel::RuoloTitolo).toString().mid(QStringLiteral("Fattura n. ").size());
            const QString stato = ix.data(EstrattoFattureModel::RuoloStato).toString();
            if (stornate.contains(numero)) {
                QVERIFY2(stato.endsWith(QStringLiteral(" · Stornata (nota di credito n. ") + stornate.value(numero) +
                                        u')'),
                         qPrintable(stato));
                QVERIFY(!ix.data(EstrattoFattureModel::RuoloSollecita).toBool());
                ++lette;
            }
            QVERIFY2(!stato.contains(u"Incassata") || !stornate.contains(numero), qPrintable(stato));
        }
        // Without this count a reversed invoice absent from the list would pass unnoticed, since
        // the loop only checks rows it finds.
        QCOMPARE(lette, stornate.size());
        // Inside this loop f is an invoice and hides the fixture member of the same name.
        for (const ScadenzaFattura& f : e.fatture)
            QVERIFY2(qAbs(DettaglioFattura(f.toDettaglioMap()).residuo() - f.residuo()) < 0.005,
                     qPrintable(f.numero().value_or(QString())));
        settleLayouts();
        QVERIFY(screenshot(s, QStringLiteral("demo_estratto_stornata")));
    }

    void riconciliazione()
    {
        // A bank statement that pays a few of the year's open invoices ten days after their date.
        auto emesse = ScadenzarioService::instance().watchEmesse();
        // QIF is a plain text format: D is the date, T the amount, P the payee, and ^ ends a
        // record.
        QByteArray qif("!Type:Bank\n");
        int n = 0;
        for (const ScadenzaFattura& s : primoValore(*emesse).voci) {
            // Takes at most four invoices, and only those still open and dated, since the date and
            // the residual go into the record.
            if (s.saldata() || !s.hasData || n == 4)
                continue;
            // An invoice of 10 March becomes a payment of 20 March, written month first as 03/20
            // and the two-digit year.
            const QDate d = s.data.date().addDays(10);
            qif += "D" + d.toString(QStringLiteral("MM/dd/yy")).toLatin1() + "\nT" +
                   QByteArray::number(s.residuo(), 'f', 2) + "\nPBonifico " + s.controparte().toUtf8() + "\n^\n";
            ++n;
        }
        // A bank charge going out, so the statement also holds a movement that pays none of these
        // invoices.
        qif += "D12/01/" + QByteArray::number(QDate::currentDate().year() % 100) + "\nT-42.00\nPCommissioni\n^\n";
        const QString path = m_dir.filePath(QStringLiteral("estratto.qif"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(qif);
        // Closing writes the buffered data to disk before the page opens the file.
        file.close();
        // The answer must be queued and the dialogs installed before the import button is clicked.
        // install() receives the object in a unique_ptr, so the raw pointer is not to be deleted
        // here.
        auto* dialogs = new ScriptedFileDialogs;
        dialogs->openAnswers << path;
        Platform::install(std::unique_ptr<FileDialogs>(dialogs));
        auto* s = mostra(new RiconciliazioneScreen);
        clic(s->bottoneImporta());
        QVERIFY(ScadenzeTest::finisciProgresso(f, s));
        QTRY_VERIFY_WITH_TIMEOUT(s->importato() && !s->occupato(), 30000);
        settleLayouts();
        QVERIFY(screenshot(s, QStringLiteral("demo_riconciliazione")));
    }
};

QTEST_MAIN(TestAnnoDemo)
#include "test_anno_demo.moc"
