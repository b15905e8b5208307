// The issued-invoice records over the local backend: ids, the write sequence and the stream.
#include "support/backend_test_case.h"
#include "support/service_test.h"

#include "backend/rest_exceptions.h"
#include "core/models/fattura_doc.h"
#include "platform/clock.h"
#include "services/documenti/documenti_service.h"
#include "services/fatture/fatture_emesse_service.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// Feeds issue data to the service and reads the stored documents back to see what each step left
// behind. A test fills the data with emissione(), and emetti() runs the whole sequence: the issued
// record comes first, then the optional register entry, with the customer registry and the linked
// document after it. The steps are separate writes, so a failure midway leaves the earlier ones in
// place. All the tests but the signed-out one must call f.signUp() first, and their document
// counts rely on that account starting empty.
QList<ValueMap> righe(const QString& collection)
{
    return TestWait::waitFor(fiscalDb().query(percorsoUtente(collection)));
}

// Built in local time, as no time zone is given. A fixed value lets stored dates be compared
// exactly.
const QDateTime kData(QDate(2026, 3, 3), QTime(11, 0));

// A complete invoice that tests alter field by field. The number also goes into the payload, and
// the series sets both the id prefix and the document type.
DatiEmissione emissione(const QString& numero, const QString& serie = QStringLiteral("fatture"))
{
    DatiEmissione d;
    d.cliente.denominazione = QStringLiteral("Cliente Uno");
    d.cliente.piva = QStringLiteral("01234567890");
    d.cliente.nazione = QStringLiteral("IT");
    d.cliente.codiceDestinatario = QStringLiteral("0000000");
    d.clienteNome = QStringLiteral("Cliente Uno");
    // With the tax of 22.022 the sum is 122.122, so the stored total of 122.12 shows that it is
    // rounded to cents.
    d.imponibile = 100.1;
    d.imposta = 22.022;
    d.data = kData;
    d.numero = numero;
    d.payload = ValueMap{{"numero", numero}, {"righe", ValueList{}}};
    d.rispostaSdi = ValueMap{{"uuid", "abc"}};
    d.sdiStatus = QStringLiteral("inviata");
    d.serie = serie;
    // Credit notes are TD04; any other series falls back to TD01.
    d.tipoDocumento = serie == u"note_credito" ? QStringLiteral("TD04") : QStringLiteral("TD01");
    return d;
}

QString emetti(const DatiEmissione& d)
{
    // Registration gives no id when nobody is signed in. Turning that into an empty string makes
    // an id comparison fail plainly, without reading an empty optional.
    return TestWait::waitFor(FattureEmesseService::instance().registraEmissione(d)).value_or(QString());
}

} // namespace

// Unlike the other fixture, this one starts without an account, which signedOutWritesNothing()
// depends on.
class TestFattureEmesseService : public BackendTestCase
{
    Q_OBJECT

private Q_SLOTS:
    void issuedInvoiceRecord()
    {
        f.signUp();
        // A slash would split a Firestore path into further segments, so the id turns it into a
        // dash: "2026/15" becomes "fatture_2026_2026-15". The record's own number keeps the slash.
        DatiEmissione d = emissione(QStringLiteral("2026/15"));
        d.attivitaId = QStringLiteral("formazione");
        d.pagata = true;
        d.dataPagamento = kData.addDays(1);
        QCOMPARE(emetti(d), QStringLiteral("fatture_2026_2026-15"));
        const ValueMap r = *leggiDoc(percorsoUtente(QStringLiteral("fatture_emesse/fatture_2026_2026-15")));
        QCOMPARE(r.value(u"totale"), Value(122.12));
        QCOMPARE(r.value(u"imponibile"), Value(100.1));
        QCOMPARE(r.value(u"numero"), Value("2026/15"));
        QCOMPARE(r.value(u"tipoDocumento"), Value("TD01"));
        QCOMPARE(r.value(u"attivitaId"), Value("formazione"));
        QCOMPARE(r.value(u"sdiStatus"), Value("inviata"));
        QCOMPARE(r.value(u"rispostaSdi"), Value(ValueMap{{"uuid", "abc"}}));
        QCOMPARE(r.value(u"payload"), Value(d.payload));
        QCOMPARE(r.value(u"pagata"), Value(true));
        // The payment date is stored as a timestamp value, not as text.
        QCOMPARE(r.value(u"dataPagamento"), Value(RestTimestamp::fromDateTime(kData.addDays(1))));
        // A new record carries no state at all. The stream has to read that absence as "in force",
        // which issuedStreamKeepsOnlyInvoicesInForce() checks.
        QVERIFY(!r.contains(u"stato"));
        // Without a register entry nothing goes to `fatture`; the customer joins the registry.
        QVERIFY(righe(QStringLiteral("fatture")).isEmpty());
        const QList<ValueMap> clienti = righe(QStringLiteral("clienti_anagrafica"));
        QCOMPARE(clienti.size(), 1);
        QCOMPARE(clienti.first().value(u"piva"), Value("01234567890"));
    }

    void issuedInvoiceIds_data()
    {
        QTest::addColumn<QString>("serie");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("id");
        // Outer blanks are dropped and the inner run of two becomes a single dash, giving "A-B".
        QTest::newRow("blanks") << "fatture"
                                << " A  B "
                                << "fatture_2026_A-B";
        // Without a placeholder the id would end in a bare underscore.
        QTest::newRow("empty") << "fatture"
                               << ""
                               << "fatture_2026_senza-numero";
        // The series is part of the id, so invoice 7 and credit note 7 of the same year do not
        // meet.
        QTest::newRow("credit note") << "note_credito"
                                     << "7"
                                     << "note_credito_2026_7";
    }

    void issuedInvoiceIds()
    {
        QFETCH(QString, serie);
        QFETCH(QString, numero);
        QFETCH(QString, id);
        f.signUp();
        QCOMPARE(emetti(emissione(numero, serie)), id);
        // Reads the document at the expected path, so the returned id is also proved to be where
        // the record was written.
        QVERIFY(leggiDoc(percorsoUtente(QStringLiteral("fatture_emesse/") + id)));
    }

    void reissuingWritesTheSameDocument()
    {
        f.signUp();
        emetti(emissione(QStringLiteral("9")));
        // Blanks around the number do not make it another invoice. " 9 " matches the stored "9",
        // so the record is updated in place and gets no "_2" suffix.
        DatiEmissione d = emissione(QStringLiteral(" 9 "));
        d.sdiStatus = QStringLiteral("consegnata");
        QCOMPARE(emetti(d), QStringLiteral("fatture_2026_9"));
        QCOMPARE(righe(QStringLiteral("fatture_emesse")).size(), 1);
        QCOMPARE(leggiDoc(percorsoUtente(QStringLiteral("fatture_emesse/fatture_2026_9")))->value(u"sdiStatus"),
                 Value("consegnata"));
    }

    // "1/A" and "1-A" fold into one id: the second invoice must not overwrite the first.
    void collidingIdKeepsBothInvoices()
    {
        f.signUp();
        QCOMPARE(emetti(emissione(QStringLiteral("1/A"))), QStringLiteral("fatture_2026_1-A"));
        DatiEmissione altra = emissione(QStringLiteral("1-A"));
        // A different total, 50 + 11 = 61, shows which invoice each document holds.
        altra.imponibile = 50;
        altra.imposta = 11;
        // The plain id is taken by a record whose number is "1/A", not "1-A", so the service moves
        // on to the suffix "_2". Comparing the stored number is what tells a collision from a
        // reissue.
        QCOMPARE(emetti(altra), QStringLiteral("fatture_2026_1-A_2"));
        const ValueMap prima = *leggiDoc(percorsoUtente(QStringLiteral("fatture_emesse/fatture_2026_1-A")));
        QCOMPARE(prima.value(u"numero"), Value("1/A"));
        QCOMPARE(prima.value(u"totale"), Value(122.12));
        QCOMPARE(leggiDoc(percorsoUtente(QStringLiteral("fatture_emesse/fatture_2026_1-A_2")))->value(u"totale"),
                 Value(61.0));
        // Issued again, each goes back to its own document.
        QCOMPARE(emetti(emissione(QStringLiteral("1-A"))), QStringLiteral("fatture_2026_1-A_2"));
        QCOMPARE(emetti(emissione(QStringLiteral("1/A"))), QStringLiteral("fatture_2026_1-A"));
        // Four issues leave two documents, so repeating them added no further suffix.
        QCOMPARE(righe(QStringLiteral("fatture_emesse")).size(), 2);
    }

    void fullSequenceWithRegisterAndConversion()
    {
        f.signUp();
        TestWait::waitFor(DocumentiService::instance().salvaDocumento(QStringLiteral("Cliente Uno"), kData, 10, 2.2,
                                                                      QStringLiteral("P1"), ValueMap{{"orig", true}},
                                                                      QStringLiteral("preventivo")));
        // Taken before the signature is added and the conversion runs, as the reference for what
        // must not change.
        const ValueMap prima = righe(QStringLiteral("documenti")).first();
        const QString docId = prima.value(u"id").toString();
        // Adds the signature beside the existing fields, as if the customer had signed the quote
        // before it was converted.
        scriviDoc(percorsoUtente(QStringLiteral("documenti/") + docId),
                  ValueMap{{"firma", ValueMap{{"stato", "firmato"}}}});

        FatturaDoc entry;
        entry.data = kData;
        entry.imponibile = 100.1;
        // The register entry arrives with its amounts already rounded, while the issue data still
        // carries 22.022.
        entry.iva = 22.02;
        entry.importo = 122.12;
        entry.numero = QStringLiteral("15");
        entry.controparteNome = QStringLiteral("Cliente Uno");
        DatiEmissione d = emissione(QStringLiteral("15"));
        d.registro = entry.toMap();
        d.registroId = QStringLiteral("em_2026_15");
        d.documentoDaConvertire = docId;
        emetti(d);

        const ValueMap reg = *leggiDoc(percorsoUtente(QStringLiteral("fatture/em_2026_15")));
        QCOMPARE(reg.value(u"importo"), Value(122.12));
        QCOMPARE(reg.value(u"emessa"), Value(true));
        const ValueMap dopo = *leggiDoc(percorsoUtente(QStringLiteral("documenti/") + docId));
        // Conversion is a partial update: it sets the state and the invoice number, and type,
        // payload, creation time and signature must survive. Overwriting the whole document would
        // lose the signature.
        QCOMPARE(dopo.value(u"stato"), Value("convertito"));
        QCOMPARE(dopo.value(u"fatturaNumero"), Value("15"));
        QCOMPARE(dopo.value(u"tipo"), Value("preventivo"));
        QCOMPARE(dopo.value(u"payload"), prima.value(u"payload"));
        QCOMPARE(dopo.value(u"createdAt"), prima.value(u"createdAt"));
        QCOMPARE(dopo.value(u"firma").toMap().value(u"stato"), Value("firmato"));
        // Only the kind of value is checked, because the time depends on when the write happened.
        QVERIFY(dopo.value(u"updatedAt").isTimestamp());
    }

    void registerEntryNeedsBothMapAndId()
    {
        f.signUp();
        DatiEmissione d = emissione(QStringLiteral("20"));
        // A map without an id has nowhere to be written, so the register step is skipped without
        // an error.
        d.registro = ValueMap{{"importo", 1}};
        emetti(d);
        // Assigning a fresh object drops the map set above, so this second case has an id alone.
        d = emissione(QStringLiteral("21"));
        d.registroId = QStringLiteral("em_2026_21");
        emetti(d);
        QVERIFY(righe(QStringLiteral("fatture")).isEmpty());
    }

    void sourceInvoiceIsDeletedAndBlankCustomerSkipped()
    {
        f.signUp();
        TestWait::waitFor(DocumentiService::instance().salvaDocumento(QStringLiteral(""), kData, 1, 0,
                                                                      QStringLiteral("4"), {},
                                                                      QStringLiteral("fattura_non_trasmessa")));
        const QString docId = righe(QStringLiteral("documenti")).first().value(u"id").toString();
        DatiEmissione d = emissione(QStringLiteral("4"));
        // The registry step looks at this field. clienteNome is still "Cliente Uno" and the VAT
        // number is still set, yet no customer is added.
        d.cliente.denominazione = QStringLiteral("   ");
        // A draft invoice is removed once issued, unlike a quote, which stays and is marked as
        // converted.
        d.documentoDaEliminare = docId;
        emetti(d);
        QVERIFY(righe(QStringLiteral("documenti")).isEmpty());
        QVERIFY(righe(QStringLiteral("clienti_anagrafica")).isEmpty());
    }

    // A failing step stops the sequence: what was written stays, the rest is not attempted.
    void failureStopsTheSequence()
    {
        f.signUp();
        TestWait::waitFor(DocumentiService::instance().salvaDocumento(QStringLiteral("C"), kData, 1, 0,
                                                                      QStringLiteral("P9"), {},
                                                                      QStringLiteral("proforma")));
        const QString docId = righe(QStringLiteral("documenti")).first().value(u"id").toString();
        // Fails the register write, the second step, so there is something both before and after
        // it to check.
        f.proxy->script("PATCH", "/fatture/em_2026_30", RecordingProxy::Reply{500, "{\"error\":{\"code\":500}}"});
        DatiEmissione d = emissione(QStringLiteral("30"));
        d.registro = ValueMap{{"importo", 1}};
        d.registroId = QStringLiteral("em_2026_30");
        d.documentoDaConvertire = docId;
        const auto e = failureOf<RestFirestoreException>(FattureEmesseService::instance().registraEmissione(d));
        QVERIFY(e);
        QCOMPARE(e->status(), 500);
        // The issued record was written before the failure and is not rolled back, so the invoice
        // already sent stays on file.
        QVERIFY(leggiDoc(percorsoUtente(QStringLiteral("fatture_emesse/fatture_2026_30"))));
        QVERIFY(righe(QStringLiteral("clienti_anagrafica")).isEmpty());
        // The document is still open, so the conversion was never attempted.
        QCOMPARE(leggiDoc(percorsoUtente(QStringLiteral("documenti/") + docId))->value(u"stato"), Value("aperto"));
    }

    void issuedStreamKeepsOnlyInvoicesInForce()
    {
        f.signUp();
        // The null first entry stands for a record with no state field; the second is a field that
        // is present but empty.
        const QStringList stati = {QString(), QStringLiteral(""), QStringLiteral(" EMESSA "),
                                   QStringLiteral("scartata")};
        for (int i = 0; i < stati.size(); ++i) {
            // The invoices share one issue date, so the clock has to move between them for the
            // newest-first order to be definite.
            f.clock->advance(1s);
            const QString id = emetti(emissione(QString::number(i)));
            if (i > 0)
                scriviDoc(percorsoUtente(QStringLiteral("fatture_emesse/") + id), ValueMap{{"stato", stati[i]}});
        }
        auto stream = FattureEmesseService::instance().streamEmesse();
        QStringList numeri;
        for (const ValueMap& r : primoValore(*stream))
            numeri << r.value(u"numero").toString();
        // The missing, empty and " EMESSA " states all count as in force, so blanks and letter
        // case are ignored. Number 3 is discarded, and the rest come newest first.
        QCOMPARE(numeri, (QStringList{"2", "1", "0"}));
    }

    void signedOutWritesNothing()
    {
        // A snapshot rather than zero, so requests made while the fixture was set up do not
        // matter.
        const int before = f.proxy->requests.size();
        QVERIFY(!TestWait::waitFor(FattureEmesseService::instance().registraEmissione(emissione(QStringLiteral("1")))));
        // The stream still delivers a first, empty list when signed out, so a screen waiting for
        // it does not hang.
        QVERIFY(primoValore(*FattureEmesseService::instance().streamEmesse()).isEmpty());
        QCOMPARE(f.proxy->requests.size(), before);
    }
};

// Runs on a core application without a graphical environment, so no display is needed.
QTEST_GUILESS_MAIN(TestFattureEmesseService)
#include "test_fatture_emesse_service.moc"
