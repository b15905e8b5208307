// The analysis of a year from the three collections' rows: yearly figures,
// quarters, geography, clients, products and open items.
#include "core/situazione/coordinate_province.h"
#include "core/situazione/situazione_calcolo.h"
#include "services/scadenzario/scadenzario_service.h"

#include <QTest>

// QTest::addColumn and QFETCH look a column's type up in Qt's meta-type system. The tables below
// use Value for the invoice state and ValueMap for payloads and product rows.
Q_DECLARE_METATYPE(Value)
Q_DECLARE_METATYPE(ValueMap)

namespace {

// Ten in the morning is far from midnight, so a shift of a few hours between local time and UTC
// cannot move the row to another day, month or year.
Value il(int anno, int mese, int giorno)
{
    return QDateTime(QDate(anno, mese, giorno), QTime(10, 0));
}

// Takes the net amount and derives the rest at 22%: 1000 gives a tax of 220 and a total of 1220.
// The row has no state, VAT number or payload, so a test that needs one of them inserts it.
ValueMap emessa(const QString& id, const QString& numero, const Value& data, double imponibile,
                const QString& tipo = QStringLiteral("TD01"))
{
    return ValueMap{{"id", id},
                    {"numero", numero},
                    {"data", data},
                    {"clienteNome", "Alfa srl"},
                    {"imponibile", imponibile},
                    {"imposta", imponibile * 0.22},
                    {"totale", imponibile * 1.22},
                    {"tipoDocumento", tipo}};
}

// Takes the gross amount, the other way round from emessa(): 122 is split into 100 net and 22 of
// VAT. With isEmessa false the row is a purchase and counts as a cost.
ValueMap voceRegistro(const QString& id, const QString& numero, const Value& data, double importo, bool isEmessa)
{
    return ValueMap{{"id", id},
                    {"emessa", isEmessa},
                    {"numero", numero},
                    {"data", data},
                    {"controparteNome", "Beta spa"},
                    {"importo", importo},
                    {"imponibile", importo / 1.22},
                    {"iva", importo - importo / 1.22}};
}

// Passes the deadline service's own key function, so registry rows and e-invoices are matched here
// by the key that service defines.
SituazioneData calcola(int anno, const SituazioneSorgenti& s)
{
    return SituazioneCalcolo::calcola(anno, s, &ScadenzarioService::chiaveDedup);
}

// The row is taken by value, so the payload goes into a copy and the caller's map stays as it was.
ValueMap conPayload(ValueMap m, const ValueMap& payload)
{
    m.insert(QStringLiteral("payload"), payload);
    return m;
}

} // namespace

// Qt Test finds the private slots by name: a slot ending in _data fills the table, and the slot
// without the suffix runs once for each row. Renaming one without the other breaks the pair. Each
// test builds its own sources in memory, so they can run in any order.
class TestSituazioneCalcolo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void notaDiCreditoAbbassaSoloIlFatturatoNetto();
    void annoSenzaFattureTieneICreditiAperti();
    void redditivita_data();
    void redditivita();
    void registroControLeFattureElettroniche_data();
    void registroControLeFattureElettroniche();
    void statoDellEmessa_data();
    void statoDellEmessa();
    void provinciaENazione_data();
    void provinciaENazione();
    void righeProdotto_data();
    void righeProdotto();
    void trimestriEDataIgnota();
    void provinceConosciute();
    void bolle_data();
    void bolle();
};

// A credit note of 200 against an invoice of 1000 brings the net turnover to 800, while document
// count, VAT, geography, clients, products and open items still show the invoice alone.
void TestSituazioneCalcolo::notaDiCreditoAbbassaSoloIlFatturatoNetto()
{
    const ValueMap cess{{"provincia", "MI"}, {"nazione", "IT"}};
    const ValueList righe{ValueMap{{"descrizione", "Consulenza"}, {"quantita", 1}, {"prezzoUnitario", 1000}}};
    SituazioneSorgenti s;
    // Invoice and note share number 1, client and product row. Were the note dropped as a
    // duplicate the net would stay 1000, and were it counted as a sale the province and the
    // product would exceed 1000.
    s.emesse = {conPayload(emessa("f1", "1", il(2026, 2, 10), 1000), {{"cessionario", cess}, {"righe", righe}}),
                conPayload(emessa("n1", "1", il(2026, 2, 20), 200, "TD04"), {{"cessionario", cess}, {"righe", righe}})};
    const SituazioneData d = calcola(2026, s);
    QCOMPARE(d.fatturatoNetto, 800.0);
    QCOMPARE(d.documentiEmessi, 1);
    QCOMPARE(d.ivaEmessa, 220.0);
    QCOMPARE(d.perProvincia.size(), 1);
    // Geography adds up net amounts, whereas the client ranking and the open items below use the
    // gross 1220.
    QCOMPARE(d.perProvincia.first().fatturato, 1000.0);
    QCOMPARE(d.perNazione.first().documenti, 1);
    QCOMPARE(d.topClienti.size(), 1);
    QCOMPARE(d.topClienti.first().importo, 1220.0);
    QCOMPARE(d.prodotti.first().ricavo, 1000.0);
    QCOMPARE(d.daIncassare.size(), 1);
    QCOMPARE(d.daIncassare.first().id(), QStringLiteral("f1"));
    QCOMPARE(d.creditiAperti, 1220.0);
    const Trimestre& q1 = d.trimestri.first();
    // Months are indexed from zero within the quarter, so 1 is February. The note is kept as a
    // positive gross figure, 200 * 1.22 = 244, and utile() subtracts it.
    QCOMPARE(q1.mesi.at(1).noteCredito, 244.0);
    QCOMPARE(q1.utile(), 1220.0 - 244.0);
    QCOMPARE(q1.ivaEmessa(), 220.0);
}

// Open items do not depend on the year asked for: rows of 2024 are still owed when 2026 is
// analysed, though they add nothing to its turnover.
void TestSituazioneCalcolo::annoSenzaFattureTieneICreditiAperti()
{
    SituazioneSorgenti s;
    s.emesse = {emessa("f1", "1", il(2024, 5, 2), 500)};
    s.registro = {voceRegistro("r1", "A/9", il(2024, 6, 1), 122, false)};
    const SituazioneData d = calcola(2026, s);
    QCOMPARE(d.fatturatoNetto, 0.0);
    QCOMPARE(d.documentiEmessi, 0);
    // A year with no documents still has four quarters of three months each, all at zero, so code
    // that reads them by position finds them.
    QCOMPARE(d.trimestri.size(), 4);
    for (const Trimestre& t : d.trimestri) {
        QCOMPARE(t.mesi.size(), 3);
        QCOMPARE(t.fatturato(), 0.0);
    }
    // The month field holds the calendar number from 1 to 12, not the position within the quarter.
    QCOMPARE(d.trimestri.at(3).mesi.at(2).mese, 12);
    QVERIFY(d.perProvincia.isEmpty() && d.perNazione.isEmpty() && d.topClienti.isEmpty());
    QVERIFY(d.topFornitori.isEmpty() && d.prodotti.isEmpty());
    // 500 net is 610 gross. The registry amount of 122 is gross already and is taken as it is.
    QCOMPARE(d.creditiAperti, 610.0);
    QCOMPARE(d.debitiAperti, 122.0);
    QCOMPARE(d.daPagare.first().controparte(), QStringLiteral("Beta spa"));
    // The empty value has no quarters at all, which sets it apart from a computed year without
    // invoices.
    QVERIFY(SituazioneData::vuota().trimestri.isEmpty());
}

// The margin is profit over net turnover: (1000 - 750) / 1000 = 0.25, and a loss of 500 on 1000
// gives -0.5. With no turnover it is 0, since there is nothing to divide by, even though the
// profit is -300.
void TestSituazioneCalcolo::redditivita_data()
{
    QTest::addColumn<double>("ricavi");
    QTest::addColumn<double>("spese");
    QTest::addColumn<double>("attesa");
    QTest::newRow("utile") << 1000.0 << 750.0 << 0.25;
    QTest::newRow("perdita") << 1000.0 << 1500.0 << -0.5;
    QTest::newRow("nessun fatturato") << 0.0 << 300.0 << 0.0;
}

void TestSituazioneCalcolo::redditivita()
{
    QFETCH(double, ricavi);
    QFETCH(double, spese);
    QFETCH(double, attesa);
    SituazioneSorgenti s;
    if (ricavi > 0)
        s.emesse = {emessa("f1", "1", il(2026, 3, 1), ricavi)};
    // The cost is grossed up because voceRegistro() divides by 1.22 again: 750 goes in as 915 and
    // comes back as 750 net, the figure the profit is worked out from.
    s.registro = {voceRegistro("r1", "X1", il(2026, 3, 2), spese * 1.22, false)};
    const SituazioneData d = calcola(2026, s);
    QCOMPARE(d.utile, ricavi - spese);
    // An absolute tolerance takes up the rounding left by 1.22 and also works for the expected 0,
    // where a relative comparison leaves no room.
    QVERIFY(qAbs(d.redditivita - attesa) < 1e-9);
    QCOMPARE(d.documentiRicevuti, 1);
}

// Tells when a registry row is the same document as an e-invoice. The documenti column is the
// count over 2025 and 2026 together: 1 when the two are merged, 2 when both stand.
void TestSituazioneCalcolo::registroControLeFattureElettroniche_data()
{
    QTest::addColumn<QString>("numero");
    QTest::addColumn<int>("annoRegistro");
    QTest::addColumn<double>("importo");
    QTest::addColumn<int>("documenti");
    // The e-invoice is number 5 of 2026; numbers start again every year.
    QTest::newRow("stessa fattura") << "5" << 2026 << 122.0 << 1;
    QTest::newRow("spazi attorno al numero") << " 5 " << 2026 << 122.0 << 1;
    QTest::newRow("numero 5 dell'anno prima") << "5" << 2025 << 122.0 << 2;
    // The sign is part of the match: -122 does not merge with the invoice of 122, although number
    // and year agree.
    QTest::newRow("nota di credito del registro") << "5" << 2026 << -122.0 << 2;
    QTest::newRow("altro numero") << "6" << 2026 << 122.0 << 2;
    // A row without a number has nothing to match on, so it stands as a document of its own.
    QTest::newRow("senza numero") << "" << 2026 << 122.0 << 2;
}

void TestSituazioneCalcolo::registroControLeFattureElettroniche()
{
    QFETCH(QString, numero);
    QFETCH(int, annoRegistro);
    QFETCH(double, importo);
    QFETCH(int, documenti);
    SituazioneSorgenti s;
    s.emesse = {emessa("f5", "5", il(2026, 1, 15), 100)};
    // The registry date is five days after the invoice's, and the first table row still expects a
    // merge: the year has to agree, not the day.
    s.registro = {voceRegistro("r1", numero, il(annoRegistro, 1, 20), importo, true)};
    const SituazioneData d2026 = calcola(2026, s);
    const SituazioneData d2025 = calcola(2025, s);
    // Both years are summed so that the 2025 row is seen too: there each year counts one document,
    // which makes 2.
    QCOMPARE(d2026.documentiEmessi + d2025.documentiEmessi, documenti);
    // Open items of 2026 include the unpaid row of 2025. A negative amount is not a credit to
    // collect, so the 1 added here makes up for its absence from the list.
    QCOMPARE(d2026.daIncassare.size() + (importo > 0 ? 0 : 1), qsizetype(documenti));
}

// The state decides whether an invoice counts at all, while a reversed payment only closes the
// open item: the last row keeps its turnover of 100 and has nothing left to collect.
void TestSituazioneCalcolo::statoDellEmessa_data()
{
    QTest::addColumn<Value>("stato");
    QTest::addColumn<QString>("modalita");
    QTest::addColumn<double>("fatturato");
    QTest::addColumn<int>("aperte");
    QTest::newRow("emessa") << Value("emessa") << "MP05" << 100.0 << 1;
    QTest::newRow("senza stato") << Value() << "MP05" << 100.0 << 1;
    // The state is compared without outer spaces and regardless of capitals.
    QTest::newRow("Emessa con spazi") << Value(" Emessa ") << "MP05" << 100.0 << 1;
    QTest::newRow("scartata") << Value("scartata") << "MP05" << 0.0 << 0;
    QTest::newRow("bozza") << Value("bozza") << "MP05" << 0.0 << 0;
    QTest::newRow("pagamento stornato") << Value("emessa") << "stornato" << 100.0 << 0;
}

void TestSituazioneCalcolo::statoDellEmessa()
{
    QFETCH(Value, stato);
    QFETCH(QString, modalita);
    QFETCH(double, fatturato);
    QFETCH(int, aperte);
    ValueMap r = conPayload(emessa("f1", "1", il(2026, 4, 1), 100), {{"pagamento", ValueMap{{"modalita", modalita}}}});
    // A null state means the key is left out of the row, and such an invoice counts as issued.
    if (!stato.isNull())
        r.insert(QStringLiteral("stato"), stato);
    SituazioneSorgenti s;
    s.emesse = {r};
    const SituazioneData d = calcola(2026, s);
    QCOMPARE(d.fatturatoNetto, fatturato);
    QCOMPARE(d.daIncassare.size(), qsizetype(aperte));
    QCOMPARE(d.creditiAperti, aperte * 122.0);
}

// The buyer's data in the payload come first, then the client registry, looked up by the row's VAT
// number or by the buyer's. What stays unknown becomes N/D for the province and IT for the
// country.
void TestSituazioneCalcolo::provinciaENazione_data()
{
    QTest::addColumn<ValueMap>("payload");
    QTest::addColumn<QString>("piva");
    QTest::addColumn<QString>("provincia");
    QTest::addColumn<QString>("nazione");
    // The registry knows 01234567890 in Torino and 0999 abroad with no province.
    const ValueMap pv{{"cessionario", ValueMap{{"provincia", " mi "}, {"nazione", "it"}}}};
    const ValueMap soloPiva{{"cessionario", ValueMap{{"piva", "01234567890"}}}};
    QTest::newRow("dal cessionario") << pv << ""
                                     << "MI"
                                     << "IT";
    // Codes already stored trimmed in capitals, and those that are not, read the same way.
    QTest::newRow("gia' in maiuscolo") << ValueMap{{"cessionario", ValueMap{{"provincia", "MI"}, {"nazione", "IT"}}}}
                                       << ""
                                       << "MI"
                                       << "IT";
    QTest::newRow("tabulazione in coda") << ValueMap{{"cessionario",
                                                      ValueMap{{"provincia", "RM\t"}, {"nazione", "IT"}}}}
                                         << ""
                                         << "RM"
                                         << "IT";
    // Capitals must follow Unicode rules: a conversion limited to ASCII would leave the accented
    // letter small.
    QTest::newRow("lettere accentate")
        << ValueMap{{"cessionario", ValueMap{{"provincia", QStringLiteral(" forl\u00ec ")}, {"nazione", "It"}}}} << ""
        << QStringLiteral("FORL\u00cc") << "IT";
    QTest::newRow("dall'anagrafica per contropartePiva") << ValueMap() << "01234567890"
                                                         << "TO"
                                                         << "IT";
    QTest::newRow("dall'anagrafica per la piva del cessionario") << soloPiva << ""
                                                                 << "TO"
                                                                 << "IT";
    QTest::newRow("cliente estero senza provincia") << ValueMap() << "0999"
                                                    << "N/D"
                                                    << "FR";
    QTest::newRow("sconosciuto") << ValueMap() << "77777777777"
                                 << "N/D"
                                 << "IT";
    QTest::newRow("nulla") << ValueMap() << ""
                           << "N/D"
                           << "IT";
}

void TestSituazioneCalcolo::provinciaENazione()
{
    QFETCH(ValueMap, payload);
    QFETCH(QString, piva);
    QFETCH(QString, provincia);
    QFETCH(QString, nazione);
    ValueMap r = emessa("f1", "1", il(2026, 6, 1), 300);
    // An empty payload or VAT number is left out altogether, so these rows test a missing key and
    // not an empty value.
    if (!payload.isEmpty())
        r.insert(QStringLiteral("payload"), payload);
    if (!piva.isEmpty())
        r.insert(QStringLiteral("contropartePiva"), piva);
    SituazioneSorgenti s;
    s.emesse = {r};
    // The leading space and the small letters are deliberate: the match with 01234567890 and the
    // expected TO need both sides normalised. This client has no country, which leads to IT.
    s.clienti = {ValueMap{{"id", "c1"}, {"piva", " 01234567890"}, {"provincia", "to"}},
                 ValueMap{{"id", "c2"}, {"piva", "0999"}, {"nazione", "fr"}}};
    const SituazioneData d = calcola(2026, s);
    QCOMPARE(d.perProvincia.size(), 1);
    QCOMPARE(d.perProvincia.first().nome, provincia);
    QCOMPARE(d.perProvincia.first().fatturato, 300.0);
    QCOMPARE(d.perNazione.first().nome, nazione);
}

// Revenue is quantity times unit price: 2.5 * 100 = 250. A missing quantity counts as 1 and a
// missing price as 0, so a free item is still listed, and a blank description is grouped under
// Prodotto.
void TestSituazioneCalcolo::righeProdotto_data()
{
    QTest::addColumn<ValueMap>("riga");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<double>("quantita");
    QTest::addColumn<double>("ricavo");
    QTest::newRow("completa") << ValueMap{{"descrizione", "Sito web"}, {"quantita", 2.5}, {"prezzoUnitario", 100}}
                              << "Sito web" << 2.5 << 250.0;
    QTest::newRow("senza quantità conta 1")
        << ValueMap{{"descrizione", "Sito web"}, {"prezzoUnitario", 80}} << "Sito web" << 1.0 << 80.0;
    QTest::newRow("senza prezzo") << ValueMap{{"descrizione", "Omaggio"}, {"quantita", 3}} << "Omaggio" << 3.0 << 0.0;
    QTest::newRow("senza descrizione") << ValueMap{{"descrizione", "  "}, {"prezzoUnitario", 5}} << "Prodotto" << 1.0
                                       << 5.0;
}

void TestSituazioneCalcolo::righeProdotto()
{
    QFETCH(ValueMap, riga);
    QFETCH(QString, nome);
    QFETCH(double, quantita);
    QFETCH(double, ricavo);
    SituazioneSorgenti s;
    // The text entry is no row and must be skipped. The credit note repeats the same product: if
    // it counted, the first case would show 5 pieces or none instead of 2.5.
    s.emesse = {conPayload(emessa("f1", "1", il(2026, 6, 1), 300), {{"righe", ValueList{riga, Value("non una riga")}}}),
                conPayload(emessa("n1", "2", il(2026, 6, 2), 300, "TD04"), {{"righe", ValueList{riga}}})};
    // A registry entry has no product rows, so it must not add a product to the list.
    s.registro = {voceRegistro("r1", "", il(2026, 6, 3), 500, true)};
    const SituazioneData d = calcola(2026, s);
    QCOMPARE(d.prodotti.size(), 1);
    QCOMPARE(d.prodotti.first().nome, nome);
    QCOMPARE(d.prodotti.first().quantita, quantita);
    QCOMPARE(d.prodotti.first().ricavo, ricavo);
}

// Monthly figures are gross and come from both collections. Quarter 2 sits at index 1, with April
// at 0 and May at 1.
void TestSituazioneCalcolo::trimestriEDataIgnota()
{
    SituazioneSorgenti s;
    ValueMap senzaData = emessa("f0", "9", Value(), 50);
    senzaData.remove(QStringLiteral("data"));
    s.emesse = {emessa("f1", "1", il(2026, 4, 30), 100), emessa("f2", "2", il(2026, 12, 31), 200), senzaData};
    s.registro = {voceRegistro("r1", "B", il(2026, 5, 1), 61, false), voceRegistro("r2", "", il(2026, 5, 2), 61, true)};
    const SituazioneData d = calcola(2026, s);
    QCOMPARE(d.trimestri.at(1).numero, 2);
    QCOMPARE(d.trimestri.at(1).mesi.at(0).fatturato, 122.0);
    QCOMPARE(d.trimestri.at(1).mesi.at(1).fatturato, 61.0);
    QCOMPARE(d.trimestri.at(1).mesi.at(1).costi, 61.0);
    QCOMPARE(d.trimestri.at(3).mesi.at(2).fatturato, 244.0);
    // The three are f1, f2 and the issued registry row r2. The undated invoice is left out of
    // 2026.
    QCOMPARE(d.documentiEmessi, 3);
    QCOMPARE(d.topClienti.first().nome, QStringLiteral("Alfa srl"));
    QCOMPARE(d.topClienti.first().documenti, 2);
    // A row without a date falls in 1970, so it is counted there and does not slip into the year
    // being viewed.
    QCOMPARE(calcola(1970, s).documentiEmessi, 1);
}

void TestSituazioneCalcolo::provinceConosciute()
{
    const QHash<QString, PosizioneGeo>& t = coordinateProvince();
    QCOMPARE(t.size(), 107);
    QCOMPARE(t.value("AG").lat, 37.31);
    QCOMPARE(t.value("AG").lon, 13.58);
    QCOMPARE(t.value("MI").lat, 45.46);
    QCOMPARE(t.value("RM").lon, 12.5);
    QCOMPARE(t.value("VT").lat, 42.42);
    for (auto it = t.cbegin(); it != t.cend(); ++it) {
        // The box encloses Italy. Its latitude and longitude ranges do not overlap, so an entry
        // with the two swapped fails, and the message names the province.
        QVERIFY2(it->lat > 36.6 && it->lat < 47.1 && it->lon > 6.6 && it->lon < 18.6, qPrintable(it.key()));
    }
}

// The expected radii fit 6 + 26 * sqrt(amount / largest): 100 out of 400 gives 6 + 26 * 0.5 = 19,
// and the largest gives 32. When every amount is 0 the radius stays at the minimum of 6. At most
// six bubbles get a label.
void TestSituazioneCalcolo::bolle_data()
{
    QTest::addColumn<QList<double>>("importi");
    QTest::addColumn<QList<double>>("raggi");
    QTest::addColumn<int>("etichettate");
    QTest::newRow("la più grande 32, un quarto 19") << QList<double>{400, 100} << QList<double>{32, 19} << 2;
    QTest::newRow("tutte a zero") << QList<double>{0, 0, 0} << QList<double>{6, 6, 6} << 3;
    QTest::newRow("solo sei etichette") << QList<double>{1, 1, 1, 1, 1, 1, 1, 1}
                                        << QList<double>{32, 32, 32, 32, 32, 32, 32, 32} << 6;
}

void TestSituazioneCalcolo::bolle()
{
    QFETCH(QList<double>, importi);
    QFETCH(QList<double>, raggi);
    QFETCH(int, etichettate);
    // The table rows may hold at most eight amounts, one for each code here. The small "rm" has to
    // be recognised like the others.
    static const char* const codici[] = {"MI", "rm", "TO", "NA", "BO", "FI", "VE", "BA"};
    // Neither name is a province code, so neither gets a bubble. Their 9999 must not count as the
    // largest amount either, or the 400 would no longer reach 32.
    QList<GeoRiga> righe{{QStringLiteral("N/D"), 4, 9999}, {QStringLiteral("Milano"), 1, 9999}};
    for (qsizetype i = 0; i < importi.size(); ++i)
        righe.append(GeoRiga{QString::fromLatin1(codici[i]), 1, importi.at(i)});
    const QList<BollaMappa> b = bolleMappa(righe);
    QCOMPARE(b.size(), importi.size());
    int conEtichetta = 0;
    for (qsizetype i = 0; i < b.size(); ++i) {
        QCOMPARE(b.at(i).raggio, raggi.at(i));
        conEtichetta += b.at(i).etichetta ? 1 : 0;
    }
    QCOMPARE(b.at(0).nome, QStringLiteral("MI"));
    QCOMPARE(conEtichetta, etichettate);
}

QTEST_APPLESS_MAIN(TestSituazioneCalcolo)
#include "test_situazione_calcolo.moc"
