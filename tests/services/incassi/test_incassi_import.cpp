// What an imported invoice or receipt becomes: collections, register entries
// and the sentence shown, for flat-rate and ordinary users, read twice too.
#include "support/service_test.h"

#include "core/euro_format.h"
#include "services/incassi/incassi_import.h"

#include <QTest>

namespace {

// Root path of the signed-in user's data. The uid is read at each call, so it follows the account
// that init() creates.
QString utente()
{
    return QStringLiteral("users/") + uidCorrente();
}

// Writes the profile the import consults. An empty pIva leaves the field out altogether instead of
// storing an empty string, which is how a test describes a user without a VAT number.
void profilo(const QString& tipo, const QString& pIva)
{
    ValueMap p;
    p.append(QStringLiteral("tipoSoggetto"), tipo);
    if (!pIva.isEmpty())
        p.append(QStringLiteral("pIva"), pIva);
    scriviDoc(utente(), ValueMap{{"profilo", Value(p)}});
}

// Builds an invoice as if already read. With mia the supplier's VAT number is the 01234567890 the
// profiles use, which makes the invoice an issued one; otherwise it comes from another supplier.
// Date and number are fixed, so two calls with the same mia describe the same invoice, as the
// repeat tests need.
FatturaResult letta(double importo, std::optional<double> imponibile, std::optional<double> iva, bool mia)
{
    FatturaResult r;
    r.importo = importo;
    r.imponibile = imponibile;
    r.iva = iva;
    r.data = QDateTime(QDate(2026, 3, 10), QTime(10, 0));
    r.numero = QStringLiteral("12/A");
    r.cedentePiva = mia ? QStringLiteral("01234567890") : QStringLiteral("09876543210");
    r.cedenteNome = mia ? QStringLiteral("Studio Prova") : QStringLiteral("Tipografia Verdi");
    r.cessionarioNome = QStringLiteral("Ortofrutta Bianchi Srl");
    return r;
}

QList<ValueMap> incassi()
{
    return TestWait::waitFor(fiscalDb().query(utente() + QStringLiteral("/incassi")));
}

QList<ValueMap> registro()
{
    return TestWait::waitFor(fiscalDb().query(utente() + QStringLiteral("/fatture")));
}

// Waits for the import and returns the sentence meant for the user; what was stored is checked
// apart, through incassi() and registro().
QString registra(const FatturaResult& r)
{
    return TestWait::waitFor(IncassiImport::registraFattura(r));
}

} // namespace

// Tests set the profile first, since tax regime and VAT number decide where an invoice goes, then
// import and read the collections back. An issued invoice adds a collection for both regimes, plus
// a register entry for ordinary users. A received one adds a register entry for ordinary users and
// nothing for flat-rate ones. spesaConfermata() instead checks a returned document, with no
// profile and no stored data.
class TestIncassiImport : public QObject
{
    Q_OBJECT

    BackendFixture f;

private Q_SLOTS:
    void initTestCase() { QVERIFY(f.start()); }

    // Every test gets a clean backend and a new account, so exact counts such as one collection
    // hold whatever ran before.
    void init()
    {
        f.reset();
        f.signUp();
    }

    void forfettarioEmessaDueVolte()
    {
        profilo(QStringLiteral("forfettario"), QStringLiteral("01234567890"));
        // Total and taxable amount differ on purpose, 1002 against 1000: both the sentence and the
        // stored collection must carry the taxable one.
        QCOMPARE(registra(letta(1002, 1000, std::nullopt, true)),
                 QStringLiteral("Fattura emessa importata: ") + euro2(1000));
        QList<ValueMap> l = incassi();
        QCOMPARE(l.size(), 1);
        QCOMPARE(l[0].value(u"importo").toDouble(), 1000.0);
        QCOMPARE(l[0].value(u"fonte").toString(), QStringLiteral("SdI"));
        QCOMPARE(l[0].value(u"origine").toString(), QStringLiteral("ai"));
        QCOMPARE(l[0].value(u"numeroFattura").toString(), QStringLiteral("12/A"));
        QCOMPARE(l[0].value(u"descrizione").toString(), QStringLiteral("Fattura 12/A Ortofrutta Bianchi Srl"));
        // Flat-rate users get the collection alone, with no register entry.
        QVERIFY(registro().isEmpty());
        // The same invoice again must not count its revenue twice.
        QCOMPARE(registra(letta(1002, 1000, std::nullopt, true)), IncassiImport::kGiaTraGliIncassi);
        QCOMPARE(incassi().size(), 1);
    }

    void forfettarioRicevuta_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("atteso");
        QTest::newRow("con nome") << "Tipografia Verdi"
                                  << "Tipografia Verdi";
        QTest::newRow("senza nome") << ""
                                    << "un fornitore";
    }

    void forfettarioRicevuta()
    {
        QFETCH(QString, nome);
        QFETCH(QString, atteso);
        profilo(QStringLiteral("forfettario"), QStringLiteral("01234567890"));
        FatturaResult r = letta(122, 100, 22, false);
        // The empty string in the data row stands for a name that was not read; the sentence then
        // falls back to "un fornitore".
        r.cedenteNome = nome.isEmpty() ? std::nullopt : std::optional<QString>(nome);
        QCOMPARE(registra(r), QStringLiteral("Fattura ricevuta da ") + atteso +
                                  QStringLiteral(": è un costo, non incide sui ricavi forfettari."));
        QVERIFY(incassi().isEmpty());
        QVERIFY(registro().isEmpty());
    }

    void ordinarioEmessaDueVolte()
    {
        profilo(QStringLiteral("ordinario"), QStringLiteral("01234567890"));
        QCOMPARE(registra(letta(1220, 1000, 220, true)), QStringLiteral("Fattura emessa importata: ") + euro2(1000) +
                                                             QStringLiteral(" · IVA a debito ") + euro2(220));
        QCOMPARE(registro().size(), 1);
        QCOMPARE(incassi().size(), 1);
        // For an ordinary user the repeat is reported as already in the archive, not as already
        // among the collections, and neither count may grow.
        QCOMPARE(registra(letta(1220, 1000, 220, true)), IncassiImport::kGiaInArchivio);
        QCOMPARE(registro().size(), 1);
        QCOMPARE(incassi().size(), 1);
    }

    void ordinarioRicevuta()
    {
        profilo(QStringLiteral("ordinario"), QStringLiteral("01234567890"));
        QCOMPARE(registra(letta(122, 100, 22, false)),
                 QStringLiteral("Costo registrato (Tipografia Verdi) · IVA a credito ") + euro2(22));
        const QList<ValueMap> r = registro();
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0].value(u"emessa").toBool(), false);
        QCOMPARE(r[0].value(u"controparteNome").toString(), QStringLiteral("Tipografia Verdi"));
        QVERIFY(incassi().isEmpty());
        // The key joins "ric_", the supplier's VAT number and the id made from date and number.
        // With the VAT number in it, two suppliers using the same number on the same day get
        // separate entries.
        const QString chiave = QStringLiteral("ric_09876543210_") +
                               FatturaDoc::idEmessa(QDateTime(QDate(2026, 3, 10), QTime(10, 0)),
                                                    QStringLiteral("12/A"));
        QVERIFY(leggiDoc(utente() + QStringLiteral("/fatture/") + chiave));
    }

    void imponibileDaImportoEIva_data()
    {
        QTest::addColumn<double>("imponibileLetto"); // < 0: not read
        QTest::addColumn<double>("atteso");
        // A zero taxable amount counts as not read, so it is derived from the total less VAT: 122
        // - 22 = 100. The 99 in the last row differs from that result, proving that an amount
        // actually read is kept.
        QTest::newRow("zero") << 0.0 << 100.0;
        QTest::newRow("mancante") << -1.0 << 100.0;
        QTest::newRow("letto") << 99.0 << 99.0;
    }

    void imponibileDaImportoEIva()
    {
        QFETCH(double, imponibileLetto);
        QFETCH(double, atteso);
        // No VAT number in the profile: every invoice counts as the user's own.
        profilo(QStringLiteral("forfettario"), QString());
        registra(letta(122, imponibileLetto < 0 ? std::nullopt : std::optional<double>(imponibileLetto), 22, false));
        QCOMPARE(incassi().value(0).value(u"importo").toDouble(), atteso);
    }

    void senzaImporto()
    {
        profilo(QStringLiteral("forfettario"), QString());
        // Total, taxable amount and VAT are all zero, so no revenue can be derived. The import
        // must fail with a message and store nothing.
        const auto e = failureOf<BrivanaError>(IncassiImport::registraFattura(letta(0, 0, 0, true)));
        QVERIFY(e);
        QCOMPARE(e->message(), QStringLiteral("Importo non rilevato dalla fattura"));
        QVERIFY(incassi().isEmpty());
    }

    void spesaConfermata_data()
    {
        QTest::addColumn<double>("letto");
        QTest::addColumn<double>("ivaLetta"); // < 0: not read
        QTest::addColumn<double>("confermato");
        QTest::addColumn<double>("iva");
        QTest::addColumn<double>("imponibile");
        // VAT follows the confirmed total in proportion: 1.8 * 20 / 10 = 3.6, leaving 16.4
        // taxable. When the total is confirmed unchanged, VAT stays as read.
        QTest::newRow("scalata") << 10.0 << 1.8 << 20.0 << 3.6 << 16.4;
        QTest::newRow("uguale") << 12.2 << 2.2 << 12.2 << 2.2 << 10.0;
        // With no VAT read, VAT is 0 and the whole confirmed total is taxable.
        QTest::newRow("senza iva") << 10.0 << -1.0 << 20.0 << 0.0 << 20.0;
    }

    void spesaConfermata()
    {
        QFETCH(double, letto);
        QFETCH(double, ivaLetta);
        QFETCH(double, confermato);
        QFETCH(double, iva);
        QFETCH(double, imponibile);
        SpesaResult r;
        r.importo = letto;
        if (ivaLetta >= 0)
            r.iva = ivaLetta;
        // The spaces around the name must be trimmed, both in the document and in the sentence
        // built from it.
        const FatturaDoc d = IncassiImport::spesaConfermata(r, confermato, QDateTime(QDate(2026, 5, 2), QTime()),
                                                            QStringLiteral("  Bar Sport  "));
        // Scaled amounts are not exact in binary, and an absolute tolerance also works for the row
        // that expects 0.
        QVERIFY(qAbs(d.iva - iva) < 1e-9);
        QVERIFY(qAbs(d.imponibile - imponibile) < 1e-9);
        QCOMPARE(d.importo, confermato);
        QCOMPARE(d.emessa, false);
        QCOMPARE(d.controparteNome, std::optional<QString>(QStringLiteral("Bar Sport")));
        QCOMPARE(IncassiImport::testoSpesa(d),
                 QStringLiteral("Spesa registrata: ") + euro2(confermato) + QStringLiteral(" · Bar Sport"));
    }
};

QTEST_MAIN(TestIncassiImport)
#include "test_incassi_import.moc"
