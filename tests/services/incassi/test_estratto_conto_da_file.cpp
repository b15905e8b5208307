// The bank statement picked through the platform's dialog: the filter it
// offers, a cancel told from an empty file, the movements of a picked file.
#include "services/comuni/readers_test_support.h"

#include "core/errors.h"
#include "platform/platform.h"
#include "services/incassi/estratto_conto_da_file.h"
#include "support/wait_for.h"

#include <QFile>
#include <QTest>

// Each test scripts the dialog's answer, runs the import through importa() and checks the outcome.
// init() installs new dialogs before each test, while m_dir is shared, so the tests write files
// under different names.
class TestEstrattoContoDaFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Not owned: init() gives the object to the platform and keeps this pointer to set answers and
    // read the filters offered.
    FilterRecordingDialogs* m_dialogs = nullptr;

    // An empty optional means the dialog was closed; an empty list means a file was read and held
    // no movements. Exceptions from the import pass through to the test.
    std::optional<QList<MovimentoBancario>> importa()
    {
        return TestWait::waitFor(EstrattoContoDaFile::importaDaFile());
    }

private Q_SLOTS:
    void init()
    {
        auto d = std::make_unique<FilterRecordingDialogs>();
        // Taken before the move below, which leaves d null.
        m_dialogs = d.get();
        Platform::install(std::unique_ptr<FileDialogs>(std::move(d)));
    }

    void fileScelto()
    {
        // Dare becomes negative, so 150,00 gives -150.0. In Avere the dot groups thousands and the
        // comma marks decimals: 1.234,56 gives 1234.56. The upper-case extension must be accepted
        // too.
        m_dialogs->openAnswers = {fileDiProva(m_dir, QStringLiteral("estratto.CSV"),
                                              "Data;Dare;Avere;Causale\r\n05/03/2024;150,00;;Bonifico\r\n"
                                              "06/03/2024;;1.234,56;Incasso\r\n")};
        const auto movimenti = importa();
        QVERIFY(movimenti);
        QCOMPARE(movimenti->size(), 2);
        QCOMPARE(movimenti->at(0).importo, -150.0);
        QCOMPARE(movimenti->at(0).descrizione, QStringLiteral("Bonifico"));
        QCOMPARE(movimenti->at(1).importo, 1234.56);
        QCOMPARE(movimenti->at(1).data.date(), QDate(2024, 3, 6));
        QCOMPARE(m_dialogs->offered,
                 (QList<QStringList>{{QStringLiteral("Estratto conto (*.csv *.txt *.tsv *.qif)")}}));
    }

    void annullatoONessunMovimento_data()
    {
        QTest::addColumn<bool>("scelto");
        QTest::newRow("dialog closed") << false;
        QTest::newRow("file without movements") << true;
    }
    void annullatoONessunMovimento()
    {
        QFETCH(bool, scelto);
        // nullopt plays the closed dialog; the file is written only for the row that picks one.
        m_dialogs->openAnswers = {
            scelto ? std::optional<QString>(fileDiProva(m_dir, QStringLiteral("vuoto.txt"), "niente\n"))
                   : std::nullopt};
        const auto movimenti = importa();
        QCOMPARE(movimenti.has_value(), scelto);
        if (scelto)
            QVERIFY(movimenti->isEmpty());
    }

    void fileIlleggibile()
    {
        // filePath() only composes the path, so nothing exists there and the import must throw
        // instead of returning an empty list.
        m_dialogs->openAnswers = {m_dir.filePath(QStringLiteral("sparito.csv"))};
        QVERIFY_THROWS_EXCEPTION(BrivanaError, importa());
    }

    // A file past the limit is refused before it is read, with a message the user can act on.
    void fileTroppoGrande_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("refused");
        // The limit is inclusive: 20971520 bytes pass, 20971521 are refused. The qint64 casts must
        // match the column type.
        QTest::newRow("at the limit") << qint64(20 * 1024 * 1024) << false;
        QTest::newRow("one byte past") << qint64(20 * 1024 * 1024 + 1) << true;
    }
    void fileTroppoGrande()
    {
        QFETCH(qint64, size);
        QFETCH(bool, refused);
        const QString path = fileDiProva(m_dir, QStringLiteral("grande.csv"), "Data;Importo\n05/03/2024;1,00\n");
        QFile f(path);
        QVERIFY(f.resize(size)); // the rest reads as NUL bytes: one more line, no movement
        m_dialogs->openAnswers = {path};
        if (!refused) {
            QCOMPARE(importa().value().size(), 1);
            return;
        }
        try {
            importa();
            // Reached only when nothing was thrown.
            QFAIL("a file past the limit was read");
        } catch (const EstrattoContoTroppoGrande& e) {
            QCOMPARE(errorText(e), QStringLiteral("Il file supera i 20 MB: non sembra un estratto conto. Esporta un "
                                                  "periodo più breve dal sito della banca e riprova."));
        }
    }
};

QTEST_GUILESS_MAIN(TestEstrattoContoDaFile)
#include "test_estratto_conto_da_file.moc"
