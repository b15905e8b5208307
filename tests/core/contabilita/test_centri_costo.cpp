/*
 * Covers the assignment of entries to cost centres: a proposal from keywords or from what is
 * remembered of a supplier, the keys and ids this needs, the totals per centre, the figures drawn
 * from them, and the reading of entries from stored records. The tests keep no state between them,
 * and those that add a custom centre do so on a copy of the built-in list. In totals an empty id
 * stands for entries not yet classified.
 */
#include "core/contabilita/proposte_centri.h"
#include "core/models/record_type_error.h"

#include <QTest>

namespace {

// The last member marks the centre as custom; the built-in ones all have it false, as catalogo()
// checks.
CentroCosto personalizzato(const QString& id, const QString& nome, const QStringList& parole)
{
    return CentroCosto{id, nome, parole, true};
}

// Fills in just the members that the tests here need and leaves the rest at their defaults.
// Passing nullopt as the centre makes an entry still to be classified.
VoceDaClassificare voce(TipoVoce tipo, double importo, std::optional<QString> centro, bool entrata = false,
                        bool negativo = false)
{
    VoceDaClassificare v;
    v.tipo = tipo;
    v.importo = importo;
    v.centroCostoId = centro;
    v.entrata = entrata;
    v.negativo = negativo;
    return v;
}

} // namespace

class TestCentriCosto : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void catalogo()
    {
        const QList<CentroCosto>& c = CentroCosto::predefiniti();
        QCOMPARE(c.size(), 21);
        QCOMPARE(c.first().id, QStringLiteral("utenze_energia"));
        QCOMPARE(c.last().id, QStringLiteral("altro"));
        // The catch-all centre has no keywords, so no keyword match can lead to it.
        QVERIFY(c.last().parole.isEmpty());
        QVERIFY(std::none_of(c.cbegin(), c.cend(), [](const CentroCosto& x) { return x.personalizzato; }));
        QCOMPARE(CentroCosto::diId(QStringLiteral("banca"), c)->nome, QStringLiteral("Banca e commissioni"));
        QVERIFY(!CentroCosto::diId(QString(), c));
    }

    void proponi_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<bool>("conLuce");
        QTest::addColumn<QString>("centro");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("enel begins a word") << "Enel Energia S.p.A. Fattura n. 3" << false << "utenze_energia"
                                            << "enel";
        // A keyword such as "ip" counts only as a whole word, so "Ipotesi" does not match, whereas
        // the stem "carburant" in the next row may be followed by more letters.
        QTest::newRow("ip must end a word") << "Ipotesi Srl Fattura n. 1" << false << ""
                                            << "";
        QTest::newRow("stem matches the longer word") << "Rifornimenti carburanti" << false << "carburante"
                                                      << "carburant";
        // The length of the keyword decides between matches, not its place in the text.
        QTest::newRow("longer keyword wins") << "Banca: rata mutuo di marzo" << false << "finanziamenti"
                                             << "rata mutuo";
        QTest::newRow("accents and spaces normalised") << "  CAFFÈ   del   centro " << false << "pasti_aziendali"
                                                       << "caffe";
        // The custom centre stands last in the list, so it wins the tie by being custom and not by
        // coming first.
        QTest::newRow("custom keyword beats a built-in one of the same length") << "Bolletta luce" << true << "p_luce"
                                                                                << "Luce"; // as written, trimmed
        QTest::newRow("keyword must begin a word") << "Autoenel" << false << ""
                                                   << "";
        QTest::newRow("empty text") << "   " << false << ""
                                    << "";
    }
    void proponi()
    {
        QFETCH(QString, testo);
        QFETCH(bool, conLuce);
        QFETCH(QString, centro);
        QFETCH(QString, motivo);
        // A copy, so that the custom centre added for one row does not stay for the next.
        QList<CentroCosto> catalogo = CentroCosto::predefiniti();
        if (conLuce)
            catalogo.append(
                personalizzato(QStringLiteral("p_luce"), QStringLiteral("Luce casa"), {QStringLiteral(" Luce ")}));
        const std::optional<PropostaCentro> p = ProposteCentri::proponi(testo, catalogo);
        // No proposal is compared as an empty id, and likewise an empty reason below.
        QCOMPARE(p ? p->centro.id : QString(), centro);
        QCOMPARE(p ? p->motivo : QString(), motivo);
    }

    void memoriaFornitore()
    {
        VoceDaClassificare v = voce(TipoVoce::fatturaPassiva, 10, std::nullopt);
        v.controparte = QStringLiteral("Enel Energia S.p.A.");
        v.chiaveFornitore = QStringLiteral("piva:12345678");
        QHash<QString, QString> memoria{{v.chiaveFornitore, QStringLiteral("ufficio")}};
        // The name alone would lead to the keyword "enel", so getting "ufficio" shows that the
        // memory is consulted before the keywords.
        const std::optional<PropostaCentro> p = ProposteCentri::proponiPerVoce(v, CentroCosto::predefiniti(), memoria);
        QCOMPARE(p->centro.id, QStringLiteral("ufficio"));
        QCOMPARE(p->motivo, QString::fromUtf8("fornitore già classificato"));
        memoria[v.chiaveFornitore] = QStringLiteral("p_sparito"); // a forgotten custom centre: back to the keywords
        QCOMPARE(ProposteCentri::proponiPerVoce(v, CentroCosto::predefiniti(), memoria)->motivo,
                 QStringLiteral("enel"));
    }

    void chiaveFornitore_data()
    {
        QTest::addColumn<QString>("piva");
        QTest::addColumn<bool>("conPiva");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("chiave");
        // The country prefix and the blanks are stripped, and the eight digits left are enough to
        // identify the supplier by number.
        QTest::newRow("prefix and spaces") << "IT 12345678" << true << "Rossi"
                                           << "piva:12345678";
        // Seven digits are too few, so the key is built from the name, with accents, capitals and
        // repeated blanks evened out. Two spellings of one supplier then share a key.
        QTest::newRow("seven digits fall back to the name") << "1234567" << true << "  Rossì  Srl "
                                                            << "nome:rossi srl";
        // With neither a usable number nor a name the key is empty, which stands for a supplier
        // that cannot be identified.
        QTest::newRow("no name and a short number") << "12" << true << "  "
                                                    << "";
        QTest::newRow("no number") << "" << false << "Bar Sport"
                                   << "nome:bar sport";
    }
    void chiaveFornitore()
    {
        QFETCH(QString, piva);
        QFETCH(bool, conPiva);
        QFETCH(QString, nome);
        QFETCH(QString, chiave);
        // conPiva separates a number that is absent from one that is present but empty or too
        // short.
        QCOMPARE(ProposteCentri::chiaveFornitore(conPiva ? std::optional(piva) : std::nullopt, nome), chiave);
    }

    void idPersonalizzati()
    {
        QList<CentroCosto> catalogo = CentroCosto::predefiniti();
        QStringList ids;
        for (int i = 0; i < 3; ++i) {
            ids.append(ProposteCentri::idPersonalizzato(QStringLiteral(" Trasferte "), catalogo));
            // Each new centre joins the list before the next round, so the same name finds its id
            // taken and gets _2, then _3.
            catalogo.append(personalizzato(ids.last(), QStringLiteral("Trasferte"), {}));
        }
        QCOMPARE(ids, (QStringList{"p_trasferte", "p_trasferte_2", "p_trasferte_3"}));
        // A run of characters that are not letters, such as " & ", becomes one underscore, and the
        // final "!" leaves one at the end.
        QCOMPARE(ProposteCentri::idPersonalizzato(QStringLiteral("Viaggi & Hotel!"), catalogo),
                 QStringLiteral("p_viaggi_hotel_"));
    }

    void totali()
    {
        const QList<VoceDaClassificare> voci{
            voce(TipoVoce::fatturaPassiva, 100, QStringLiteral("software")),
            voce(TipoVoce::fatturaPassiva, 30, QStringLiteral("software"), false, true), // credit note received
            voce(TipoVoce::incasso, 500, QStringLiteral("software")),                    // collections never count
            voce(TipoVoce::movimentoManuale, 40, QStringLiteral("software"), true),      // money in is no cost
            voce(TipoVoce::movimentoManuale, 15, std::nullopt),
        };
        const QMap<QString, double> t = ProposteCentri::totalePerCentro(voci);
        // 100 for the invoice less 30 for the credit note. The 500 collected and the 40 of money
        // in are left out.
        QCOMPARE(t.value(QStringLiteral("software")), 70.0);
        // Entries without a centre are added up under the empty id. With "software" that makes the
        // two keys checked next.
        QCOMPARE(t.value(QString()), 15.0);
        QCOMPARE(t.size(), 2);
    }

    void pesi_data()
    {
        QTest::addColumn<double>("valore");
        QTest::addColumn<double>("totale");
        QTest::addColumn<int>("peso");
        QTest::addColumn<QString>("percento");
        // The weight is in thousandths: 0.01 of 100000 would round to 0, so it is raised to 1 to
        // stay visible, and the label says "<1%" rather than 0%.
        QTest::newRow("a cent of 100,000 keeps a slice") << 0.01 << 100000.0 << 1 << "<1%";
        QTest::newRow("half") << 50.0 << 100.0 << 500 << "50%";
        // 2.5 of 100 is 25 thousandths, while the label shows whole percentages and rounds the
        // half up to 3.
        QTest::newRow("half a percent rounds away") << 2.5 << 100.0 << 25 << "3%";
        // A zero total must not be divided by: the weight falls back to the minimum of 1 and the
        // label to 0%.
        QTest::newRow("no total") << 10.0 << 0.0 << 1 << "0%";
    }
    void pesi()
    {
        QFETCH(double, valore);
        QFETCH(double, totale);
        QFETCH(int, peso);
        QFETCH(QString, percento);
        QCOMPARE(ProposteCentri::peso(valore, totale), peso);
        QCOMPARE(ProposteCentri::percento(valore, totale), percento);
    }

    void composizione()
    {
        QMap<QString, double> totali;
        const QStringList ids{"a", "b", "c", "d", "e", "f", "g"};
        // Gives a to g the totals 10 to 70, which sum to 280. The six largest, g down to b, go
        // into top, and a is left over as one other centre worth 10.
        for (int i = 0; i < ids.size(); ++i)
            totali[ids.at(i)] = 10.0 * (i + 1);
        totali[QString()] = 5;
        const ProposteCentri::Composizione c = ProposteCentri::composizione(totali);
        QCOMPARE(c.top.size(), 6);
        QCOMPARE(c.top.first().first, QStringLiteral("g"));
        QCOMPARE(c.altri, 1);
        QCOMPARE(c.resto, 10.0);
        QCOMPARE(c.totale, 280.0);
        // The unclassified 5 is reported by itself and is not part of the 280.
        QCOMPARE(c.daClassificare, 5.0);
        const ProposteCentri::Composizione soloDaFare = ProposteCentri::composizione({{QString(), 12.0}});
        // Entries still to be classified are reason enough to show the composition, even with no
        // centre to list.
        QVERIFY(soloDaFare.visibile());
        QVERIFY(soloDaFare.top.isEmpty());
        QVERIFY(!ProposteCentri::composizione({}).visibile());
    }

    void letturaVoci()
    {
        const ValueMap fattura{{"id", "f1"},
                               {"controparteNome", "Enel Energia"},
                               {"contropartePiva", "IT12345678"},
                               {"numero", "33"},
                               {"importo", -20.0},
                               {"pagata", true}};
        const VoceDaClassificare f = VoceDaClassificare::daFatturaPassiva(fattura);
        QCOMPARE(f.descrizione, QStringLiteral("Fattura n. 33"));
        QCOMPARE(f.chiaveFornitore, QStringLiteral("piva:12345678"));
        // The amount is stored without its sign, and the -20 of the record survives as 20 plus the
        // negativo flag. The totals rely on this when they subtract.
        QCOMPARE(f.importo, 20.0);
        QVERIFY(f.negativo && f.pagata);
        QVERIFY(!f.createdAt);
        QCOMPARE(f.data.date().year(), 1970); // dateless, not today
        QCOMPARE(VoceDaClassificare::daFatturaPassiva(ValueMap{{"id", "f2"}}).controparte, QStringLiteral("Fornitore"));

        const std::optional<VoceDaClassificare> senza = VoceDaClassificare::daIncasso(
            ValueMap{{"id", "i1"}, {"fonte", "POS"}, {"importo", 5.0}});
        // Without a counterpart's name the label is built from the source of the collection.
        QCOMPARE(senza->controparte, QStringLiteral("Incasso POS"));
        QVERIFY(senza->chiaveFornitore.isEmpty());
        // A collection imported from SDI is skipped and gives no entry, unless its origin is "ai",
        // as in the next line.
        QVERIFY(!VoceDaClassificare::daIncasso(ValueMap{{"id", "i2"}, {"importatoSdi", true}}));
        QVERIFY(VoceDaClassificare::daIncasso(ValueMap{{"id", "i3"}, {"importatoSdi", true}, {"origine", "ai"}}));
        // A centre id of the wrong type raises an error; it is not quietly read as an entry
        // without a centre.
        QVERIFY_THROWS_EXCEPTION(RecordTypeError,
                                 VoceDaClassificare::daMovimento(ValueMap{{"id", "m"}, {"centroCostoId", 3}}));
    }
};

QTEST_APPLESS_MAIN(TestCentriCosto)
#include "test_centri_costo.moc"
