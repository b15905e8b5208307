// The kit's list page on a small model of its own: which signal a tap gives
// at each width, the zones of a card, the empty view rebuilt only when its
// key changes, and the detail keyed by the row's id. Then the picker page
// built on it, keeping the records or picking one.
#include "support/ui_test.h"
#include "theme/bv_colors.h"
#include "widgets/bv_card_lista.h"
#include "widgets/bv_label.h"
#include "widgets/bv_modello_lista.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_pagina_lista.h"
#include "widgets/bv_pagina_scelta.h"

#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace {

// Drives the list page and the picker page built on it with real clicks and typed text, over a
// model of three names. `Nomi` gives each name an id and a search text, and `Card` paints it and
// splits it into two touch zones. `Banco` assembles model, card and page in a window of a chosen
// width and turns a row into a point to click; `Elenco` does the same job for the picker page.
// Layouts must settle before a row's rectangle is read, so clicks come after that.
class Nomi : public BvModelloLista
{
public:
    void setNomi(const QStringList& nomi)
    {
        beginResetModel();
        // The names are replaced before `impostaVoci`, because both functions passed to it read
        // `m_nomi`: "Beta" gives the id "id-Beta" and the search text "beta". The reset calls
        // around the change tell the views to drop what they knew of the old rows.
        m_nomi = nomi;
        impostaVoci(
            int(nomi.size()), [this](int i) -> QString { return QStringLiteral("id-") + m_nomi[i]; },
            [this](int i) { return m_nomi[i].toLower(); });
        endResetModel();
    }

protected:
    QVariant dato(int sorgente, int role) const override
    {
        // `sorgente` must be a position in the full list of names, not a visible row: when a
        // search leaves just "Gamma", its visible row is 0 but its place here is 2.
        return role == Qt::DisplayRole ? QVariant(m_nomi[sorgente]) : QVariant();
    }

private:
    QStringList m_nomi;
};

// The right 40 px of a card are zone 1.
class Card : public BvCardLista
{
public:
    Card() : BvCardLista(60, 0) {}

protected:
    void paintContenuto(QPainter& p, const QRect& card, const QStyleOptionViewItem&,
                        const QModelIndex& index) const override
    {
        // The text starts 16 px inside the card, and the width loses 32 so that 16 px stay free on
        // the right too.
        dipingiRighe(p, card, card.left() + 16, card.width() - 32, {{index.data().toString(), p.font(), Qt::white}});
    }
    int zonaTocco(const QRect& riga, const QModelIndex&, const QPoint& punto) const override
    {
        // Measured from the card's edge, which need not be the row's. With a right edge at 683, x
        // from 644 to 683 gives zone 1 and 643 still gives zone 0.
        return punto.x() > cardRect(riga).right() - 40 ? 1 : 0;
    }
};

struct Banco
{
    Nomi* modello = new Nomi;
    Card* card = new Card;
    // `modello` and `card` must stay declared above: members are initialized in declaration order
    // and this initializer passes both on.
    BvPaginaLista* pagina = new BvPaginaLista(modello, card, QStringLiteral("Scegli una voce."));
    std::unique_ptr<QWidget> finestra;

    explicit Banco(int larghezza)
    {
        // Model and card become children of the page, so they are destroyed with it.
        modello->setParent(pagina);
        card->setParent(pagina);
        pagina->aggiungiRicerca(QStringLiteral("Cerca"));
        modello->setNomi({QStringLiteral("Alfa"), QStringLiteral("Beta"), QStringLiteral("Gamma")});
        pagina->mostraContenuto();
        finestra = TestUi::finestra(pagina, QSize(larghezza, 700));
        // Lets the rows take their final places; `punto` reads their rectangles and would
        // otherwise aim at stale ones.
        TestUi::settleLayouts();
    }
    // On the card of `riga`, `daDestra` px from its right edge (its left part when negative).
    QPoint punto(int riga, int daDestra) const
    {
        // `visualRect` answers in viewport coordinates, so the point has to be clicked on the
        // list's viewport and not on the list or page.
        const QRect r = pagina->lista()->visualRect(modello->index(riga));
        return daDestra < 0 ? QPoint(r.left() + 30, r.top() + 20) : QPoint(r.right() - daDestra, r.top() + 20);
    }
};

// A screen on the picker page, as the client registry and the price list are.
class Elenco : public BvPaginaScelta
{
public:
    // Delegates so that a single `Nomi` reaches both the base class and the `modello` member. The
    // base is built before the member, so it could not be given `modello` itself.
    explicit Elenco(bool scegli) : Elenco(new Nomi, scegli) {}

    Nomi* modello;

private:
    Elenco(Nomi* nomi, bool scegli)
        : BvPaginaScelta(nomi, new Card, scegli,
                         {QStringLiteral("Voci"), QStringLiteral("Scegli voce"), QStringLiteral("Scegli una voce."),
                          QStringLiteral("Cerca")})
        , modello(nomi)
    {
        monta();
        modello->setNomi({QStringLiteral("Alfa"), QStringLiteral("Beta"), QStringLiteral("Gamma")});
        mostraCaricato();
    }
};

} // namespace

class TestBvPaginaLista : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TestUi::installTheme(); }

    void aTapGivesTheIdByWidthAndZone_data()
    {
        QTest::addColumn<int>("larghezza");
        QTest::addColumn<bool>("due");
        QTest::addColumn<int>("daDestra");
        QTest::addColumn<QString>("segnale");
        QTest::newRow("wide, card") << 1000 << true << -1 << QStringLiteral("selezionato");
        // This row and the next pin the switch between layouts: 840 has two panes and a tap
        // selects, 839 has one and a tap opens.
        QTest::newRow("840, card") << 840 << true << -1 << QStringLiteral("selezionato");
        QTest::newRow("839, card") << 839 << false << -1 << QStringLiteral("aperto");
        // A tap in the card's zone gives the same signal at both widths, 10 px from the right edge
        // being inside the 40 px zone.
        QTest::newRow("wide, zone") << 1000 << true << 10 << QStringLiteral("azione");
        QTest::newRow("narrow, zone") << 700 << false << 10 << QStringLiteral("azione");
    }
    void aTapGivesTheIdByWidthAndZone()
    {
        QFETCH(int, larghezza);
        QFETCH(bool, due);
        QFETCH(int, daDestra);
        QFETCH(QString, segnale);
        Banco b(larghezza);
        QCOMPARE(b.pagina->duePannelli(), due);
        // The card has its own copy of the pane state to answer with, so it is polled until it
        // agrees with the page.
        QTRY_COMPARE(b.card->duePannelli(), due);
        QCOMPARE(b.pagina->segnaposto()->isVisible(), due);
        QSignalSpy selezionato(b.pagina, &BvPaginaLista::selezionato);
        QSignalSpy aperto(b.pagina, &BvPaginaLista::aperto);
        QSignalSpy azione(b.pagina, &BvPaginaLista::azione);
        TestUi::clic(b.pagina->lista()->viewport(), b.punto(1, daDestra));
        const QMap<QString, QSignalSpy*> spie{{QStringLiteral("selezionato"), &selezionato},
                                              {QStringLiteral("aperto"), &aperto},
                                              {QStringLiteral("azione"), &azione}};
        // Checks the silent signals as well as the expected one: a selecting tap that also opened
        // would fail here.
        for (auto it = spie.begin(); it != spie.end(); ++it)
            QCOMPARE((*it)->count(), it.key() == segnale ? 1 : 0);
        QCOMPARE(spie[segnale]->first().first().toString(), QStringLiteral("id-Beta"));
        // This signal carries the zone as its second argument, after the id.
        if (segnale == QLatin1String("azione"))
            QCOMPARE(azione.first().at(1).toInt(), 1);
    }

    void theDetailFollowsTheWidthAndItsId()
    {
        Banco b(1000);
        // A guarded pointer, because the test goes on to check that closing the detail destroys
        // the widget.
        QPointer<QWidget> dettaglio = new BvLabel(QStringLiteral("Beta in dettaglio"));
        b.pagina->mostraDettaglio(QStringLiteral("id-Beta"), dettaglio);
        TestUi::settleLayouts();
        QVERIFY(dettaglio->isVisible());
        QVERIFY(!b.pagina->segnaposto()->isVisible());
        // Showing a detail marks the row with its id as selected, without any tap: row 1 is
        // "Beta", and row 0 stays unmarked.
        QVERIFY(b.modello->index(1).data(BvModelloLista::RuoloSelezionato).toBool());
        QVERIFY(!b.modello->index(0).data(BvModelloLista::RuoloSelezionato).toBool());

        // Attached after the first layout, so it counts just the changes caused by the two resizes
        // below.
        QSignalSpy cambiati(b.pagina, &BvPaginaLista::pannelliCambiati);
        b.finestra->resize(700, 700);
        TestUi::settleLayouts();
        QTRY_COMPARE(cambiati.count(), 1);
        QCOMPARE(cambiati.first().first().toBool(), false);
        // In one pane the detail is hidden but kept: the guarded pointer is still valid, and the
        // same widget shows again once the window is back at 1000.
        QVERIFY(!dettaglio->isVisible());

        b.finestra->resize(1000, 700);
        TestUi::settleLayouts();
        QTRY_COMPARE(cambiati.count(), 2);
        QVERIFY(dettaglio->isVisible());

        b.pagina->chiudiDettaglio();
        // Lets a deletion left to the event loop happen before the guarded pointer is checked.
        TestUi::settle();
        QVERIFY(!dettaglio);
        QVERIFY(b.pagina->idDettaglio().isEmpty());
        QVERIFY(b.pagina->segnaposto()->isVisible());
        QVERIFY(!b.modello->index(1).data(BvModelloLista::RuoloSelezionato).toBool());
    }

    void theSearchNarrowsAndTheEmptyViewKeepsItsKey()
    {
        Banco b(1000);
        int costruiti = 0;
        // The first function gives the key of the empty view, the second builds it. The key
        // depends on whether text is typed, not on which text.
        b.pagina->setVuoto(
            [&b] {
                return b.pagina->ricerca()->text().trimmed().isEmpty() ? QStringLiteral("vuoto")
                                                                       : QStringLiteral("cerca");
            },
            [&costruiti] {
                ++costruiti;
                return new BvLabel(QStringLiteral("Niente"));
            });
        // The match ignores outer blanks and letter case, so "  GAM " leaves "Gamma" alone. A row
        // filtered out is no longer found by its id and gives -1.
        TestUi::scrivi(b.pagina->ricerca(), QStringLiteral("  GAM "));
        QCOMPARE(b.modello->rowCount(), 1);
        QCOMPARE(b.modello->idRiga(0), QStringLiteral("id-Gamma"));
        QCOMPARE(b.modello->rigaDi(QStringLiteral("id-Alfa")), -1);
        QVERIFY(!b.pagina->vuoto());

        TestUi::scrivi(b.pagina->ricerca(), QStringLiteral("zz"));
        QWidget* primo = b.pagina->vuoto();
        QVERIFY(primo && primo->isVisible());
        TestUi::scrivi(b.pagina->ricerca(), QStringLiteral("zzz"));
        // Going from "zz" to "zzz" keeps the key "cerca", so the same widget stays and the builder
        // is not called again.
        QCOMPARE(b.pagina->vuoto(), primo);
        QCOMPARE(costruiti, 1);

        // An error removes the empty view. The names and the search are then cleared while the
        // error is up, and the final count of 2 shows that the whole passage costs a single build,
        // for the key "vuoto".
        b.pagina->mostraErrore(QStringLiteral("Non letto."));
        QVERIFY(!b.pagina->vuoto());
        b.modello->setNomi({});
        TestUi::scrivi(b.pagina->ricerca(), QString());
        b.pagina->mostraContenuto();
        QVERIFY(b.pagina->vuoto() && b.pagina->vuoto() != primo);
        QCOMPARE(costruiti, 2);
    }

    void thePickerGivesTheRowAndGoesBack_data()
    {
        QTest::addColumn<bool>("scegli");
        QTest::addColumn<int>("larghezza");
        QTest::addColumn<QString>("titolo");
        QTest::addColumn<QString>("segnale");
        QTest::newRow("keeping") << false << 700 << QStringLiteral("Voci") << QStringLiteral("aperto");
        QTest::newRow("picking, wide") << true << 1000 << QStringLiteral("Scegli voce") << QStringLiteral("scelto");
    }
    void thePickerGivesTheRowAndGoesBack()
    {
        QFETCH(bool, scegli);
        QFETCH(int, larghezza);
        QFETCH(QString, titolo);
        QFETCH(QString, segnale);
        auto* sotto = new BvLabel(QStringLiteral("Sotto"));
        auto finestra = TestUi::finestra(sotto, QSize(larghezza, 700));
        // A guarded pointer, because the page leaves the navigator in the picking case and may be
        // destroyed.
        QPointer<Elenco> elenco = new Elenco(scegli);
        BvNavigator::push(sotto, elenco);
        TestUi::settleLayouts();
        QCOMPARE(elenco->titolo(), titolo);
        QVERIFY(elenco->caricato());
        // For picking, the window is 1000 wide, where the plain list page has two panes; the
        // picker page keeps to one.
        QVERIFY(!elenco->pagina()->duePannelli());
        QSignalSpy scelto(elenco.data(), &BvPaginaScelta::scelto);
        QSignalSpy aperto(elenco.data(), &BvPaginaScelta::aperto);
        const QRect r = elenco->lista()->visualRect(elenco->modello->index(1));
        TestUi::clic(elenco->lista()->viewport(), QPoint(r.left() + 30, r.top() + 20));
        QSignalSpy& dato = segnale == QLatin1String("scelto") ? scelto : aperto;
        // A sum of 1 together with the count of the expected signal proves that the other one
        // stayed silent.
        QCOMPARE(scelto.count() + aperto.count(), 1);
        QCOMPARE(dato.count(), 1);
        QCOMPARE(dato.first().first().toString(), QStringLiteral("id-Beta"));
        // Picking takes the page off the navigator, perhaps a little later, hence the polling.
        // Keeping leaves it there, and `sotto` itself is not among the pages listed.
        if (scegli)
            QTRY_VERIFY(BvNavigator::pages(sotto).isEmpty());
        else
            QCOMPARE(BvNavigator::pages(sotto), QList<QWidget*>{elenco.data()});
    }

    void theEmptyViewKnowsWhetherASearchIsTyped()
    {
        Elenco* elenco = new Elenco(false);
        auto finestra = TestUi::finestra(elenco, QSize(700, 700));
        // Records the flag of each call to the builder, so it shows both when an empty view was
        // made and for which reason.
        QList<bool> chiesti;
        elenco->setVuoto([&chiesti](bool cercando) {
            chiesti << cercando;
            return new BvLabel(cercando ? QStringLiteral("Nessuna voce trovata") : QStringLiteral("Nessuna voce"));
        });
        TestUi::scrivi(elenco->campoRicerca(), QStringLiteral("zz"));
        QVERIFY(elenco->cercando());
        QCOMPARE(chiesti, QList<bool>{true});
        // Blanks alone do not count as a search: the three rows return, the empty view goes and
        // the builder is not called.
        TestUi::scrivi(elenco->campoRicerca(), QStringLiteral("  "));
        QVERIFY(!elenco->cercando());
        QVERIFY(!elenco->vuoto());
        elenco->modello->setNomi({});
        elenco->mostraCaricato();
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(chiesti, (QList<bool>{true, false}));
        QCOMPARE(qobject_cast<BvLabel*>(elenco->vuoto())->text(), QStringLiteral("Nessuna voce"));
    }
};

QTEST_MAIN(TestBvPaginaLista)
#include "test_bv_pagina_lista.moc"
