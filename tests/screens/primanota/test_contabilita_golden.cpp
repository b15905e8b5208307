// The cash book and the cost centres of the ordinary regime's demo year, row
// by row, under each filter: what the screens show must stay what the golden
// files hold.
#include "support/backend_fixture.h"
#include "support/local_backend_process.h"
#include "support/service_test.h"
#include "support/ui_test.h"
#include "screens/primanota/righe_dipinte.h"

#include "platform/clock.h"
#include "screens/centri_costo/centri_costo_screen.h"
#include "screens/centri_costo/voci_centri_model.h"
#include "screens/primanota/dialogo_movimento.h"
#include "screens/primanota/prima_nota_model.h"
#include "screens/primanota/prima_nota_screen.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_cifra.h"
#include "widgets/bv_fascia.h"
#include "widgets/bv_interruttore.h"
#include "widgets/bv_label.h"
#include "widgets/bv_scelta.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>

using namespace TestUi;

namespace {

// Turns what the two screens show for the ordinary demo account into lines of text and compares
// them with stored files, one for each choice of filters. A test opens a screen, sets the filter
// by clicks and keys, collects the rows and figures and hands the text to confronta. Other tests
// open rows by mouse and keyboard, to tell those that can be edited from the locked ones. Signing
// in happens before each data row; afterwards the window is closed first and the session ended
// second.
const QString kGolden = QStringLiteral(BRIVANA_SOURCE_DIR "/tests/screens/primanota/golden/contabilita_demo/");

// One row as the screen shows it.
struct RigaMostrata
{
    // Left out of the golden text, as mostrato joins only the cells and the icon; the tests use it
    // to find the row again for a click or a tooltip.
    QString id;
    // Filled in the order of the model's roles from RuoloData to RuoloSaldo, so at(1) is the
    // description the tests search by.
    QStringList celle; // date, description, origin line, account, in, out, balance
    QString icona;     // "edit" or "lock"
};

} // namespace

class TestContabilitaGolden : public QObject
{
    Q_OBJECT

    BackendFixture f;
    std::unique_ptr<QWidget> m_window;
    // Borrowed from the window that m_window owns. Tests that use it call apri first, which
    // replaces the pointer along with the window.
    PrimaNotaScreen* m_screen = nullptr;

    void apri()
    {
        m_screen = new PrimaNotaScreen;
        m_window = finestra(m_screen, QSize(1280, 800));
        QTRY_VERIFY_WITH_TIMEOUT(!m_screen->inCaricamento(), 30000);
        settle();
        settleLayouts();
    }

    // Reads the model's roles, not pixels, in the order of its rows. Without a list view the
    // result is empty, and mostrato then writes just its four heading lines.
    QList<RigaMostrata> righe() const
    {
        QList<RigaMostrata> out;
        QListView* lista = m_screen->lista();
        if (!lista)
            return out;
        const QAbstractItemModel* m = lista->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            const QModelIndex i = m->index(r, 0);
            RigaMostrata riga;
            riga.id = i.data(BvModelloLista::RuoloId).toString();
            for (int ruolo = PrimaNotaModel::RuoloData; ruolo <= PrimaNotaModel::RuoloSaldo; ++ruolo)
                riga.celle << i.data(ruolo).toString();
            riga.icona = i.data(PrimaNotaModel::RuoloIcona).toString();
            out << riga;
        }
        return out;
    }

    // The tooltip over a row's edit or lock icon.
    QString suggerimentoIcona(const QString& id)
    {
        QListView* lista = m_screen->lista();
        const QModelIndex i = RigheDipinte::indice(lista, id);
        // Scrolling comes first because visualRect, used by punto, gives the row's place in the
        // viewport as it is scrolled at that moment.
        lista->scrollTo(i);
        // The pointer rests 14 + 18 = 32 pixels left of the row's right edge and 30 below its top.
        return RigheDipinte::suggerimento(lista, RigheDipinte::punto(lista, i, 14 + 18));
    }

    // The id has to come from righe(): for an unknown one indice returns an invalid index, and
    // there would be no row to click.
    void clicRiga(const QString& id)
    {
        QListView* lista = m_screen->lista();
        RigheDipinte::clic(lista, RigheDipinte::indice(lista, id));
    }

    // The name must belong to a figure that is on the screen, because the result of findChild is
    // used at once.
    QString cifra(const QString& nome) const { return m_screen->findChild<BvCifra*>(nome)->value(); }

    // What the screen shows, as the golden files write it.
    QString mostrato() const
    {
        QStringList righeTesto;
        righeTesto << QStringLiteral("Entrate: ") + cifra(QStringLiteral("cifraEntrate"))
                   << QStringLiteral("Uscite: ") + cifra(QStringLiteral("cifraUscite"))
                   << QStringLiteral("Saldo finale: ") + cifra(QStringLiteral("cifraSaldoFinale"))
                   << QStringLiteral("Fascia: ") +
                          m_screen->findChild<BvFascia*>(QStringLiteral("fasciaApertura"))->text();
        for (const RigaMostrata& r : righe())
            righeTesto << r.celle.join(QStringLiteral(" | ")) + QStringLiteral(" | ") + r.icona;
        // The closing newline gives one last empty string when confronta splits the text: "a\nb\n"
        // becomes three parts. A golden file therefore has to end with a newline too, or the
        // counts of lines differ.
        return righeTesto.join(u'\n') + u'\n';
    }

    // Chooses the account entry that reads `conto` as a user does: focus, arrow keys.
    void scegliConto(const QString& conto)
    {
        // Looks the combo up at each use instead of keeping a pointer, which would be stale once a
        // choice has rebuilt the filter bar.
        auto combo = [this] { return m_screen->findChild<BvScelta*>(QStringLiteral("sceltaConto"))->combo(); };
        const int i = combo()->findText(conto);
        // findText gives -1 for a text that is not there. Entry 0 is refused as well, since the
        // loop would have no step down to make towards it.
        QVERIFY(i > 0);
        // Each choice builds the filter bar anew.
        while (combo()->currentIndex() < i) {
            // Focus is given before each key press, because the combo just found may be a new one.
            // From entry 0 to entry 2 the loop presses Down twice, and settle lets the rebuild
            // finish in between.
            combo()->setFocus();
            QTest::keyClick(combo(), Qt::Key_Down);
            settle();
        }
        // The loop would also end if a key press jumped past the wanted entry, so the text is what
        // proves the choice.
        QCOMPARE(combo()->currentText(), conto);
    }

private Q_SLOTS:
    void initTestCase()
    {
        installTheme();
        // When this check fails Qt Test runs none of the test functions, so they can count on a
        // started backend.
        QVERIFY2(f.start(LocalBackendProcess::demoSeedFile()), qPrintable(f.error));
    }

    void init()
    {
        // The sign-in comes last, so that the session begins on the reset data and with the clock
        // already at the demo's day.
        f.reset();
        f.clock->setNow(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
        TestWait::waitFor(RestBackend::instance().auth().signIn(QStringLiteral("ordinario@brivana.local"),
                                                                QStringLiteral("demo-ordinario-2026")));
    }

    void cleanup()
    {
        // The screen is destroyed and its pending work settled while the session still holds. Qt
        // Test calls cleanup after a failed test too, so the next sign-in starts from a closed
        // session.
        m_window.reset();
        settle();
        TestWait::waitFor(RestBackend::instance().auth().signOut());
    }

    void filtri_data()
    {
        // An empty account leaves the account choice untouched and "tutti" clicks no switch, so
        // the first row shows the register just as it opens.
        QTest::addColumn<QString>("conto");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("golden");
        // Zero means that the number of rows is not checked, not that none are expected; the rows
        // typed by hand must be exactly 8.
        QTest::addColumn<int>("movimenti");
        QTest::newRow("unfiltered") << QString() << "tutti"
                                    << "tutti" << 0;
        QTest::newRow("money in") << QString() << "entrate"
                                  << "entrate" << 0;
        QTest::newRow("money out") << QString() << "uscite"
                                   << "uscite" << 0;
        QTest::newRow("typed by hand") << QString() << "manuali"
                                       << "manuali" << 8;
        QTest::newRow("cash") << "Cassa"
                              << "tutti"
                              << "cassa" << 0;
        QTest::newRow("bank account") << "Conto principale"
                                      << "tutti"
                                      << "conto-1" << 0;
        // Sets both filters, the account first and then the type, so it also shows that the
        // account survives the second choice.
        QTest::newRow("cash, money out") << "Cassa"
                                         << "uscite"
                                         << "cassa_uscite" << 0;
    }
    void filtri()
    {
        QFETCH(QString, conto);
        QFETCH(QString, tipo);
        QFETCH(QString, golden);
        QFETCH(int, movimenti);
        apri();
        if (!conto.isEmpty())
            scegliConto(conto);
        // A failed check in apri or scegliConto returns from that helper alone, so the test has to
        // stop itself before it compares a half-prepared screen.
        if (QTest::currentTestFailed())
            return;
        // The object name is built from the type, so "uscite" clicks filtro:uscite. The switch is
        // looked up only now because choosing an account rebuilds the bar it sits in.
        if (tipo != u"tutti")
            clic(m_screen->findChild<BvInterruttore*>(QStringLiteral("filtro:") + tipo));
        settle();
        settleLayouts();
        const QList<RigaMostrata> mostrate = righe();
        if (movimenti > 0)
            QCOMPARE(mostrate.size(), movimenti);
        // The caption must carry the same count as the list: with the 8 rows typed by hand it
        // reads "8 movimenti nel 2026" and so on.
        QVERIFY(testo(m_screen, QString::number(mostrate.size()) +
                                    QStringLiteral(" movimenti nel 2026 · entrate, uscite e saldo progressivo")));

        confronta(golden, mostrato());
    }

private:
    // Compares line by line with the golden file; without one, writes what was seen into the build folder.
    void confronta(const QString& golden, const QString& visto)
    {
        QFile file(kGolden + golden + QStringLiteral(".txt"));
        // A missing golden file is a failure even though the text gets written. Nothing here
        // copies that text to kGolden, so a new case keeps failing until someone puts the file
        // there.
        if (!file.open(QIODevice::ReadOnly)) {
            QDir().mkpath(QStringLiteral(BRIVANA_BUILD_DIR "/golden"));
            QFile scritto(QStringLiteral(BRIVANA_BUILD_DIR "/golden/") + golden + QStringLiteral(".txt"));
            QVERIFY(scritto.open(QIODevice::WriteOnly));
            scritto.write(visto.toUtf8());
            QFAIL(qPrintable(QStringLiteral("no golden file: what the screen shows is in ") + scritto.fileName()));
        }
        const QStringList attese = QString::fromUtf8(file.readAll()).split(u'\n');
        const QStringList viste = visto.split(u'\n');
        // Stops at the shorter text, so neither at() runs past its end, and the first differing
        // line is reported before any difference in length. With 10 lines expected and 12 seen,
        // the first 10 are compared and then the counts fail.
        for (qsizetype i = 0; i < std::min(attese.size(), viste.size()); ++i)
            QCOMPARE(viste.at(i), attese.at(i));
        QCOMPARE(viste.size(), attese.size());
    }

    // The cost centres as shown: the band, the total, the count, then one line per item.
    QString centriMostrati(CentriCostoScreen* s) const
    {
        QStringList righeTesto;
        // The band and the total may be absent, and their lines then end after the label, which
        // keeps the heading at three lines. The count label has to exist.
        const BvFascia* daFare = s->findChild<BvFascia*>(QStringLiteral("fasciaDaFare"));
        righeTesto << QStringLiteral("Fascia: ") + (daFare ? daFare->text() : QString());
        const BvLabel* totale = s->findChild<BvLabel*>(QStringLiteral("totaleSpese"));
        righeTesto << QStringLiteral("Spese: ") + (totale ? totale->text() : QString());
        righeTesto << QStringLiteral("Conta: ") + s->findChild<BvLabel*>(QStringLiteral("contaVoci"))->text();
        for (const QStringList& r : vociMostrate(s))
            righeTesto << r.join(QStringLiteral(" | "));
        return righeTesto.join(u'\n') + u'\n';
    }

    // Date, name, second line, amount, the pill's label, the accept button's tooltip, the marker.
    QList<QStringList> vociMostrate(CentriCostoScreen* s) const
    {
        QList<QStringList> out;
        QListView* lista = s->lista();
        if (!lista)
            return out;
        const QAbstractItemModel* m = lista->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            const QModelIndex i = m->index(r, 0);
            QStringList celle;
            // The order of the cells is the order in the golden files. Flags are written as text,
            // an arrow after the name of an item that can be opened and green or red for the
            // marker, so a changed flag shows up as a changed line.
            celle << i.data(VociCentriModel::RuoloData).toString()
                  << i.data(VociCentriModel::RuoloNome).toString() +
                         (i.data(VociCentriModel::RuoloApribile).toBool() ? QStringLiteral(" ↗") : QString())
                  << i.data(VociCentriModel::RuoloSotto).toString() << i.data(VociCentriModel::RuoloImporto).toString()
                  << i.data(VociCentriModel::RuoloPillola).toString()
                  << i.data(VociCentriModel::RuoloAccetta).toString()
                  << (i.data(VociCentriModel::RuoloAssegnata).toBool() ? QStringLiteral("green")
                                                                       : QStringLiteral("red"));
            out << celle;
        }
        return out;
    }

private Q_SLOTS:
    void centri_data()
    {
        QTest::addColumn<bool>("soloDaClassificare");
        QTest::addColumn<QString>("golden");
        QTest::newRow("every item") << false << "centri_tutte";
        QTest::newRow("only those without a centre") << true << "centri_da_classificare";
    }
    void centri()
    {
        QFETCH(bool, soloDaClassificare);
        QFETCH(QString, golden);
        // Kept in a local and passed to the helpers; m_screen is for the cash book.
        auto* s = new CentriCostoScreen;
        m_window = finestra(s, QSize(1280, 800));
        QTRY_VERIFY_WITH_TIMEOUT(!s->inCaricamento(), 30000);
        settle();
        // The switch is clicked once from the state it opens in, so both cases rely on the screen
        // starting with every item shown.
        if (soloDaClassificare) {
            clic(s->findChild<BvInterruttore*>(QStringLiteral("soloDaClassificare")));
            settle();
        }
        settleLayouts();
        confronta(golden, centriMostrati(s));
    }

    void apreUnMovimentoAMano()
    {
        apri();
        const QList<RigaMostrata> mostrate = righe();
        // The description is the fixed point in the demo data; the id is taken from the row found
        // and then serves the tooltip and the click.
        const auto manuale = std::find_if(mostrate.cbegin(), mostrate.cend(), [](const RigaMostrata& r) {
            return r.celle.at(1) == u"Webinar di aggiornamento professionale";
        });
        QVERIFY(manuale != mostrate.cend());
        QCOMPARE(manuale->icona, QStringLiteral("edit"));
        // A row that can be edited explains nothing over its icon, unlike the locked one in
        // righeDerivateBloccate.
        QVERIFY(suggerimentoIcona(manuale->id).isEmpty());
        clicRiga(manuale->id);
        DialogoMovimento* d = nullptr;
        QTRY_VERIFY((d = overlay<DialogoMovimento>(m_screen)));
        QCOMPARE(d->title(), QStringLiteral("Modifica movimento"));
        QCOMPARE(d->findChild<BvCampo*>(QStringLiteral("importo"))->edit()->text(), QStringLiteral("149,00"));
        QCOMPARE(d->findChild<BvCampo*>(QStringLiteral("descrizione"))->edit()->text(),
                 QStringLiteral("Webinar di aggiornamento professionale"));
        // Cancel leaves the demo data as it was, and the wait below makes sure the dialog has
        // closed before cleanup destroys the window.
        clic(pulsante(d, QStringLiteral("Annulla")));
        QTRY_VERIFY(!overlay<DialogoMovimento>(m_screen));
    }

    void tastiera_data()
    {
        QTest::addColumn<QString>("descrizione");
        QTest::addColumn<bool>("apre");
        QTest::newRow("typed by hand") << "Webinar di aggiornamento professionale" << true;
        QTest::newRow("derived") << "Fattura 5 Monte Immobiliare S.a.s." << false;
    }
    // Arrow keys move along the register, Return opens the row under the focus.
    void tastiera()
    {
        QFETCH(QString, descrizione);
        QFETCH(bool, apre);
        apri();
        const QList<RigaMostrata> mostrate = righe();
        const auto riga = std::find_if(mostrate.cbegin(), mostrate.cend(),
                                       [&](const RigaMostrata& r) { return r.celle.at(1) == descrizione; });
        // The test starts from the row above, so the wanted row must not be the first: std::prev
        // of cbegin has no valid result.
        QVERIFY(riga != mostrate.cend() && riga != mostrate.cbegin());
        QListView* lista = m_screen->lista();
        lista->setFocus();
        // Selecting the row above makes a single Down land on the wanted one; selecting that one
        // directly would leave the arrow key untested.
        lista->setCurrentIndex(RigheDipinte::indice(lista, std::prev(riga)->id));
        QTest::keyClick(lista, Qt::Key_Down);
        QCOMPARE(lista->currentIndex().data(BvModelloLista::RuoloId).toString(), riga->id);
        QTest::keyClick(lista, Qt::Key_Return);
        // For the derived row no dialog is due, so there is no event to wait for. The key press is
        // given time to take effect before the absence is checked.
        settle();
        DialogoMovimento* d = nullptr;
        if (!apre) {
            QVERIFY(!overlay<DialogoMovimento>(m_screen));
            return;
        }
        QTRY_VERIFY((d = overlay<DialogoMovimento>(m_screen)));
        QCOMPARE(d->findChild<BvCampo*>(QStringLiteral("descrizione"))->edit()->text(), descrizione);
        clic(pulsante(d, QStringLiteral("Annulla")));
        QTRY_VERIFY(!overlay<DialogoMovimento>(m_screen));
    }

    void righeDerivateBloccate()
    {
        apri();
        const QList<RigaMostrata> mostrate = righe();
        // Takes the first locked row, whichever it is, so the test needs just one of them in the
        // demo year.
        const auto derivata = std::find_if(mostrate.cbegin(), mostrate.cend(),
                                           [](const RigaMostrata& r) { return r.icona == u"lock"; });
        QVERIFY(derivata != mostrate.cend());
        QCOMPARE(suggerimentoIcona(derivata->id),
                 QStringLiteral("Riga automatica: si corregge dal documento che l'ha generata"));
        // The click lands on the middle of the row, not on the lock, so the row as a whole must
        // stay closed.
        clicRiga(derivata->id);
        settle();
        QVERIFY(!overlay<DialogoMovimento>(m_screen));
    }
};

QTEST_MAIN(TestContabilitaGolden)
#include "test_contabilita_golden.moc"
