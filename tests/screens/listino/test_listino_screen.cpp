// The price-list screen over the local backend: list and search, add and edit
// in the sheet and in the right-hand pane, delete, import, and the picker.
#include "support/service_test.h"
#include "support/ui_test.h"

#include "screens/home/shell_destinazioni.h"
#include "screens/listino/form_prodotto.h"
#include "screens/listino/listino_screen.h"
#include "screens/listino/prodotti_model.h"
#include "screens/listino/prodotto_delegate.h"
#include "widgets/adaptive_two_pane.h"
#include "widgets/bv_attesa.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_icon_button.h"
#include "widgets/bv_label.h"
#include "widgets/bv_sheet.h"

#include <QListView>
#include <QTest>

using namespace TestUi;

namespace {

// The seeding and the read-back helpers share this path, so the tests look at the same documents
// the screen lists.
QString prodottiPath()
{
    return QStringLiteral("users/") + uidCorrente() + QStringLiteral("/listino_prodotti");
}

// Stores a product directly in the backend and returns its document id once the write is done.
// Here the test picks the code, and no `updatedAt` is written; anUntouchedEditKeepsPriceAndRate
// relies on that. Without a unit the key is still stored, with a default Value.
QString aggiungi(const QString& codice, const QString& descrizione, double prezzo, double aliquota,
                 const Value& unita = Value())
{
    ValueMap m;
    m.append(QStringLiteral("codice"), codice);
    m.append(QStringLiteral("descrizione"), descrizione);
    m.append(QStringLiteral("prezzoUnitario"), prezzo);
    m.append(QStringLiteral("aliquota"), aliquota);
    m.append(QStringLiteral("unitaMisura"), unita);
    return TestWait::waitFor(fiscalDb().addDoc(prodottiPath(), m));
}

// What a freelance web studio keeps in its price list.
void listinoStudio()
{
    aggiungi(QStringLiteral("P0001"), QStringLiteral("Sviluppo sito web vetrina (fino a 5 pagine)"), 1200, 22);
    aggiungi(QStringLiteral("P0002"), QStringLiteral("Logo e immagine coordinata"), 650, 22);
    aggiungi(QStringLiteral("P0003"), QStringLiteral("Consulenza SEO"), 80, 22, QStringLiteral("ore"));
    aggiungi(QStringLiteral("P0004"), QStringLiteral("Hosting e manutenzione annuale"), 240, 22);
    aggiungi(QStringLiteral("P0005"), QStringLiteral("Libro illustrato per l'infanzia"), 18.9, 4, QStringLiteral("pz"));
    // The awkward row: a description too long for a short line, a price with thousands and cents,
    // and a rate with a decimal.
    aggiungi(QStringLiteral("P0006"),
             QStringLiteral("Servizio fotografico prodotti e-commerce, post-produzione "
                            "inclusa, consegna in 48 ore"),
             1234.5, 5.5);
}

// Reads the stored document, not the screen's model, and gives nothing when it no longer exists.
// Tests use it to tell what was saved from what is shown.
std::optional<ValueMap> documento(const QString& id)
{
    return leggiDoc(prodottiPath() + u'/' + id);
}

// Runs the picker's task and stores its answer where the test can poll it. The outer optional says
// that the picker has finished, the inner one whether a product was chosen. `in` is a reference,
// so the caller's variable must outlive the task; the tests declare it first for this reason.
QCoro::Task<> tieni(QCoro::Task<std::optional<ProdottoListino>> t, std::optional<std::optional<ProdottoListino>>& in)
{
    in = co_await std::move(t);
}

} // namespace

// Each test signs up, seeds products, and only then opens the screen, by apri() or through the
// picker. The helpers find rows by description, since a row number can change when the list loads
// again. Data is checked on two sides: the model for what is shown, documento() for what is
// stored.
class TestListinoScreen : public QObject
{
    Q_OBJECT

    BackendFixture f;
    std::unique_ptr<QWidget> m_window;
    // Set by apri() or by the picker tests, and destroyed with its window, so it must not be used
    // after m_window is reset.
    ListinoScreen* m_screen = nullptr;

    // One pane: a portrait window.
    void apri(bool scegli = false, QSize size = QSize(760, 900))
    {
        m_screen = new ListinoScreen(scegli);
        m_window = finestra(m_screen, size);
        // The rows come from the backend, so no row can be looked up before the first load is
        // over.
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->caricato(), 20000);
        settle();
    }

    // Looks for an exact description and gives -1 when there is none, so a test can poll for a row
    // to vanish.
    int riga(const QString& descrizione) const
    {
        for (int r = 0; r < m_screen->modello()->rowCount(); ++r)
            if (m_screen->modello()->prodotto(r).descrizione == descrizione)
                return r;
        return -1;
    }

    // An absent row gives a default product instead of an invalid access, so this can be polled
    // while the list is loading.
    ProdottoListino prodotto(const QString& descrizione) const
    {
        const int r = riga(descrizione);
        return r < 0 ? ProdottoListino() : m_screen->modello()->prodotto(r);
    }

    // Taps a row as a user does, on the card or on its delete button. The row must exist; riga()
    // gives -1 otherwise.
    void tocca(int r, ProdottoDelegate::Zona zona = ProdottoDelegate::Zona::Card)
    {
        QVERIFY(r >= 0);
        QListView* lista = m_screen->lista();
        const QModelIndex i = m_screen->modello()->index(r);
        // A row outside the view has no useful rectangle to click, so the list scrolls and settles
        // before visualRect() is asked.
        lista->scrollTo(i);
        settle();
        const QRect rect = lista->visualRect(i);
        // The card is hit at a fixed offset from its top left corner. The delete button's place is
        // asked of the delegate that lays it out, so the tap follows it if the layout changes.
        const QPoint dove = zona == ProdottoDelegate::Zona::Card ? QPoint(rect.left() + 140, rect.top() + 30)
                                                                 : m_screen->delegate()->rectElimina(rect).center();
        // The rows are painted, not widgets, so the viewport receives the click.
        clic(lista->viewport(), dove);
    }

    // Codes in row order, so comparing this list checks the sorting as well as the content.
    QStringList mostrati() const
    {
        QStringList out;
        for (int r = 0; r < m_screen->modello()->rowCount(); ++r)
            out << m_screen->modello()->prodotto(r).codice;
        return out;
    }

    // The texts of the empty state in order, title first. The list is empty when no empty state is
    // present.
    QStringList testiVuoto() const
    {
        QStringList out;
        if (QWidget* v = m_screen->vuoto())
            for (const BvLabel* l : v->findChildren<BvLabel*>())
                out << l->text();
        return out;
    }

    // The form of the sheet that is open, or null.
    FormProdotto* formNelFoglio() const
    {
        auto* sheet = overlay<BvSheet>(m_screen);
        // The cast gives null if the open sheet holds something other than the product form.
        return sheet ? qobject_cast<FormProdotto*>(sheet->content()) : nullptr;
    }

    // Fills the form with text, as typed, so that its own reading of prices and rates is tested. A
    // field's earlier content is replaced: the rate starts at "22", and writing "22" must not make
    // "2222". Leaving out `um` clears the unit.
    void compila(FormProdotto* form, const QString& desc, const QString& prezzo, const QString& iva,
                 const QString& um = QString())
    {
        scrivi(form->descrizione(), desc);
        scrivi(form->prezzo(), prezzo);
        scrivi(form->aliquota(), iva);
        scrivi(form->unitaMisura(), um);
    }

    // Taps the delete button and confirms. It returns without waiting for the deletion, so the
    // caller must wait for the message or for the row to go.
    void elimina(const QString& descrizione)
    {
        tocca(riga(descrizione), ProdottoDelegate::Zona::Elimina);
        auto* d = overlay<BvDialog>(m_screen);
        QVERIFY(d);
        clic(pulsante(d->panel(), QStringLiteral("Elimina")));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The theme is installed once, before any screen is built.
        TestUi::installTheme();
        if (!f.start())
            QFAIL(qPrintable(f.error));
    }
    void init() { f.reset(); }
    void cleanup()
    {
        // The window takes the screen with it, so the pointer is cleared at once, and this is done
        // before the next init() resets the backend.
        m_window.reset();
        m_screen = nullptr;
        settle();
    }
    void cleanupTestCase() { f.stop(); }

    void anEmptyPriceList()
    {
        f.signUp();
        apri();
        QCOMPARE(m_screen->titolo(), QStringLiteral("Listino prodotti"));
        QVERIFY(m_screen->azioneImporta());
        QCOMPARE(m_screen->azioneImporta()->bottone()->toolTip(), QStringLiteral("Importa da Fatture in Cloud"));
        QVERIFY(m_screen->vuoto());
        // The first text is the title, the second the explanation; both are compared whole.
        QCOMPARE(testiVuoto(),
                 (QStringList{"Listino vuoto", "Aggiungi un prodotto con \"Nuovo\". Si riempie anche da solo: quando "
                                               "emetti una fattura puoi salvare le righe qui."}));
        QCOMPARE(m_screen->bottoneNuovo()->text(), QStringLiteral("Nuovo"));
    }

    // Opens the screen through the shell's own list of destinations, so a missing entry or a wrong
    // builder shows up here.
    void theSidebarEntryOpensTheScreen()
    {
        f.signUp();
        for (const Destinazione& d : destinazioni()) {
            if (d.etichetta != QStringLiteral("Listino prodotti"))
                continue;
            m_screen = qobject_cast<ListinoScreen*>(d.builder(nullptr));
            QVERIFY(m_screen);
            m_window = finestra(m_screen);
            // The sidebar must open the managing mode, not the picker.
            QVERIFY(!m_screen->scegli());
            QTRY_VERIFY_WITH_TIMEOUT(m_screen->caricato(), 20000);
            return;
        }
        // Reached only when no entry matched, because the match returns from the loop.
        QFAIL("no Listino prodotti entry");
    }

    void searchLooksInDescriptionAndCode_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QStringList>("trovati");
        // The service's order: by description.
        QTest::newRow("code, any case") << "p000" << QStringList{"P0003", "P0004", "P0005", "P0002", "P0006", "P0001"};
        // The spaces around are ignored, and "03" occurs in P0003 alone.
        QTest::newRow("part of a code") << " 03 " << QStringList{"P0003"};
        // Capitals in the search match small letters in "Sviluppo sito".
        QTest::newRow("description, any case") << "SITO" << QStringList{"P0001"};
        // Description and code are searched as one text: "Consulenza SEO" followed by "P0003"
        // contains the whole phrase.
        QTest::newRow("spans description and code") << "seo p0003" << QStringList{"P0003"};
        // Nothing is left after trimming, so no filter applies. By description the order is
        // Consulenza, Hosting, Libro, Logo, Servizio, Sviluppo.
        QTest::newRow("only spaces lists all")
            << "   " << QStringList{"P0003", "P0004", "P0005", "P0002", "P0006", "P0001"};
    }
    void searchLooksInDescriptionAndCode()
    {
        QFETCH(QString, testo);
        QFETCH(QStringList, trovati);
        f.signUp();
        aggiungi(QStringLiteral("P0001"), QStringLiteral("Sviluppo sito"), 1200, 22);
        aggiungi(QStringLiteral("P0002"), QStringLiteral("Logo"), 650, 22);
        aggiungi(QStringLiteral("P0003"), QStringLiteral("Consulenza SEO"), 80, 22);
        aggiungi(QStringLiteral("P0004"), QStringLiteral("Hosting"), 240, 22);
        aggiungi(QStringLiteral("P0005"), QStringLiteral("Libro"), 18.9, 4);
        aggiungi(QStringLiteral("P0006"), QStringLiteral("Servizio fotografico"), 1234.5, 5.5);
        apri();
        scrivi(m_screen->campoRicerca(), testo);
        QCOMPARE(mostrati(), trovati);
        QVERIFY(!m_screen->vuoto());
    }

    // The list has a product, so the empty state must speak of the search and not say that the
    // price list is empty.
    void aSearchThatFindsNothing()
    {
        f.signUp();
        aggiungi(QStringLiteral("P0001"), QStringLiteral("Logo"), 650, 22);
        apri();
        scrivi(m_screen->campoRicerca(), QStringLiteral("zzz"));
        QCOMPARE(testiVuoto(), (QStringList{"Nessun prodotto trovato", "Prova con una parte del nome o col codice."}));
    }

    // Needs no backend or window, since the text comes from a static function.
    void cardsShowPriceAndRateWithItsDecimals()
    {
        ProdottoListino p;
        p.prezzoUnitario = 1234.5;
        p.aliquota = 5.5;
        // A point groups the thousands, a comma precedes the decimals, and a non-breaking space
        // keeps the euro sign on the same line as the amount.
        QCOMPARE(ProdottiModel::dettaglio(p), QStringLiteral("1.234,50\u00a0€ · IVA 5,5%"));
        p.aliquota = 22;
        // A whole rate shows no decimals: 22 gives "22%", while 5.5 gives "5,5%".
        QCOMPARE(ProdottiModel::dettaglio(p), QStringLiteral("1.234,50\u00a0€ · IVA 22%"));
    }

    void addingAProduct()
    {
        f.signUp();
        apri();
        clic(m_screen->bottoneNuovo());
        FormProdotto* form = formNelFoglio();
        QVERIFY(form);
        QCOMPARE(form->titolo(), QStringLiteral("Nuovo prodotto"));
        // The rate starts at 22, but the price starts blank, so that the user has to type one.
        QCOMPARE(form->aliquota()->text(), QStringLiteral("22"));
        QCOMPARE(form->prezzo()->text(), QString());
        // The spaces around the description and the comma in "12,5" are deliberate: they must be
        // stored as "Consulenza fiscale" and 12.5.
        compila(form, QStringLiteral("  Consulenza fiscale "), QStringLiteral("12,5"), QStringLiteral("22"),
                QStringLiteral("ore"));
        clic(form->bottoneSalva());
        QVERIFY(aspettaSnack(m_screen, QStringLiteral("Prodotto salvato ✓")));
        QVERIFY(!overlay<BvSheet>(m_screen));
        // The form was given no code, so saving must assign one, P0001 in an empty list. The row
        // reaches the list a little after the message, hence the wait.
        QTRY_COMPARE_WITH_TIMEOUT(mostrati(), QStringList{"P0001"}, 15000);
        const ProdottoListino p = m_screen->modello()->prodotto(0);
        QCOMPARE(p.descrizione, QStringLiteral("Consulenza fiscale"));
        QCOMPARE(p.prezzoUnitario, 12.5);
        QCOMPARE(p.aliquota, 22.0);
        QCOMPARE(p.unitaMisura, std::optional<QString>("ore"));
    }

    // Three spaces count as blank. The error sits on the field, the cursor goes there, and the
    // sheet stays open for the correction.
    void aBlankDescriptionIsAskedFor()
    {
        f.signUp();
        apri();
        clic(m_screen->bottoneNuovo());
        FormProdotto* form = formNelFoglio();
        compila(form, QStringLiteral("   "), QStringLiteral("10"), QStringLiteral("22"));
        clic(form->bottoneSalva());
        QCOMPARE(erroreCampo(form->descrizione()), QStringLiteral("Inserisci la descrizione."));
        QVERIFY(form->descrizione()->hasFocus());
        QVERIFY(formNelFoglio());
        QCOMPARE(f.proxy->count("/listino_prodotti"), 0); // nothing written
    }

    // Never saved as 0: the user is told and the sheet keeps what was typed.
    void anUnreadablePriceIsRefused_data()
    {
        QTest::addColumn<QString>("prezzo");
        QTest::newRow("letters") << "abc";
        // Reading only the leading digits would save 12, so the whole text has to be a number.
        QTest::newRow("letters after digits") << "12a";
        QTest::newRow("two signs") << "--5";
    }
    void anUnreadablePriceIsRefused()
    {
        QFETCH(QString, prezzo);
        f.signUp();
        apri();
        clic(m_screen->bottoneNuovo());
        FormProdotto* form = formNelFoglio();
        compila(form, QStringLiteral("Revisione testi"), prezzo, QStringLiteral("22"));
        clic(form->bottoneSalva());
        QCOMPARE(erroreCampo(form->prezzo()),
                 QStringLiteral("Importo non valido: scrivilo in cifre, per esempio 1.200,50."));
        // The same form object, not a new one with the same text, so whatever else was typed is
        // kept too.
        QCOMPARE(formNelFoglio(), form);
        QCOMPARE(form->prezzo()->text(), prezzo);
        QVERIFY(form->prezzo()->hasFocus());
        // The refused form must not stay in its saving state, or a second try would be blocked.
        QVERIFY(!form->salvando());
        QCOMPARE(f.proxy->count("/meta/listino"), 0);
        // The check comes before any request: neither path has been called, although the list
        // itself has already loaded.
        QCOMPARE(f.proxy->count("/listino_prodotti"), 0);
    }

    // What the form shows reads back as what is stored: saving it untouched changes nothing.
    void anUntouchedEditKeepsPriceAndRate_data()
    {
        QTest::addColumn<double>("prezzo");
        QTest::addColumn<double>("aliquota");
        QTest::addColumn<QString>("prezzoMostrato");
        QTest::addColumn<QString>("aliquotaMostrata");
        // The price is shown with a comma and grouped thousands, the rate with a point; the form
        // must read both of its own formats.
        QTest::newRow("reduced rate, one decimal") << 1234.5 << 5.5 << "1.234,50"
                                                   << "5.5";
        QTest::newRow("whole price") << 480.0 << 22.0 << "480,00"
                                     << "22";
        // Prices show at least two decimals but keep a third. Rounded to "0,13", an untouched save
        // would turn 0.125 into 0.13.
        QTest::newRow("three decimals") << 0.125 << 10.0 << "0,125"
                                        << "10";
    }
    void anUntouchedEditKeepsPriceAndRate()
    {
        QFETCH(double, prezzo);
        QFETCH(double, aliquota);
        QFETCH(QString, prezzoMostrato);
        QFETCH(QString, aliquotaMostrata);
        f.signUp();
        const QString id = aggiungi(QStringLiteral("P0007"), QStringLiteral("Traduzione"), prezzo, aliquota);
        apri();
        tocca(riga(QStringLiteral("Traduzione")));
        FormProdotto* form = formNelFoglio();
        QVERIFY(form);
        QCOMPARE(form->titolo(), QStringLiteral("Modifica prodotto"));
        QCOMPARE(form->sottotitolo(), QStringLiteral("Codice P0007"));
        QCOMPARE(form->prezzo()->text(), prezzoMostrato);
        QCOMPARE(form->aliquota()->text(), aliquotaMostrata);
        clic(form->bottoneSalva());
        QVERIFY(aspettaSnack(m_screen, QStringLiteral("Prodotto salvato ✓")));
        // Read from the backend, since the model could still hold the values from before the save.
        const ValueMap doc = *documento(id);
        QCOMPARE(doc.value(u"prezzoUnitario").toDouble(), prezzo);
        QCOMPARE(doc.value(u"aliquota").toDouble(), aliquota);
        // An edit must keep the product's code and not assign a new one.
        QCOMPARE(doc.value(u"codice"), Value("P0007"));
        // The seeded document had no `updatedAt`, so finding it proves that the save did write and
        // the equal values above are not just the old document.
        QVERIFY(doc.value(u"updatedAt").isTimestamp());
    }

    void aFailedSaveKeepsTheForm()
    {
        f.signUp();
        const QString id = aggiungi(QStringLiteral("P0001"), QStringLiteral("Logo"), 650, 22);
        apri();
        tocca(riga(QStringLiteral("Logo")));
        FormProdotto* form = formNelFoglio();
        scrivi(form->prezzo(), QStringLiteral("700"));
        // The save's PATCH is answered with a scripted 500. The product therefore stays as it was
        // in the backend while the form holds the new price.
        f.proxy->script("PATCH", "/listino_prodotti/",
                        RecordingProxy::Reply{500, "{\"error\":{\"code\":500,\"status\":\"INTERNAL\","
                                                   "\"message\":\"boom\"}}"});
        clic(form->bottoneSalva());
        QVERIFY(
            aspettaSnack(m_screen, QStringLiteral("Errore: il server ha rifiutato l'operazione. Riprova tra poco.")));
        // The same form stays open with 700 in it and its button enabled, so the user can simply
        // try again.
        QCOMPARE(formNelFoglio(), form);
        QCOMPARE(form->prezzo()->text(), QStringLiteral("700"));
        QVERIFY(form->bottoneSalva()->isEnabled());
        // The screen shows 700, yet the stored price is still 650.
        QCOMPARE(documento(id)->value(u"prezzoUnitario").toDouble(), 650.0);
    }

    // The first tap is cancelled and must change nothing; the second is confirmed and must remove
    // just that row.
    void deletingAsksFirst()
    {
        f.signUp();
        listinoStudio();
        apri();
        tocca(riga(QStringLiteral("Logo e immagine coordinata")), ProdottoDelegate::Zona::Elimina);
        auto* d = overlay<BvDialog>(m_screen);
        QVERIFY(d);
        QCOMPARE(d->title(), QStringLiteral("Eliminare il prodotto?"));
        // The question names the product, so the user can see which row was tapped.
        QVERIFY(testo(d->panel(), QStringLiteral("Logo e immagine coordinata")));
        clic(pulsante(d->panel(), QStringLiteral("Annulla")));
        settle();
        QVERIFY(!overlay(m_screen));
        QVERIFY(riga(QStringLiteral("Logo e immagine coordinata")) >= 0);

        elimina(QStringLiteral("Logo e immagine coordinata"));
        QVERIFY(aspettaSnack(m_screen, QStringLiteral("Prodotto eliminato.")));
        // The message can come before the list has been updated, so the row is polled until it is
        // gone.
        QTRY_COMPARE_WITH_TIMEOUT(riga(QStringLiteral("Logo e immagine coordinata")), -1, 15000);
        // Six products were seeded and one was deleted.
        QCOMPARE(m_screen->modello()->rowCount(), 5);
    }

    void aFailedDeleteIsReported()
    {
        f.signUp();
        listinoStudio();
        apri();
        // The scripted 403 stands for a backend that refuses the deletion.
        f.proxy->script("DELETE", "/listino_prodotti/",
                        RecordingProxy::Reply{403, "{\"error\":{\"code\":403,\"status\":\"PERMISSION_DENIED\","
                                                   "\"message\":\"Permesso negato\"}}"});
        elimina(QStringLiteral("Consulenza SEO"));
        QVERIFY(
            aspettaSnack(m_screen,
                         QStringLiteral("Eliminazione non riuscita: il server non lo consente con questo account.")));
        QVERIFY(riga(QStringLiteral("Consulenza SEO")) >= 0);
        // The row must still be listed and its document still stored: a refused deletion may not
        // remove the row from view.
        QVERIFY(documento(prodotto(QStringLiteral("Consulenza SEO")).id));
    }

    // In a wide window the form sits beside the list and not in a sheet. The test goes through a
    // save, a change of product, and a change with unsaved text.
    void twoPanesEditTheSelectedProduct()
    {
        f.signUp();
        listinoStudio();
        // At 1280 pixels the screen shows two panes; the portrait size that apri() uses by default
        // shows one.
        apri(false, QSize(1280, 800));
        QVERIFY(m_screen->pannelli()->showsTwoPanes());
        QVERIFY(!m_screen->formPannello());
        QVERIFY(testo(m_screen->pannelli(), QStringLiteral("Scegli un prodotto per modificarlo qui.")));
        tocca(riga(QStringLiteral("Consulenza SEO")));
        QVERIFY(!overlay<BvSheet>(m_screen));
        FormProdotto* form = m_screen->formPannello();
        QVERIFY(form);
        QCOMPARE(form->descrizione()->text(), QStringLiteral("Consulenza SEO"));
        // The rows are painted, so the selection must be available from the model through this
        // role.
        QVERIFY(m_screen->modello()
                    ->index(riga(QStringLiteral("Consulenza SEO")))
                    .data(ProdottiModel::RuoloSelezionato)
                    .toBool());
        scrivi(form->prezzo(), QStringLiteral("95"));
        clic(form->bottoneSalva());
        QVERIFY(aspettaSnack(m_screen, QStringLiteral("Prodotto salvato ✓")));
        QTRY_COMPARE_WITH_TIMEOUT(prodotto(QStringLiteral("Consulenza SEO")).prezzoUnitario, 95.0, 15000);
        // The list has been updated with the new price, but the form object is the same: an update
        // must not replace the form the user is working in.
        QCOMPARE(m_screen->formPannello(), form);

        // Another product starts a fresh form.
        tocca(riga(QStringLiteral("Logo e immagine coordinata")));
        QVERIFY(m_screen->formPannello() && m_screen->formPannello() != form);
        QCOMPARE(m_screen->formPannello()->descrizione()->text(), QStringLiteral("Logo e immagine coordinata"));

        // With a price typed and not saved, another product asks first; "Annulla" keeps what was typed.
        form = m_screen->formPannello();
        // Typed but not saved, which is what makes the next tap ask.
        scrivi(form->prezzo(), QStringLiteral("1200"));
        tocca(riga(QStringLiteral("Consulenza SEO")));
        BvDialog* domanda = overlay<BvDialog>(m_screen);
        QVERIFY(domanda);
        QCOMPARE(domanda->title(), QStringLiteral("Modifiche non salvate"));
        clic(pulsante(domanda, QStringLiteral("Annulla")));
        settle();
        // After "Annulla" both the form and its text are unchanged, as if the other row had not
        // been tapped.
        QCOMPARE(m_screen->formPannello(), form);
        QCOMPARE(form->prezzo()->text(), QStringLiteral("1200"));
        tocca(riga(QStringLiteral("Consulenza SEO")));
        // The first dialog has closed, so the pointer is fetched again before it is used. The
        // extra parentheses mark the assignment as intended.
        QVERIFY((domanda = overlay<BvDialog>(m_screen)));
        clic(pulsante(domanda, QStringLiteral("Esci senza salvare")));
        settle();
        QTRY_COMPARE(m_screen->formPannello()->descrizione()->text(), QStringLiteral("Consulenza SEO"));
    }

    // Its form must go with it: saving it would write the product back.
    void aDeletedProductIsNoLongerSelected()
    {
        f.signUp();
        listinoStudio();
        apri(false, QSize(1280, 800));
        tocca(riga(QStringLiteral("Hosting e manutenzione annuale")));
        // The id is copied now because the selection is gone after the deletion, and the last
        // check needs it.
        const QString id = m_screen->selezionato()->id;
        QVERIFY(m_screen->formPannello());
        elimina(QStringLiteral("Hosting e manutenzione annuale"));
        QVERIFY(aspettaSnack(m_screen, QStringLiteral("Prodotto eliminato.")));
        // The selection is checked right after the message, without polling: it may not wait for
        // the list to drop the row, which is polled further down.
        QVERIFY(!m_screen->selezionato());
        QVERIFY(!m_screen->formPannello());
        QVERIFY(testo(m_screen->pannelli(), QStringLiteral("Scegli un prodotto per modificarlo qui.")));
        QTRY_COMPARE_WITH_TIMEOUT(riga(QStringLiteral("Hosting e manutenzione annuale")), -1, 15000);
        QVERIFY(!documento(id));
    }

    // The product goes away without any action on this screen, so the pane has to follow the
    // list's own updates.
    void aProductDeletedElsewhereLeavesThePane()
    {
        f.signUp();
        listinoStudio();
        apri(false, QSize(1280, 800));
        tocca(riga(QStringLiteral("Consulenza SEO")));
        const QString id = m_screen->selezionato()->id;
        // Deletes straight in the database, as another device would.
        TestWait::waitFor(fiscalDb().deleteDoc(prodottiPath() + u'/' + id));
        QTRY_VERIFY_WITH_TIMEOUT(!m_screen->selezionato(), 15000);
        QVERIFY(!m_screen->formPannello());
    }

    // A new account has no link to the service, so the click must end in advice on how to make
    // one, with the button idle again.
    void importWhenFattureInCloudIsNotLinked()
    {
        f.signUp();
        apri();
        clic(m_screen->azioneImporta()->bottone());
        QVERIFY(
            aspettaSnack(m_screen, QStringLiteral("Prima collega Fatture in Cloud (pulsante + → Registra incasso).")));
        QVERIFY(!m_screen->importando());
        QVERIFY(!m_screen->azioneImporta()->occupato());
    }

    void importAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<QString>("messaggio");
        // Zero imported products is a success with its own message, not an error and not "0
        // prodotti importati".
        QTest::newRow("none") << 200 << QByteArray("{\"result\":{\"importati\":0}}") << "Nessun prodotto da importare.";
        QTest::newRow("some") << 200 << QByteArray("{\"result\":{\"importati\":3}}")
                              << "3 prodotti importati da Fatture in Cloud ✓";
        // The server's own text, "errore interno", must not reach the user; a general message
        // takes its place.
        QTest::newRow("other failure")
            << 500 << QByteArray("{\"error\":{\"status\":\"INTERNAL\",\"message\":\"errore interno\"}}")
            << "Import non riuscito: il servizio non ha potuto completare la richiesta. Riprova più tardi.";
    }
    void importAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, corpo);
        QFETCH(QString, messaggio);
        f.signUp();
        apri();
        // Counted before the click, so that a load made after the import can be told from the
        // first one.
        const int caricamenti = f.proxy->count(":runQuery");
        // The import answers late, so its spinner can be seen.
        f.proxy->script("POST", "ficImportProducts", RecordingProxy::Reply{status, corpo, false, 300}, 1);
        clic(m_screen->azioneImporta()->bottone());
        QVERIFY(m_screen->importando());
        QVERIFY(m_screen->azioneImporta()->occupato());
        QVERIFY(aspettaSnack(m_screen, messaggio));
        // The spinner must already be gone when the message shows, so this does not wait.
        QVERIFY(!m_screen->azioneImporta()->occupato());
        // The backend's writes are not announced: the list loads again by itself.
        QTRY_VERIFY_WITH_TIMEOUT(f.proxy->count(":runQuery") > caricamenti, 15000);
    }

    // Opens the picker on an empty window and follows the choice back to the caller. `scelto` has
    // no value while the picker is open.
    void thePickerHandsBackTheTappedProduct()
    {
        f.signUp();
        listinoStudio();
        m_window = finestra(nullptr, QSize(1280, 800));
        std::optional<std::optional<ProdottoListino>> scelto;
        auto t = tieni(ListinoScreen::scegliProdotto(m_window.get()), scelto);
        // The picker needs a turn of the event loop to put its page in the window before
        // findChild() looks for it.
        settle();
        m_screen = m_window->findChild<ListinoScreen*>();
        QVERIFY(m_screen);
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->caricato(), 20000);
        QCOMPARE(m_screen->titolo(), QStringLiteral("Scegli prodotto"));
        QVERIFY(!m_screen->azioneImporta());
        // The window is as wide as in the two-pane tests, but a picker shows the list alone, with
        // no editing pane beside it.
        QVERIFY(!m_screen->pannelli()->showsTwoPanes());
        QVERIFY(screenshot(m_screen, QStringLiteral("listino_scelta")));
        // Where the delete button would be, the tap picks.
        tocca(riga(QStringLiteral(
                  "Servizio fotografico prodotti e-commerce, post-produzione inclusa, consegna in 48 ore")),
              ProdottoDelegate::Zona::Elimina);
        // This waits for the picker to finish; the next line checks that it finished with a
        // product.
        QTRY_VERIFY_WITH_TIMEOUT(scelto.has_value(), 5000);
        QVERIFY(scelto->has_value());
        QCOMPARE((*scelto)->codice, QStringLiteral("P0006"));
        QCOMPARE((*scelto)->prezzoUnitario, 1234.5);
        QCOMPARE((*scelto)->aliquota, 5.5);
        // The page may already be destroyed or just hidden; either way the user no longer sees it.
        QVERIFY(!m_window->findChild<ListinoScreen*>() || !m_window->findChild<ListinoScreen*>()->isVisible());
        // The picker's page is closed, so the pointer is dropped.
        m_screen = nullptr;
    }

    // Saving a new product in the picker adds it to the list but does not choose it; the answer
    // comes only from a tap.
    void aProductMadeInThePickerMustStillBeTapped()
    {
        f.signUp();
        m_window = finestra(nullptr, QSize(1280, 800));
        std::optional<std::optional<ProdottoListino>> scelto;
        auto t = tieni(ListinoScreen::scegliProdotto(m_window.get()), scelto);
        settle();
        m_screen = m_window->findChild<ListinoScreen*>();
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->caricato(), 20000);
        clic(m_screen->bottoneNuovo());
        FormProdotto* form = formNelFoglio();
        QVERIFY(form);
        // A rate of 0 is a real value and must come back as 0, not as the preset 22.
        compila(form, QStringLiteral("Corso di formazione"), QStringLiteral("300"), QStringLiteral("0"));
        clic(form->bottoneSalva());
        QVERIFY(aspettaSnack(m_screen, QStringLiteral("Prodotto salvato ✓")));
        QTRY_COMPARE_WITH_TIMEOUT(mostrati(), QStringList{"P0001"}, 15000);
        settle();
        // The new row is listed and the events have run, yet the picker must still be waiting.
        QVERIFY(!scelto.has_value());
        tocca(0);
        QTRY_VERIFY_WITH_TIMEOUT(scelto.has_value(), 5000);
        QCOMPARE((*scelto)->descrizione, QStringLiteral("Corso di formazione"));
        QCOMPARE((*scelto)->aliquota, 0.0);
        m_screen = nullptr;
    }

    // Going back has to finish the task as well, or the caller would wait for ever.
    void goingBackFromThePickerGivesNothing()
    {
        f.signUp();
        m_window = finestra(nullptr);
        std::optional<std::optional<ProdottoListino>> scelto;
        auto t = tieni(ListinoScreen::scegliProdotto(m_window.get()), scelto);
        settle();
        auto* screen = m_window->findChild<ListinoScreen*>();
        QVERIFY(screen);
        // The page's first icon button is taken to be the back button; an icon button placed
        // before it would break this lookup.
        auto* indietro = screen->findChild<BvIconButton*>();
        QVERIFY(indietro && indietro->isVisible());
        clic(indietro);
        QTRY_VERIFY_WITH_TIMEOUT(scelto.has_value(), 5000);
        // Finished, but without a product: the outer optional has a value and the inner one is
        // empty.
        QVERIFY(!scelto->has_value());
    }

    // One picture for each layout: the editing pane in a wide window, then the sheet over the list
    // in a portrait one.
    void screenshots()
    {
        f.signUp();
        listinoStudio();
        apri(false, QSize(1280, 800));
        // The longest description, to show how the card and the form cope with it.
        tocca(riga(
            QStringLiteral("Servizio fotografico prodotti e-commerce, post-produzione inclusa, consegna in 48 ore")));
        QVERIFY(m_screen->formPannello());
        settle();
        QVERIFY(screenshot(m_screen, QStringLiteral("listino_prodotti")));
        // The wide window is closed before apri() builds the second screen, so the two are not
        // open together.
        m_window.reset();
        apri(false, QSize(760, 900));
        tocca(riga(QStringLiteral("Libro illustrato per l'infanzia")));
        QVERIFY(formNelFoglio());
        settle();
        QVERIFY(screenshot(m_screen, QStringLiteral("listino_modifica_prodotto")));
    }
};

QTEST_MAIN(TestListinoScreen)
#include "test_listino_screen.moc"
