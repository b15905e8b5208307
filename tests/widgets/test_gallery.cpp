// Renders every piece of the kit, at the sizes and with the texts the screens
// use, into <build>/gallery/*.png so that a reviewer can look at them.
#include "core/euro_format.h"
#include "support/ui_test.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "utils/foldable.h"
#include "widgets/adaptive_two_pane.h"
#include "widgets/bv_bottone_tenue.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_cifra.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_fascia.h"
#include "widgets/bv_header.h"
#include "widgets/bv_hero.h"
#include "widgets/bv_interruttore.h"
#include "widgets/bv_label.h"
#include "widgets/bv_occhiello.h"
#include "widgets/bv_page.h"
#include "widgets/bv_pillola.h"
#include "widgets/bv_riga.h"
#include "widgets/bv_scelta.h"
#include "widgets/bv_segmenti.h"
#include "widgets/bv_sezione.h"
#include "widgets/bv_sheet.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_voce.h"
#include "widgets/bv_vuoto.h"
#include "widgets/duo_action_rail.h"
#include "widgets/glass_background.h"
#include "widgets/glass_card.h"
#include "widgets/import_progress.h"
#include "widgets/liquid_glass_button.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {
QString galleryDir()
{
    return QStringLiteral(BRIVANA_BUILD_DIR "/gallery");
}

QWidget* column(const QList<QWidget*>& items, int spacing = 16, QMargins margins = QMargins(28, 28, 28, 28))
{
    // The layout makes the items children of the returned widget, which has no parent itself, so
    // the caller must hand it to an owner. The final stretch takes the spare height and keeps the
    // items at the top. It is also the last layout item, which liquidOverContent() relies on when
    // it inserts rows by index.
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(margins);
    col->setSpacing(spacing);
    for (QWidget* i : items)
        col->addWidget(i);
    col->addStretch(1);
    return w;
}

QWidget* row(const QList<QWidget*>& items, int spacing = 12, bool share = false)
{
    // With share, each item gets stretch 1, so an equal part of the width, and keeps its own
    // height against the top edge. Without it, the items have stretch 0 and a trailing stretch
    // takes the rest, which packs them to the left.
    auto* w = new QWidget;
    auto* r = new QHBoxLayout(w);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(spacing);
    for (QWidget* i : items)
        r->addWidget(i, share ? 1 : 0, share ? Qt::AlignTop : Qt::Alignment());
    if (!share)
        r->addStretch(1);
    return w;
}

BvLabel* testo(const QString& t, const BvTextStyle& s = {13.5, 400, BvColors::textDim(), 1.45})
{
    // Wrapping lets long text break at the width it is given instead of widening the layout.
    auto* l = new BvLabel(t, s);
    l->setWordWrap(true);
    return l;
}
} // namespace

// Simple scenes go through shoot(). Scenes that need an overlay, focus or a child outside the
// layout call stage() and save() themselves or build their own window. No picture is compared with
// a reference: a slot can fail on saving, on exposure or on a lookup, but not on looks. Picture
// names must stay unique, because a second save under the same name replaces the first file.
class TestGallery : public QObject
{
    Q_OBJECT
private:
    // Borrowed pointer: initTestCase() hands the clock itself to Platform::install(), and
    // importProgress() uses this to move time. It is valid only while that clock exists.
    ManualClock* m_clock = nullptr;

    // Shows `content` on the violet background at `size` and saves it.
    std::unique_ptr<GlassBackground> stage(QWidget* content, QSize size)
    {
        // The caller owns the returned window and must hold it until the picture is taken, since
        // dropping it destroys the window.
        auto bg = std::make_unique<GlassBackground>(content);
        bg->resize(size);
        bg->show();
        // Only a warning: on failure QVERIFY expands to a bare return, which doesn't compile in a
        // function that returns a value. The picture is still taken.
        if (!QTest::qWaitForWindowExposed(bg.get()))
            qWarning("gallery: window not exposed");
        // Runs the events already queued, such as layout requests, so that callers find settled
        // geometry.
        QCoreApplication::processEvents();
        return bg;
    }
    void save(QWidget* w, const QString& name)
    {
        const QImage img = w->grab().toImage();
        // On failure this returns from save() only. The slot is marked as failed, but its
        // remaining lines still run.
        QVERIFY2(img.save(galleryDir() + u'/' + name + QStringLiteral(".png")), qPrintable(name));
    }
    void shoot(const QString& name, QWidget* content, QSize size)
    {
        // bg lives to the end of this call, so the window is still up when save() grabs it and
        // gone before the next scene starts.
        auto bg = stage(content, size);
        save(bg.get(), name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestUi::installTheme();
        // QImage::save() doesn't create directories, so this has to come before the first picture.
        // A failure here surfaces in save().
        QDir().mkpath(galleryDir());
        auto clock = std::make_unique<ManualClock>();
        // Taken before the move, after which the unique_ptr is null.
        m_clock = clock.get();
        Platform::install(std::move(clock));
    }

    void glassCard()
    {
        // The inner column has no margins of its own and only 6 px of spacing, so the three texts
        // form one block; the 28 px around the card come from the outer column.
        auto* inner = column({new BvOcchiello(QStringLiteral("Saldo disponibile")),
                              new BvLabel(euro2(18450.3), {26, 800, BvColors::white, 1.1}),
                              testo(QStringLiteral("Dopo aver accantonato imposte e contributi del 2026."))},
                             6, QMargins());
        shoot(QStringLiteral("01_glass_card"), column({new GlassCard(inner)}), QSize(520, 240));
    }

    void hero()
    {
        // The first card passes 0.62, the share its text gives as 62%, so change the two together.
        // The second leaves the argument out, which puts both variants in one picture.
        auto* a = new BvHero(QStringLiteral("Da accantonare"), euro(4275),
                             QStringLiteral("Il 62% di quanto dovrai versare a giugno è già da parte."), 0.62);
        auto* b = new BvHero(QStringLiteral("Fatturato 2026"), euro(38640),
                             QStringLiteral("Limite del forfettario: 85.000 €"));
        shoot(QStringLiteral("02_hero"), column({a, b}, 24), QSize(520, 470));
    }

    void numeri()
    {
        auto* n = new BvNumeri({{QStringLiteral("Incassato"), euro(31250), BvColors::green},
                                {QStringLiteral("Da incassare"), euro(7390), BvColors::amber},
                                {QStringLiteral("Uscite"), euro(2180), BvColors::red}});
        auto* c = new BvCifra(QStringLiteral("Imposta sostitutiva"), euro2(3412.8), std::nullopt, true);
        shoot(QStringLiteral("03_numeri"), column({new GlassCard(n), new GlassCard(c)}, 20), QSize(640, 300));
    }

    void vuoto()
    {
        auto* v = new BvVuoto(
            "person_search", QStringLiteral("Nessun cliente"),
            QStringLiteral(
                "Aggiungi il primo cliente o importali da Fatture in Cloud: li ritroverai qui, pronti per la prossima fattura."),
            new BvBottoneTenue(
                "add", QStringLiteral("Nuovo cliente"), [] {}, BvColors::pink));
        shoot(QStringLiteral("04_vuoto"), column({new GlassCard(v)}), QSize(640, 460));
    }

    void fasce()
    {
        shoot(
            QStringLiteral("05_fasce"),
            column(
                {new BvFascia("info",
                              QStringLiteral("Le fatture emesse da Brivana sono inviate allo SdI entro pochi minuti."),
                              BvColors::indigo),
                 new BvFascia("warning",
                              QStringLiteral("Mancano i dati di pagamento: aggiungi un IBAN per ricevere i bonifici."),
                              BvColors::amber,
                              new BvBottoneTenue(
                                  {}, QStringLiteral("Aggiungi"), [] {}, BvColors::amber)),
                 new BvFascia("check_circle", QStringLiteral("Fattura 12/2026 consegnata al cliente."),
                              BvColors::green),
                 new BvFascia("error", QStringLiteral("Scartata dallo SdI: codice destinatario non valido (00200)."),
                              BvColors::red)},
                12),
            QSize(640, 330));
    }

    void sezione()
    {
        auto* body =
            column({new BvNumeri({{QStringLiteral("Coefficiente"), QStringLiteral("78%"), std::nullopt},
                                  {QStringLiteral("Aliquota"), QStringLiteral("5%"), BvColors::green},
                                  {QStringLiteral("Cassa"), QStringLiteral("Gestione separata"), std::nullopt}}),
                    new BvFascia("info", QStringLiteral("Aliquota agevolata per i primi cinque anni di attività."),
                                 BvColors::indigo)},
                   14, QMargins());
        auto* s = new BvSezione(QStringLiteral("Regime fiscale"),
                                new StatusPill(QStringLiteral("Forfettario"), BvColors::green, "verified"), body);
        shoot(QStringLiteral("06_sezione"), column({s}), QSize(640, 300));
    }

    void gruppo()
    {
        // The third entry also passes a pill after its callback, so the group shows entries with
        // and without an extra widget.
        auto* g = new BvGruppo(
            QStringLiteral("Account"),
            {new BvVoce("receipt_long", QStringLiteral("Profilo fatturazione"),
                        QStringLiteral("IBAN, conti e modalità di pagamento"), [] {}),
             new BvVoce("pin", QStringLiteral("Numerazione"), QStringLiteral("Serie e numeri delle fatture"), [] {}),
             new BvVoce(
                 "lock", QStringLiteral("Blocco app"), QStringLiteral("Chiedi l'impronta all'apertura"), [] {},
                 new BvPillola(QStringLiteral("Attivo"), BvColors::green))});
        shoot(QStringLiteral("07_gruppo_voci"), column({g}), QSize(560, 330));
    }

    void tabella()
    {
        // Header and rows are separate widgets with no common grid. Their columns match only
        // because both pass the same figures: 3 for the client, then 0 with 90, 110 and 120.
        // Change them in both places. The header alone starts with a spacer cell of 17; the rows
        // have no such cell but take a colour.
        auto* head = new BvTestata({BvCella::spazio(17), BvCella::testo(QStringLiteral("Cliente"), 3),
                                    BvCella::testo(QStringLiteral("Numero"), 0, 90),
                                    BvCella::testo(QStringLiteral("Importo"), 0, 110, Qt::AlignRight),
                                    BvCella::testo(QStringLiteral("Stato"), 0, 120)});
        auto riga = [](const QString& cliente, const QString& num, double imp, const QString& stato, const QColor& c) {
            return new BvRiga({BvCella::testo(cliente, 3), BvCella::testo(num, 0, 90),
                               BvCella::testo(euro2(imp), 0, 110, Qt::AlignRight),
                               BvCella(new StatusPill(stato, c), 0, 120)},
                              c, [] {});
        };
        auto* table = column({head,
                              riga(QStringLiteral("Studio Bianchi Associati"), QStringLiteral("12/2026"), 1830,
                                   QStringLiteral("Consegnata"), BvColors::green),
                              riga(QStringLiteral("Rossi & Figli S.r.l."), QStringLiteral("11/2026"), 640.5,
                                   QStringLiteral("In attesa"), BvColors::amber),
                              riga(QStringLiteral("Verdi Design di Laura Verdi"), QStringLiteral("10/2026"), 2500,
                                   QStringLiteral("Scartata"), BvColors::red)},
                             0, QMargins());
        shoot(QStringLiteral("08_tabella"), column({new GlassCard(table)}), QSize(720, 330));
    }

    void pillole()
    {
        auto* pills = row({new BvPillola(QStringLiteral("Forfettario"), BvColors::pink, "bolt"),
                           new StatusPill(QStringLiteral("Pagata"), BvColors::green, "check"),
                           new StatusPill(QStringLiteral("Scaduta"), BvColors::red),
                           new BvPillola(QStringLiteral("TD04"), BvColors::indigo)});
        // One toggle is on and two are off, and of those two only one has an icon, so the picture
        // shows the off state both ways.
        auto* chips = row({new BvInterruttore(
                               QStringLiteral("Da incassare"), true, [] {}, "filter_alt"),
                           new BvInterruttore(QStringLiteral("Solo 2026"), false, [] {}),
                           new BvInterruttore(
                               QStringLiteral("Con ritenuta"), false, [] {}, "percent")});
        auto* soft = row({new BvBottoneTenue("sync", QStringLiteral("Sincronizza"), [] {}),
                          new BvBottoneTenue(
                              "add", QStringLiteral("Nuova fattura"), [] {}, BvColors::pink),
                          new BvBottoneTenue(
                              "check", QStringLiteral("Segna pagata"), [] {}, BvColors::green)});
        shoot(QStringLiteral("09_pillole_chip"),
              column({new BvOcchiello(QStringLiteral("Stati e categorie")), pills,
                      new BvOcchiello(QStringLiteral("Filtri")), chips, new BvOcchiello(QStringLiteral("Azioni")),
                      soft},
                     12),
              QSize(640, 300));
    }

    void segmentiScelta()
    {
        auto* seg = new BvSegmenti({QStringLiteral("Mese"), QStringLiteral("Trimestre"), QStringLiteral("Anno")},
                                   {"calendar_month", "date_range", "event"}, 1, [](int) {});
        auto* seg2 = new BvSegmenti({QStringLiteral("Emesse"), QStringLiteral("Ricevute")}, {}, 0, [](int) {});
        // The first argument equals the value half of one of the pairs: 2026 goes with "2026", and
        // "A" in the next one with "Serie A". Values travel as QVariant, so numbers and strings
        // both work.
        auto* scelta = new BvScelta(2026, {{2025, QStringLiteral("2025")}, {2026, QStringLiteral("2026")}},
                                    [](const QVariant&) {});
        auto* serie = new BvScelta(QStringLiteral("A"),
                                   {{QStringLiteral("A"), QStringLiteral("Serie A")},
                                    {QStringLiteral("B"), QStringLiteral("Serie B / estero")}},
                                   [](const QVariant&) {});
        shoot(QStringLiteral("10_segmenti_scelta"), column({seg, seg2, row({scelta, serie})}, 18), QSize(560, 250));
    }

    void header()
    {
        // A factory, because the first header is used up by its shoot() call and the second size
        // needs a new one. Zero margins give the header the full 1000 and 520 px.
        auto make = [] {
            return new BvHeader(QStringLiteral("Fatture"), QStringLiteral("Fatture emesse"),
                                QStringLiteral("Le fatture che hai emesso (Brivana e importate)."),
                                {new BvBottoneTenue("sync", QStringLiteral("Sincronizza"), [] {}),
                                 new LiquidGlassButton([] {}, "add", QStringLiteral("Nuova fattura"))});
        };
        shoot(QStringLiteral("11_header_largo"), column({make()}, 0, QMargins()), QSize(1000, 150));
        shoot(QStringLiteral("12_header_stretto"), column({make()}, 0, QMargins()), QSize(520, 220));
    }

    void liquidOverContent()
    {
        // An empty column holds just its stretch. Inserting row i at index i, from 0 to 5, lands
        // before that stretch each time; addWidget() would put the rows after it and push them to
        // the bottom. The cast holds as long as column() builds a QVBoxLayout.
        auto* list = column({}, 10, QMargins(28, 28, 28, 28));
        auto* l = static_cast<QVBoxLayout*>(list->layout());
        for (int i = 0; i < 6; ++i)
            l->insertWidget(
                i, new BvRiga({BvCella::testo(QStringLiteral("Movimento %1 · bonifico in entrata").arg(i + 1), 1),
                               BvCella::testo(euro2(120.5 * (i + 1)), 0, 110, Qt::AlignRight)},
                              i % 2 ? BvColors::green : BvColors::pink));
        auto bg = stage(list, QSize(520, 460));
        // The button is a direct child of the stage and in no layout, so it can overlap the rows.
        // It therefore needs its size and place set by hand, and being created after the content
        // puts it on top.
        auto* cta = new LiquidGlassButton([] {}, "auto_awesome", QStringLiteral("Leggi con l'AI"), bg.get());
        cta->resize(cta->sizeHint());
        // Leaves 24 px to the right of the button and 120 px below it. A width of 200, say, gives
        // x = 520 - 200 - 24 = 296. The resize must come first, as width() and height() are read
        // here.
        cta->move(520 - cta->width() - 24, 460 - cta->height() - 120);
        // A child added to a window that is already visible stays hidden until it is shown.
        cta->show();
        QCoreApplication::processEvents();
        save(bg.get(), QStringLiteral("13_liquid_glass"));
    }

    void buttonsAndFields()
    {
        auto* raised = BvButtons::raised(QStringLiteral("ACCEDI"));
        auto* filled = BvButtons::filled(QStringLiteral("Salva"));
        auto* outlined = BvButtons::outlined(QStringLiteral("Annulla"));
        auto* text = BvButtons::text(QStringLiteral("Password dimenticata?"));
        auto* disabled = BvButtons::filled(QStringLiteral("Invia"));
        disabled->setEnabled(false);
        auto* email = new BvCampo(QStringLiteral("Email"), QStringLiteral("nome@esempio.it"));
        auto* password = new BvCampo(QStringLiteral("Password"));
        // Masks the text set below. The email field gets no text at all, so the picture has an
        // empty field beside the filled ones.
        password->edit()->setEchoMode(QLineEdit::Password);
        password->edit()->setText(QStringLiteral("segreta"));
        auto* name = new BvCampo(QStringLiteral("Nome e cognome"));
        name->edit()->setText(QStringLiteral("Giulia Esposito"));
        auto bg = stage(column({raised, row({filled, outlined, disabled}), text, email, password, name}, 14),
                        QSize(460, 560));
        // A field shows keyboard focus only in the active window, so activation comes before
        // setFocus(). Where the platform doesn't grant it, the scene is saved all the same, with a
        // warning.
        bg->activateWindow();
        if (!QTest::qWaitForWindowActive(bg.get()))
            qWarning("gallery: window not active, the field shows unfocused");
        name->edit()->setFocus();
        QCoreApplication::processEvents();
        save(bg.get(), QStringLiteral("14_bottoni_campi"));
    }

    void page()
    {
        auto* content = column(
            {new BvFascia("info",
                          QStringLiteral("Il logo compare in alto a sinistra su fatture, preventivi e proforma."),
                          BvColors::indigo),
             new BvSezione(QStringLiteral("Logo aziendale"), nullptr,
                           new BvVuoto("image", QStringLiteral("Nessun logo"),
                                       QStringLiteral("Carica un'immagine PNG o JPG: la adattiamo noi."),
                                       new BvBottoneTenue(
                                           "upload", QStringLiteral("Carica logo"), [] {}, BvColors::pink)))},
            16, QMargins(16, 8, 16, 16));
        QWidget window;
        window.resize(1100, 720);
        // There is no layout in the window, so home gets its size by hand. The page is opened on
        // home, but save() takes the whole window, so the page is in the picture whether it ends
        // up inside home or over it.
        auto* home = new QWidget(&window);
        home->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        openBvPage(home, QStringLiteral("Logo aziendale"), content);
        save(&window, QStringLiteral("15_pagina"));
    }

    void twoPane()
    {
        auto* list = new GlassCard(
            column({new BvVoce("business", QStringLiteral("Studio Bianchi Associati"),
                               QStringLiteral("P.IVA 01234567890 · Milano"), [] {}),
                    new BvVoce("person", QStringLiteral("Laura Verdi"), QStringLiteral("Privato · Torino"), [] {}),
                    new BvVoce("business", QStringLiteral("Rossi & Figli S.r.l."),
                               QStringLiteral("P.IVA 09876543210 · Bologna"), [] {})},
                   0, QMargins()));
        auto* placeholder = new BvVuoto("touch_app", QStringLiteral("Seleziona un cliente"),
                                        QStringLiteral("I dettagli compaiono qui."));
        // The nullptr comes with a placeholder whose text asks for a selection: this is the state
        // before a client is chosen.
        auto* panes = new AdaptiveTwoPane(column({list}, 0, QMargins(20, 20, 10, 20)), nullptr, placeholder, 840);
        shoot(QStringLiteral("16_due_pannelli"), panes, QSize(1100, 420));
    }

    void rail()
    {
        QWidget window;
        window.resize(480, 860);
        // Set before DuoRailFabLocation::place(), so that the 24 px on the right are known when
        // the rail gets its position.
        setWindowInsets(&window, QMarginsF(0, 0, 24, 0));
        auto* bg = new GlassBackground(column({new BvHeader(QStringLiteral("Fatture"), QStringLiteral("Numerazione"),
                                                            QStringLiteral("Serie e contatori per anno"))},
                                              0, QMargins()),
                                       &window);
        bg->resize(window.size());
        // Puts the button's variants side by side: primary, a badge of 12, a badge of 1500 that
        // reads 999+, and an empty callback for the disabled look. Five buttons need 344 px and
        // 62% of 860 is 533, so these four don't scroll.
        auto* r = new DuoActionRail({{"add", QStringLiteral("Nuova serie"), [] {}, true, {}},
                                     {"sync", QStringLiteral("Sincronizza"), [] {}, false, 12},
                                     {"inbox", QStringLiteral("Da leggere"), [] {}, false, 1500},
                                     {"delete", QStringLiteral("Elimina"), {}, false, {}}});
        DuoRailFabLocation::place(bg, r);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        save(&window, QStringLiteral("17_rail"));
    }

    void importProgress()
    {
        QWidget window;
        window.resize(1000, 640);
        auto* bg = new GlassBackground(column({new BvHeader(QStringLiteral("Gestione"), QStringLiteral("Incassi"),
                                                            QStringLiteral("Entrate, fatture e scontrini")),
                                               new GlassCard(new BvNumeri(
                                                   {{QStringLiteral("Incassato"), euro(31250), BvColors::green},
                                                    {QStringLiteral("Da incassare"), euro(7390), BvColors::amber}}))},
                                              16, QMargins(24, 8, 24, 24)),
                                       &window);
        bg->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // This task can't finish during the slot: it sleeps an hour on the platform clock, which
        // is the manual one, and the slot advances that by 1.5 s. So the dialog is still open for
        // the picture. Keep the lambda free of captures: they would live in the lambda object, not
        // in the coroutine, and could be gone when it resumes.
        auto never = []() -> QCoro::Task<QString> {
            co_await Platform::clock().sleep(std::chrono::hours(1));
            co_return QString();
        };
        auto run = ImportProgress::run<QString>(&window, QStringLiteral("Importo fattura"),
                                                {QStringLiteral("Apro il file…"),
                                                 QStringLiteral("Leggo la fattura con l'AI…"),
                                                 QStringLiteral("Registro l'incasso…")},
                                                never);
        // Comes after run(), so that the 1.5 s fall within the import; no real time is spent
        // waiting.
        m_clock->advance(1500ms);
        // The bar's next tick shows the advanced clock.
        auto* progress = TestUi::overlay<ImportProgressDialog>(&window);
        // Stops the slot before the pointer is used if no such dialog lies over the window.
        QVERIFY(progress);
        // percentText() is read again on each try, so the check follows the dialog's own current
        // value and fixes no percentage here.
        QTRY_VERIFY(TestUi::testo(progress, progress->percentText()));
        save(&window, QStringLiteral("18_import_progress"));
        // The import is still pending, so its dialog won't close by itself. The overlays are
        // deleted while the window under them still exists, and the event pass below handles what
        // that posted.
        for (BvOverlay* o : BvOverlay::openOver(&window))
            delete o;
        QCoreApplication::processEvents();
    }

    void dialog()
    {
        auto bg = stage(column({new BvHeader(QStringLiteral("Account"), QStringLiteral("Profilo"),
                                             QStringLiteral("Dati fiscali e preferenze"))},
                               0, QMargins()),
                        QSize(900, 560));
        auto* d = new BvDialog(bg.get(), QStringLiteral("Esci"),
                               QStringLiteral("Vuoi uscire dal tuo account Brivana?"));
        d->addAction(QStringLiteral("Annulla"), 0);
        d->addAction(QStringLiteral("Esci"), 1);
        d->open();
        QCoreApplication::processEvents();
        save(bg.get(), QStringLiteral("19_dialogo"));
        // Ends with 0, the code of the Annulla action. The first dialog has to be closed before
        // the second opens, or the next picture could show both.
        d->done(0);

        auto* reset = new BvDialog(bg.get(), QStringLiteral("Reimposta password"),
                                   QStringLiteral(
                                       "Inserisci la tua email: ti invieremo un link per reimpostare la password."));
        auto* mail = new QLineEdit;
        mail->setPlaceholderText(QStringLiteral("Email"));
        // With this text set the placeholder isn't drawn, as QLineEdit shows it only while empty;
        // clear the text to see it.
        mail->setText(QStringLiteral("giulia.esposito@esempio.it"));
        reset->setContent(mail);
        reset->addAction(QStringLiteral("Annulla"), 0);
        reset->addAction(QStringLiteral("Invia"), 1);
        reset->open();
        QCoreApplication::processEvents();
        save(bg.get(), QStringLiteral("20_dialogo_campo"));
        reset->done(0);
        QCoreApplication::processEvents();
    }

    void sheet()
    {
        auto bg = stage(column({new BvHeader(QStringLiteral("Fatture"), QStringLiteral("Nuova fattura"),
                                             QStringLiteral("Scegli come incassare"))},
                               0, QMargins()),
                        QSize(1100, 640));
        auto* body = column({new BvLabel(QStringLiteral("Conto di accredito"), {17, 700}),
                             new BvVoce("account_balance", QStringLiteral("Conto principale"),
                                        QStringLiteral("IT60 X054 2811 1010 0000 0123 456"), [] {}),
                             new BvVoce("credit_card", QStringLiteral("Carta myPOS"),
                                        QStringLiteral("Incassi con carta e link di pagamento"), [] {})},
                            4, QMargins(24, 8, 24, 24));
        auto* s = new BvSheet(bg.get(), body);
        s->open();
        save(bg.get(), QStringLiteral("21_foglio"));
        // The sheet is closed first, so that the next picture is about the snack alone.
        s->done(-1);
        // The message ends in a word of 35 characters without a space, the hard case for line
        // breaking.
        BvSnack::show(bg.get(), QStringLiteral("Sincronizzazione non riuscita: RestFunctionsException(UNAVAILABLE)"));
        QCoreApplication::processEvents();
        save(bg.get(), QStringLiteral("22_snack"));
        BvSnack::hideCurrent(bg.get());
        QCoreApplication::processEvents();
    }

    void screen()
    {
        // The margins leave 1100 - 8 - 28 = 1064 px. The two hero cards share that with 18 px
        // between them, so each gets (1064 - 18) / 2 = 523. Only the first passes a fraction, so
        // their heights may differ; the shared row lines them up at the top.
        auto* content = column(
            {new BvHeader(QStringLiteral("Salvadanaio"), QStringLiteral("Ciao Giulia"),
                          QStringLiteral("Ecco come va il tuo 2026."),
                          {new BvBottoneTenue("sync", QStringLiteral("Aggiorna"), [] {}),
                           new LiquidGlassButton([] {}, "add", QStringLiteral("Nuova fattura"))}),
             row({new BvHero(QStringLiteral("Da accantonare"), euro(4275),
                             QStringLiteral("Il 62% di quanto dovrai versare a giugno è già da parte."), 0.62),
                  new BvHero(QStringLiteral("Netto disponibile"), euro(21380),
                             QStringLiteral("Incassato meno imposte e contributi stimati."))},
                 18, true),
             new GlassCard(new BvNumeri({{QStringLiteral("Incassato"), euro(31250), BvColors::green},
                                         {QStringLiteral("Da incassare"), euro(7390), BvColors::amber},
                                         {QStringLiteral("Uscite"), euro(2180), BvColors::red},
                                         {QStringLiteral("Fatture"), QStringLiteral("24"), std::nullopt}})),
             new BvFascia("event", QStringLiteral("Il 30 giugno scadono saldo 2025 e primo acconto 2026: 3.412,80 €."),
                          BvColors::amber,
                          new BvBottoneTenue(
                              {}, QStringLiteral("Dettagli"), [] {}, BvColors::amber))},
            18, QMargins(8, 0, 28, 28));
        // The 00 prefix sorts this picture first in the folder, although Qt Test runs slots in the
        // order of declaration and so comes to this one last.
        shoot(QStringLiteral("00_schermata"), content, QSize(1100, 640));
    }
};

// Supplies main() with the application object. The moc output is included below because the
// Q_OBJECT class is defined in a .cpp and not in a header.
QTEST_MAIN(TestGallery)
#include "test_gallery.moc"
