// The client registry over the local backend.
#include "support/backend_test_case.h"
#include "support/service_test.h"

#include "backend/rest_exceptions.h"
#include "services/anagrafica/clienti_service.h"
#include "services/comuni/messaggio_errore.h"

#include <QTest>

namespace {

// The collection belongs to the signed-in user, and the uid is read at each call, so a test must
// sign up before using it.
QString clientiPath()
{
    return QStringLiteral("users/") + uidCorrente() + QStringLiteral("/clienti_anagrafica");
}

// Writes straight to the database and bypasses ClientiService. That lets a test store what the
// service would not, such as untrimmed text, unknown fields or a number where text belongs.
QString aggiungi(const ValueMap& data)
{
    return TestWait::waitFor(fiscalDb().addDoc(clientiPath(), data));
}

// Builds the customer block of an invoice as the upsert receives it. The VAT number and the tax
// code stay unset unless given, which differs from passing an empty string; the nation and the
// recipient code get defaults.
ClienteFattura blocco(const QString& nome, std::optional<QString> piva = {}, std::optional<QString> cf = {})
{
    ClienteFattura c;
    c.denominazione = nome;
    c.piva = std::move(piva);
    c.codiceFiscale = std::move(cf);
    c.nazione = QStringLiteral("IT");
    c.codiceDestinatario = QStringLiteral("0000000");
    return c;
}

// Reads the whole collection without an order. The tests use it mainly to count documents, which
// shows whether a save updated one or created another.
QList<ValueMap> tutti()
{
    return TestWait::waitFor(fiscalDb().query(clientiPath()));
}

} // namespace

class TestClientiService : public BackendTestCase
{
    Q_OBJECT

private Q_SLOTS:
    // Text is trimmed, the nation and the province are put in capitals, and an empty recipient
    // code becomes the default: " de " is stored as "DE", "mi" as "MI" and "" as "0000000".
    void savedFormIsNormalised()
    {
        f.signUp();
        ClienteAnagrafica c;
        c.denominazione = QStringLiteral(" Alfa ");
        c.piva = QStringLiteral("  ");
        c.nazione = QStringLiteral(" de ");
        c.codiceDestinatario = QString();
        c.provincia = QStringLiteral("mi");
        const QString id = TestWait::waitFor(ClientiService::instance().salvaCliente(c));
        QVERIFY(!id.isEmpty());
        const ValueMap doc = *leggiDoc(clientiPath() + u'/' + id);
        // A blank optional is written as an explicit null. The key is checked as well, because the
        // value alone might not tell a stored null from a field that was never written.
        QVERIFY(doc.contains(u"piva") && doc.value(u"piva").isNull());
        QCOMPARE(doc.value(u"nazione"), Value("DE"));
        QCOMPARE(doc.value(u"codiceDestinatario"), Value("0000000"));
        QCOMPARE(doc.value(u"provincia"), Value("MI"));
        QCOMPARE(doc.value(u"denominazione"), Value("Alfa"));
        QVERIFY(doc.value(u"createdAt").isTimestamp());
        // A new document gets only createdAt. updatedAt appears with the first update, as the next
        // test shows.
        QVERIFY(!doc.contains(u"updatedAt"));
    }

    void saveWithAnIdUpdatesThatDocument()
    {
        f.signUp();
        // "extra" is a field the client form does not handle. It must survive the save, which
        // shows that an update merges into the document instead of replacing it.
        const QString id = aggiungi({{"denominazione", "Beta"}, {"email", "beta@example.com"}, {"extra", "tenuto"}});
        // The form starts from the stored document, so its untouched fields go back with their old
        // values. Because a blank clears what is stored, saving a half-filled client under an
        // existing id would erase data.
        ClienteAnagrafica c = ClienteAnagrafica::fromDoc(id, *leggiDoc(clientiPath() + u'/' + id));
        c.telefono = QStringLiteral("0212345");
        c.email.reset();
        QCOMPARE(TestWait::waitFor(ClientiService::instance().salvaCliente(c)), id);
        const ValueMap doc = *leggiDoc(clientiPath() + u'/' + id);
        QVERIFY(doc.value(u"updatedAt").isTimestamp());
        QVERIFY(doc.value(u"email").isNull()); // a blank optional clears what was stored
        QCOMPARE(doc.value(u"telefono"), Value("0212345"));
        QCOMPARE(doc.value(u"extra"), Value("tenuto"));
        QCOMPARE(tutti().size(), 1);
    }

    void streamIsOrderedByNameAndFollowsWrites()
    {
        f.signUp();
        // Added in reverse order, so the sorted result cannot come from the order of insertion.
        aggiungi({{"denominazione", "Gamma"}});
        aggiungi({{"denominazione", "Alfa"}});
        auto stream = ClientiService::instance().watchClienti();
        QList<QStringList> visti;
        // Declared after visti, so it is destroyed before it: the callback is bound to this object
        // and writes into that list.
        QObject ctx;
        stream->onValue(&ctx, [&](const QList<ClienteAnagrafica>& l) {
            QStringList nomi;
            for (const ClienteAnagrafica& c : l)
                nomi << c.denominazione;
            visti << nomi;
        });
        // Snapshots arrive through the event loop, so the test waits for each one before looking
        // at its content.
        QTRY_COMPARE(visti.size(), 1);
        QCOMPARE(visti.first(), (QStringList{"Alfa", "Gamma"}));
        ClienteAnagrafica nuovo;
        nuovo.denominazione = QStringLiteral("Beta");
        TestWait::waitFor(ClientiService::instance().salvaCliente(nuovo));
        QTRY_COMPARE(visti.size(), 2);
        QCOMPARE(visti.last(), (QStringList{"Alfa", "Beta", "Gamma"}));
        // nuovo still has no id, because the first save returned it without changing the argument.
        // This save therefore creates a second "Beta", and deleting the returned id must leave the
        // first one in the list.
        const QString id = TestWait::waitFor(ClientiService::instance().salvaCliente(nuovo));
        TestWait::waitFor(ClientiService::instance().eliminaCliente(id));
        QTRY_COMPARE(visti.last(), (QStringList{"Alfa", "Beta", "Gamma"}));
    }

    void lookupsByVatNumberOrTaxCode()
    {
        f.signUp();
        aggiungi({{"denominazione", "Solo PEC"}, {"piva", "111"}, {"pec", " solo@pec.it "}, {"email", nullptr}});
        aggiungi({{"denominazione", "Con email"},
                  {"piva", "222"},
                  {"codiceFiscale", "CF2"},
                  {"email", " mail@example.com "},
                  {"pec", "p@pec.it"},
                  {"telefono", " 333 "}});
        aggiungi({{"denominazione", "Per CF"}, {"codiceFiscale", "CF3"}, {"email", "cf3@example.com"}});
        using O = std::optional<QString>;
        QCOMPARE(TestWait::waitFor(ClientiService::instance().emailCliente(O(), O(" 111 "))), O("solo@pec.it"));
        // The two keys point to different clients. The VAT number wins, so the answer comes from
        // "Con email" and not from "Per CF".
        QCOMPARE(TestWait::waitFor(ClientiService::instance().emailCliente(O("CF3"), O("222"))), O("mail@example.com"));
        QCOMPARE(TestWait::waitFor(ClientiService::instance().emailCliente(O("CF3"), O())), O("cf3@example.com"));
        QCOMPARE(TestWait::waitFor(ClientiService::instance().emailCliente(O("CF3"), O("999"))), O());
        QCOMPARE(TestWait::waitFor(ClientiService::instance().pecCliente(O(), O("222"))), O("p@pec.it"));
        // The fallback works one way only: this client has an e-mail but no PEC, and the e-mail is
        // not offered as one.
        QCOMPARE(TestWait::waitFor(ClientiService::instance().pecCliente(O("CF3"), O())), O());
        QCOMPARE(TestWait::waitFor(ClientiService::instance().telefonoCliente(O(), O("222"))), O("333"));

        // Blank keys must not reach the backend, so the number of queries is taken before the call
        // and must be the same after it.
        const int queries = f.proxy->count(":runQuery");
        QCOMPARE(TestWait::waitFor(ClientiService::instance().emailCliente(O(" "), O("  "))), O());
        QCOMPARE(f.proxy->count(":runQuery"), queries);
    }

    void upsertWithABlankNameWritesNothing()
    {
        f.signUp();
        // The VAT number alone is not enough: without a name there is nothing to list the client
        // under, so the block is ignored without an error.
        TestWait::waitFor(
            ClientiService::instance().upsertDaFattura(blocco(QStringLiteral("   "), QStringLiteral("123"))));
        QVERIFY(tutti().isEmpty());
    }

    void upsertMatchesByExactNameOrCreates()
    {
        f.signUp();
        // Neither side has a VAT number or a tax code, so the name is what is left to match on.
        const QString id = aggiungi({{"denominazione", "Delta"}, {"fonte", "xml"}, {"indirizzo", "Via Uno"}});
        TestWait::waitFor(ClientiService::instance().upsertDaFattura(blocco(QStringLiteral(" Delta "))));
        QCOMPARE(tutti().size(), 1);
        const ValueMap aggiornato = *leggiDoc(clientiPath() + u'/' + id);
        QVERIFY(aggiornato.value(u"updatedAt").isTimestamp());
        // The source belongs to whoever created the client. A later invoice updates the document
        // but leaves "xml" in place, and the blank address does not erase "Via Uno".
        QCOMPARE(aggiornato.value(u"fonte"), Value("xml"));
        QCOMPARE(aggiornato.value(u"indirizzo"), Value("Via Uno"));

        // Names are trimmed before they are compared, but case counts: " Delta " found the stored
        // client, while "delta" creates a second one with "manuale" as its source.
        TestWait::waitFor(ClientiService::instance().upsertDaFattura(blocco(QStringLiteral("delta"))));
        const QList<ValueMap> dopo = tutti();
        QCOMPARE(dopo.size(), 2);
        for (const ValueMap& c : dopo) {
            if (c.value(u"denominazione") == Value("delta")) {
                QCOMPARE(c.value(u"fonte"), Value("manuale"));
                QVERIFY(c.value(u"createdAt").isTimestamp());
            }
        }
    }

    void upsertKeepsWhatTheInvoiceLeftBlank()
    {
        f.signUp();
        const QString id = aggiungi({{"denominazione", "Epsilon"},
                                     {"piva", "01234567890"},
                                     {"codiceFiscale", "EPSCF"},
                                     {"indirizzo", "Via Due 2"},
                                     {"cap", "20100"},
                                     {"comune", "Milano"},
                                     {"provincia", "MI"},
                                     {"pec", "eps@pec.it"},
                                     {"email", "eps@example.com"},
                                     {"telefono", "02 1"},
                                     {"fonte", "company"}});
        // The VAT number here is an empty string inside a filled optional, and it must count as
        // absent. The match then goes by the trimmed tax code, since the new name would find
        // nothing.
        ClienteFattura c = blocco(QStringLiteral("Epsilon nuova"), QString(), QStringLiteral(" EPSCF "));
        c.indirizzo = QStringLiteral("  ");
        c.comune = QStringLiteral("Monza");
        c.provincia = QStringLiteral("mb");
        TestWait::waitFor(ClientiService::instance().upsertDaFattura(c));
        const ValueMap doc = *leggiDoc(clientiPath() + u'/' + id);
        QCOMPARE(tutti().size(), 1);
        QCOMPARE(doc.value(u"denominazione"), Value("Epsilon nuova"));
        // An invoice without a VAT number says nothing about it: the stored one stays.
        QCOMPARE(doc.value(u"piva"), Value("01234567890"));
        QCOMPARE(doc.value(u"codiceFiscale"), Value("EPSCF"));
        QCOMPARE(doc.value(u"indirizzo"), Value("Via Due 2"));
        // Each field is judged on its own. The invoice gives a town but no postcode, so "20100"
        // stays although the town changes from Milano to Monza.
        QCOMPARE(doc.value(u"cap"), Value("20100"));
        QCOMPARE(doc.value(u"comune"), Value("Monza"));
        QCOMPARE(doc.value(u"provincia"), Value("MB"));
        QCOMPARE(doc.value(u"pec"), Value("eps@pec.it"));
        QCOMPARE(doc.value(u"email"), Value("eps@example.com"));
        QCOMPARE(doc.value(u"telefono"), Value("02 1"));
        QCOMPARE(doc.value(u"fonte"), Value("company"));
    }

    void upsertMatchesByVatNumberFirst()
    {
        f.signUp();
        // Two stored clients fit the same invoice, one by VAT number and one by tax code. The
        // first must be updated and the count must stay at two.
        const QString perPiva = aggiungi({{"denominazione", "Zeta"}, {"piva", "555"}});
        aggiungi({{"denominazione", "Zeta CF"}, {"codiceFiscale", "ZCF"}});
        ClienteFattura c = blocco(QStringLiteral("Zeta srl"), QStringLiteral("555"), QStringLiteral("ZCF"));
        c.nazione = QString();
        TestWait::waitFor(ClientiService::instance().upsertDaFattura(c));
        const ValueMap doc = *leggiDoc(clientiPath() + u'/' + perPiva);
        QCOMPARE(doc.value(u"denominazione"), Value("Zeta srl"));
        QCOMPARE(doc.value(u"codiceFiscale"), Value("ZCF"));
        // The invoice's nation is blank and the stored client has none to keep, so the default is
        // written.
        QCOMPARE(doc.value(u"nazione"), Value("IT"));
        QCOMPARE(tutti().size(), 2);
    }

    // Without a session, reads give empty results and the upsert does nothing. Saving, deleting
    // and importing, which a user asks for directly, fail with NO_SESSION.
    void signedOut()
    {
        auto stream = ClientiService::instance().watchClienti();
        // The stream has to emit an empty list. If it stayed silent, a screen waiting for its
        // first value would never leave its loading state.
        QVERIFY(primoValore(*stream).isEmpty());
        using O = std::optional<QString>;
        QCOMPARE(TestWait::waitFor(ClientiService::instance().emailCliente(O(), O("111"))), O());
        QCOMPARE(TestWait::waitFor(ClientiService::instance().telefonoCliente(O(), O("111"))), O());
        TestWait::waitFor(ClientiService::instance().upsertDaFattura(blocco(QStringLiteral("Nessuno"))));
        const auto e = failureOf<RestAuthException>(ClientiService::instance().salvaCliente(ClienteAnagrafica()));
        QVERIFY(e);
        QCOMPARE(e->message(), QStringLiteral("NO_SESSION"));
        QVERIFY(failureOf<RestAuthException>(ClientiService::instance().eliminaCliente(QStringLiteral("x"))));
        QVERIFY(failureOf<RestAuthException>(ClientiService::instance().importaDaFic()));
    }

    void importFromFattureInCloud()
    {
        f.signUp();
        // The unscripted call reaches the local backend, where the new user has no linked account,
        // so the refusal and its code are the backend's own.
        const auto e = failureOf<RestFunctionsException>(ClientiService::instance().importaDaFic());
        QVERIFY(e);
        QVERIFY(e->message().contains(QStringLiteral("non collegato")));
        QCOMPARE(e->code(), std::optional<QString>("failed-precondition"));

        // The count arrives as a JSON number and is cut to an integer: 3.7 gives 3, where rounding
        // would give 4. A missing count reads as 0, but an answer that is no map at all is an
        // error.
        f.proxy->script("POST", "ficImportClients", risultato(ValueMap{{"importati", 3.7}}), 1);
        QCOMPARE(TestWait::waitFor(ClientiService::instance().importaDaFic()), 3);
        f.proxy->script("POST", "ficImportClients", risultato(ValueMap{}), 1);
        QCOMPARE(TestWait::waitFor(ClientiService::instance().importaDaFic()), 0);
        f.proxy->script("POST", "ficImportClients", risultato(5), 1);
        QVERIFY(failureOf<RestFunctionsException>(ClientiService::instance().importaDaFic()));
    }

    void unreadableStoredClientEndsTheStream()
    {
        f.signUp();
        // The postcode is stored as a number where the model expects text. One such document makes
        // the stream fail as a whole; it is not left out of the list.
        aggiungi({{"denominazione", "Eta"}, {"cap", 20100}});
        auto stream = ClientiService::instance().watchClienti();
        bool failed = false;
        try {
            primoValore(*stream);
        } catch (const std::exception&) {
            failed = true;
        }
        QVERIFY(failed);
    }
    // The write lands but its answer never comes: the time-out says the outcome
    // is unknown, and the retry under the same id leaves one client, not two.
    void retryAfterAnUnheardCreateRewritesTheSameClient()
    {
        f.signUp();
        // The id is made on the client before anything is sent, so the caller can keep it and
        // repeat the save under the same document.
        const QString id = ClientiService::nuovoIdCliente();
        QCOMPARE(id.size(), 20);
        QVERIFY(id != ClientiService::nuovoIdCliente());
        ClienteAnagrafica c;
        c.denominazione = QStringLiteral("Lenta srl");
        // Only one request is treated this way, so the retry below reaches the backend and gets
        // its answer back.
        f.proxy->script("PATCH", "/clienti_anagrafica/" + id.toLatin1(), RecordingProxy::Reply{.forwardSilently = true},
                        1);
        const auto failure = failureOf<RestTimeoutException>(ClientiService::instance().creaCliente(id, c));
        QVERIFY(failure);
        // A time-out counts as an uncertain outcome, and the text shown to the user must then ask
        // for a check before another attempt, without naming the exception.
        QVERIFY(MessaggioErrore::esitoIncerto(*failure));
        const QString testo = MessaggioErrore::perUtente(*failure, QStringLiteral("Salvataggio non riuscito"), "test");
        QVERIFY2(testo.contains(QStringLiteral("potrebbe essere stato salvato: controlla prima di riprovare")),
                 qPrintable(testo));
        QVERIFY(!testo.contains(QStringLiteral("Exception")));
        QVERIFY(leggiDoc(clientiPath() + u'/' + id)); // it did land

        // The retry carries a phone number that the first attempt lacked. Finding it in the only
        // row shows that the second write took effect and was not dropped as a repeat.
        c.telefono = QStringLiteral("02 1234");
        QCOMPARE(TestWait::waitFor(ClientiService::instance().creaCliente(id, c)), id);
        const QList<ValueMap> righe = tutti();
        QCOMPARE(righe.size(), 1);
        QCOMPARE(righe.first().value(u"telefono"), Value("02 1234"));
        QVERIFY(righe.first().value(u"createdAt").isTimestamp());
    }

    void errorsReadAsSentences_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("frase");
        QTest::newRow("refused") << 403 << QStringLiteral("non lo consente");
        QTest::newRow("server error") << 500 << QStringLiteral("ha rifiutato l'operazione");
    }

    void errorsReadAsSentences()
    {
        QFETCH(int, status);
        QFETCH(QString, frase);
        f.signUp();
        const QByteArray corpo = "{\"error\":{\"code\":" + QByteArray::number(status) + "}}";
        // salvaCliente picks the id itself for a new client, so the script can name only the part
        // of the path that comes before it.
        f.proxy->script("PATCH", "/clienti_anagrafica/", RecordingProxy::Reply{status, corpo}, 1);
        ClienteAnagrafica c;
        c.denominazione = QStringLiteral("Rifiutata");
        QString testo;
        // The exception type is left open because only the sentence matters. If nothing is thrown,
        // testo stays empty and the check on its beginning fails.
        try {
            TestWait::waitFor(ClientiService::instance().salvaCliente(c));
        } catch (const std::exception& e) {
            // An answer did arrive, so the outcome is known even though it is a refusal. Only a
            // missing answer is uncertain.
            QVERIFY(!MessaggioErrore::esitoIncerto(e));
            testo = MessaggioErrore::perUtente(e, QStringLiteral("Salvataggio non riuscito"), "test");
        }
        QVERIFY2(testo.startsWith(QStringLiteral("Salvataggio non riuscito: ")) && testo.contains(frase),
                 qPrintable(testo));
        QVERIFY(!testo.contains(QStringLiteral("Exception")) && !testo.contains(QStringLiteral("error")));
    }

    void completionFillsOnlyBlanks_data()
    {
        QTest::addColumn<QString>("codice");
        QTest::addColumn<QString>("indirizzo");
        QTest::addColumn<QString>("codiceAtteso");
        QTest::addColumn<QString>("indirizzoAtteso");
        // "0000000" counts as blank here: it is the default recipient code, so the register's
        // "SANDBX1" may replace it. In the second row the held code and address differ from the
        // register's and must stay.
        QTest::newRow("blanks") << QStringLiteral("0000000") << QString() << QStringLiteral("SANDBX1")
                                << QStringLiteral("Via dell'Esempio 12");
        QTest::newRow("held values stay") << QStringLiteral("ABC1234") << QStringLiteral("Via Mia 3")
                                          << QStringLiteral("ABC1234") << QStringLiteral("Via Mia 3");
    }

    void completionFillsOnlyBlanks()
    {
        QFETCH(QString, codice);
        QFETCH(QString, indirizzo);
        QFETCH(QString, codiceAtteso);
        QFETCH(QString, indirizzoAtteso);
        f.signUp();
        // Shares its VAT number with "Lumen" but already has a PEC, so it is no candidate. The
        // client without a VAT number, added further down, is left out because it has no number to
        // look up.
        const QString conPec = aggiungi({{"denominazione", "Ha PEC"}, {"piva", "09876543217"}, {"pec", "x@pec.it"}});
        const QString lumen = aggiungi({{"denominazione", "Lumen"},
                                        {"piva", "09876543217"},
                                        {"codiceDestinatario", codice},
                                        {"indirizzo", indirizzo}});
        const QString ignota = aggiungi({{"denominazione", "Ignota"}, {"piva", "11111111115"}});
        aggiungi({{"denominazione", "Senza P.IVA"}, {"codiceFiscale", "RSSMRA80A01H501U"}});

        auto stream = ClientiService::instance().watchClienti();
        const QList<ClienteAnagrafica> candidati = ClientiService::daCompletare(primoValore(*stream));
        QStringList ids;
        for (const ClienteAnagrafica& c : candidati)
            ids << c.id;
        // Document ids do not follow the order of creation, so both lists are sorted and compared
        // as sets.
        ids.sort();
        QStringList attesi{lumen, ignota};
        attesi.sort();
        QCOMPARE(ids, attesi);
        QVERIFY(!ids.contains(conPec));

        const EsitoCompletamento esito = TestWait::waitFor(ClientiService::instance().completaDaRegistro(candidati));
        // Two candidates go in: "Lumen" is updated and gains a PEC, "Ignota" is not in the
        // register. The counts are the same in both rows, because adding the PEC is an update even
        // when the code and the address stay.
        QCOMPARE(esito.aggiornati, 1);
        QCOMPARE(esito.pecTrovate, 1);
        QCOMPARE(esito.nonTrovati, 1);
        const ValueMap doc = *leggiDoc(clientiPath() + u'/' + lumen);
        QCOMPARE(doc.value(u"codiceDestinatario"), Value(codiceAtteso));
        QCOMPARE(doc.value(u"indirizzo"), Value(indirizzoAtteso));
        QCOMPARE(doc.value(u"pec"), Value("lumenprova@pec-esempio.it"));
        QCOMPARE(doc.value(u"denominazione"), Value("Lumen")); // the name is never the register's
    }
};

QTEST_GUILESS_MAIN(TestClientiService)
#include "test_clienti_service.moc"
