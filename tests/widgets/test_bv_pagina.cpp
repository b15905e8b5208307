// The page scaffolding of the kit: the read / error / content stack, the
// scrolling column, the tinted box and the date picker.
#include "support/ui_test.h"
#include "theme/bv_colors.h"
#include "widgets/bv_colonna_scorrevole.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_label.h"
#include "widgets/bv_overlay.h"
#include "widgets/bv_riquadro.h"
#include "widgets/bv_scelta_data.h"
#include "widgets/bv_stato_pagina.h"

#include <QCalendarWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {
// Checks the page building blocks inside real shown windows, since visibility, wrapping and
// centring can be read only once a layout has run. `finestra` puts a widget in a layout without
// margins, so it takes the whole window size, and the returned window becomes its parent and
// deletes it. Each test keeps that pointer until it ends and uses the widget through raw pointers
// meanwhile. The date picker is a coroutine, so `Scelta` starts it and stores the answer while the
// test finds the dialog with `dialogo` and presses a button found with `bottone`.
std::unique_ptr<QWidget> finestra(QWidget* content, QSize size)
{
    auto w = std::make_unique<QWidget>();
    auto* col = new QVBoxLayout(w.get());
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(content);
    w->resize(size);
    w->show();
    return w;
}

QString testoLungo()
{
    return QStringLiteral("Un testo che va a capo più volte quando la colonna è stretta: ogni riga deve restare "
                          "visibile intera, senza che l'altezza resti quella di una riga sola. ")
        .repeated(3);
}

// Starts the date picker and keeps its answer, so the test can click meanwhile.
struct Scelta
{
    // Two layers of optional: the outer one is empty until the picker answers, the inner one is
    // empty when the answer is no date. It must stay declared before `task`, whose initializer
    // passes it to the coroutine.
    std::shared_ptr<std::optional<std::optional<QDate>>> esito =
        std::make_shared<std::optional<std::optional<QDate>>>();
    QCoro::Task<> task;

    Scelta(QWidget* ctx, QDate primo, QDate ultimo, QDate iniziale) : task(avvia(ctx, primo, ultimo, iniziale, esito))
    {}

    // Static, with the result holder taken by value: the coroutine frame shares ownership of it
    // and never reads the `Scelta` object.
    static QCoro::Task<> avvia(QWidget* ctx, QDate primo, QDate ultimo, QDate iniziale,
                               std::shared_ptr<std::optional<std::optional<QDate>>> out)
    {
        *out = co_await BvSceltaData::chiedi(ctx, QStringLiteral("La data"), QStringLiteral("Data"), primo, ultimo,
                                             iniziale);
    }
};

BvDialog* dialogo(QWidget* ctx)
{
    // Null covers both nothing open and a last overlay that is not a `BvDialog`, so a caller can
    // poll this until the dialog appears.
    const QList<BvOverlay*> open = BvOverlay::openOver(ctx);
    return open.isEmpty() ? nullptr : qobject_cast<BvDialog*>(open.last());
}

QPushButton* bottone(QWidget* in, const QString& testo)
{
    // Searches all levels below `in` and takes the first button whose text matches exactly, case
    // included.
    for (QPushButton* b : in->findChildren<QPushButton*>())
        if (b->text() == testo)
            return b;
    return nullptr;
}
} // namespace

class TestBvPagina : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TestUi::installTheme(); }

    void statoPaginaFromReadToErrorToContent()
    {
        auto* contenuto = new BvLabel(QStringLiteral("Dati"));
        auto* pagina = new BvStatoPagina(contenuto);
        auto w = finestra(pagina, {800, 600});
        // Having content from the start is not enough to show it: the page waits until
        // `mostraContenuto` is called.
        QCOMPARE(pagina->stato(), BvStatoPagina::Stato::Attesa);

        pagina->mostraErrore(QStringLiteral("Non riesco a leggere i dati."));
        QCOMPARE(pagina->stato(), BvStatoPagina::Stato::Errore);
        QCOMPARE(pagina->testoErrore(), QStringLiteral("Non riesco a leggere i dati."));
        QVERIFY(pagina->riprova()->isVisible());
        QCOMPARE(pagina->riprova()->text(), QStringLiteral("Riprova"));

        QSignalSpy riprova(pagina, &BvStatoPagina::riprovaPremuto);
        QTest::mouseClick(pagina->riprova(), Qt::LeftButton);
        QCOMPARE(riprova.count(), 1);
        // The press itself puts the page back to waiting; nothing in the test does so between the
        // click and this check.
        QCOMPARE(pagina->stato(), BvStatoPagina::Stato::Attesa);

        pagina->mostraContenuto();
        QCOMPARE(pagina->stato(), BvStatoPagina::Stato::Contenuto);
        QVERIFY(contenuto->isVisible());
    }

    void statoPaginaTitleAndNewContent()
    {
        auto* pagina = new BvStatoPagina;
        auto w = finestra(pagina, {800, 600});
        // Without content there is nothing to show but the spinner.
        pagina->mostraContenuto();
        QCOMPARE(pagina->stato(), BvStatoPagina::Stato::Attesa);

        pagina->setTitoloErrore(QStringLiteral("Non riesco a leggere il tuo profilo"));
        auto* extra = new QPushButton(QStringLiteral("Esci"));
        pagina->setExtraErrore(extra);
        pagina->mostraErrore(QStringLiteral("Controlla la connessione."));
        QVERIFY(extra->isVisible());
        // `bottom()` is the last pixel row inside the button, so a strict comparison means no
        // overlap: with top 100 and height 40 it is 139, and the extra button may start at 140.
        QVERIFY(extra->geometry().top() > pagina->riprova()->geometry().bottom());
        const QList<BvLabel*> testi = pagina->findChildren<BvLabel*>();
        // The title is looked for among the visible labels, so a title that is set but left hidden
        // does not pass.
        const bool titoloVisto = std::any_of(testi.begin(), testi.end(), [](BvLabel* l) {
            return l->isVisible() && l->text() == QStringLiteral("Non riesco a leggere il tuo profilo");
        });
        QVERIFY(titoloVisto);

        auto* primo = new BvLabel(QStringLiteral("primo"));
        pagina->setContenuto(primo);
        pagina->mostraContenuto();
        // Watches the first content across the replacement: the pointer turns null when that label
        // is destroyed.
        QPointer<BvLabel> vecchio(primo);
        auto* secondo = new BvLabel(QStringLiteral("secondo"));
        pagina->setContenuto(secondo);
        // Replacing the content while it is on show keeps the state and shows the new widget, with
        // no second call to `mostraContenuto`.
        QCOMPARE(pagina->stato(), BvStatoPagina::Stato::Contenuto);
        QCOMPARE(pagina->contenuto(), secondo);
        QVERIFY(secondo->isVisible());
        // Polled, because the old widget may be deleted from the event loop and not inside
        // `setContenuto`.
        QTRY_VERIFY(!vecchio);
    }

    void colonnaGivesWrappedTextItsHeight_data()
    {
        // Two widths below the 720 limit passed to the column and one above it, so both a column
        // squeezed by the page and one held at its limit are covered.
        QTest::addColumn<int>("larghezza");
        QTest::newRow("stretta") << 320;
        QTest::newRow("media") << 600;
        QTest::newRow("larga") << 1400;
    }

    void colonnaGivesWrappedTextItsHeight()
    {
        QFETCH(int, larghezza);
        auto* colonna = new QWidget;
        auto* col = new QVBoxLayout(colonna);
        col->setContentsMargins(0, 0, 0, 0);
        auto* testo = new BvLabel(testoLungo());
        testo->setWordWrap(true);
        col->addWidget(testo);
        auto* pagina = new BvColonnaScorrevole(colonna, 720);
        auto w = finestra(pagina, {larghezza, 900});
        QTRY_VERIFY(testo->width() > 0);
        // Never wider than asked, centred in the page.
        QVERIFY(colonna->width() <= 720);
        const QPoint sinistra = colonna->mapTo(pagina->viewport(), QPoint(0, 0));
        // The left edge should be half of the free width: a 720 column in a 1400 viewport starts
        // at 340, and one that fills the viewport at 0. One pixel is allowed for halving an odd
        // remainder.
        QVERIFY(qAbs(sinistra.x() - (pagina->viewport()->width() - colonna->width()) / 2) <= 1);
        // Every wrapped line has its room.
        QTRY_VERIFY(testo->height() >= testo->heightForWidth(testo->width()));
    }

    void colonnaCentredInHeightWhenAsked()
    {
        auto* colonna = new BvLabel(QStringLiteral("Corto"));
        auto* pagina = new BvColonnaScorrevole(colonna, 400);
        auto w = finestra(pagina, {800, 600});
        QTRY_VERIFY(colonna->height() > 0);
        QCOMPARE(colonna->mapTo(pagina->viewport(), QPoint(0, 0)).y(), 0);
        pagina->setCentrataInAltezza(true);
        // In a 600 high page a label 20 high would start at 290 when centred. The bound of 200
        // leaves room for other font heights and still rules out the top.
        QTRY_VERIFY(colonna->mapTo(pagina->viewport(), QPoint(0, 0)).y() > 200);
        pagina->setCentrataInAltezza(false);
        QTRY_COMPARE(colonna->mapTo(pagina->viewport(), QPoint(0, 0)).y(), 0);
    }

    void riquadroKeepsTextAndColour()
    {
        auto* box = new BvRiquadro(QStringLiteral("info_outline"), QString(), BvColors::amber);
        auto w = finestra(box, {300, 200});
        box->setTesto(testoLungo());
        QCOMPARE(box->testo(), testoLungo());
        box->setColore(BvColors::green);
        QCOMPARE(box->colore(), BvColors::green);
        // The wrapped text sets the box's height at a narrow width.
        QVERIFY(box->heightForWidth(300) > box->heightForWidth(1200));
    }

    void sceltaData_data()
    {
        QTest::addColumn<QDate>("iniziale");
        QTest::addColumn<QString>("premi");
        QTest::addColumn<QDate>("atteso"); // invalid: no date
        const QDate primo(1950, 1, 1);
        const QDate ultimo(2010, 12, 31);
        const QString ok = QStringLiteral("OK");
        // An initial date inside the range comes back as it is; the next two rows start outside it
        // and expect the nearest end, so 2024-01-01 gives 2010-12-31.
        QTest::newRow("ok") << QDate(1980, 5, 17) << ok << QDate(1980, 5, 17);
        QTest::newRow("oltre l'ultima") << QDate(2024, 1, 1) << ok << ultimo;
        QTest::newRow("prima della prima") << QDate(1900, 1, 1) << ok << primo;
        QTest::newRow("annulla") << QDate(1980, 5, 17) << QStringLiteral("Annulla") << QDate();
    }

    void sceltaData()
    {
        QFETCH(QDate, iniziale);
        QFETCH(QString, premi);
        QFETCH(QDate, atteso);
        QWidget ctx;
        ctx.resize(900, 700);
        ctx.show();
        // The picker starts here and the constructor returns while it waits for an answer, which
        // lets the test press the button. `s` is declared after `ctx`, so it is destroyed first.
        Scelta s(&ctx, QDate(1950, 1, 1), QDate(2010, 12, 31), iniziale);
        QTRY_VERIFY(dialogo(&ctx));
        BvDialog* d = dialogo(&ctx);
        QVERIFY(d->findChild<QCalendarWidget*>());
        QPushButton* b = bottone(d, premi);
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
        QTRY_VERIFY(s.esito->has_value());
        // The first dereference is valid because the line above waited for the outer optional.
        // What is compared is the inner one: for "annulla" the invalid expected date becomes an
        // empty optional.
        QCOMPARE(**s.esito, atteso.isValid() ? std::optional<QDate>(atteso) : std::nullopt);
    }
};

QTEST_MAIN(TestBvPagina)
#include "test_bv_pagina.moc"
