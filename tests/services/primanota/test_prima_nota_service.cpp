/*
 * Checks how the cash book of a year is put together and how the opening balances pass from one
 * year to the next. Source documents are written straight to the store under the signed-in user,
 * typed movements go through the service, and both come back as one list of rows. A year's opening
 * plus its movements becomes the proposal for the following year, unless an opening was saved.
 * Each test begins with a reset and a new account, so nothing carries over and paths have to be
 * built after the sign-up.
 */
#include "support/service_test.h"

#include "backend/rest_exceptions.h"
#include "services/primanota/prima_nota_service.h"

#include <QTest>

namespace {

// Uses the uid of the moment, so it is valid only after signUp and changes with the account.
QString utente(const QString& resto)
{
    return QStringLiteral("users/") + uidCorrente() + u'/' + resto;
}

// Ten in the morning keeps the instant well away from midnight, so a shift of a few hours between
// local time and UTC does not move it to another day.
RestTimestamp il(int y, int m, int d)
{
    return RestTimestamp::fromDateTime(QDateTime(QDate(y, m, d), QTime(10, 0)));
}

// Goes around the service, which makes it possible to store documents of a wrong shape.
void aggiungiDoc(const QString& collezione, const ValueMap& dati)
{
    TestWait::waitFor(fiscalDb().addDoc(utente(collezione), dati));
}

// The amount is given without a sign and entrata carries the direction. An empty conto stands for
// a movement not attributed to an account.
MovimentoPrimaNota movimento(double importo, bool entrata, const QString& conto, const QDate& giorno)
{
    MovimentoPrimaNota m;
    m.data = QDateTime(giorno, QTime(9, 0));
    m.descrizione = QStringLiteral("Piccola spesa");
    m.importo = importo;
    m.entrata = entrata;
    m.contoId = conto;
    return m;
}

QStringList descrizioni(const QList<MovimentoPrimaNota>& l)
{
    QStringList out;
    for (const MovimentoPrimaNota& m : l)
        out.append(m.descrizione);
    return out;
}

} // namespace

class TestPrimaNotaService : public QObject
{
    Q_OBJECT

    BackendFixture f;
    // Bound when the test object is built, which is before initTestCase starts the backend.
    // Obtaining the instance must therefore not need a running backend.
    PrimaNotaService& s = PrimaNotaService::instance();

private Q_SLOTS:
    // When this fails Qt Test skips the other tests, so a backend that did not start is reported
    // once with its own error text.
    void initTestCase() { QVERIFY2(f.start(), qPrintable(f.error)); }

    // Runs before each test. The reset comes first so that the new account starts on an empty
    // store.
    void init()
    {
        f.reset();
        f.signUp();
    }

    // Eight documents are stored and five become rows. Left out are the invoice already covered by
    // its collection, the unpaid F24 and the malformed movement.
    void registroDaiDocumenti()
    {
        // The invoice number ties this collection to invoice 5 below, so the 250 enters the book
        // once and not twice.
        aggiungiDoc(QStringLiteral("incassi"), ValueMap{{"importo", 250.0},
                                                        {"fonte", "Contanti"},
                                                        {"data", il(2025, 2, 3)},
                                                        {"numeroFattura", "5"}});
        // Collected already: the collection stands for it.
        aggiungiDoc(QStringLiteral("fatture"), ValueMap{{"emessa", true},
                                                        {"numero", "5"},
                                                        {"controparteNome", "Bianchi"},
                                                        {"importo", 250.0},
                                                        {"data", il(2025, 1, 20)},
                                                        {"pagata", true}});
        // A single partial payment of 300 against an invoice of 1000. When partial payments exist,
        // the row comes from them and not from the invoice total.
        ValueList acconti{Value(ValueMap{{"data", il(2025, 3, 1)}, {"importo", 300.0}})};
        aggiungiDoc(QStringLiteral("fatture"), ValueMap{{"emessa", true},
                                                        {"numero", "6"},
                                                        {"controparteNome", "Verdi"},
                                                        {"importo", 1000.0},
                                                        {"data", il(2025, 2, 20)},
                                                        {"pagata", true},
                                                        {"acconti", acconti}});
        // With emessa false the invoice is a received one, so it appears as a supplier row.
        aggiungiDoc(QStringLiteral("fatture"), ValueMap{{"emessa", false},
                                                        {"numero", "A9"},
                                                        {"controparteNome", "Enel"},
                                                        {"importo", 80.0},
                                                        {"data", il(2025, 4, 2)},
                                                        {"pagata", true}});
        aggiungiDoc(QStringLiteral("f24"), ValueMap{{"data", il(2025, 6, 30)}, {"totale", 420.0}, {"pagato", true}});
        // Not paid, so no money has moved and no row is made, although the date falls within the
        // year.
        aggiungiDoc(QStringLiteral("f24"), ValueMap{{"data", il(2025, 11, 30)}, {"totale", 99.0}, {"pagato", false}});
        TestWait::waitFor(s.add(movimento(12.5, false, QStringLiteral("cassa"), QDate(2025, 5, 5))));
        // One stored movement of the wrong shape is left out, not the whole book.
        aggiungiDoc(QStringLiteral("prima_nota"), ValueMap{{"data", il(2025, 5, 6)}, {"importo", "tanti"}});

        const QList<MovimentoPrimaNota> r = TestWait::waitFor(s.leggi(2025));
        // The rows of all sources are merged by date: 3 February, 1 March, 2 April, 5 May and 30
        // June.
        QCOMPARE(descrizioni(r),
                 (QStringList{QStringLiteral("Incasso Contanti"), QString::fromUtf8("Fattura n. 6 — Verdi"),
                              QString::fromUtf8("Fornitore n. A9 — Enel"), QStringLiteral("Piccola spesa"),
                              QString::fromUtf8("F24 — imposte e contributi")}));
        QCOMPARE(r.at(1).importo, 300.0); // only the partial payment, though the invoice is marked paid
        // The stored collection names no account; its source, Contanti, is what leads to cassa.
        QCOMPARE(r.at(0).contoId, QStringLiteral("cassa"));
        QCOMPARE(r.at(0).riferimento.value_or(QString()), QStringLiteral("Fattura n. 5"));
        QCOMPARE(r.at(4).riferimento.value_or(QString()), QStringLiteral("F24 del 30/06/2025"));
        // Every dated document above belongs to 2025, so the year before must be empty.
        QCOMPARE(TestWait::waitFor(s.leggi(2024)).size(), 0);
    }

    void scrittureDelMovimento()
    {
        const QString id = TestWait::waitFor(s.add(movimento(80, false, QStringLiteral("cassa"), QDate(2025, 5, 5))));
        // Changes the amount, the direction, the account and the day together, so a field that
        // update failed to write would still show its old value.
        MovimentoPrimaNota m = movimento(95.5, true, QString(), QDate(2025, 5, 7));
        m.nota = QStringLiteral(" rimborso ");
        TestWait::waitFor(s.update(id, m));
        const ValueMap doc = *leggiDoc(utente(QStringLiteral("prima_nota/") + id));
        // The helper does not set an origin, so the stored value is supplied by the service.
        QCOMPARE(doc.value(u"origine").toString(), QStringLiteral("manuale"));
        // createdAt must still be there after the update, next to the new updatedAt.
        QVERIFY(doc.value(u"createdAt").isTimestamp());
        QVERIFY(doc.value(u"updatedAt").isTimestamp());
        QCOMPARE(doc.value(u"nota").toString(), QStringLiteral("rimborso"));
        const QList<MovimentoPrimaNota> r = TestWait::waitFor(s.leggi(2025));
        QCOMPARE(r.size(), 1);
        QCOMPARE(r.first().importo, 95.5);
        QVERIFY(r.first().entrata);
        TestWait::waitFor(s.remove(id));
        TestWait::waitFor(s.remove(id)); // gone already: still fine
        QCOMPARE(TestWait::waitFor(s.leggi(2025)).size(), 0);
    }

    // An empty key cannot tell the reader what it means, so the balance without an account is
    // stored under kNonAttribuito and turned back into the empty key when read.
    void aperturaConChiaveNonAttribuita()
    {
        SaldiConti saldi;
        saldi.imposta(QStringLiteral("cassa"), 100);
        saldi.imposta(QString(), -12.5);
        TestWait::waitFor(s.salvaSaldiApertura(2025, saldi));
        SaldiConti altroAnno;
        altroAnno.imposta(QStringLiteral("cassa"), 7);
        // Both years live in one document, each under its own key. Saving 2024 after 2025 shows
        // that a save leaves the other years as they were.
        TestWait::waitFor(s.salvaSaldiApertura(2024, altroAnno));
        const ValueMap doc = *leggiDoc(utente(QStringLiteral("meta/prima_nota_saldi")));
        QCOMPARE(doc.value(u"2025").toMap().value(SaldiConti::kNonAttribuito).toDouble(), -12.5);
        QVERIFY(doc.value(u"updatedAt").isTimestamp());
        QCOMPARE(TestWait::waitFor(s.saldiApertura(2025)), std::optional<SaldiConti>(saldi));
        QCOMPARE(TestWait::waitFor(s.saldiApertura(2024))->valore(QStringLiteral("cassa")), 7.0);
        // A year without a saved opening gives no value, which differs from an opening saved with
        // zero balances.
        QVERIFY(!TestWait::waitFor(s.saldiApertura(2023)));
    }

    void propostaDellAnnoDopo()
    {
        SaldiConti saldi2025;
        saldi2025.imposta(QStringLiteral("cassa"), 100);
        TestWait::waitFor(s.salvaSaldiApertura(2025, saldi2025));
        TestWait::waitFor(s.add(movimento(50, true, QStringLiteral("cassa"), QDate(2025, 3, 1))));
        TestWait::waitFor(s.add(movimento(30, false, QString(), QDate(2025, 4, 1))));
        // The proposal for 2026 is the closing of 2025. For cassa it is 100 + 50 = 150; the
        // unattributed part has no opening, so 0 - 30 = -30.
        const SaldiConti p = TestWait::waitFor(s.aperturaProposta(2026));
        // Named accounts come first and the unattributed key last.
        QCOMPARE(p.chiavi(), (QStringList{QStringLiteral("cassa"), QString()}));
        QCOMPARE(p.valore(QStringLiteral("cassa")), 150.0);
        QCOMPARE(p.valore(QString()), -30.0);
    }

    void caricoConApertura()
    {
        SaldiConti saldi2025;
        saldi2025.imposta(QStringLiteral("cassa"), 100);
        TestWait::waitFor(s.salvaSaldiApertura(2025, saldi2025));
        TestWait::waitFor(s.add(movimento(50, true, QStringLiteral("cassa"), QDate(2025, 3, 1))));
        // Dated in 2026, so it belongs to that year's movements and must not lower the opening
        // proposed for it.
        TestWait::waitFor(s.add(movimento(30, false, QString(), QDate(2026, 1, 10))));
        // Read once for both years: paid in 2025, it is in the closing proposed for 2026.
        aggiungiDoc(QStringLiteral("fatture"), ValueMap{{"emessa", true},
                                                        {"numero", "7"},
                                                        {"controparteNome", "Neri"},
                                                        {"importo", 200.0},
                                                        {"data", il(2025, 12, 20)},
                                                        {"pagata", true}});

        const CaricoPrimaNota c2026 = TestWait::waitFor(s.caricaConApertura(2026));
        // One combined load has to agree with the separate calls for the rows and for the
        // proposal.
        QCOMPARE(c2026.movimenti, TestWait::waitFor(s.leggi(2026)));
        QCOMPARE(c2026.movimenti.size(), 1);
        QVERIFY(!c2026.salvata);
        QCOMPARE(c2026.proposta, TestWait::waitFor(s.aperturaProposta(2026)));
        QCOMPARE(c2026.proposta.valore(QStringLiteral("cassa")), 150.0);
        // The paid invoice names no account, so its 200 lands in the unattributed balance.
        QCOMPARE(c2026.proposta.valore(QString()), 200.0);

        const CaricoPrimaNota c2025 = TestWait::waitFor(s.caricaConApertura(2025));
        QCOMPARE(descrizioni(c2025.movimenti), descrizioni(TestWait::waitFor(s.leggi(2025))));
        QCOMPARE(c2025.movimenti.size(), 2);
        QCOMPARE(c2025.salvata, std::optional<SaldiConti>(saldi2025));
        // A saved opening makes the proposal unnecessary, so it stays empty.
        QVERIFY(c2025.proposta.isEmpty());
    }

    void senzaSessione()
    {
        TestWait::waitFor(RestBackend::instance().auth().signOut());
        QCOMPARE(TestWait::waitFor(s.leggi(2025)).size(), 0);
        QVERIFY(!TestWait::waitFor(s.saldiApertura(2025)));
        const CaricoPrimaNota c = TestWait::waitFor(s.caricaConApertura(2025));
        QVERIFY(c.movimenti.isEmpty() && !c.salvata && c.proposta.isEmpty());
        // Saving balances without a session ends without an error, while adding a movement below
        // fails with NO_SESSION.
        TestWait::waitFor(s.salvaSaldiApertura(2025, SaldiConti{}));
        const auto e = failureOf<RestAuthException>(s.add(movimento(1, true, {}, QDate(2025, 1, 1))));
        QVERIFY(e.has_value());
        QCOMPARE(e->message(), QStringLiteral("NO_SESSION"));
    }
};

QTEST_GUILESS_MAIN(TestPrimaNotaService)
#include "test_prima_nota_service.moc"
