/*
 * Pins down two catalogues and the lookups built on them: activities found by text or by code, the
 * check on whether an activity may be invoiced, and the deduction of activity ids from codes and
 * descriptions. The deduction is tried first on prepared lists and then on nested maps of varying
 * shape, up to its limits on depth and on number of paths. The tests share no state. Expected
 * labels, positions and sizes are literal, so a change to the catalogues or their order shows up
 * here.
 */
#include "core/catalogs/ateco_search.h"
#include "core/catalogs/oggetto_sociale.h"

#include <QTest>

class TestCatalogs : public QObject
{
    Q_OBJECT

private:
    // Reduces entries to their labels, so that a failed comparison deals in readable text and
    // order is compared as well.
    static QStringList etichette(const QList<AtecoVoce>& voci)
    {
        QStringList out;
        for (const AtecoVoce& v : voci)
            out << v.etichetta;
        return out;
    }
    static QStringList ids(const QList<AttivitaFatturabile>& voci)
    {
        QStringList out;
        for (const AttivitaFatturabile& v : voci)
            out << v.id;
        return out;
    }
    // Wraps {"ateco": foglia} in the given number of maps, working from the inside out. With two
    // levels the result is {l1: {l2: {ateco: foglia}}}.
    static ValueMap annidata(int livelli, const Value& foglia)
    {
        ValueMap m = {{"ateco", foglia}};
        for (int i = livelli; i >= 1; --i)
            m = ValueMap{{QStringLiteral("l%1").arg(i), m}};
        return m;
    }

private Q_SLOTS:
    void atecoCatalogue()
    {
        const QList<AtecoVoce>& c = catalogoAteco();
        QCOMPARE(c.size(), 65);
        // Fixed positions are checked as well as the size, because the order of the catalogue
        // decides which entries a search returns first.
        QCOMPARE(c[39].etichetta, QStringLiteral("Dentista / odontoiatra"));
        QCOMPARE(c[39].cassaProfessionaleId, std::optional<QString>("enpam"));
        QCOMPARE(c[40].cassa, CassaInps::cassaProfessionale);
        QCOMPARE(c[64].coeffKey, QStringLiteral("intermediari"));
        int conFondo = 0;
        for (const AtecoVoce& v : c)
            conFondo += v.cassaProfessionaleId ? 1 : 0;
        QCOMPARE(conFondo, 2);
    }

    void search_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QStringList>("primi");
        QTest::addColumn<int>("quanti");
        // A single letter is too short to search for and gives an empty list.
        QTest::newRow("one letter") << "p" << QStringList{} << 0;
        // The second and third labels do not contain "pa", so a match is not limited to the label.
        // The total of 10 is the cap on results, not the number of matches.
        QTest::newRow("pa") << "pa"
                            << QStringList{"Parrucchiere / barbiere", "Massaggiatore / operatore benessere",
                                           "Personal trainer / istruttore fitness"}
                            << 10;
        QTest::newRow("by code") << "62.01" << QStringList{"Programmatore / sviluppatore"} << 1;
        // No label contains this whole sentence; a keyword found inside it is enough.
        QTest::newRow("sentence with a keyword")
            << "Programmatore per startup italiane"
            << QStringList{"Programmatore / sviluppatore", "Consulente informatico / IT"} << 2;
        QTest::newRow("case and blanks") << "  DENTISTA " << QStringList{"Dentista / odontoiatra"} << 1;
    }
    void search()
    {
        QFETCH(QString, testo);
        QFETCH(QStringList, primi);
        QFETCH(int, quanti);
        const QStringList got = etichette(cercaAteco(testo));
        QCOMPARE(got.size(), quanti);
        // primi lists just the leading results of a row, in order; the line above checks the full
        // number.
        QCOMPARE(got.mid(0, primi.size()), primi);
    }

    void searchStopsAtTen()
    {
        const QStringList pa = etichette(cercaAteco(QStringLiteral("pa")));
        QVERIFY(!pa.contains(QStringLiteral("Panificio / forno")));
        // Sanity: Panificio does match, it just comes after the tenth entry.
        QVERIFY(etichette(cercaAteco(QStringLiteral("panificio"))).contains(QStringLiteral("Panificio / forno")));
    }

    void byCode_data()
    {
        QTest::addColumn<QString>("codice");
        QTest::addColumn<QString>("etichetta");
        QTest::newRow("exact") << "62.01.00"
                               << "Programmatore / sviluppatore";
        // No entry has this full code, so its first three digits, 620, decide, and they lead to
        // the same entry as 62.01.00.
        QTest::newRow("three-digit fallback") << "62.09.01"
                                              << "Programmatore / sviluppatore";
        // This code and the next share their first four digits but give different labels, so a
        // longer match must be tried before the shorter fallback.
        QTest::newRow("first of a pair") << "86.90.30"
                                         << "Psicologo / psicoterapeuta";
        QTest::newRow("second pair") << "86.90.29"
                                     << "Logopedista";
        // Dots are not needed. Two digits, as in the next row, are still enough for a match, but a
        // single one is not.
        QTest::newRow("four digits") << "4322"
                                     << "Idraulico / termoidraulico";
        QTest::newRow("two digits") << "56"
                                    << "Ristorante / trattoria / pizzeria";
        QTest::newRow("one digit") << "1"
                                   << "";
        QTest::newRow("no digits") << "ATECO"
                                   << "";
        QTest::newRow("unknown") << "99.99"
                                 << "";
    }
    void byCode()
    {
        QFETCH(QString, codice);
        QFETCH(QString, etichetta);
        const std::optional<AtecoVoce> v = voceByAteco(codice);
        // A code that finds nothing is compared as an empty string, which is how the rows write
        // "not found".
        QCOMPARE(v ? v->etichetta : QString(), etichetta);
        QVERIFY(!voceByAteco(std::nullopt));
    }

    void purposeCatalogue()
    {
        QCOMPARE(OggettoSocialeService::catalogoCompleto().size(), 15);
        // The result follows the order of the catalogue, not of the request, and an unknown id
        // such as "boh" is left out.
        QCOMPARE(ids(OggettoSocialeService::attivitaSelezionabili({"formazione", "software_produzione", "boh"})),
                 (QStringList{"software_produzione", "formazione"}));
        // An empty selection means no restriction, so the full catalogue comes back.
        QCOMPARE(OggettoSocialeService::attivitaSelezionabili({}).size(), 15);
        QCOMPARE(OggettoSocialeService::attivitaById("tatuaggi")->nome, QStringLiteral("Tatuaggi e piercing"));
        QVERIFY(!OggettoSocialeService::attivitaById("boh"));
    }

    void purposeCheck_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("marcate");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("messaggio");
        const QString coda = QStringLiteral(" non rientra nel tuo oggetto sociale. Per fatturarla devi prima ampliare "
                                            "l'oggetto sociale e/o gli ATECO in Camera di Commercio (col tuo "
                                            "commercialista).");
        // With nothing marked there is nothing to check against, so even an id outside the
        // catalogue is accepted.
        QTest::newRow("nothing marked") << "fuori_catalogo" << QStringList{} << true << QString();
        QTest::newRow("marked") << "ecommerce" << QStringList{"ecommerce"} << true << QString();
        QTest::newRow("not marked")
            << "software_produzione" << QStringList{"ecommerce"} << false
            << QStringLiteral("Non puoi emettere questa fattura: l'attività \"Produzione software e app\"") + coda;
        // An id the catalogue does not know has no name to quote, so the message goes on without
        // one.
        QTest::newRow("outside the catalogue") << "boh" << QStringList{"ecommerce"} << false
                                               << QStringLiteral("Non puoi emettere questa fattura: l'attività") + coda;
    }
    void purposeCheck()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, marcate);
        QFETCH(bool, ok);
        QFETCH(QString, messaggio);
        const EsitoFatturabilita e = OggettoSocialeService::verifica(id, marcate);
        QCOMPARE(e.ok, ok);
        QCOMPARE(e.messaggio.value_or(QString()), messaggio);
    }

    void deduction()
    {
        using namespace OggettoSocialeService;
        // The arguments are the paths received, the texts holding codes, and the descriptions. The
        // code is picked out of the text that follows it, and the paths come back unchanged in
        // campiRicevuti.
        DeduzioneOggettoSociale d = deduci({"ateco"}, {"62.01.00 Produzione di software non connesso"}, {});
        QCOMPARE(d.ids, QStringList{"software_produzione"});
        QCOMPARE(d.codiciLetti, QStringList{"62.01.00"});
        QVERIFY(!d.daDescrizione);
        QCOMPARE(d.campiRicevuti, QStringList{"ateco"});

        d = deduci({}, {}, {QStringLiteral("Attività: e-commerce di abbigliamento")});
        QCOMPARE(d.ids, QStringList{"ecommerce"});
        // Set because the id came from the words of a description, with no code to read.
        QVERIFY(d.daDescrizione);

        QCOMPARE(deduci({}, {"90.02"}, {}).ids, QStringList{"musica_management"});
        QCOMPARE(deduci({}, {"68.31"}, {}).ids, QStringList{"immobili"});
        // One text may hold several codes. The repeated 62.01 is kept once, and 47.91-10 keeps its
        // suffix in codiciLetti while still leading to its activity.
        d = deduci({}, {"62.01, 62.01 e 47.91-10"}, {});
        QCOMPARE(d.codiciLetti, (QStringList{"62.01", "47.91-10"}));
        QCOMPARE(d.ids, (QStringList{"software_produzione", "ecommerce"}));

        d = deduci({}, {"99.99"}, {});
        // vuota() is about the ids found: a code that was read but leads to no activity still
        // leaves the deduction empty, and stays listed for the caller.
        QVERIFY(d.vuota());
        QCOMPARE(d.codiciLetti, QStringList{"99.99"});
        // Flattening removes accents, punctuation, capitals and surplus blanks, so that texts can
        // be compared however they were typed.
        QCOMPARE(testoPiatto(QStringLiteral("  Perché,  Città! ")), QStringLiteral("perche citta"));
    }

    void deductionFromAnyShape()
    {
        using namespace OggettoSocialeService;
        DeduzioneOggettoSociale d = deduciDaVisura({{"company", ValueMap{{"ateco", "62.01"}}}});
        QCOMPARE(d.campiRicevuti, QStringList{"company.ateco"});
        QCOMPARE(d.ids, QStringList{"software_produzione"});

        // A list of bare strings is not entered: it adds neither a path nor a code, although its
        // elements look like codes.
        d = deduciDaVisura({{"codici", ValueList{"62.01", "47.91"}}});
        QVERIFY(d.vuota());
        QVERIFY(d.campiRicevuti.isEmpty());

        // Elements of a list share one path, written with [], so the two maps give a single entry
        // in campiRicevuti.
        d = deduciDaVisura({{"sedi", ValueList{ValueMap{{"Descrizione attività", "vendita online"}},
                                               ValueMap{{"Descrizione attività", "altro"}}}},
                            {"nome", "Alfa"}});
        QCOMPARE(d.campiRicevuti, (QStringList{"sedi[].Descrizione attività", "nome"}));
        QCOMPARE(d.ids, QStringList{"ecommerce"});
        QVERIFY(d.daDescrizione);

        // A leaf with empty text is still listed among the paths received.
        d = deduciDaVisura({{"vuoto", ""}, {"classification", ValueMap{{"code", "62.01"}}}});
        QCOMPARE(d.campiRicevuti, (QStringList{"vuoto", "classification.code"}));
        QVERIFY(d.vuota()); // the key of the leaf ("code") decides, not its path

        // Each list passed through adds its own [], so two nested lists give two pairs.
        QCOMPARE(deduciDaVisura({{"[root]", ValueList{ValueList{ValueMap{{"ateco", "68"}}}}}}).campiRicevuti,
                 QStringList{"[root][][].ateco"});
    }

    void deductionStopsAtTheSixthLevel()
    {
        using namespace OggettoSocialeService;
        // With six wrappers the map holding "ateco" lies at the sixth level and is still read.
        // With seven it is not entered, and not even its path is recorded.
        QCOMPARE(deduciDaVisura(annidata(6, "62.01")).ids, QStringList{"software_produzione"});
        const DeduzioneOggettoSociale d = deduciDaVisura(annidata(7, "62.01"));
        QVERIFY(d.vuota());
        QVERIFY(d.campiRicevuti.isEmpty());
        QVERIFY(deduciDaVisura(annidata(8, "62.01")).vuota());
    }

    void deductionStopsEnteringAfter201Paths()
    {
        // The keys k0 to k200 use up the 201 paths, so the map under "dopo" is not entered and its
        // software code is never seen. The plain "ateco" value after it is still recorded, which
        // makes 202 paths and leaves 68.10 as the one code that counts. The order of the appends
        // is therefore essential.
        ValueMap m;
        for (int i = 0; i < 201; ++i)
            m.append(QStringLiteral("k%1").arg(i), i);
        m.append(QStringLiteral("dopo"), ValueMap{{"ateco", "62.01"}});
        m.append(QStringLiteral("ateco"), "68.10");
        const DeduzioneOggettoSociale d = OggettoSocialeService::deduciDaVisura(m);
        QCOMPARE(d.campiRicevuti.size(), 202);
        QCOMPARE(d.ids, QStringList{"immobili"});
    }
};

QTEST_APPLESS_MAIN(TestCatalogs)
#include "test_catalogs.moc"
