// The F24 summary and the accountant's report, saved through the save step and
// read back with pdftotext; their first pages are kept as PNG in the build folder.
#include "support/backend_fixture.h"
#include "support/pdf_lettura.h"
#include "support/service_test.h"
#include "support/wait_for.h"

#include "core/euro_format.h"
#include "platform/clock.h"
#include "platform/file_dialogs.h"
#include "pdf/pdf_stile.h"
#include "platform/platform.h"
#include "services/scadenze/f24_pdf_service.h"
#include "services/incassi/incassi_service.h"
#include "services/profilo/profilo_service.h"
#include "services/profilo/report_pdf_service.h"
#include "services/scadenze/salvadanaio_service.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Rows fall on the 16th of the given month in 2026, at midnight; March prints as 16/03/2026.
F24Riga rigaPdf(int mese, const QString& descrizione, const QString& codici, double importo, double pagato)
{
    return F24Riga{QDateTime(QDate(2026, mese, 16), QTime(0, 0)), descrizione, codici, importo, pagato};
}

// Read in layout order, so a table row reads left to right; ligatures as their letters, blanks squeezed.
QString letto(const QString& path)
{
    QProcess p;
    // The final "-" makes pdftotext write to standard output, so no text file is left behind. The
    // tool must be on the path of the machine that runs the tests: without it the text is empty
    // and the checks for expected words fail.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(20000);
    // Runs of blanks become one space, which is why the expected amounts below are also passed
    // through simplified() before they are compared.
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC).simplified();
}

} // namespace

// Each test sets the answer of the next save dialog, lets a service build and save its PDF, then
// reads the file back as text. The checks therefore cover the save step and the printed page
// together, not the values handed to the page.
class TestProspettiPdf : public QObject
{
    Q_OBJECT

    BackendFixture f;
    // Not owned: the platform holds the dialogs installed by init(), and this pointer is set again
    // before each test.
    ScriptedFileDialogs* m_dialoghi = nullptr;
    // Shared by all the tests of the run and deleted with the test object.
    QTemporaryDir m_dir;

    // Where the next save dialog answers.
    QString salvaIn(const QString& nome)
    {
        const QString path = m_dir.filePath(nome);
        // The folder outlives the single test, so an earlier file of this name is removed;
        // otherwise an old PDF could be read as if it were the new one. Only the exact name is
        // removed, not one with an added extension.
        QFile::remove(path);
        m_dialoghi->saveAnswers = {path};
        return path;
    }

    // The PDF is copied out because the temporary folder disappears at the end of the run. The
    // result is an empty string when the file cannot be opened.
    QString copiaInBuild(const QString& path, const QString& nome)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return PdfLettura::salva(file.readAll(), nome);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A failure in initTestCase makes Qt Test skip the test functions, so without a backend
        // the run ends here with the fixture's own message.
        if (!f.start())
            QFAIL(qPrintable(f.error));
        // The application's fonts, not the machine's.
        PdfRisorse::impostaCartellaDati(QStringLiteral(BRIVANA_BIN_DIR "/data"));
    }
    void init()
    {
        f.reset();
        // New dialogs for each test, so the recorded names and titles start empty and can be
        // compared as whole lists.
        auto d = std::make_unique<ScriptedFileDialogs>();
        // The raw pointer has to be taken before the move below, which leaves d empty.
        m_dialoghi = d.get();
        Platform::install(std::unique_ptr<FileDialogs>(std::move(d)));
    }
    void cleanupTestCase() { f.stop(); }

    void summaryReadsBack()
    {
        // Given without an extension on purpose: the text is read from "prospetto.pdf", so saving
        // has to add the suffix.
        const QString path = salvaIn(QStringLiteral("prospetto"));
        // One row for each case: nothing paid (0 of 500), more than due (1300 of 1200), less than
        // half a cent short (299.996 of 300) and partly paid (100 of 800).
        const QList<F24Riga> righe{rigaPdf(3, QStringLiteral("IVA Marzo 2026"), QStringLiteral("6001-6012"), 500, 0),
                                   rigaPdf(6, QStringLiteral("Saldo 2025 e 1° acconto"), QStringLiteral("1792 / 1790"),
                                           1200, 1300),
                                   rigaPdf(8, QStringLiteral("IVA 2° trimestre 2026"), QStringLiteral("6032"), 300,
                                           299.996),
                                   rigaPdf(11, QStringLiteral("2° acconto imposta"), QStringLiteral("1791"), 800, 100)};
        TestWait::waitFor(F24PdfService::instance().condividi(2026, QStringLiteral("Studio Rossi"),
                                                              QStringLiteral("01234567890"), righe));
        QCOMPARE(m_dialoghi->suggestedNames, QStringList{QStringLiteral("Brivana_prospetto_2026.pdf")});
        QCOMPARE(m_dialoghi->askedTitles, QStringList{QStringLiteral("Salva il prospetto 2026")});
        const QString t = letto(path + QStringLiteral(".pdf"));
        QVERIFY2(t.contains(QStringLiteral("Prospetto versamenti 2026 — BOZZA")), qPrintable(t));
        QVERIFY(t.contains(QStringLiteral("Studio Rossi")));
        QVERIFY(t.contains(QStringLiteral("P.IVA 01234567890")));
        QVERIFY(t.contains(QStringLiteral("15/01/2026"))); // today, from the clock
        QVERIFY(t.contains(QStringLiteral("16/03/2026 IVA Marzo 2026 6001-6012")));
        // The overpaid row and the one short by 0.004 both count as paid; the partly paid row does
        // not. The leading blank keeps the match to the start of a word.
        QCOMPARE(t.count(QStringLiteral(" pagato")), 2);
        // The first figure is the sum due: 500 + 1200 + 300 + 800 = 2800. The second is what is
        // still to pay: 500 + 0 + 0 + 700 = 1200. The 100 paid in excess on the second row does
        // not lower the others, or the result would be 1100.
        QVERIFY2(t.contains(QStringLiteral("TOTALE ") + euro2(2800).simplified() + u' ' + euro2(1200).simplified()),
                 qPrintable(t));
        QVERIFY(t.contains(QStringLiteral("NON è un modello F24 ufficiale")));
        QVERIFY(PdfLettura::renderPng(
            copiaInBuild(path + QStringLiteral(".pdf"), QStringLiteral("prospetto_f24_2026.pdf"))));
    }

    void emptySummaryWithoutVatNumber()
    {
        const QString path = salvaIn(QStringLiteral("vuoto.pdf"));
        // An empty VAT number leaves out the whole "P.IVA" label, not just the digits.
        TestWait::waitFor(
            F24PdfService::instance().condividi(2026, QStringLiteral("Contribuente Brivana"), QString(), {}));
        // This name already ends in ".pdf" and the file is found under it as it stands, so the
        // suffix is not added twice.
        const QString t = letto(path);
        QVERIFY(!t.contains(QStringLiteral("P.IVA")));
        // With no rows the total line is still printed, with both figures at zero.
        QVERIFY2(t.contains(QStringLiteral("TOTALE ") + euro2(0).simplified() + u' ' + euro2(0).simplified()),
                 qPrintable(t));
    }

    void cancelledSaveWritesNothing()
    {
        // Earlier tests may have left their PDFs in the folder, so the count is compared with the
        // one before the call and not with zero.
        const qsizetype prima = QDir(m_dir.path()).entryList(QDir::Files).size();
        // An empty answer stands for a dialog closed without choosing a file.
        m_dialoghi->saveAnswers = {std::nullopt};
        TestWait::waitFor(F24PdfService::instance().condividi(2026, QStringLiteral("X"), std::nullopt, {}));
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files).size(), prima);
        // The dialog was really asked, so the missing file comes from the cancelled answer and not
        // from a call that stopped earlier.
        QCOMPARE(m_dialoghi->suggestedNames.size(), 1);
    }

    void reportReadsBack()
    {
        // The report takes no arguments and reads from the services, so it needs an account with
        // the profile, receipts and savings stored first.
        f.signUp();
        ProfiloFiscale p;
        p.tipo = TipoSoggetto::forfettario;
        p.ragioneSociale = QStringLiteral("Studio Bianchi");
        p.pIva = QStringLiteral("01234567890");
        p.codiceAteco = QStringLiteral("62.01.00");
        TestWait::waitFor(ProfiloService::instance().salva(p));
        Incasso a;
        a.importo = 30000;
        a.data = QDateTime(QDate(2026, 1, 10), QTime(9, 0));
        a.fonte = FonteIncasso::bonifico;
        a.descrizione = QStringLiteral("Consulenza gennaio");
        TestWait::waitFor(IncassiService::instance().add(a));
        // Left without a description, to see what the report prints for such a receipt: its date
        // followed directly by the source, "12/01/2026 — POS".
        Incasso b;
        b.importo = 20000;
        b.data = QDateTime(QDate(2026, 1, 12), QTime(9, 0));
        b.fonte = FonteIncasso::pos;
        TestWait::waitFor(IncassiService::instance().add(b));
        // Savings have a total of their own: the 1500 shows under "TOTALE ACCANTONATO" and does
        // not change the receipts' total.
        Versamento v;
        v.importo = 1500;
        v.data = QDateTime(QDate(2026, 1, 14), QTime(9, 0));
        v.nota = QStringLiteral("bonifico su conto tasse");
        TestWait::waitFor(SalvadanaioService::instance().add(v));

        const QString path = salvaIn(QStringLiteral("riepilogo.pdf"));
        TestWait::waitFor(ReportPdfService::instance().generaEcondividi());
        QCOMPARE(m_dialoghi->suggestedNames, QStringList{QStringLiteral("Brivana_riepilogo_2026.pdf")});
        const QString t = letto(path);
        QVERIFY2(t.contains(QStringLiteral("Riepilogo per il commercialista — 2026")), qPrintable(t));
        QVERIFY(t.contains(QStringLiteral("Studio Bianchi")));
        QVERIFY(t.contains(QStringLiteral("Regime forfettario · P.IVA 01234567890 · ATECO 62.01.00")));
        // Description and source are neighbouring columns, so in layout order they read as one run
        // of text.
        QVERIFY2(t.contains(QStringLiteral("Consulenza gennaio Bonifico")), qPrintable(t));
        QVERIFY(t.contains(QStringLiteral("12/01/2026 — POS")));
        // 30000 + 20000 = 50000.
        QVERIFY2(t.contains(QStringLiteral("TOTALE INCASSI ") + euro2(50000).simplified()), qPrintable(t));
        // The estimate depends on the profile's regime: it is printed for this forfettario and
        // missing in the report without a profile.
        QVERIFY(t.contains(QStringLiteral("Stima imposte forfettario")));
        QVERIFY(t.contains(QStringLiteral("Imposta sostitutiva")));
        QVERIFY(t.contains(QStringLiteral("bonifico su conto tasse")));
        QVERIFY(t.contains(QStringLiteral("TOTALE ACCANTONATO ") + euro2(1500).simplified()));
        QVERIFY(PdfLettura::renderPng(copiaInBuild(path, QStringLiteral("riepilogo_commercialista_2026.pdf"))));
    }

    void reportWithoutProfile()
    {
        // A new account with nothing saved: the report must still come out, with a zero total and
        // a sentence in place of the savings.
        f.signUp();
        const QString path = salvaIn(QStringLiteral("senza.pdf"));
        TestWait::waitFor(ReportPdfService::instance().generaEcondividi());
        const QString t = letto(path);
        QVERIFY(t.contains(QStringLiteral("@"))); // the session e-mail names the taxpayer
        QVERIFY(!t.contains(QStringLiteral("Stima imposte forfettario")));
        QVERIFY(t.contains(QStringLiteral("TOTALE INCASSI ") + euro2(0).simplified()));
        QVERIFY(t.contains(QStringLiteral("Nessun versamento registrato.")));
    }

    void profileLine_data()
    {
        QTest::addColumn<TipoSoggetto>("tipo");
        QTest::addColumn<QString>("forma");
        QTest::addColumn<QString>("riga");
        // Qt Test stores a plain literal in a row as a QString, which is the type the "riga"
        // column was declared with.
        QTest::newRow("company without form") << TipoSoggetto::societa << QString() << "Società";
        QTest::newRow("company with form") << TipoSoggetto::societa << "SRL"
                                           << "Società SRL";
        QTest::newRow("ordinary") << TipoSoggetto::ordinario << QString() << "Regime ordinario";
    }
    void profileLine()
    {
        QFETCH(TipoSoggetto, tipo);
        QFETCH(QString, forma);
        ProfiloFiscale p;
        p.tipo = tipo;
        // The form is set only when the row has one, so the first row tests a company whose form
        // is unset, not one with an empty string.
        if (!forma.isEmpty())
            p.formaSocietaria = forma;
        // QTEST compares with the "riga" column of the current row, so that column needs no
        // QFETCH.
        QTEST(ReportPdfService::rigaAnagrafica(p), "riga");
        // Without a profile the line is empty, which lets the report be built for an account that
        // never saved one.
        QVERIFY(ReportPdfService::rigaAnagrafica(std::nullopt).isEmpty());
    }
};

QTEST_MAIN(TestProspettiPdf)
#include "test_prospetti_pdf.moc"
