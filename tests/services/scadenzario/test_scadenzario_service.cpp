// What to collect, to pay and the credit notes, from the issued records and
// the register over the local backend; the paid mark and the partial payments
// written back; failed writes; documents that do not read.
#include "support/backend_test_case.h"
#include "support/service_test.h"

#include "backend/rest_exceptions.h"
#include "platform/clock.h"
#include "services/scadenzario/scadenzario_service.h"

#include <QTest>

namespace {

// Checks the list of invoices to collect and to pay at two levels. The merge tests build items in
// memory and call the service's static key and merge functions, so they need no stored data. The
// others write raw documents under the signed-in user's path, then either take the first value of
// a watched stream or make the service write by id and read the raw document back. Because the
// fixtures are plain maps, a test can spoil or drop one field and see how the service takes it.
ScadenzarioService& scadenzario()
{
    return ScadenzarioService::instance();
}

// The path is put together at each call from the current user's id, so a user must be signed in
// before it is used.
QString upScad(const QString& rest)
{
    return QStringLiteral("users/") + uidCorrente() + u'/' + rest;
}

// Ten in the morning local time: in any zone less than ten hours ahead of UTC the stored timestamp
// falls on the same date in UTC too, so the year and the day stay as written.
Value quandoSrv(int anno, int mese, int giorno)
{
    return RestTimestamp::fromDateTime(QDateTime(QDate(anno, mese, giorno), QTime(10, 0)));
}

// The amounts agree with each other, 100 + 22 = 122, and so does the single instalment. Tests that
// need another state, total or payment copy this map and change that one field.
ValueMap emessaSrv(const QString& numero, const Value& data, const QString& tipo = QStringLiteral("TD01"))
{
    // This due date lies only inside the payload; the merge test looks for 30 April 2025 to prove
    // that the payload was read.
    const ValueList rate{ValueMap{{"scadenza", quandoSrv(2025, 4, 30)}, {"importo", 122}}};
    return ValueMap{{"numero", numero},
                    {"data", data},
                    {"clienteNome", "Beta srl"},
                    {"imponibile", 100},
                    {"imposta", 22},
                    {"totale", 122},
                    {"tipoDocumento", tipo},
                    {"stato", "emessa"},
                    {"payload", ValueMap{{"pagamento", ValueMap{{"modalita", "MP05"}, {"rate", rate}}}}}};
}

// `importo` is the gross amount, and the net is drawn from it at 22%: 122 gives 100 and 22. A
// negative amount makes a credit note, since no document type is written here. `emessa` decides
// the side: true for what is to be collected, false for what is to be paid.
ValueMap registroSrv(const QString& numero, const Value& data, double importo, bool emessa = true)
{
    return ValueMap{{"numero", numero},
                    {"data", data},
                    {"importo", importo},
                    {"imponibile", importo / 1.22},
                    {"iva", importo - importo / 1.22},
                    {"emessa", emessa},
                    {"controparteNome", "Beta srl"}};
}

// The order is kept, so comparing with a list checks the positions as well as which items
// survived.
QStringList idsSrv(const QList<ScadenzaFattura>& voci)
{
    QStringList out;
    for (const ScadenzaFattura& s : voci)
        out << s.id();
    return out;
}

// The date is fixed at noon on 1 June 2025, hence the 2025 in the keys expected below; a test that
// needs another year changes `data` afterwards. `inArchivio` is true for an item of the register,
// where the sign of `totale` tells a credit note from an invoice.
ScadenzaFattura voceSrv(const QString& id, const QString& numero, const QString& tipo, bool inArchivio, double totale)
{
    ScadenzaFattura s;
    s.setId(id);
    s.setNumero(numero);
    s.setTipoDocumento(tipo);
    s.inArchivio = inArchivio;
    s.totale = totale;
    s.data = QDateTime(QDate(2025, 6, 1), QTime(12, 0));
    return s;
}

// Items written "id numero yyyy-MM-dd", with " r" at the end for a register entry and " nc"
// for a register credit note; a number "-" is none.
QList<ScadenzaFattura> vociUnione(const QStringList& righe)
{
    QList<ScadenzaFattura> out;
    for (const QString& riga : righe) {
        const QStringList p = riga.split(u' ');
        // `value(3)` gives an empty string when the row has only three pieces, as issued items do,
        // where `at(3)` would be out of range.
        const bool nota = p.value(3) == u"nc";
        // Any fourth piece, "r" or "nc", makes a register item. The type stays TD01 even for "nc":
        // only the total of -10 marks the credit note. Pieces are split at single spaces, so a
        // number in these rows cannot hold one.
        ScadenzaFattura s = voceSrv(p.at(0), p.at(1) == u"-" ? QString() : p.at(1), QStringLiteral("TD01"),
                                    p.size() > 3, nota ? -10 : 10);
        s.data = QDateTime(QDate::fromString(p.at(2), Qt::ISODate), QTime(12, 0));
        out.append(s);
    }
    return out;
}

} // namespace

class TestScadenzarioService : public BackendTestCase
{
    Q_OBJECT

public:
    // The tests use the current user's id without signing up themselves, so the base class is
    // asked for a signed-in account.
    TestScadenzarioService() : BackendTestCase(Account::SignedIn) {}

private Q_SLOTS:
    // Each row changes one thing against an issued TD01 numbered 12/A of 2025. Spaces around the
    // number do not count, while its case and the year do.
    void mergeKeys_data()
    {
        QTest::addColumn<ScadenzaFattura>("a");
        QTest::addColumn<ScadenzaFattura>("b");
        QTest::addColumn<bool>("stessa");
        const ScadenzaFattura emessa = voceSrv("e1", "12/A", "TD01", false, 122);
        QTest::newRow("issued and register invoice") << emessa << voceSrv("r1", " 12/A ", "TD01", true, 122) << true;
        // Same number and same written type, but the total of -122 makes the entry a credit note,
        // which must not take the place of the invoice it corrects.
        QTest::newRow("register credit note beside the invoice")
            << emessa << voceSrv("r2", "12/A", "TD01", true, -122) << false;
        // The issued side says td04 in small letters and the register side says TD01 with a
        // negative total; both must come to the same key.
        QTest::newRow("issued and register credit notes")
            << voceSrv("e2", "12/A", "td04", false, 122) << voceSrv("r2", "12/A", "TD01", true, -122) << true;
        QTest::newRow("case of the number") << emessa << voceSrv("r3", "12/a", "TD01", true, 122) << false;
        // A number of spaces only counts as no number, so the two must not meet on an empty one.
        QTest::newRow("no numbers") << voceSrv("e4", " ", "TD01", false, 1) << voceSrv("r4", "", "TD01", true, 1)
                                    << false;
        ScadenzaFattura altroAnno = voceSrv("r5", "12/A", "TD01", true, 122);
        altroAnno.data = altroAnno.data.toDateTime().addYears(1);
        QTest::newRow("another year") << emessa << altroAnno << false;
    }
    void mergeKeys()
    {
        QFETCH(ScadenzaFattura, a);
        QFETCH(ScadenzaFattura, b);
        QTEST(ScadenzarioService::chiaveDedup(a) == ScadenzarioService::chiaveDedup(b), "stessa");
        // The exact form is fixed too: year, type, trimmed number. An empty type counts as TD01.
        QCOMPARE(ScadenzarioService::chiaveDedup(voceSrv("x", " 12/A ", "", false, 1)),
                 QStringLiteral("2025_TD01_12/A"));
        // Without a number the id is the key, which keeps unrelated unnumbered items apart.
        QCOMPARE(ScadenzarioService::chiaveDedup(voceSrv("x", "", "", false, 1)), QStringLiteral("id_x"));
    }

    void mergeKeepsOneItemPerKey_data()
    {
        QTest::addColumn<QStringList>("registro");
        QTest::addColumn<QStringList>("emesse");
        QTest::addColumn<QStringList>("attesi");
        // e1 shares the key of r2, so it takes the second position and r2 goes; r1, with no issued
        // record, stays first.
        QTest::newRow("issued invoice in its register entry's place")
            << QStringList{"r1 7 2025-02-01 r", "r2 12/A 2025-03-01 r"} << QStringList{"e1 12/A 2025-03-01"}
            << QStringList{"r1", "e1"};
        // r1 and r3 are both number 5: r3 replaces r1 where r1 stood, ahead of r2, and is not
        // added at the end.
        QTest::newRow("register twice: the later entry in the first place")
            << QStringList{"r1 5 2025-01-01 r", "r2 6 2025-01-02 r", "r3 5 2025-01-03 r"} << QStringList{}
            << QStringList{"r3", "r2"};
        // r2 takes the place of r1, so r4 moves from the fourth position of the input to the third
        // of the result. e1 must replace it there: a position remembered from the input would be
        // one too far. e2 has no entry and goes to the end.
        QTest::newRow("register twice, then others: the list closes up in order")
            << QStringList{"r1 5 2025-01-01 r", "r2 5 2025-01-02 r", "r3 6 2025-01-03 r", "r4 7 2025-01-04 r"}
            << QStringList{"e1 7 2025-01-04", "e2 8 2025-02-01"} << QStringList{"r2", "r3", "e1", "e2"};
        // The issued records are given out of date order and come out as May, April, March, after
        // the register.
        QTest::newRow("issued only: newest first")
            << QStringList{"r1 1 2025-01-01 r"} << QStringList{"e2 2 2025-03-01", "e3 3 2025-05-01", "e4 4 2025-04-01"}
            << QStringList{"r1", "e3", "e4", "e2"};
        // Taken newest first the order is e6, e7, e5. e5 has the key of e6, so it overwrites that
        // first place and e7 stays second.
        QTest::newRow("issued twice: the older in the newer's place")
            << QStringList{} << QStringList{"e5 9 2025-03-01", "e6 9 2025-05-01", "e7 8 2025-04-01"}
            << QStringList{"e5", "e7"};
        QTest::newRow("register credit note beside its invoice")
            << QStringList{"r4 3 2025-01-01 nc"} << QStringList{"e8 3 2025-01-01"} << QStringList{"r4", "e8"};
        QTest::newRow("no number: each by its id") << QStringList{"r5 - 2025-01-01 r", "r6 - 2025-01-01 r"}
                                                   << QStringList{"e9 - 2025-01-01"} << QStringList{"r5", "r6", "e9"};
        // One day apart, but the year is part of the key, so numbering that starts again in
        // January does not join two invoices.
        QTest::newRow("same number, another year")
            << QStringList{"r7 1 2024-12-31 r"} << QStringList{"e10 1 2025-01-01"} << QStringList{"r7", "e10"};
    }
    void mergeKeepsOneItemPerKey()
    {
        QFETCH(QStringList, registro);
        QFETCH(QStringList, emesse);
        QFETCH(QStringList, attesi);
        QCOMPARE(idsSrv(ScadenzarioService::unisciEmesse(vociUnione(registro), vociUnione(emesse))), attesi);
    }

    // The register holds 45,000 entries, 30,000 plus a second copy of every even one, and 30,000
    // issued records follow. Searching the result from its start for each issued record would take
    // about 450 million comparisons.
    void mergeOfAYearKeepsEveryKeyOnce()
    {
        // Every issued invoice has its register entry, and half of the register is entered twice.
        QList<ScadenzaFattura> registro;
        QList<ScadenzaFattura> emesse;
        for (int i = 0; i < 30000; ++i) {
            const QString numero = QString::number(i + 1);
            registro.append(voceSrv(QStringLiteral("r%1").arg(i), numero, QStringLiteral("TD01"), true, 10));
            // For i = 0, r0 holds "1" and d0 holds " 1". Both give one key, as does e0 with its
            // small-letter type, so one item must remain, e0, in the first place.
            if (i % 2 == 0)
                registro.append(voceSrv(QStringLiteral("d%1").arg(i), u' ' + numero, QStringLiteral("TD01"), true, 10));
            emesse.append(voceSrv(QStringLiteral("e%1").arg(i), numero, QStringLiteral("td01"), false, 10));
        }
        const QList<ScadenzaFattura> unite = ScadenzarioService::unisciEmesse(registro, emesse);
        QCOMPARE(unite.size(), 30000);
        for (int i = 0; i < unite.size(); ++i) {
            // Stops at the first wrong position and names what it holds, instead of printing two
            // lists of 30,000.
            if (unite.at(i).id() != QStringLiteral("e%1").arg(i))
                QFAIL(qPrintable(QStringLiteral("position %1 holds %2").arg(i).arg(unite.at(i).id())));
        }
    }

    // Each document stands for one rule of the selection. Seven must remain: e12, e13, e14 and e16
    // from the issued records, r12nc, rx1 and rx2 from the register.
    void receivablesMergeBothSources()
    {
        const QString em = QStringLiteral("fatture_emesse/");
        const QString reg = QStringLiteral("fatture/");
        scriviDoc(upScad(em + "e12"), emessaSrv("12/A", quandoSrv(2025, 3, 1)));
        scriviDoc(upScad(em + "e13"), emessaSrv("13", quandoSrv(2025, 5, 1)));
        // A record with no state at all still counts as in force.
        ValueMap senzaStato = emessaSrv("14", quandoSrv(2025, 2, 1));
        senzaStato.remove(u"stato");
        scriviDoc(upScad(em + "e14"), senzaStato);
        ValueMap scartata = emessaSrv("15", quandoSrv(2025, 2, 2));
        scartata.insert("stato", "scartata");
        scriviDoc(upScad(em + "e15"), scartata);
        // The state is recognised whatever its capitals.
        ValueMap maiuscola = emessaSrv("16", quandoSrv(2025, 2, 3));
        maiuscola.insert("stato", "Emessa");
        scriviDoc(upScad(em + "e16"), maiuscola);
        scriviDoc(upScad(em + "nc1"), emessaSrv("1", quandoSrv(2025, 6, 1), QStringLiteral("TD04")));
        // A payment marked as reversed takes the invoice out of what is to be collected, though
        // its state is still "emessa".
        ValueMap stornata = emessaSrv("17", quandoSrv(2025, 2, 4));
        stornata.insert("payload", ValueMap{{"pagamento", ValueMap{{"modalita", "stornato"}}}});
        scriviDoc(upScad(em + "e17"), stornata);

        scriviDoc(upScad(reg + "r12"), registroSrv(" 12/A ", quandoSrv(2025, 3, 1), 122));
        scriviDoc(upScad(reg + "r12nc"), registroSrv("12/A", quandoSrv(2025, 3, 9), -122));
        // Two entries without a number: both must stay, each under its own id.
        scriviDoc(upScad(reg + "rx1"), registroSrv("", quandoSrv(2025, 1, 3), 10));
        scriviDoc(upScad(reg + "rx2"), registroSrv("", quandoSrv(2025, 1, 4), 10));
        // With no `emessa` field the entry belongs to neither side: it is missing from the
        // receivables and from the payables below.
        ValueMap senzaLato = registroSrv("99", quandoSrv(2025, 1, 5), 10);
        senzaLato.remove(u"emessa");
        scriviDoc(upScad(reg + "r99"), senzaLato);
        scriviDoc(upScad(reg + "p1"), registroSrv("A-1", quandoSrv(2025, 1, 8), 50, false));
        scriviDoc(upScad(reg + "p2"), registroSrv("A-2", quandoSrv(2025, 7, 8), 60, false));

        auto emesse = scadenzario().watchEmesse();
        const ScadenzarioService::Elenco crediti = primoValore(*emesse);
        QCOMPARE(crediti.scartati, 0);
        QStringList ids = idsSrv(crediti.voci);
        QCOMPARE(ids.size(), 7);
        // Register first, in the order the store gave; then what only the issued records have, newest first.
        QCOMPARE(ids.mid(4), (QStringList{"e13", "e16", "e14"}));
        // The first four are compared as a set, because their order is the store's and not
        // something this test fixes.
        QCOMPARE(QSet<QString>(ids.begin(), ids.begin() + 4), (QSet<QString>{"e12", "r12nc", "rx1", "rx2"}));
        // r12 and e12 are one invoice. The issued record must win, as it carries the payload and
        // the due date, and as `inArchivio` tells later writes which collection to address.
        const ScadenzaFattura doppia = crediti.voci.at(ids.indexOf("e12"));
        QVERIFY(!doppia.inArchivio);
        QVERIFY(doppia.payload().has_value());
        QCOMPARE(doppia.scadenza.date(), QDate(2025, 4, 30));

        // Only the issued credit note is here; the register's r12nc stays among the receivables
        // with its negative total.
        auto note = scadenzario().watchNoteCredito();
        QCOMPARE(idsSrv(primoValore(*note).voci), QStringList{"nc1"});
        // Payables come newest first: July before January.
        auto passive = scadenzario().watchPassive();
        QCOMPARE(idsSrv(primoValore(*passive).voci), (QStringList{"p2", "p1"}));
    }

    void documentThatDoesNotReadIsLeftOutAndCounted()
    {
        scriviDoc(upScad("fatture_emesse/buona"), emessaSrv("1", quandoSrv(2025, 3, 1)));
        ValueMap guasta = emessaSrv("2", quandoSrv(2025, 3, 2));
        // Text where a number is expected makes the document unreadable; it must not come out as
        // an invoice with a total of zero.
        guasta.insert("totale", "cento");
        scriviDoc(upScad("fatture_emesse/guasta"), guasta);
        ValueMap registroGuasto = registroSrv("3", quandoSrv(2025, 3, 3), 10);
        // The same the other way round, a number where text is expected, on the register side. The
        // count of 2 below therefore covers both collections.
        registroGuasto.insert("contropartePiva", 123);
        scriviDoc(upScad("fatture/guasta"), registroGuasto);
        // Not in force: neither read nor counted, whatever it holds.
        ValueMap annullata = emessaSrv("4", quandoSrv(2025, 3, 4));
        annullata.insert("stato", "annullata");
        annullata.insert("totale", "cento");
        scriviDoc(upScad("fatture_emesse/annullata"), annullata);
        auto stream = scadenzario().watchEmesse();
        const ScadenzarioService::Elenco e = primoValore(*stream);
        QCOMPARE(idsSrv(e.voci), QStringList{"buona"});
        QCOMPARE(e.scartati, 2);
    }

    void markPaidAndReopen_data()
    {
        QTest::addColumn<bool>("inArchivio");
        QTest::newRow("issued record") << false;
        QTest::newRow("register entry") << true;
    }
    void markPaidAndReopen()
    {
        QFETCH(bool, inArchivio);
        const QString path = upScad(inArchivio ? QStringLiteral("fatture/f1") : QStringLiteral("fatture_emesse/f1"));
        ValueMap doc = inArchivio ? registroSrv("1", quandoSrv(2025, 3, 1), 100)
                                  : emessaSrv("1", quandoSrv(2025, 3, 1));
        // 500 is more than either total, 122 or 100, so after the reopening only the `riaperta`
        // mark can keep the invoice from being settled.
        doc.insert("acconti", ValueList{ValueMap{{"data", quandoSrv(2025, 3, 5)}, {"importo", 500}}});
        scriviDoc(path, doc);
        TestWait::waitFor(scadenzario().segnaPagataById(QStringLiteral("f1"), true, inArchivio));
        ValueMap stored = *leggiDoc(path);
        QCOMPARE(stored.value(u"pagata").toBool(), true);
        QCOMPARE(stored.value(u"riaperta").toBool(), false);
        // The payment date comes from the test's own clock, so it can be compared exactly;
        // `updatedAt` is checked only for its kind.
        QCOMPARE(stored.value(u"dataPagamento").toDateTime(), f.clock->now());
        QVERIFY(stored.value(u"updatedAt").isTimestamp());
        TestWait::waitFor(scadenzario().segnaPagataById(QStringLiteral("f1"), false, inArchivio));
        stored = *leggiDoc(path);
        QCOMPARE(stored.value(u"pagata").toBool(), false);
        QCOMPARE(stored.value(u"riaperta").toBool(), true);
        // The field must still be there and hold null: testing for null alone might not tell it
        // from a field that was removed.
        QVERIFY(stored.contains(u"dataPagamento") && stored.value(u"dataPagamento").isNull());
        QCOMPARE(stored.value(u"acconti").toList().size(), 1);
        // Reopened: not settled though the partial payments cover the total.
        const ScadenzaFattura s = inArchivio ? ScadenzaFattura::fromEmessaImportata("f1", stored)
                                             : ScadenzaFattura::fromEmessaRaw("f1", stored);
        QVERIFY(!s.saldata());
    }

    void partialPaymentsSettleAndUnsettle()
    {
        const QString path = upScad(QStringLiteral("fatture_emesse/f2"));
        ValueMap doc = emessaSrv("2", quandoSrv(2025, 3, 1));
        doc.insert("totale", 100);
        scriviDoc(path, doc);
        auto stream = scadenzario().watchEmesse();
        QList<ScadenzarioService::Elenco> valori;
        // Declared after `valori`, so it is destroyed first: the callback's context ends before
        // the list the callback writes to.
        QObject ctx;
        stream->onValue(&ctx, [&](const ScadenzarioService::Elenco& v) { valori << v; });
        // Waits for the unsettled state first, so that the later change can only come from the
        // write.
        QTRY_COMPARE(valori.size(), 1);
        QVERIFY(!valori.last().voci.first().saldata());

        const QDateTime dopo(QDate(2025, 4, 2), QTime(9, 0));
        // Given latest first, with a sum of 99.996 against a total of 100. That must still settle
        // the invoice, and the payments must be stored by date, 20 March before 2 April.
        const QList<Acconto> acconti{Acconto{dopo, 39.996, QStringLiteral(" saldo ")},
                                     Acconto{QDateTime(QDate(2025, 3, 20), QTime(9, 0)), 60, std::nullopt}};
        TestWait::waitFor(scadenzario().salvaAccontiById(acconti, QStringLiteral("f2"), false, 100));
        ValueMap stored = *leggiDoc(path);
        QCOMPARE(stored.value(u"pagata").toBool(), true);
        QCOMPARE(stored.value(u"riaperta").toBool(), false);
        // The payment date is that of the latest payment, not the moment of the write.
        QCOMPARE(stored.value(u"dataPagamento").toDateTime(), dopo);
        const ValueList salvati = stored.value(u"acconti").toList();
        QCOMPARE(salvati.size(), 2);
        QCOMPARE(salvati.at(0).toMap().value(u"importo").toDouble(), 60.0);
        // A missing note leaves no field behind, and a note that is present is stored without its
        // outer spaces.
        QVERIFY(!salvati.at(0).toMap().contains(u"nota"));
        QCOMPARE(salvati.at(1).toMap().value(u"nota").toString(), QStringLiteral("saldo"));
        // The open list follows the write.
        QTRY_VERIFY(valori.size() >= 2 && valori.last().voci.first().saldata());

        // Marked paid by hand, then saved with 60 of 100: saving the payments works the mark out
        // again, so the invoice is open once more and its date is null.
        TestWait::waitFor(scadenzario().segnaPagataById(QStringLiteral("f2"), true, false));
        TestWait::waitFor(scadenzario().salvaAccontiById({acconti.at(1)}, QStringLiteral("f2"), false, 100));
        stored = *leggiDoc(path);
        QCOMPARE(stored.value(u"pagata").toBool(), false);
        QVERIFY(stored.value(u"dataPagamento").isNull());
        // An empty list replaces the stored payments, it does not leave them as they were.
        TestWait::waitFor(scadenzario().salvaAccontiById({}, QStringLiteral("f2"), false, 100));
        stored = *leggiDoc(path);
        QCOMPARE(stored.value(u"pagata").toBool(), false);
        QVERIFY(stored.value(u"acconti").toList().isEmpty());
        QVERIFY(stored.value(u"dataPagamento").isNull());
    }

    void failedWritesReachTheCallerAndChangeNothing()
    {
        const QString path = upScad(QStringLiteral("fatture_emesse/f3"));
        scriviDoc(path, emessaSrv("3", quandoSrv(2025, 3, 1)));
        // Taken before the failures and compared whole at the end, so even a changed `updatedAt`
        // would show.
        const ValueMap prima = *leggiDoc(path);
        // One scripted answer serves both writes below, so it is removed only after the second has
        // failed.
        f.proxy->script("PATCH", "fatture_emesse/f3",
                        RecordingProxy::Reply{503, "{\"error\":{\"status\":\"UNAVAILABLE\"}}"});
        QVERIFY_THROWS_EXCEPTION(RestFirestoreException,
                                 TestWait::waitFor(scadenzario().segnaPagataById(QStringLiteral("f3"), true, false)));
        const QList<Acconto> acconti{Acconto{QDateTime(QDate(2025, 4, 1), QTime(9, 0)), 122, std::nullopt}};
        QVERIFY_THROWS_EXCEPTION(RestFirestoreException,
                                 TestWait::waitFor(
                                     scadenzario().salvaAccontiById(acconti, QStringLiteral("f3"), false, 122)));
        f.proxy->clearScripts();
        QCOMPARE(*leggiDoc(path), prima);
    }

    void signedOutGivesOneEmptyList()
    {
        TestWait::waitFor(RestBackend::instance().auth().signOut());
        auto stream = scadenzario().watchEmesse();
        // Counted after the sign-out, whose own requests must not enter the comparison: the empty
        // list has to come without asking the backend.
        const int prima = f.proxy->requests.size();
        const ScadenzarioService::Elenco e = primoValore(*stream);
        QVERIFY(e.voci.isEmpty());
        QCOMPARE(f.proxy->requests.size(), prima);
    }
};

QTEST_MAIN(TestScadenzarioService)
#include "test_scadenzario_service.moc"
