// A saved document as its list card and its detail read it: kind, texts and which actions show.
#include "core/fatture/vista_documento.h"

#include <QTest>

// Checks how VistaDocumento turns a stored document map into titles, card lines, dates, signature
// texts and flags for the actions on offer. Most cases build a ValueMap, wrap it together with a
// fixed current time and compare what the accessors return; the signature texts and buttons go
// through static functions that need no document. Table-driven tests take their rows from the slot
// with the same name plus "_data", which Qt Test runs first. The two registrations let Value and
// ValueMap serve as column types in those tables.
Q_DECLARE_METATYPE(Value)
Q_DECLARE_METATYPE(ValueMap)

namespace {

// Passed in as the current time, so the fallback date expected in dateMancanti does not depend on
// the day the tests run.
const QDateTime kAdesso(QDate(2026, 4, 20), QTime(9, 0));
// Day, month and minute are single digits, so the expected "05/03/2025 14:07" also proves zero
// padding and day-first order.
const QDateTime kData(QDate(2025, 3, 5), QTime(14, 7));

ValueMap documento(std::initializer_list<std::pair<QString, Value>> campi)
{
    ValueMap m;
    for (const auto& [k, v] : campi)
        m.insert(k, v);
    return m;
}

// Takes the map by value, so the caller's document stays as it was. The payload entry is what
// separates the editable rows of azioni_data from "senza payload".
ValueMap conPayload(ValueMap m)
{
    m.insert(QStringLiteral("payload"), ValueMap{{"numero", "3"}});
    return m;
}

} // namespace

// Qt Test runs the private slots as test functions, except those ending in "_data", which only
// supply rows. A renamed test therefore needs its data slot renamed with it.
class TestVistaDocumento : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void genere_data();
    void genere();
    void cardETitolo();
    void dateMancanti();
    void azioni_data();
    void azioni();
    void testiFirma_data();
    void testiFirma();
    void pulsantiFirma();
};

void TestVistaDocumento::genere_data()
{
    QTest::addColumn<Value>("tipo");
    QTest::addColumn<QString>("titolo");
    QTest::addColumn<bool>("traProforma");
    QTest::addColumn<bool>("traFatture");
    // A null Value stands for a document without the "tipo" key; genere() leaves the key out for
    // this row.
    QTest::newRow("senza tipo") << Value() << "Proforma" << true << false;
    QTest::newRow("tipo vuoto") << Value(QStringLiteral("")) << "Proforma" << true << false;
    QTest::newRow("proforma") << Value(QStringLiteral("proforma")) << "Proforma" << true << false;
    QTest::newRow("preventivo") << Value(QStringLiteral("preventivo")) << "Preventivo" << true << false;
    QTest::newRow("non trasmessa") << Value(QStringLiteral("fattura_non_trasmessa")) << "Fattura" << false << true;
    // The title and the type filter treat an unknown type differently: "bozza" is titled Proforma,
    // yet it does not match a list containing "proforma". A missing type does match that list.
    QTest::newRow("altro") << Value(QStringLiteral("bozza")) << "Proforma" << false << false;
}

void TestVistaDocumento::genere()
{
    QFETCH(Value, tipo);
    QFETCH(QString, titolo);
    QFETCH(bool, traProforma);
    QFETCH(bool, traFatture);
    ValueMap m;
    if (!tipo.isNull())
        m.insert(QStringLiteral("tipo"), tipo);
    const VistaDocumento v(m, kAdesso);
    QCOMPARE(v.titolo(), titolo);
    // The PDF title is the same word in capitals, for example "PREVENTIVO".
    QCOMPARE(v.titoloPdf(), titolo.toUpper());
    QCOMPARE(VistaDocumento::traTipi(m, {QStringLiteral("proforma"), QStringLiteral("preventivo")}), traProforma);
    QCOMPARE(VistaDocumento::traTipi(m, {QStringLiteral("fattura_non_trasmessa")}), traFatture);
}

void TestVistaDocumento::cardETitolo()
{
    const VistaDocumento q(documento({{"tipo", "preventivo"},
                                      {"numero", "3"},
                                      {"clienteNome", "Forno Rossi"},
                                      {"data", RestTimestamp::fromDateTime(kData)},
                                      {"totale", 122.12},
                                      {"stato", "convertito"},
                                      {"fatturaNumero", "15"}}),
                           kAdesso);
    QCOMPARE(q.rigaCard(), QStringLiteral("Preventivo n. 3 · Forno Rossi"));
    QCOMPARE(q.rigaDataCard(), QStringLiteral("05/03/2025 · convertito"));
    QCOMPARE(q.intestazione(), QStringLiteral("Preventivo n. 3"));
    QCOMPARE(q.rigaData(), QStringLiteral("del 05/03/2025"));
    QCOMPARE(q.badgeConvertito(), QStringLiteral("Convertito → fatt. 15"));
    // Inside a sentence the type name is lower case, unlike in the card line and the heading.
    QCOMPARE(q.domandaElimina(), QStringLiteral("Elimino preventivo n. 3?"));
    QCOMPARE(q.faiFirmare(), QStringLiteral("Fai firmare il preventivo al cliente"));
    // QCOMPARE on doubles allows a tiny relative difference, so 122.12 need not match bit for bit.
    QCOMPARE(q.totale(), 122.12);

    // No number: "-" on the card, nothing after "n." in the title; no customer, nothing after " · ".
    const VistaDocumento vuoto(ValueMap{}, kAdesso);
    QCOMPARE(vuoto.rigaCard(), QStringLiteral("Proforma n. - · "));
    QCOMPARE(vuoto.intestazione(), QStringLiteral("Proforma n. "));
    // Against zero that relative tolerance shrinks to nothing, so a missing total must give
    // exactly 0.
    QCOMPARE(vuoto.totale(), 0.0);
    QVERIFY(!vuoto.nota().isEmpty());
    QVERIFY(VistaDocumento(documento({{"tipo", "fattura_non_trasmessa"}}), kAdesso).nota().contains(u"eliminata"));
}

void TestVistaDocumento::dateMancanti()
{
    // A missing or unreadable date shows today, on the card and in the detail.
    for (const Value& data : {Value(), Value(QStringLiteral("ieri")), Value(qint64(5))}) {
        ValueMap m;
        // The null entry tests an absent key, while the other two store a string that is no date
        // and a bare integer.
        if (!data.isNull())
            m.insert(QStringLiteral("data"), data);
        const VistaDocumento v(m, kAdesso);
        // With no "stato" in the map the line ends after the date, without the " · " separator
        // seen in cardETitolo.
        QCOMPARE(v.rigaDataCard(), QStringLiteral("20/04/2026"));
        // The fallback is the whole supplied moment, 09:00 included, not just its day.
        QCOMPARE(v.data(), kAdesso);
    }
}

void TestVistaDocumento::azioni_data()
{
    QTest::addColumn<ValueMap>("doc");
    QTest::addColumn<bool>("sparito");
    QTest::addColumn<bool>("modifica");
    QTest::addColumn<bool>("elimina");
    QTest::addColumn<bool>("trasforma");
    QTest::addColumn<bool>("firma");
    const ValueMap aperto = conPayload(documento({{"tipo", "preventivo"}, {"stato", "aperto"}}));
    const ValueMap convertito = conPayload(documento({{"tipo", "preventivo"}, {"stato", "convertito"}}));
    const ValueMap senzaPayload = documento({{"tipo", "proforma"}});
    const ValueMap fattura = conPayload(documento({{"tipo", "fattura_non_trasmessa"}}));
    QTest::newRow("aperto") << aperto << false << true << true << true << true;
    QTest::newRow("convertito") << convertito << false << false << false << false << false;
    // A signature given stays on record after the conversion; one only asked for does not.
    ValueMap firmato = convertito;
    firmato.insert(QStringLiteral("firma"), ValueMap{{"stato", "firmato"}});
    QTest::newRow("convertito firmato") << firmato << false << false << false << false << true;
    ValueMap inAttesa = convertito;
    inAttesa.insert(QStringLiteral("firma"), ValueMap{{"stato", "in_attesa"}});
    QTest::newRow("convertito in attesa") << inAttesa << false << false << false << false << false;
    // Without a payload editing is off, but deleting and converting stay available.
    QTest::newRow("senza payload") << senzaPayload << false << false << true << true << false;
    QTest::newRow("non trasmessa") << fattura << false << true << true << true << false;
    // Gone after a conversion: no second e-invoice, no edit that would write a stub back.
    QTest::newRow("sparito") << fattura << true << false << true << false << false;
    // Same document as the row "aperto": setting sparito alone turns off editing, converting and
    // the signature block, and leaves deletion on.
    QTest::newRow("aperto sparito") << aperto << true << false << true << false << false;
}

void TestVistaDocumento::azioni()
{
    QFETCH(ValueMap, doc);
    QFETCH(bool, sparito);
    const VistaDocumento v(doc, kAdesso);
    QTEST(v.mostraModifica(sparito), "modifica");
    // Takes no sparito argument, so deletion depends on the document alone: refused for the
    // converted rows, allowed for the vanished ones.
    QTEST(v.mostraElimina(), "elimina");
    QTEST(v.mostraTrasforma(sparito), "trasforma");
    QTEST(v.mostraBloccoFirma(sparito), "firma");
}

void TestVistaDocumento::testiFirma_data()
{
    QTest::addColumn<QString>("stato");
    QTest::addColumn<QString>("destinatario");
    // A flag instead of a date, because testiFirma() builds the optional itself and the table
    // needs no optional column type.
    QTest::addColumn<bool>("conData");
    QTest::addColumn<QString>("testo");
    // The tone travels as an int on both sides, so its own type needs no registration with Qt
    // Test.
    QTest::addColumn<int>("tono");
    QTest::newRow("firmato con data") << "firmato"
                                      << "" << true << "Firmato dal cliente il 05/03/2025 14:07."
                                      << int(ToniFirma::firmato);
    QTest::newRow("firmato senza data") << "firmato"
                                        << "" << false << "Firmato dal cliente." << int(ToniFirma::firmato);
    // The recipient "x" must not show up in the failure text; only the waiting text names one.
    QTest::newRow("fallito") << "fallito"
                             << "x" << false << "La firma non è andata a buon fine. Puoi richiederla."
                             << int(ToniFirma::fallito);
    QTest::newRow("in attesa di") << "in_attesa"
                                  << "mario@forno.it" << false << "In attesa della firma di mario@forno.it."
                                  << int(ToniFirma::attesa);
    QTest::newRow("in attesa") << "in_attesa"
                               << "" << false << "In attesa della firma." << int(ToniFirma::attesa);
    // An unrecognised state reads as waiting, in both text and tone.
    QTest::newRow("altro stato") << "inviata"
                                 << "" << false << "In attesa della firma." << int(ToniFirma::attesa);
}

void TestVistaDocumento::testiFirma()
{
    QFETCH(QString, stato);
    QFETCH(QString, destinatario);
    QFETCH(bool, conData);
    const std::optional<QDateTime> quando = conData ? std::optional<QDateTime>(kData) : std::nullopt;
    // QTEST compares with the named column of the current row, so "testo" and "tono" are not
    // fetched beforehand.
    QTEST(VistaDocumento::testoFirma(stato, destinatario, quando), "testo");
    QTEST(int(VistaDocumento::tono(stato)), "tono");
}

void TestVistaDocumento::pulsantiFirma()
{
    QVERIFY(VistaDocumento::mostraHaGiaFirmato(QStringLiteral("in_attesa")));
    // "inviata" shares the waiting text with "in_attesa" but not its buttons, which require the
    // exact state.
    QVERIFY(!VistaDocumento::mostraHaGiaFirmato(QStringLiteral("inviata")));
    QVERIFY(VistaDocumento::mostraLink(QStringLiteral("in_attesa"), QStringLiteral("http://x/p/t")));
    // The link needs both conditions: the state "in_attesa" and a link that is not empty.
    QVERIFY(!VistaDocumento::mostraLink(QStringLiteral("in_attesa"), QString()));
    QVERIFY(!VistaDocumento::mostraLink(QStringLiteral("inviata"), QStringLiteral("http://x/p/t")));
    QVERIFY(VistaDocumento::mostraRichiediDiNuovo(QStringLiteral("fallito")));
    QVERIFY(!VistaDocumento::mostraRichiediDiNuovo(QStringLiteral("firmato")));
    QCOMPARE(VistaDocumento::testoInvio(true), QStringLiteral("Manda il link da firmare"));
    QCOMPARE(VistaDocumento::testoInvio(false), QStringLiteral("Invia al cliente"));
}

QTEST_GUILESS_MAIN(TestVistaDocumento)
#include "test_vista_documento.moc"
