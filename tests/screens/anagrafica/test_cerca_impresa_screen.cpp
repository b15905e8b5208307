// The company search page over the local backend's fictional register.
#include "registry_support.h"

#include "support/backend_fixture.h"
#include "screens/anagrafica/cerca_impresa_screen.h"
#include "screens/anagrafica/impresa_delegate.h"
#include "support/service_test.h"
#include "widgets/bv_icon_button.h"
#include "widgets/bv_navigator.h"

#include <QListView>
#include <QPointer>

using namespace RegistroTest;

namespace {

// Waits for the page's answer and stores it through the reference. The two optionals give three
// states: outer empty while the page is open, outer set with an empty inner when it closed with no
// company, both set when a company was picked. The target must outlive the coroutine, which is why
// the tests pass a member.
QCoro::Task<> tieni(QCoro::Task<std::optional<CompanyResult>> t, std::optional<std::optional<CompanyResult>>& in)
{
    in = co_await std::move(t);
}

} // namespace

// A test opens the page with apri(), drives its field and button, then checks two sides: what the
// page shows through m_screen, and which lookups reached the proxy through percorsi(). The page's
// final answer lands in m_esito.
class TestCercaImpresaScreen : public QObject
{
    Q_OBJECT

    BackendFixture f;
    // Owns the page's parent window. m_screen is a QPointer because the page may be deleted before
    // the window is, and it then reads as null.
    std::unique_ptr<QWidget> m_window;
    QPointer<CercaImpresaScreen> m_screen;
    std::optional<std::optional<CompanyResult>> m_esito;
    // Keeps the task that waits on the page until cleanup() has let the closing events run.
    std::optional<QCoro::Task<>> m_attesa;

    void apri()
    {
        // The old answer is cleared before the new page starts, and settle() runs before the page
        // is looked up among the window's children. The recorded requests are dropped last, so
        // percorsi() counts just what the test itself causes.
        m_window = finestra(nullptr, QSize(1100, 800));
        m_esito.reset();
        m_attesa.emplace(tieni(CercaImpresaScreen::apri(m_window.get()), m_esito));
        settle();
        m_screen = m_window->findChild<CercaImpresaScreen*>();
        QVERIFY(m_screen);
        f.proxy->requests.clear();
    }

    // The lookup paths asked for, in order.
    QStringList percorsi() const
    {
        // The lookup kind is not in the request target but in the JSON body, under data.path, so
        // the body has to be decoded to tell "IT-start" from "IT-search".
        QStringList out;
        for (const RecordingProxy::Request& r : f.proxy->requests)
            if (r.target.contains("companyLookup"))
                out << Json::parseObject(r.body).value(u"data").toMap().value(u"path").toString();
        return out;
    }

    // Returns once the page is no longer busy, so callers can read results and messages directly.
    // Tests that need to look at the page during a search click the button themselves.
    void cerca(const QString& testo)
    {
        scrivi(m_screen->campo(), testo);
        clic(m_screen->bottoneCerca());
        QTRY_VERIFY_WITH_TIMEOUT(!m_screen->occupato(), 20000);
    }

    QStringList nomi() const
    {
        QStringList out;
        for (const CompanyResult& r : m_screen->risultati())
            out << r.denominazione;
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestUi::installTheme();
        if (!f.start())
            QFAIL(qPrintable(f.error));
    }
    void init()
    {
        f.reset();
        f.signUp();
    }
    // The window goes first and settle() handles what its end has queued, while m_attesa still
    // holds the waiting task and m_esito can still be written.
    void cleanup()
    {
        m_window.reset();
        settle();
        m_attesa.reset();
    }
    void cleanupTestCase() { f.stop(); }

    void tooShortCallsNothing_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::newRow("two characters") << "ab";
        // Eight characters as typed but two once the blanks are trimmed: the minimum of three
        // applies to the trimmed text.
        QTest::newRow("two with blanks") << "   ab   ";
        QTest::newRow("nothing") << "";
    }
    void tooShortCallsNothing()
    {
        QFETCH(QString, testo);
        apri();
        scrivi(m_screen->campo(), testo);
        clic(m_screen->bottoneCerca());
        QCOMPARE(m_screen->messaggio(), QStringLiteral("Inserisci almeno 3 caratteri (nome o P.IVA)."));
        // Waiting for the proxy to be idle matters here: checked right after the click, an empty
        // list could just mean that a request was still on its way.
        QVERIFY(f.proxy->waitIdle());
        QVERIFY(percorsi().isEmpty());
    }

    void elevenDigitsAskByVatNumberFirst()
    {
        apri();
        // The blanks around the eleven digits must not turn the number into a text search.
        cerca(QStringLiteral(" 09876543217 "));
        QCOMPARE(percorsi().first(), QStringLiteral("IT-start"));
        QVERIFY(!percorsi().contains(QStringLiteral("IT-search")));
        QCOMPARE(nomi(), QStringList{"Lumen Prova Software S.r.l."});
        // perPiva adds the PEC and the SdI code of the register.
        QCOMPARE(m_screen->risultati().first().sdiCode.value_or(QString()), QStringLiteral("SANDBX1"));
        QCOMPARE(m_screen->messaggio(), QString());
    }

    void digitsThatAreNotTheWholeTextSearchAsText_data()
    {
        QTest::addColumn<QString>("testo");
        // Both rows contain the eleven digits, yet the text is thirteen characters long: two
        // letters in front here, two inner blanks below. Inner blanks are not removed the way
        // outer ones are.
        QTest::newRow("country prefix") << "IT09876543217";
        QTest::newRow("broken by blanks") << "098 765 43217";
    }
    void digitsThatAreNotTheWholeTextSearchAsText()
    {
        QFETCH(QString, testo);
        apri();
        cerca(testo);
        QCOMPARE(percorsi(), QStringList{"IT-search"});
    }

    void aVatNumberWithoutACompanyIsSearchedAsText()
    {
        apri();
        // The empty answer is scripted for one request. It meets the VAT lookup, and the text
        // search that follows reaches the backend, which finds the company by the same number.
        f.proxy->script("POST", "companyLookup", RecordingProxy::Reply{200, "{\"result\":{\"data\":{}}}"}, 1);
        cerca(QStringLiteral("09876543217"));
        QCOMPARE(percorsi(), (QStringList{"IT-start", "IT-search"}));
        QCOMPARE(nomi(), QStringList{"Lumen Prova Software S.r.l."});
    }

    void aFailedVatLookupIsShownAndNotSearchedAgain()
    {
        apri();
        // Unlike an empty answer, a lookup the backend refuses ends the search: there is no
        // "IT-search" after "IT-start", and the refusal's message is what the user reads.
        cerca(QStringLiteral("99999999999"));
        QCOMPARE(percorsi(), QStringList{"IT-start"});
        QCOMPARE(m_screen->messaggio(),
                 QStringLiteral(
                     "Nessuna impresa trovata con questi dati. Controlla la P.IVA, o compila i campi a mano."));
        QVERIFY(m_screen->risultati().isEmpty());
    }

    void nothingFound()
    {
        apri();
        cerca(QStringLiteral("zzzzzz"));
        QCOMPARE(m_screen->messaggio(), QStringLiteral("Nessuna impresa trovata."));
        QCOMPARE(m_screen->lista()->model()->rowCount(), 0);
    }

    void aServiceFailureClearsTheList()
    {
        apri();
        // One result is listed first; otherwise the empty list after the failure would prove
        // nothing.
        cerca(QStringLiteral("esempio"));
        QCOMPARE(m_screen->risultati().size(), 1);
        f.proxy->script("POST", "companyLookup",
                        RecordingProxy::Reply{429,
                                              "{\"error\":{\"status\":\"RESOURCE_EXHAUSTED\",\"message\":\"402\"}}"});
        cerca(QStringLiteral("prova"));
        QCOMPARE(m_screen->messaggio(), QStringLiteral("Credito esaurito sul servizio dati imprese."));
        QVERIFY(m_screen->risultati().isEmpty());
        QCOMPARE(m_screen->lista()->model()->rowCount(), 0);
    }

    void aSecondPressWhileSearchingIsIgnored()
    {
        apri();
        // The answer must take long enough for the second click and the Return key to arrive while
        // the page is still busy.
        f.proxy->script("POST", "companyLookup", RecordingProxy::Reply{200, "{\"result\":{\"data\":[]}}", false, 1200},
                        1);
        scrivi(m_screen->campo(), QStringLiteral("prova"));
        clic(m_screen->bottoneCerca());
        QTRY_VERIFY(m_screen->occupato());
        QVERIFY(!m_screen->bottoneCerca()->isEnabled());
        // The label is gone while the search runs and comes back as "Cerca" at the end.
        QCOMPARE(m_screen->bottoneCerca()->text(), QString());
        clic(m_screen->bottoneCerca());
        QTest::keyClick(m_screen->campo(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!m_screen->occupato(), 20000);
        QCOMPARE(percorsi().size(), 1);
        QCOMPARE(m_screen->bottoneCerca()->text(), QStringLiteral("Cerca"));
    }

    void aTapClosesWithTheCompany()
    {
        apri();
        cerca(QStringLiteral("fittizio"));
        QCOMPARE(nomi(), QStringList{"Studio Fittizio Verdi"});
        QCOMPARE(m_screen->lista()->model()->index(0, 0).data(ImpresaDelegate::RuoloSottotitolo).toString(),
                 QStringLiteral("P.IVA 02020202020 · Roma (RM)"));
        QListView* lista = m_screen->lista();
        // visualRect() is in viewport coordinates, so the click goes to the viewport and not to
        // the list itself.
        clic(lista->viewport(), lista->visualRect(lista->model()->index(0, 0)).center());
        // This waits for the outer optional, meaning the page has answered; the next check makes
        // sure the answer holds a company before it is read.
        QTRY_VERIFY_WITH_TIMEOUT(m_esito.has_value(), 5000);
        QVERIFY(m_esito->has_value());
        QCOMPARE((*m_esito)->piva.value_or(QString()), QStringLiteral("02020202020"));
        QTRY_VERIFY(!m_screen);
    }

    // A register answer as long as a real one, for the picture.
    void screenshotWithSeveralCompanies()
    {
        apri();
        auto impresa = [](const char* nome, const char* piva, const char* comune, const char* prov) {
            return Value(
                ValueMap{{"companyName", nome},
                         {"vatCode", piva},
                         {"address", ValueMap{{"registeredOffice", ValueMap{{"town", comune}, {"province", prov}}}}}});
        };
        // The entries include the awkward cases: a name too long for a row, a company with no VAT
        // number and one with no name.
        const ValueList elenco{
            impresa("Officina Grafica Prova S.r.l.", "03456789012", "Bergamo", "BG"),
            impresa("Prova Costruzioni Generali S.p.A. — Divisione Infrastrutture e Grandi Opere Pubbliche del Nord",
                    "04567890124", "Brescia", "BS"),
            impresa("Provata Logistica S.r.l.s.", "05678901235", "Verona", "VR"),
            impresa("Laboratorio Prova Alimenti Soc. Coop.", "06789012346", "Parma", "PR"),
            impresa("Prova e Riprova Studio Associato", "", "Lecce", "LE"),
            impresa("", "07890123457", "Cagliari", "CA"),
        };
        f.proxy->script("POST", "companyLookup",
                        RecordingProxy::Reply{200, Json::write(ValueMap{{"result", ValueMap{{"data", elenco}}}})});
        cerca(QStringLiteral("prova"));
        QCOMPARE(m_screen->risultati().size(), 6);
        // The nameless company keeps its row, the sixth, with an empty title: it is not dropped
        // from the list.
        QCOMPARE(m_screen->lista()->model()->index(5, 0).data(Qt::DisplayRole).toString(), QString());
        QVERIFY(screenshot(m_screen, QStringLiteral("cerca_impresa")));
    }

    void goingBackClosesWithNothing()
    {
        apri();
        cerca(QStringLiteral("prova"));
        auto* indietro = m_screen->findChild<BvIconButton*>();
        QVERIFY(indietro && indietro->isVisible());
        clic(indietro);
        QTRY_VERIFY_WITH_TIMEOUT(m_esito.has_value(), 5000);
        // The page has answered, but with an empty inner optional: going back is told apart from a
        // page still open.
        QVERIFY(!m_esito->has_value());
    }
};

QTEST_MAIN(TestCercaImpresaScreen)
#include "test_cerca_impresa_screen.moc"
