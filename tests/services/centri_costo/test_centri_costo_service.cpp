/*
 * Runs the cost-centre service against a local backend: invoices and cash entries are written
 * straight to the database, then listed, assigned, filled in automatically and reported through
 * the service. An assignment is remembered under a supplier key, built from the VAT number or else
 * the name, and that memory carries the choice over to other entries. The lists returned by voci()
 * are snapshots, so a test lists again to see what an assignment changed. The backend is started
 * once and shared by the slots, while the data is reset and a user signed up before each of them,
 * as the paths contain the uid.
 */
#include "support/service_test.h"

#include "platform/clock.h"
#include "services/centri_costo/centri_costo_service.h"

#include <QTest>

namespace {

// The argument may be a collection such as "fatture" or a document such as "meta/centri_costo".
// The uid is read at each call, so the path follows the user signed up in init().
QString utente(const QString& resto)
{
    return QStringLiteral("users/") + uidCorrente() + u'/' + resto;
}

// The fixed hour makes two entries of the same date fall on the same instant, which the ordering
// test needs. Ten in the morning is also far enough from midnight that a shift of a few hours to
// UTC keeps the day and the year.
RestTimestamp il(int y, int m, int d)
{
    return RestTimestamp::fromDateTime(QDateTime(QDate(y, m, d), QTime(10, 0)));
}

// Stores an invoice with emessa set to false, so the counterpart is the supplier, and returns the
// id the database generated. The creation time is filled in by the backend, independently of the
// invoice date passed in.
QString ricevuta(const QString& fornitore, const QString& piva, double importo, const RestTimestamp& data)
{
    const ValueMap dati{
        {"emessa", false},    {"numero", "1"}, {"controparteNome", fornitore}, {"contropartePiva", piva},
        {"importo", importo}, {"data", data},  {"createdAt", RestServerTime{}}};
    return TestWait::waitFor(fiscalDb().addDoc(utente(QStringLiteral("fatture")), dati));
}

// Stores an outgoing amount in one of the other collections. It has a description but no
// counterpart, so it carries neither a supplier name nor a VAT number.
QString documento(const QString& collezione, const QString& descrizione, const RestTimestamp& data)
{
    const ValueMap dati{{"descrizione", descrizione}, {"importo", 10.0}, {"data", data}, {"entrata", false}};
    return TestWait::waitFor(fiscalDb().addDoc(utente(collezione), dati));
}

// An id that isn't in the list gives a default-constructed entry and no error, so the caller sees
// the miss only through the comparison it makes afterwards.
VoceDaClassificare conId(const QList<VoceDaClassificare>& voci, const QString& id)
{
    for (const VoceDaClassificare& v : voci) {
        if (v.id == id)
            return v;
    }
    return {};
}

} // namespace

class TestCentriCostoService : public QObject
{
    Q_OBJECT

    BackendFixture f;
    CentriCostoService& s = CentriCostoService::instance();

private Q_SLOTS:
    // Qt Test runs no slot at all when initTestCase() fails, so a backend that cannot start is
    // reported once, with its own error text.
    void initTestCase() { QVERIFY2(f.start(), qPrintable(f.error)); }

    // Qt Test calls this before each slot and also before each data row, so the rows of the
    // ordering test don't see each other's entries.
    void init()
    {
        f.reset();
        f.signUp();
    }

    // The first two invoices have different supplier names, and one VAT number has a country
    // prefix and a space, yet both lead to the key "piva:12345678". Assigning the first therefore
    // fills the second as well, while the third has another number and keeps its own centre.
    void assegnaEImparaIlFornitore()
    {
        const QString a = ricevuta(QStringLiteral("Tipografia Rossi"), QStringLiteral("IT 12345678"), 100,
                                   il(2025, 2, 1));
        const QString b = ricevuta(QStringLiteral("Tipografia Rossi Srl"), QStringLiteral("12345678"), 40,
                                   il(2025, 3, 1));
        const QString c = ricevuta(QStringLiteral("Aruba"), QStringLiteral("99999999"), 20, il(2025, 3, 2));
        const QList<VoceDaClassificare> voci = TestWait::waitFor(s.voci(2025));
        QCOMPARE(voci.size(), 3);
        QCOMPARE(voci.first().id, c); // newest first
        const int altri = TestWait::waitFor(s.assegnaEImpara(conId(voci, a), QStringLiteral("marketing"), voci));
        // The result counts the other entries that were filled, not the one assigned by hand: of
        // three invoices only the second qualifies.
        QCOMPARE(altri, 1);
        TestWait::waitFor(s.assegnaEImpara(conId(voci, c), QStringLiteral("software"), voci));

        // The earlier list still holds the state before the assignments, so the second invoice has
        // to be read again.
        const QList<VoceDaClassificare> dopo = TestWait::waitFor(s.voci(2025));
        QCOMPARE(conId(dopo, b).centroCostoId, std::optional<QString>(QStringLiteral("marketing")));
        const QHash<QString, QString> memoria = TestWait::waitFor(s.fornitori());
        QCOMPARE(memoria.value(QStringLiteral("piva:12345678")), QStringLiteral("marketing"));
        QCOMPARE(memoria.value(QStringLiteral("piva:99999999")), QStringLiteral("software"));
        // The name kept for a key is that of the entry assigned by hand, not the longer one on the
        // invoice that was filled along with it.
        const QHash<QString, QString> nomi = TestWait::waitFor(s.nomiFornitori());
        QCOMPARE(nomi.value(QStringLiteral("piva:12345678")), QStringLiteral("Tipografia Rossi"));
        QCOMPARE(nomi.value(QStringLiteral("piva:99999999")), QStringLiteral("Aruba"));

        // Forgetting a supplier removes the centre remembered for the key but keeps its name.
        TestWait::waitFor(s.dimenticaFornitore(QStringLiteral("piva:12345678")));
        QVERIFY(!TestWait::waitFor(s.fornitori()).contains(QStringLiteral("piva:12345678")));
        QVERIFY(TestWait::waitFor(s.nomiFornitori()).contains(QStringLiteral("piva:12345678")));
    }

    void laStessaSceltaNonScrive()
    {
        const QString a = ricevuta(QStringLiteral("Tipografia Rossi"), QStringLiteral("12345678"), 100, il(2025, 2, 1));
        QList<VoceDaClassificare> voci = TestWait::waitFor(s.voci(2025));
        TestWait::waitFor(s.assegnaEImpara(conId(voci, a), QStringLiteral("marketing"), voci));
        // The first list was taken before the assignment and shows no centre. The list passed on
        // must be the new one, in which the entry already has "marketing".
        voci = TestWait::waitFor(s.voci(2025));
        QCOMPARE(conId(voci, a).centroCostoId, std::optional<QString>(QStringLiteral("marketing")));
        // Counts the write requests seen by the proxy: PATCH, DELETE and commits. The invoice and
        // the first assignment are among them, so the test compares with an earlier count and not
        // with zero.
        const auto scritture = [this] {
            int n = 0;
            for (const RecordingProxy::Request& r : f.proxy->requests)
                n += r.method == "PATCH" || r.method == "DELETE" || r.target.contains(":commit") ? 1 : 0;
            return n;
        };
        const int prima = scritture();
        // The centre and the supplier's memory it already has: nothing is written.
        QCOMPARE(TestWait::waitFor(s.assegnaEImpara(conId(voci, a), QStringLiteral("marketing"), voci)), 0);
        TestWait::waitFor(s.assegna(conId(voci, a), QStringLiteral("marketing")));
        QCOMPARE(scritture(), prima);
        // Another centre is a change.
        TestWait::waitFor(s.assegna(conId(voci, a), QStringLiteral("software")));
        // Exactly one more write request: changing the centre of a single entry needs no second
        // one.
        QCOMPARE(scritture(), prima + 1);
    }

    // Three invoices without a VAT number: one for 2025 whose supplier is recognised, one for 2025
    // that matches nothing, and one of the recognised supplier dated 2024. Filling 2025 gives 1,
    // since the unknown supplier is left alone and the other year is not touched.
    void riempieInAutomatico()
    {
        const QString enel = ricevuta(QStringLiteral("Enel Energia S.p.A."), QString(), 70, il(2025, 5, 1));
        ricevuta(QStringLiteral("Ipotesi Srl"), QString(), 10, il(2025, 5, 2));
        ricevuta(QStringLiteral("Enel Energia S.p.A."), QString(), 70, il(2024, 5, 1));
        QCOMPARE(TestWait::waitFor(s.riempiAutomaticamente(2025)), 1);
        const QList<VoceDaClassificare> voci = TestWait::waitFor(s.voci(2025));
        QCOMPARE(conId(voci, enel).centroCostoId, std::optional<QString>(QStringLiteral("utenze_energia")));
        // Without a VAT number the key is "nome:" followed by the supplier name in lower case,
        // punctuation included. An automatic fill is remembered just like a choice made by hand.
        QCOMPARE(TestWait::waitFor(s.fornitori()).value(QStringLiteral("nome:enel energia s.p.a.")),
                 QStringLiteral("utenze_energia"));
        // The year before is learnt through the memory on its own fill.
        const QList<VoceDaClassificare> prima = TestWait::waitFor(s.voci(2024));
        const auto p = s.proponiPerVoce(prima.first(), TestWait::waitFor(s.catalogo()));
        // The reason shows which rule produced the proposal: the memory left by the 2025 fill, not
        // a new match on the name.
        QCOMPARE(p->motivo, QString::fromUtf8("fornitore già classificato"));
    }

    // The same name may be used again. The id is "p_" plus the name in lower case, and a number
    // from 2 upwards keeps later ones apart.
    void centriPersonalizzati()
    {
        QStringList ids;
        for (int i = 0; i < 3; ++i)
            ids.append(
                TestWait::waitFor(s.creaPersonalizzato(QStringLiteral("Trasferte"), {QStringLiteral("hotel madrid")}))
                    .id);
        QCOMPARE(ids, (QStringList{"p_trasferte", "p_trasferte_2", "p_trasferte_3"}));
        const QList<CentroCosto> catalogo = TestWait::waitFor(s.catalogo());
        // The catalogue is the 21 built-in centres followed by the 3 created here, so a change to
        // the built-in list changes this number.
        QCOMPARE(catalogo.size(), 24);
        QVERIFY(catalogo.last().personalizzato);
        QCOMPARE(catalogo.last().parole, QStringList{QStringLiteral("hotel madrid")});
        // Only the custom centres are stored, 3 and not 24.
        const ValueMap doc = *leggiDoc(utente(QStringLiteral("meta/centri_costo")));
        QCOMPARE(doc.value(u"personalizzati").toList().size(), 3);
    }

    // The old invoice exists before the first look, and that look must not report it. Of the two
    // added later, one is given a centre at once, so only the other is still to be reported.
    void vociNuoveDopoLaPrimaVolta()
    {
        ricevuta(QStringLiteral("Vecchio Srl"), QString(), 10, il(2025, 1, 1));
        QCOMPARE(TestWait::waitFor(s.nuoveDaSegnalare()).size(), 0); // the first look stores the time only
        QVERIFY(TestWait::waitFor(s.ultimaVerifica()).has_value());
        // Puts five minutes between the time stored by the first look and the entries that follow,
        // so that they don't share its instant.
        f.clock->advance(std::chrono::minutes(5));
        const QString nuova = ricevuta(QStringLiteral("Nuovo Srl"), QString(), 10, il(2025, 2, 1));
        const QString altra = ricevuta(QStringLiteral("Assegnato Srl"), QString(), 10, il(2025, 2, 2));
        TestWait::waitFor(s.assegna(conId(TestWait::waitFor(s.voci()), altra), QStringLiteral("altro")));
        const QList<VoceDaClassificare> nuove = TestWait::waitFor(s.nuoveDaSegnalare());
        QCOMPARE(nuove.size(), 1);
        QCOMPARE(nuove.first().id, nuova);
    }

    // The three sources merged newest first; at one instant the register, then the
    // collections, then the cash book's own; other years left out.
    void vociDellAnnoDallaPiuRecente_data()
    {
        QTest::addColumn<int>("anno"); // 0: every year
        QTest::addColumn<QStringList>("attese");
        // On 1 March there are three entries at the same instant, listed as invoice, receipt and
        // cash movement. The entry of May comes before them and the invoice of 15 January after
        // them.
        QTest::newRow("2025") << 2025
                              << QStringList{QStringLiteral("incasso di maggio"), QStringLiteral("fattura"),
                                             QStringLiteral("incasso"), QStringLiteral("movimento"),
                                             QStringLiteral("fattura di gennaio")};
        QTest::newRow("2024") << 2024 << QStringList{QStringLiteral("movimento del 2024")};
        QTest::newRow("ogni anno") << 0
                                   << QStringList{QStringLiteral("incasso di maggio"),
                                                  QStringLiteral("fattura"),
                                                  QStringLiteral("incasso"),
                                                  QStringLiteral("movimento"),
                                                  QStringLiteral("fattura di gennaio"),
                                                  QStringLiteral("movimento del 2024")};
    }
    // The three entries of 1 March are inserted in the reverse of the expected order, so the test
    // would fail if ties simply followed insertion. Ids are generated by the database, hence the
    // table from id to a readable label.
    void vociDellAnnoDallaPiuRecente()
    {
        QFETCH(int, anno);
        QFETCH(QStringList, attese);
        QHash<QString, QString> nomi;
        nomi.insert(documento(QStringLiteral("prima_nota"), QStringLiteral("movimento"), il(2025, 3, 1)),
                    QStringLiteral("movimento"));
        nomi.insert(documento(QStringLiteral("incassi"), QStringLiteral("incasso"), il(2025, 3, 1)),
                    QStringLiteral("incasso"));
        nomi.insert(ricevuta(QStringLiteral("Rossi"), QString(), 10, il(2025, 3, 1)), QStringLiteral("fattura"));
        nomi.insert(ricevuta(QStringLiteral("Bianchi"), QString(), 10, il(2025, 1, 15)),
                    QStringLiteral("fattura di gennaio"));
        nomi.insert(documento(QStringLiteral("incassi"), QStringLiteral("incasso di maggio"), il(2025, 5, 1)),
                    QStringLiteral("incasso di maggio"));
        nomi.insert(documento(QStringLiteral("prima_nota"), QStringLiteral("movimento del 2024"), il(2024, 12, 31)),
                    QStringLiteral("movimento del 2024"));
        QStringList viste;
        // A 0 in the column becomes an empty year, which lists all of them. An id missing from the
        // table is shown as it is, so an unexpected entry is visible in the failure message.
        for (const VoceDaClassificare& v : TestWait::waitFor(s.voci(anno ? std::optional<int>(anno) : std::nullopt)))
            viste << nomi.value(v.id, v.id);
        QCOMPARE(viste, attese);
    }

    void documentoDellaVoce()
    {
        const QString id = ricevuta(QStringLiteral("Aruba"), QStringLiteral("99999999"), 20, il(2025, 3, 2));
        const QList<VoceDaClassificare> voci = TestWait::waitFor(s.voci());
        QCOMPARE(TestWait::waitFor(s.documentoDiVoce(voci.first()))->value(u"controparteNome").toString(),
                 QStringLiteral("Aruba"));
        // The type of an entry decides the collection it is looked up in. With the same id but the
        // type changed to incasso there is no such document, and the result is empty rather than
        // the invoice.
        VoceDaClassificare incasso = voci.first();
        incasso.tipo = TipoVoce::incasso;
        QVERIFY(!TestWait::waitFor(s.documentoDiVoce(incasso)));
        Q_UNUSED(id);
    }
};

QTEST_GUILESS_MAIN(TestCentriCostoService)
#include "test_centri_costo_service.moc"
