// The invoice detail's rules: which actions show, the amounts shown and the paid state from partial payments.
#include "core/euro_format.h"
#include "core/fatture/dettaglio_fattura.h"
#include "core/readers/fattura_xml_reader.h"

#include <QDir>
#include <QFile>
#include <QTest>

// Lets QTest::addColumn and QFETCH carry the two types. The declarations must stand at global
// scope and come before the first use as a column.
Q_DECLARE_METATYPE(ValueMap)
Q_DECLARE_METATYPE(ValueList)

namespace {

// Starts from an open TD01 invoice with id f1, number 7 and total 100. The caller's entries go in
// last, so one with the same key takes the default's place: passing tipoDocumento TD04 gives a
// credit note that still has number 7 and total 100.
ValueMap mappa(std::initializer_list<ValueMap::Entry> voci)
{
    ValueMap m{{QStringLiteral("id"), QStringLiteral("f1")},
               {QStringLiteral("numero"), QStringLiteral("7")},
               {QStringLiteral("totale"), 100.0},
               {QStringLiteral("tipoDocumento"), QStringLiteral("TD01")}};
    for (const auto& [k, v] : voci)
        m.insert(k, v);
    return m;
}

// Makes one payment per amount, dated a day apart from 1 March 2026: {60, 39.996} gives 60 on the
// 1st and 39.996 on the 2nd. Keep lists within the 31 days of March, or QDate becomes invalid.
ValueList acconti(std::initializer_list<double> importi)
{
    ValueList out;
    int giorno = 1;
    for (double i : importi)
        out.append(ValueMap{{QStringLiteral("data"), QDateTime(QDate(2026, 3, giorno++), QTime(10, 0))},
                            {QStringLiteral("importo"), i}});
    return out;
}

// The typographic minus U+2212, not the ASCII hyphen. The expected credit note amounts are built
// with it, so a plain "-" in the output fails the comparison.
const QString kMeno = QString(QChar(0x2212));

} // namespace

// Qt Test runs each private slot as a test and takes the rows from the slot with the same name
// plus _data. A slot without such a partner runs once.
class TestDettaglioFattura : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The letters of each expected string follow the order of the list in azioni(), not the
    // alphabet, so a new row must keep the order s c r d o x e p.
    void azioni_data()
    {
        QTest::addColumn<ValueMap>("m");
        QTest::addColumn<bool>("conPayload");
        QTest::addColumn<bool>("originale");
        QTest::addColumn<bool>("abilitato");
        QTest::addColumn<QString>("attese"); // letters: s sollecito, c carta, r ricevuta, d duplica, o originale, x
                                             // xml, e emessa, p pagamento

        QTest::newRow("emessa aperta, conto abilitato") << mappa({}) << true << false << true << "scdep";
        // Differs from the row above just in the account flag, and just the card link drops out:
        // "scdep" becomes "sdep".
        QTest::newRow("emessa aperta, conto non abilitato") << mappa({}) << true << false << false << "sdep";
        // Payment swaps the reminder and the card link for the receipt. The XML action shows here
        // because the original is available, which it was not in the rows above.
        QTest::newRow("emessa pagata") << mappa({{QStringLiteral("pagata"), true}}) << true << true << true << "rdxep";
        // The text "true" is not a boolean, so the invoice keeps its reminder as if nobody had
        // paid it.
        QTest::newRow("pagata non booleana conta come aperta")
            << mappa({{QStringLiteral("pagata"), QStringLiteral("true")}}) << true << false << false << "sdep";
        // Either daPagare true or emessa false marks the invoice as received. Reminder, receipt,
        // duplicate, XML and issued actions then go, and the payment block stays.
        QTest::newRow("ricevuta (daPagare)")
            << mappa({{QStringLiteral("daPagare"), true}}) << true << true << true << "p";
        QTest::newRow("ricevuta (emessa falso)")
            << mappa({{QStringLiteral("emessa"), false}}) << false << true << true << "op";
        // Even with payload, original and account all present, a credit note offers neither
        // reminder, card link, duplicate nor payment block.
        QTest::newRow("nota di credito") << mappa({{QStringLiteral("tipoDocumento"), QStringLiteral("TD04")}}) << true
                                         << true << true << "xe";
        // With an original but no payload, the original view (o) joins the XML action. With a
        // payload, as in the paid row, the original brings just the XML.
        QTest::newRow("importata senza righe con originale") << mappa({}) << false << true << true << "scdoxep";
        // Payments and card link need an id, so c and p vanish although the account is enabled.
        // Reminder and duplicate do not depend on it.
        QTest::newRow("id vuoto: niente pagamenti né link")
            << mappa({{QStringLiteral("id"), QString()}}) << true << false << true << "sde";
        QTest::newRow("id assente") << mappa({{QStringLiteral("id"), Value()}}) << true << false << true << "sde";
    }
    void azioni()
    {
        QFETCH(ValueMap, m);
        QFETCH(bool, conPayload);
        QFETCH(bool, originale);
        QFETCH(bool, abilitato);
        QFETCH(QString, attese);
        const AzioniDettaglio a = DettaglioFattura(m).azioni(conPayload, originale, abilitato);
        QString date;
        // Collects a letter for each flag that is set and compares the whole string, so an action
        // too many fails just as a missing one does.
        const QList<std::pair<bool, QChar>> voci{{a.sollecito, u's'}, {a.linkCarta, u'c'},      {a.ricevuta, u'r'},
                                                 {a.duplica, u'd'},   {a.modoOriginale, u'o'},  {a.xml, u'x'},
                                                 {a.emessa, u'e'},    {a.bloccoPagamento, u'p'}};
        for (const auto& [si, lettera] : voci)
            if (si)
                date += lettera;
        QCOMPARE(date, attese);
    }

    void importi_data()
    {
        QTest::addColumn<ValueMap>("m");
        QTest::addColumn<double>("valore");
        QTest::addColumn<QString>("atteso");
        const ValueMap nc = mappa({{QStringLiteral("tipoDocumento"), QStringLiteral("TD04")}});
        QTest::newRow("nota di credito positiva") << nc << 100.0 << kMeno + euro2(100);
        // The sign is not doubled: -100 and 100 on a credit note both read as a minus followed by
        // the formatted 100.
        QTest::newRow("nota di credito negativa") << nc << -100.0 << kMeno + euro2(100);
        // An amount under half a cent gets no minus, which would otherwise stand in front of a
        // zero.
        QTest::newRow("nota di credito quasi zero") << nc << 0.004 << euro2(0.004);
        // On an ordinary invoice the value goes through euro2 with the sign it has.
        QTest::newRow("fattura negativa") << mappa({}) << -5.0 << euro2(-5);
    }
    void importi()
    {
        QFETCH(ValueMap, m);
        QFETCH(double, valore);
        QFETCH(QString, atteso);
        QCOMPARE(DettaglioFattura(m).importo(valore), atteso);
    }

    // A received invoice read from its file shows the document's totals, what they add, and any difference from the
    // rows.
    void totaliDelDocumento_data()
    {
        QTest::addColumn<QString>("cartella");
        QTest::addColumn<QString>("totale");
        QTest::addColumn<QStringList>("voci");
        QTest::addColumn<QString>("nota");
        // The gap from the rows is the fund contribution and its VAT: nothing to tell.
        const QStringList cassa{"di cui contributo cassa previdenziale " + euro2(600),
                                "Ritenuta d'acconto " + euro2(-3000), "Netto a pagare " + euro2(16032)};
        // The net is the total less the withholding: 19032 - 3000 = 16032. The fund contribution
        // of 600 is already inside the total and is listed without being added again.
        QTest::newRow("cassa e ritenuta") << "cassa_previdenziale" << euro2(19032) << cassa << QString();
        // Expects the same figures as the row above from another fixture, so the net may not
        // depend on what the two files differ in.
        QTest::newRow("cassa e ritenuta, senza pagamento")
            << "cassa_senza_pagamento" << euro2(19032) << cassa << QString();
        // The file's total is already net and its payment amount says so: the withholding is not taken again.
        QTest::newRow("ritenuta, netto dichiarato")
            << "ritenuta_netto_dichiarato" << euro2(10.20)
            << QStringList{"Ritenuta d'acconto " + euro2(-2), "Netto a pagare " + euro2(10.20)}
            << "Le righe sommano " + euro2(12.20) + " con l'IVA, il totale del documento è " + euro2(10.20) + ": " +
                   euro2(-2) + " di differenza.";
        // Here the total is gross, so the withholding is taken once, 12.20 - 2 = 10.20. The rows
        // also sum to 12.20, hence no note.
        QTest::newRow("ritenuta, senza pagamento")
            << "ritenuta_lordo_senza_pagamento" << euro2(12.20)
            << QStringList{"Ritenuta d'acconto " + euro2(-2), "Netto a pagare " + euro2(10.20)} << QString();
        // The difference is the document's total less the rows: 34.32 - 34.67 = -0.35, the same
        // amount as the rounding entry.
        QTest::newRow("arrotondamento") << "arrotondamento" << euro2(34.32)
                                        << QStringList{"Arrotondamento " + euro2(-0.35)}
                                        << "Le righe sommano " + euro2(34.67) +
                                               " con l'IVA, il totale del documento è " + euro2(34.32) + ": " +
                                               euro2(-0.35) + " di differenza.";
        QTest::newRow("righe e totale d'accordo") << "piana" << euro2(1222) << QStringList{} << QString();
    }
    void totaliDelDocumento()
    {
        QFETCH(QString, cartella);
        QFETCH(QString, totale);
        QFETCH(QStringList, voci);
        QFETCH(QString, nota);
        QDir dir(QStringLiteral(BRIVANA_SOURCE_DIR "/tests/core/readers/fixtures/fatture/") + cartella);
        QFile f(dir.filePath(QStringLiteral("input.xml")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The payload is optional; the QVERIFY below ends the test before an empty one is
        // dereferenced.
        const std::optional<ValueMap> payload = FatturaXmlReader::instance().leggi(f.readAll()).payload;
        QVERIFY(payload);
        // As the sync stores it: the register entry with the payload whole.
        const DettaglioFattura d(mappa({{QStringLiteral("emessa"), false}, {QStringLiteral("payload"), *payload}}));
        // The entry still holds the helper's totale of 100, so a match with, say, 19032 shows that
        // the totals in the payload win over the register's own figure.
        QCOMPARE(d.importo(d.totaleMostrato()), totale);
        const ValueMap totali = DettaglioFattura::totaliDocumento(*payload).value();
        QStringList righe;
        for (const DettaglioFattura::VoceTotale& v : DettaglioFattura::vociTotaliDocumento(totali))
            righe.append(v.etichetta + u' ' + v.importo);
        QCOMPARE(righe, voci);
        QCOMPARE(DettaglioFattura::notaDifferenza(totali), nota);
    }

    void iva_data()
    {
        QTest::addColumn<QVariant>("totale");
        QTest::addColumn<double>("iva");
        // The stored imposta is 0, so 22 can only come from the total less the base: 122 - 100.
        QTest::newRow("IVA dal totale") << QVariant(122.0) << 22.0;
        // A gap of 0.003 counts as no VAT, yet the total itself is still reported as 100.003.
        QTest::newRow("scarto sotto la soglia") << QVariant(100.003) << 0.0;
        // The invalid QVariant stands for a missing total, which a double column could not
        // express. The total is then 100 + 0.
        QTest::newRow("totale assente: base più IVA") << QVariant() << 0.0;
    }
    void iva()
    {
        QFETCH(QVariant, totale);
        QFETCH(double, iva);
        ValueMap m = mappa({{QStringLiteral("imponibile"), 100.0}, {QStringLiteral("imposta"), 0.0}});
        // The helper always puts in a totale of 100, so the key has to be removed for the missing
        // case to be tested at all.
        if (totale.isValid())
            m.insert(QStringLiteral("totale"), totale.toDouble());
        else
            m.remove(u"totale");
        DettaglioFattura d(m);
        QCOMPARE(d.ivaMostrata(), iva);
        QCOMPARE(d.totaleMostrato(), totale.isValid() ? totale.toDouble() : 100.0);
    }

    void accontiPagano_data()
    {
        QTest::addColumn<double>("totale");
        QTest::addColumn<ValueList>("lista");
        QTest::addColumn<bool>("pagata");
        QTest::addColumn<QString>("stato");
        // 60 + 39.996 = 99.996, which is 0.004 short of 100 and still within the tolerance for a
        // full payment.
        QTest::newRow("fino al totale meno 0,004") << 100.0 << acconti({60, 39.996}) << true << "Incassata";
        QTest::newRow("parziale") << 100.0 << acconti({40}) << false
                                  << QStringLiteral("Acconto ") + euro2(40) + QStringLiteral(" · residuo ") + euro2(60);
        // A payment of 10 against a total of 0 does not make the invoice paid, and the residue
        // stops at 0 instead of going to -10.
        QTest::newRow("totale zero mai pagata")
            << 0.0 << acconti({10}) << false
            << QStringLiteral("Acconto ") + euro2(10) + QStringLiteral(" · residuo ") + euro2(0);
    }
    void accontiPagano()
    {
        QFETCH(double, totale);
        QFETCH(ValueList, lista);
        QFETCH(bool, pagata);
        QFETCH(QString, stato);
        // Starts as paid, so the rows that expect false prove that applicaAcconti works the state
        // out from the payments and does not keep the old mark.
        DettaglioFattura d(mappa({{QStringLiteral("totale"), totale}, {QStringLiteral("pagata"), true}}));
        QList<Acconto> nuovi;
        for (const Value& v : lista)
            nuovi.append(*Acconto::fromMap(v));
        d.applicaAcconti(nuovi);
        QCOMPARE(d.pagata(), pagata);
        QCOMPARE(d.testoStato(), stato);
        // Unlike setPagata, applicaAcconti writes the paid flag and the payment list to the map at
        // once.
        QCOMPARE(d.mappa().value(u"pagata").toBool(), pagata);
        QCOMPARE(d.mappa().value(u"acconti").toList().size(), lista.size());
    }

    // Follows the paid mark through its stages: setPagata changes the object's state, scriviPagata
    // copies it to the map, and setMappa replaces the map and leaves the state alone.
    void statiERipristino()
    {
        DettaglioFattura d(mappa({{QStringLiteral("daPagare"), true}}));
        QCOMPARE(d.testoStato(), QStringLiteral("Da pagare"));
        QCOMPARE(d.testoPulsantePagata(), QStringLiteral("Segna pagata"));
        d.setPagata(true);
        QCOMPARE(d.testoStato(), QStringLiteral("Pagata"));
        QCOMPARE(d.testoPulsantePagata(), QStringLiteral("Segna da pagare"));
        // Marking the invoice as paid clears the residue although no payment was entered against
        // the total of 100.
        QCOMPARE(d.residuo(), 0.0);
        // Not written back until the save succeeds.
        QVERIFY(d.mappa().value(u"pagata").isNull());
        d.scriviPagata();
        QCOMPARE(d.mappa().value(u"pagata").toBool(), true);
        // A redraw with a new map keeps the state's paid mark.
        d.setMappa(mappa({{QStringLiteral("pagata"), false}}));
        QVERIFY(d.pagata());
    }

    void data()
    {
        const QDateTime adesso(QDate(2026, 12, 16), QTime(9, 0));
        // A date stored as text is not parsed: the moment passed in is returned in its place.
        QCOMPARE(DettaglioFattura(mappa({{QStringLiteral("data"), QStringLiteral("2026-01-01")}})).data(adesso),
                 adesso);
        const QDateTime d(QDate(2026, 2, 3), QTime(8, 0));
        QCOMPARE(DettaglioFattura(mappa({{QStringLiteral("data"), d}})).data(adesso), d);
    }

    void righe()
    {
        const ValueMap payload{
            {QStringLiteral("righe"),
             ValueList{ValueMap{{QStringLiteral("descrizione"), QStringLiteral("Consulenza")},
                                {QStringLiteral("quantita"), 2.4},
                                {QStringLiteral("prezzoUnitario"), 50.0}},
                       QStringLiteral("non una riga"), ValueMap{{QStringLiteral("aliquota"), qint64(0)}},
                       ValueMap{{QStringLiteral("quantita"), 1.5}, {QStringLiteral("prezzoUnitario"), 40.0}},
                       ValueMap{{QStringLiteral("quantita"), 1250.125}, {QStringLiteral("prezzoUnitario"), 2.0}}}}};
        const QList<DettaglioFattura::RigaMostrata> r = DettaglioFattura::righeMostrate(payload);
        // Five elements go in and four come out, since the plain string is skipped. From here on
        // r[1] is the third element of the payload.
        QCOMPARE(r.size(), 4);
        // Quantities as stored, with their decimals, Italian style.
        QCOMPARE(r[0].dettaglio, QStringLiteral("2,4 × ") + euro2(50) + QStringLiteral(" · IVA 22%"));
        QCOMPARE(r[0].importo, euro2(120));
        // The row holds nothing but a rate. Quantity falls back to 1 and price to 0, while the
        // stored rate of 0 is kept and not mistaken for a missing one, which would show 22%.
        QCOMPARE(r[1].dettaglio, QStringLiteral("1 × ") + euro2(0) + QStringLiteral(" · IVA 0%"));
        QCOMPARE(r[2].dettaglio, QStringLiteral("1,5 × ") + euro2(40) + QStringLiteral(" · IVA 22%"));
        QCOMPARE(r[2].importo, euro2(60));
        QCOMPARE(r[3].dettaglio, QStringLiteral("1.250,125 × ") + euro2(2) + QStringLiteral(" · IVA 22%"));
    }

    void duplicato()
    {
        DettaglioFattura d(mappa({{QStringLiteral("clienteNome"), QStringLiteral("Forno Rossi")}}));
        QVERIFY(!d.duplicato(std::nullopt));
        // An empty list of rows gives nothing to copy, the same as no payload.
        QVERIFY(!d.duplicato(ValueMap{{QStringLiteral("righe"), ValueList{}}}));
        const ValueMap payload{
            {QStringLiteral("cessionario"), ValueMap{{QStringLiteral("piva"), QStringLiteral("01234567890")}}},
            {QStringLiteral("righe"),
             ValueList{QStringLiteral("x"), ValueMap{{QStringLiteral("descrizione"), QStringLiteral("Corso")},
                                                     {QStringLiteral("aliquota"), qint64(0)},
                                                     {QStringLiteral("natura"), QStringLiteral("N2.2")}}}},
            {QStringLiteral("note"), QStringLiteral("Grazie")}};
        const std::optional<PrefillFattura> p = d.duplicato(payload);
        QVERIFY(p);
        // The payload's customer has just a VAT number. The name comes from the entry's
        // clienteNome, and recipient code and country take their defaults.
        QCOMPARE(p->cliente->denominazione, QStringLiteral("Forno Rossi"));
        QCOMPARE(p->cliente->codiceDestinatario, QStringLiteral("0000000"));
        QCOMPARE(p->cliente->nazione, QStringLiteral("IT"));
        QCOMPARE(p->righe.size(), 1);
        QCOMPARE(p->righe[0].natura, std::optional<QString>(QStringLiteral("N2.2")));
        QCOMPARE(p->righe[0].aliquota, 0.0);
        QCOMPARE(p->righe[0].quantita, 1.0);
        QCOMPARE(p->note, QStringLiteral("Grazie"));
        // The copy is a new document: it has no link to the source, number, date or payment that
        // would tie it to the old one.
        QVERIFY(!p->origineId && !p->modificaId && p->numero.isEmpty() && !p->data && !p->pagamento);
    }

    void testoLink()
    {
        QCOMPARE(DettaglioFattura(mappa({})).testoLinkPagamento(QStringLiteral("http://x/p")),
                 QStringLiteral("Puoi pagare la fattura n. 7 con carta qui: http://x/p"));
        // Without a number the "n." goes too, so the sentence still reads well.
        QCOMPARE(DettaglioFattura(mappa({{QStringLiteral("numero"), Value()}})).testoLinkPagamento(QStringLiteral("u")),
                 QStringLiteral("Puoi pagare la fattura con carta qui: u"));
    }
};

// Runs on a QCoreApplication, without a GUI. The .moc include after it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDettaglioFattura)
#include "test_dettaglio_fattura.moc"
