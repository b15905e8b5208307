// What the window shows of a document's detail after each step of its life
// (signature asked, signed, converted, a resize, back from the editor, an
// invoice marked as collected) against a fresh screen of the same state: the
// offscreen backing store, pixel by pixel, so an area left unpainted behind a
// see-through pane or a pane still drawn shows as a difference.
#include "screens/documenti/documenti_test_support.h"
#include "support/backend_fixture.h"
#include "support/local_backend_process.h"
#include "support/recording_proxy.h"
#include "support/service_test.h"
#include "support/ui_test.h"

#include "backend/rest_backend.h"
#include "core/fatture/vista_documento.h"
#include "core/json.h"
#include "platform/file_dialogs.h"
#include "platform/platform.h"
#include "screens/documenti/blocco_firma.h"
#include "screens/documenti/documenti_list_screen.h"
#include "screens/documenti/documenti_model.h"
#include "screens/documenti/documento_dettaglio_screen.h"
#include "screens/fatture/fattura_dettaglio_screen.h"
#include "screens/fatture/fattura_nuova_screen.h"
#include "screens/fatture/fatture_model.h"
#include "screens/fatture/liste_fatture.h"
#include "screens/fatture/lista_documenti_view.h"
#include "services/documenti/documenti_service.h"
#include "services/fatture/fattura_pdf_service.h"
#include "services/fatture/sessione_editor_fattura.h"
#include "widgets/adaptive_two_pane.h"
#include "widgets/bv_barra_titolo.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_scelta.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_spinner.h"
#include "widgets/bv_stato_pagina.h"
#include "widgets/bv_voce.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

using namespace TestUi;
using namespace DocumentiTest;

namespace {

const QString kEmailDemo = QStringLiteral("forfettario@brivana.local");
const QString kPasswordDemo = QStringLiteral("demo-forfettario-2026");
const QStringList kProformaPreventivi{QStringLiteral("proforma"), QStringLiteral("preventivo")};
// A channel may differ by this much where two paints of the same edge round differently.
constexpr int kSogliaCanale = 48;
// Antialiasing moves single pixels along edges, never a whole area.
constexpr int kPixelAmmessi = 40;

// The window as the platform would put it on screen: the offscreen backing store.
QImage mostrato(QWidget* dentro)
{
    QWidget* w = dentro->window();
    // A focus frame or a blinking caret would be in one picture and not in the other, so the focus
    // is removed before anything is grabbed.
    if (QWidget* f = QApplication::focusWidget())
        f->clearFocus();
    // The pointer parked where nothing reacts to it, in both windows alike.
    QTest::mouseMove(w, QPoint(w->width() * 3 / 4, 2));
    // Layouts come first and the remaining events after them, so the picture is taken once the
    // repaints they cause have been carried out.
    settleLayouts();
    settle(8);
    // Reads what is already on the window's surface, without asking the widgets to paint again;
    // that is why leftovers can be seen. The conversion to RGB32 lets scarto() read each row as
    // QRgb values.
    return w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The same widgets painted afresh from the top of the window, in place of what the store kept.
QImage resa(QWidget* dentro)
{
    // grab() paints the widgets into a new picture, so nothing left over on the surface can appear
    // in it. Set against mostrato() for the same window, it shows the areas that should have been
    // repainted and were not.
    return dentro->window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The fresh window scrolled as the one the user moved: a position is state, not paint.
void allineaScorrimento(const QWidget* da, QWidget* a)
{
    // Lists the visible scroll areas in the order of the widget tree. Two windows built alike give
    // lists that match by position, which is how the areas are paired below.
    auto visibili = [](const QWidget* w) {
        QList<QAbstractScrollArea*> out;
        for (QAbstractScrollArea* s : w->window()->findChildren<QAbstractScrollArea*>())
            if (s->isVisibleTo(w->window()))
                out << s;
        return out;
    };
    const QList<QAbstractScrollArea*> sorgenti = visibili(da);
    const QList<QAbstractScrollArea*> destinazioni = visibili(a);
    // Different counts mean the two windows are not built alike and cannot be paired. Nothing is
    // moved then, and the comparison of the pictures is left to show the difference.
    if (sorgenti.size() != destinazioni.size())
        return;
    // Just the vertical position is carried over. setValue() keeps within the range of the target
    // bar, so a shorter page stops at its own end.
    for (qsizetype i = 0; i < sorgenti.size(); ++i)
        destinazioni[i]->verticalScrollBar()->setValue(sorgenti[i]->verticalScrollBar()->value());
    settleLayouts();
}

// The pixels where `a` and `b` differ by more than rounding, and the box around them.
QPair<int, QRect> scarto(const QImage& a, const QImage& b)
{
    // Pictures of different sizes count as wholly different. At 1280×720 that makes 921600 pixels,
    // far above kPixelAmmessi.
    if (a.size() != b.size())
        return {a.width() * a.height(), a.rect()};
    int n = 0;
    QRect box;
    for (int y = 0; y < a.height(); ++y) {
        // Reading a row as QRgb is valid for formats with 32 bits per pixel, so both pictures must
        // come from mostrato() or resa(), which convert them.
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // The largest channel difference decides, not the sum. A pixel off by 40 in red, green
            // and blue is accepted, while one off by 49 in red alone is counted.
            const int d = std::max({std::abs(qRed(ra[x]) - qRed(rb[x])), std::abs(qGreen(ra[x]) - qGreen(rb[x])),
                                    std::abs(qBlue(ra[x]) - qBlue(rb[x]))});
            if (d > kSogliaCanale) {
                ++n;
                // The box starts as a null rectangle, and joining a null rectangle with another
                // gives the other. It therefore begins at the first differing pixel and grows from
                // there.
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return {n, box};
}

// Saves both pictures and says where they part, for the failure message.
QString differenza(const QString& nome, const QImage& visto, const QImage& fresco)
{
    const auto [n, box] = scarto(visto, fresco);
    // An empty string means that the pictures match, and the callers test for exactly that. With
    // 40 differing pixels the result is still empty; with 41 both pictures are saved and
    // described.
    if (n <= kPixelAmmessi)
        return {};
    const QString dir = QStringLiteral(BRIVANA_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    visto.save(QDir(dir).filePath(nome + QStringLiteral("_visto.png")));
    fresco.save(QDir(dir).filePath(nome + QStringLiteral("_fresco.png")));
    // Gives, for example, "pannello_proforma: 120 pixel diversi in 900,60 30×4": the step, the
    // count, then the corner and the size of the box.
    return QStringLiteral("%1: %2 pixel diversi in %3,%4 %5×%6")
        .arg(nome)
        .arg(n)
        .arg(box.x())
        .arg(box.y())
        .arg(box.width())
        .arg(box.height());
}

// A spinner still shown once nothing runs.
bool spinnerVisibile(const QWidget* w)
{
    // Searches the whole window that holds `w`, not just `w` itself. Spinners that are kept in the
    // tree but hidden do not count.
    for (const BvSpinner* s : w->window()->findChildren<BvSpinner*>())
        if (s->isVisibleTo(w->window()))
            return true;
    return false;
}

} // namespace

// Two windows are in play: the test drives m_window through its steps, while m_fresca is built
// anew in the same state for one comparison. The first two tests sign and convert a proforma,
// which cannot be done twice, so each of them uses a different one.
class TestDocumentoDipinto : public QObject
{
    Q_OBJECT

    BackendFixture f;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<QWidget> m_fresca;
    QNetworkAccessManager m_nam;

    void entraDemo() { TestWait::waitFor(RestBackend::instance().auth().signIn(kEmailDemo, kPasswordDemo)); }

    static int rigaDi(DocumentiListScreen* s, const QString& id)
    {
        for (int i = 0; i < s->modello()->rowCount(); ++i)
            if (s->modello()->index(i).data(DocumentiModel::RuoloId).toString() == id)
                return i;
        return -1;
    }

    // The list of proformas and quotes in `w`, with `id` chosen by a click and its detail settled.
    static DocumentoDettaglioScreen* scegli(DocumentiListScreen* s, const QString& id)
    {
        // The QTRY macros contain a plain return, which does not compile in a method that returns
        // a value, so a lambda takes it. A failed wait marks the test as failed but does not leave
        // this method.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(s->statoPagina()->stato() != BvStatoPagina::Stato::Attesa, kAttesa); }();
        settleLayouts();
        const int riga = rigaDi(s, id);
        // A null result stands for an id that is not in the list; comeNuovo() turns it into a
        // readable message.
        if (riga < 0)
            return nullptr;
        const QRect r = s->lista()->visualRect(s->modello()->index(riga));
        clic(s->lista()->viewport(), QPoint(r.left() + 60, r.top() + 30));
        [&] {
            // Just after the click the pane may still show the document chosen before. Waiting for
            // the id to match makes sure the returned detail is the right one, and it holds until
            // the pane is rebuilt.
            QTRY_VERIFY_WITH_TIMEOUT(s->dettaglioPannello() &&
                                         VistaDocumento(s->dettaglioPannello()->documento()).id() == id,
                                     kAttesa);
        }();
        return s->dettaglioPannello();
    }

    // The state on screen now against a new list of the same size with the same document chosen.
    QString comeNuovo(const QString& nome, DocumentiListScreen* visto, const QString& id)
    {
        // Requests must have ended and the snack must be gone before the picture is taken. The
        // fresh window has not gone through the user's steps, so a message left over from them
        // would count as a difference.
        [&] { QVERIFY(f.proxy->waitIdle()); }();
        BvSnack::hideCurrent(visto);
        const QImage prima = mostrato(visto);
        // The window is first compared with its own repaint. Leftover paint is caught here, under
        // a name ending in "_resa", so a difference found later against the fresh window points to
        // state or layout instead.
        if (QString r = differenza(nome + QStringLiteral("_resa"), prima, resa(visto)); !r.isEmpty())
            return r;
        auto* fresca = new DocumentiListScreen(kProformaPreventivi);
        // Takes the size m_window has now, so the comparison also holds after the test has resized
        // it.
        m_fresca = finestra(fresca, m_window->size());
        if (!scegli(fresca, id))
            return nome + QStringLiteral(": documento non trovato");
        [&] { QVERIFY(f.proxy->waitIdle()); }();
        allineaScorrimento(visto, fresca);
        const QImage dopo = mostrato(fresca);
        // The fresh window is closed as soon as its picture exists, so the next step again has
        // just the driven window on screen.
        m_fresca.reset();
        return differenza(nome, prima, dopo);
    }

    // The same for a detail on a page of its own.
    QString comeNuovaPagina(const QString& nome, DocumentoDettaglioScreen* visto)
    {
        [&] { QVERIFY(f.proxy->waitIdle()); }();
        BvSnack::hideCurrent(visto);
        const QImage prima = mostrato(visto);
        if (QString r = differenza(nome + QStringLiteral("_resa"), prima, resa(visto)); !r.isEmpty())
            return r;
        // The document is read again from the service and not copied from the visible screen. If
        // that screen were showing old data, a copy would hide it, while a new read makes the two
        // pictures differ.
        const std::optional<ValueMap> doc = TestWait::waitFor(
            DocumentiService::instance().leggiDocumento(VistaDocumento(visto->documento()).id()));
        if (!doc)
            return nome + QStringLiteral(": documento non letto");
        auto* fresca = new DocumentoDettaglioScreen(*doc, false);
        m_fresca = finestra(fresca, m_window->size());
        [&] { QVERIFY(f.proxy->waitIdle()); }();
        allineaScorrimento(visto, fresca);
        const QImage dopo = mostrato(fresca);
        m_fresca.reset();
        return differenza(nome, prima, dopo);
    }

    // Issues the invoice and leaves the editor by its title bar. It ends when the editor is gone
    // from the window; the detail underneath may still be loading, so the callers wait for that
    // themselves.
    void emettiETorna(FatturaNuovaScreen* editor)
    {
        emettiNellEditor(m_window.get(), editor);
        clic(editor->findChild<BvBarraTitolo*>()->indietro());
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->findChild<FatturaNuovaScreen*>(), kAttesa);
    }

    // Asks the signature, signs it at the sandbox page and checks it, as a user does.
    // Scrolled to its foot, the last action and the note under it stand clear of the floating
    // "Nuovo": what they leave bare is named, else nothing.
    QString sottoNuovo(DocumentiListScreen* s)
    {
        DocumentoDettaglioScreen* d = s->dettaglioPannello();
        QPushButton* ultimo = d ? d->pulsante(QStringLiteral("Trasforma in fattura elettronica")) : nullptr;
        // A missing button is reported as text as well. An empty result therefore means that the
        // overlap was really measured, not that there was nothing to measure.
        if (!ultimo || !s->bottoneNuovo() || !s->bottoneNuovo()->isVisible())
            return QStringLiteral("niente azione o niente \"Nuovo\"");
        // Picks the scroll area that contains the button, since the detail may hold others whose
        // position would not bring its foot into view.
        QAbstractScrollArea* area = nullptr;
        for (QAbstractScrollArea* a : d->findChildren<QAbstractScrollArea*>())
            if (a->isVisibleTo(d) && a->isAncestorOf(ultimo))
                area = a;
        if (!area)
            return QStringLiteral("niente area scorrevole");
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        settleLayouts();
        // The floating button and the scrolled widgets have different parents, so all rectangles
        // are brought to window coordinates before they are compared.
        const QRect nuovo(s->bottoneNuovo()->mapTo(m_window.get(), QPoint(0, 0)), s->bottoneNuovo()->size());
        QList<QWidget*> piede{ultimo};
        if (auto* nota = d->findChild<QWidget*>(QStringLiteral("notaDocumento")); nota && nota->isVisible())
            piede << nota;
        QString esito;
        for (QWidget* w : piede) {
            const QRect dove(w->mapTo(m_window.get(), QPoint(0, 0)), w->size());
            if (dove.intersects(nuovo))
                esito = QStringLiteral("%1 a %2,%3 %4×%5 sotto \"Nuovo\" a %6,%7")
                            .arg(w->objectName())
                            .arg(dove.x())
                            .arg(dove.y())
                            .arg(dove.width())
                            .arg(dove.height())
                            .arg(nuovo.x())
                            .arg(nuovo.y());
        }
        // The detail goes back to the top, so the steps that follow do not start from the position
        // left by this measurement.
        area->verticalScrollBar()->setValue(0);
        settleLayouts();
        return esito;
    }

    // Shrinks the list to one column and widens it again, row by row: the detail built anew
    // shows the request still pending, never "Fai firmare" a second time.
    void ridisponiInAttesa(DocumentiListScreen* s, const QString& id)
    {
        const QSize prima = m_window->size();
        // Each row pairs a size that leaves one column with a size that gives two again. Heights
        // change too, so the detail is rebuilt with more and with less room than before.
        const QList<QPair<QSize, QSize>> righe{{QSize(800, 720), QSize(1280, 720)},
                                               {QSize(700, 700), QSize(1600, 1000)},
                                               {QSize(820, 1000), QSize(1024, 700)}};
        for (const auto& [stretta, larga] : righe) {
            const QString riga = QStringLiteral("%1x%2 → %3x%4")
                                     .arg(stretta.width())
                                     .arg(stretta.height())
                                     .arg(larga.width())
                                     .arg(larga.height());
            m_window->resize(stretta);
            settleLayouts();
            // The detail must be gone at the narrow size. This guarantees that the one found after
            // widening was built anew and did not simply survive the resize.
            QTRY_VERIFY2(!s->pannelli()->showsTwoPanes() && !s->dettaglioPannello(), qPrintable(riga));
            m_window->resize(larga);
            settleLayouts();
            DocumentoDettaglioScreen* d = nullptr;
            // The chosen document has to survive the passage through one column: the new detail
            // must be for the same id, not for the first card of the list.
            QTRY_VERIFY2((d = s->dettaglioPannello()) && VistaDocumento(d->documento()).id() == id, qPrintable(riga));
            QVERIFY2(d->bloccoFirma(), qPrintable(riga));
            QVERIFY2(!d->bloccoFirma()->faiFirmare(), qPrintable(riga));
            QVERIFY2(d->bloccoFirma()->haGiaFirmato(), qPrintable(riga));
            QVERIFY2(d->bloccoFirma()->testo().startsWith(QStringLiteral("In attesa della firma")),
                     qPrintable(riga + QStringLiteral(": ") + d->bloccoFirma()->testo()));
            QVERIFY2(d->pulsante(QStringLiteral("Manda il link da firmare")), qPrintable(riga));
            QVERIFY(!spinnerVisibile(d));
            const QString scarto =
                comeNuovo(QStringLiteral("pannello_ridisposto_%1x%2").arg(larga.width()).arg(larga.height()), s, id);
            QVERIFY2(scarto.isEmpty(), qPrintable(scarto));
        }
        // The starting size comes back before the last check, because whether "Nuovo" covers the
        // foot of the detail depends on the size of the window.
        m_window->resize(prima);
        settleLayouts();
        QTRY_VERIFY(s->dettaglioPannello() && s->dettaglioPannello()->bloccoFirma() &&
                    s->dettaglioPannello()->bloccoFirma()->haGiaFirmato());
        const QString coperto = sottoNuovo(s);
        QVERIFY2(coperto.isEmpty(), qPrintable(coperto));
    }

    // Asks for the signature, signs at the sandbox page and checks the result, for both the pane
    // and the page. `attuale` returns the detail now on screen, `confronta` compares it with a
    // fresh one under the name of the step, and the optional `inAttesa` runs while the signature
    // is pending. Failures are reported through Qt Test alone, as nothing is returned.
    void firma(DocumentoDettaglioScreen* d, const std::function<DocumentoDettaglioScreen*()>& attuale,
               const std::function<QString(const QString&)>& confronta, const std::function<void()>& inAttesa = {})
    {
        clic(d->bloccoFirma()->faiFirmare());
        BvVoce* semplice = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((semplice = m_window->findChild<BvVoce*>(QStringLiteral("firmaSemplice"))), kAttesa);
        clic(semplice);
        QVERIFY(aspettaSnack(m_window.get(), QStringLiteral("Richiesta di firma inviata al cliente.")));
        // The request may have led the pane to build a new detail, so `d` is taken again at each
        // poll and the pointer passed in is not used after the click.
        QTRY_VERIFY((d = attuale()) && !d->inInvio() && d->bloccoFirma() && d->bloccoFirma()->haGiaFirmato());
        QVERIFY(!spinnerVisibile(d));
        QString scarto = confronta(QStringLiteral("firma_chiesta"));
        QVERIFY2(scarto.isEmpty(), qPrintable(scarto));
        if (inAttesa) {
            inAttesa();
            // A check that fails inside the callback returns from the callback alone. Without this
            // test the method would go on to sign in a state already known to be wrong.
            if (QTest::currentTestFailed())
                return;
        }

        // The outbox helper picks the newest signature message, so this has to come after the
        // request has been confirmed on screen.
        const QString link = linkDallOutbox(f.backend.outboxDir());
        QCOMPARE(visita(m_nam, link), 200);
        QCOMPARE(visita(m_nam, link, QStringLiteral("firma"), f.backend.codiceFirma(link)), 200);
        // `inAttesa` may have resized the window and so replaced the detail; the older pointer
        // could be dangling by now.
        d = attuale();
        clic(d->bloccoFirma()->haGiaFirmato());
        QTRY_VERIFY_WITH_TIMEOUT((d = attuale()) && d->bloccoFirma() && !d->inControllo() &&
                                     d->bloccoFirma()->testo().startsWith(QStringLiteral("Firmato dal cliente il ")),
                                 kAttesa);
        QVERIFY(!spinnerVisibile(d));
        scarto = confronta(QStringLiteral("firmato"));
        QVERIFY2(scarto.isEmpty(), qPrintable(scarto));
    }

private Q_SLOTS:
    void initTestCase()
    {
        installTheme();
        QVERIFY2(f.start(LocalBackendProcess::demoSeedFile()), qPrintable(f.error));
        FatturaPdfService::setCartellaDati(QStringLiteral(BRIVANA_BIN_DIR "/data"));
    }

    void init()
    {
        f.reset();
        Platform::install(std::make_unique<ScriptedFileDialogs>());
    }

    // The fresh window may still exist here, since a comparison that returns early leaves it open.
    // Both windows go before the next init() resets the backend.
    void cleanup()
    {
        m_fresca.reset();
        m_window.reset();
    }
    void cleanupTestCase() { f.stop(); }

    // In the list's pane: a proforma through signature and conversion, resizes, then quotes
    // chosen after it and one edited and left.
    void nelPannello()
    {
        entraDemo();
        const QString id = QStringLiteral("proforma-2026-2");
        auto* s = new DocumentiListScreen(kProformaPreventivi);
        m_window = finestra(s, QSize(1280, 720));
        DocumentoDettaglioScreen* d = scegli(s, id);
        QVERIFY(d && d->bloccoFirma() && d->bloccoFirma()->faiFirmare());
        QVERIFY(!spinnerVisibile(d));
        QString coperto = sottoNuovo(s);
        QVERIFY2(coperto.isEmpty(), qPrintable(coperto));
        // A comparison before anything has been pressed. If the pictures already differ here, the
        // cause is not in the signature or the conversion.
        QString scarto = comeNuovo(QStringLiteral("pannello_proforma"), s, id);
        QVERIFY2(scarto.isEmpty(), qPrintable(scarto));

        // The pane's detail is looked up at each call and not captured, because it can be replaced
        // while the signature proceeds. The resizes are passed as the step to run while it is
        // pending.
        firma(
            d, [s] { return s->dettaglioPannello(); },
            [&](const QString& nome) { return comeNuovo(QStringLiteral("pannello_") + nome, s, id); },
            [&] { ridisponiInAttesa(s, id); });
        if (QTest::currentTestFailed())
            return;

        // The detail found at the start may have been destroyed by the resizes inside firma(), so
        // it is fetched again.
        d = s->dettaglioPannello();
        clic(d->pulsante(QStringLiteral("Trasforma in fattura elettronica")));
        FatturaNuovaScreen* editor = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((editor = m_window->findChild<FatturaNuovaScreen*>()) != nullptr, kAttesa);
        emettiETorna(editor);
        QTRY_VERIFY_WITH_TIMEOUT((d = s->dettaglioPannello()) && !d->inConversione() &&
                                     !d->pulsante(QStringLiteral("Trasforma in fattura elettronica")),
                                 kAttesa);
        QVERIFY(!spinnerVisibile(d));
        scarto = comeNuovo(QStringLiteral("pannello_convertito"), s, id);
        QVERIFY2(scarto.isEmpty(), qPrintable(scarto));

        // Each of these sizes leaves room for two panes, which comeNuovo() needs in order to find
        // the detail. The last one is the starting size, so the rest of the test runs as it began.
        for (const QSize taglia : {QSize(1600, 1000), QSize(1024, 700), QSize(1280, 720)}) {
            m_window->resize(taglia);
            settleLayouts();
            scarto = comeNuovo(QStringLiteral("pannello_%1x%2").arg(taglia.width()).arg(taglia.height()), s, id);
            QVERIFY2(scarto.isEmpty(), qPrintable(scarto));
        }

        // A quote chosen after the converted proforma never shows its badge.
        const QString preventivo = QStringLiteral("preventivi-2026-1");
        d = scegli(s, preventivo);
        QVERIFY(d && !d->findChild<QWidget*>(QStringLiteral("badgeConvertito")));
        scarto = comeNuovo(QStringLiteral("pannello_preventivo"), s, preventivo);
        QVERIFY2(scarto.isEmpty(), qPrintable(scarto));

        // The same quote opened in the editor and left as it was.
        QVERIFY(d->azione(QStringLiteral("Modifica")));
        clic(d->azione(QStringLiteral("Modifica")));
        QTRY_VERIFY_WITH_TIMEOUT((editor = m_window->findChild<FatturaNuovaScreen*>()) != nullptr, kAttesa);
        QTRY_VERIFY_WITH_TIMEOUT(editor->sessione()->pronto(), kAttesa);
        settleLayouts();
        // Nothing was changed, so the editor is expected to close without asking anything: no
        // dialog is answered here, and the wait below would run out if one appeared.
        clic(editor->findChild<BvBarraTitolo*>()->indietro());
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->findChild<FatturaNuovaScreen*>(), kAttesa);
        QVERIFY(!spinnerVisibile(s));
        scarto = comeNuovo(QStringLiteral("pannello_dopo_editor"), s, preventivo);
        QVERIFY2(scarto.isEmpty(), qPrintable(scarto));
    }

    // On a page of its own: the same road for the other proforma (the demo data stay as the test before left them).
    void inPagina()
    {
        entraDemo();
        const std::optional<ValueMap> doc = TestWait::waitFor(
            DocumentiService::instance().leggiDocumento(QStringLiteral("proforma-2026-1")));
        QVERIFY(doc);
        auto* d = new DocumentoDettaglioScreen(*doc, false);
        m_window = finestra(d, QSize(1280, 720));
        QVERIFY(f.proxy->waitIdle());
        QVERIFY(d->bloccoFirma() && d->bloccoFirma()->faiFirmare());
        QString scarto = comeNuovaPagina(QStringLiteral("pagina_proforma"), d);
        QVERIFY2(scarto.isEmpty(), qPrintable(scarto));
        // On its own page the detail is the same object from start to end, so `attuale` simply
        // returns it. No step is given for the pending state, because there is no pane to take
        // down and rebuild.
        firma(
            d, [d] { return d; },
            [&](const QString& nome) { return comeNuovaPagina(QStringLiteral("pagina_") + nome, d); });

        clic(d->pulsante(QStringLiteral("Trasforma in fattura elettronica")));
        FatturaNuovaScreen* editor = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((editor = m_window->findChild<FatturaNuovaScreen*>()) != nullptr, kAttesa);
        emettiETorna(editor);
        QTRY_VERIFY_WITH_TIMEOUT(!d->inConversione() &&
                                     !d->pulsante(QStringLiteral("Trasforma in fattura elettronica")),
                                 kAttesa);
        QVERIFY(!spinnerVisibile(d));
        scarto = comeNuovaPagina(QStringLiteral("pagina_convertito"), d);
        QVERIFY2(scarto.isEmpty(), qPrintable(scarto));
        // The page is resized once after the conversion, to check that the smaller window leaves
        // nothing behind from the larger one.
        m_window->resize(1024, 700);
        settleLayouts();
        scarto = comeNuovaPagina(QStringLiteral("pagina_1024x700"), d);
        QVERIFY2(scarto.isEmpty(), qPrintable(scarto));
    }

    // The invoice detail in its list's pane after "Segna incassata".
    void fatturaIncassata()
    {
        entraDemo();
        ListaDocumentiView* lista = ListeFatture::emesse(nullptr);
        m_window = finestra(lista, QSize(1280, 720));
        QTRY_VERIFY_WITH_TIMEOUT(lista->caricato(), kAttesa);
        settleLayouts();
        // Selects an invoice by clicking the centre of its row. The result is null when the list
        // shows no detail of this type, so the callers check it before use.
        auto apri = [](ListaDocumentiView* l, int riga) {
            clic(l->lista()->viewport(), l->lista()->visualRect(l->modello()->index(riga, 0)).center());
            return qobject_cast<FatturaDettaglioScreen*>(l->dettaglio());
        };
        FatturaDettaglioScreen* d = nullptr;
        QString id;
        // Opens the invoices one after another until one can still be marked as collected. The
        // filled id ends the loop, so `d` remains the detail of that invoice.
        for (int i = 0; i < lista->modello()->rowCount() && id.isEmpty(); ++i) {
            d = apri(lista, i);
            if (d && d->pulsantePagata() && d->pulsantePagata()->text() == u"Segna incassata")
                id = lista->selezionata()->id();
        }
        QVERIFY(!id.isEmpty());
        QVERIFY(f.proxy->waitIdle());
        QScrollBar* barra = nullptr;
        // The bar wanted is that of the area holding the button. Its value is noted before the
        // click, to be compared once the detail has been updated.
        for (QAbstractScrollArea* a : d->findChildren<QAbstractScrollArea*>())
            if (a->isVisibleTo(d) && a->isAncestorOf(d->pulsantePagata()))
                barra = a->verticalScrollBar();
        QVERIFY(barra);
        const int scorrimento = barra->value();
        clic(d->pulsantePagata());
        QTRY_VERIFY_WITH_TIMEOUT(!d->salvaPagataInCorso(), kAttesa);
        // The label has turned into the opposite action, which shows that the new state reached
        // the screen and not just that the saving ended.
        QCOMPARE(d->pulsantePagata()->text(), QStringLiteral("Segna da incassare"));
        QVERIFY(f.proxy->waitIdle());
        settleLayouts();
        // The page stays where the user left it: the header card keeps its top.
        QCOMPARE(barra->value(), scorrimento);
        QVERIFY(!spinnerVisibile(d));
        BvSnack::hideCurrent(d);
        const QImage prima = mostrato(d);
        QString scarto = differenza(QStringLiteral("fattura_incassata_resa"), prima, resa(d));
        QVERIFY2(scarto.isEmpty(), qPrintable(scarto));

        ListaDocumentiView* fresca = ListeFatture::emesse(nullptr);
        m_fresca = finestra(fresca, m_window->size());
        QTRY_VERIFY_WITH_TIMEOUT(fresca->caricato(), kAttesa);
        settleLayouts();
        int riga = -1;
        // The row is searched by id instead of reusing the earlier one, so the check does not
        // depend on the order of the list after the change.
        for (int i = 0; i < fresca->modello()->rowCount(); ++i)
            if (fresca->modello()->fattura(i).id() == id)
                riga = i;
        QVERIFY(riga >= 0);
        auto* nuovo = apri(fresca, riga);
        QVERIFY(nuovo);
        QVERIFY(f.proxy->waitIdle());
        // The driven detail may be scrolled while the new one starts at its top, and that alone
        // would make the pictures differ.
        allineaScorrimento(d, nuovo);
        const QImage dopo = mostrato(nuovo);
        scarto = differenza(QStringLiteral("fattura_incassata"), prima, dopo);
        QVERIFY2(scarto.isEmpty(), qPrintable(scarto));
    }
};

QTEST_MAIN(TestDocumentoDipinto)
#include "test_documento_dipinto.moc"
