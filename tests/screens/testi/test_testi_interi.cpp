// The cash book, the schedule and the situation over the demo year, laid out
// in the room the desktop shell leaves them at 1280×720 and at 1024×700: the
// filters, the tabs and the status lines read whole, and any text the kit
// still cuts has a tooltip that reads it whole.
#include "support/backend_fixture.h"
#include "support/local_backend_process.h"
#include "support/service_test.h"
#include "support/ui_test.h"

#include "platform/clock.h"
#include "screens/home/home_shell_desktop.h"
#include "screens/primanota/prima_nota_screen.h"
#include "screens/scadenzario/scadenza_delegate.h"
#include "screens/scadenzario/scadenzario_fatture_screen.h"
#include "screens/scadenzario/scadenze_model.h"
#include "screens/situazione/situazione_screen.h"
#include "widgets/bv_chip.h"
#include "widgets/bv_interruttore.h"
#include "widgets/bv_label.h"

#include <QFontMetrics>
#include <QListView>
#include <QTest>

using namespace TestUi;

namespace {

constexpr int kAttesa = 30000;

// The page's room in the shell: the window less the sidebar.
QSize contenuto(QSize finestra)
{
    return {finestra.width() - HomeShellDesktop::kLarghezzaSidebar, finestra.height()};
}

// Texts of the kit cut with "…" and no tooltip to read them whole, after a paint of the window.
QStringList tagliatiSenzaSuggerimento(QWidget* pagina)
{
    pagina->window()->grab();
    QStringList out;
    const QWidget* w = pagina->window();
    for (const BvChip* c : pagina->findChildren<BvChip*>())
        if (c->isVisibleTo(w) && c->shownText() != c->text() && c->toolTip().isEmpty())
            out << c->text() + QStringLiteral(" → ") + c->shownText();
    for (const BvLabel* l : pagina->findChildren<BvLabel*>())
        if (l->isVisibleTo(w) && l->isElided() && l->shownText() != l->text() && l->toolTip().isEmpty())
            out << l->text() + QStringLiteral(" → ") + l->shownText();
    return out;
}

// Chips that must read whole, whatever the kit would allow.
QStringList chipTagliati(const QList<BvChip*>& chip)
{
    QStringList out;
    for (const BvChip* c : chip)
        if (c && c->shownText() != c->text())
            out << c->text() + QStringLiteral(" → ") + c->shownText();
    return out;
}

} // namespace

class TestTestiInteri : public QObject
{
    Q_OBJECT

    BackendFixture f;
    std::unique_ptr<QWidget> m_window;

    static void finestre()
    {
        QTest::addColumn<QSize>("finestra");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1024x700") << QSize(1024, 700);
    }

private Q_SLOTS:
    void initTestCase()
    {
        installTheme();
        QVERIFY2(f.start(LocalBackendProcess::demoSeedFile()), qPrintable(f.error));
    }

    void init()
    {
        f.reset();
        f.clock->setNow(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
        TestWait::waitFor(RestBackend::instance().auth().signIn(QStringLiteral("forfettario@brivana.local"),
                                                                QStringLiteral("demo-forfettario-2026")));
    }
    void cleanup() { m_window.reset(); }
    void cleanupTestCase() { f.stop(); }

    void primaNota_data() { finestre(); }
    void primaNota()
    {
        QFETCH(QSize, finestra);
        auto* s = new PrimaNotaScreen;
        m_window = TestUi::finestra(s, contenuto(finestra));
        QTRY_VERIFY_WITH_TIMEOUT(!s->inCaricamento(), kAttesa);
        settleLayouts();
        QList<BvChip*> filtri;
        for (const char* nome : {"filtro:tutti", "filtro:entrate", "filtro:uscite", "filtro:manuali", "esportaCsv"})
            filtri << s->findChild<BvChip*>(QString::fromLatin1(nome));
        QVERIFY(!filtri.contains(nullptr));
        const QStringList interi = chipTagliati(filtri);
        QVERIFY2(interi.isEmpty(), qPrintable(interi.join(u'\n')));
        // The filters and the actions stay inside the page.
        for (const BvChip* c : filtri)
            QVERIFY2(s->rect().contains(QRect(c->mapTo(s, QPoint(0, 0)), c->size())), qPrintable(c->text()));
        const QStringList tagliati = tagliatiSenzaSuggerimento(s);
        QVERIFY2(tagliati.isEmpty(), qPrintable(tagliati.join(u'\n')));
        QVERIFY(screenshot(s, QStringLiteral("testi_prima_nota_") + QString::fromLatin1(QTest::currentDataTag())));
    }

    void scadenzario_data() { finestre(); }
    void scadenzario()
    {
        QFETCH(QSize, finestra);
        auto* s = new ScadenzarioFattureScreen;
        m_window = TestUi::finestra(s, contenuto(finestra));
        QTRY_VERIFY_WITH_TIMEOUT(s->caricato(), kAttesa);
        settleLayouts();
        QListView* lista = s->lista();
        QVERIFY(lista && s->modello()->rowCount() > 3);
        const QFontMetrics fm(ScadenzaDelegate::fontStato());
        int scadute = 0;
        for (int i = 0; i < s->modello()->rowCount(); ++i) {
            const QModelIndex index = s->modello()->index(i, 0);
            if (s->modello()->riga(i).tipo != ScadenzeModel::Tipo::Scadenza)
                continue;
            const QString stato = ScadenzaDelegate::testoStato(index);
            scadute += stato.startsWith(u"Scaduta da ") ? 1 : 0;
            const QRect riga = s->delegate()->rectStato(lista->visualRect(index), index);
            QVERIFY2(fm.horizontalAdvance(stato) <= riga.width(),
                     qPrintable(
                         QStringLiteral("%1: %2 > %3").arg(stato).arg(fm.horizontalAdvance(stato)).arg(riga.width())));
        }
        QVERIFY(scadute > 0);
        const QStringList tagliati = tagliatiSenzaSuggerimento(s);
        QVERIFY2(tagliati.isEmpty(), qPrintable(tagliati.join(u'\n')));
        QVERIFY(screenshot(s, QStringLiteral("testi_scadenzario_") + QString::fromLatin1(QTest::currentDataTag())));
    }

    void situazione_data() { finestre(); }
    void situazione()
    {
        QFETCH(QSize, finestra);
        auto* s = new SituazioneScreen;
        m_window = TestUi::finestra(s, contenuto(finestra));
        QTRY_VERIFY_WITH_TIMEOUT(s->fase() != SituazioneScreen::Fase::attesa, kAttesa);
        QVERIFY(f.proxy->waitIdle());
        settleLayouts();
        QList<BvChip*> schede;
        for (int i = 0; i < SituazioneScreen::kTab; ++i)
            schede << s->chipTab(i);
        const QStringList interi = chipTagliati(schede);
        QVERIFY2(interi.isEmpty(), qPrintable(interi.join(u'\n')));
        const QStringList tagliati = tagliatiSenzaSuggerimento(s);
        QVERIFY2(tagliati.isEmpty(), qPrintable(tagliati.join(u'\n')));
        QVERIFY(screenshot(s, QStringLiteral("testi_situazione_") + QString::fromLatin1(QTest::currentDataTag())));
    }
};

QTEST_MAIN(TestTestiInteri)
#include "test_testi_interi.moc"
