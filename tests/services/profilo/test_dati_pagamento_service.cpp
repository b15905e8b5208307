// The billing data and the receiving accounts over the local backend.
#include "support/backend_test_case.h"
#include "support/service_test.h"

#include "services/profilo/dati_pagamento_service.h"

#include <QTest>

// Checks how DatiPagamentoService keeps the billing data and the receiving accounts in the user's
// single meta/pagamento document. The accounts sit in the conti list, while metodo, beneficiario
// and iban at the top level mirror the default account. Tests save through the service and then
// read the raw document with leggiDoc, or write the raw document and read it through the service.
// A test that needs stored data calls f.signUp() first, because the path depends on the signed-in
// user.
class TestDatiPagamentoService : public BackendTestCase
{
    Q_OBJECT

private Q_SLOTS:
    void accountsFromALegacyDocument()
    {
        f.signUp();
        // With no document at all, the list is empty and there is no default account; neither read
        // fails.
        QVERIFY(TestWait::waitFor(DatiPagamentoService::instance().conti()).isEmpty());
        QVERIFY(!TestWait::waitFor(DatiPagamentoService::instance().contoPredefinito()));
        // This shape has only top-level iban and beneficiario and no conti list. conti() builds
        // one account from the two fields, gives it the fixed id principale and marks it as the
        // default.
        scriviDoc(percorsoUtente(QStringLiteral("meta/pagamento")),
                  ValueMap{{"iban", "IT60X0542811101000000123456"}, {"beneficiario", "Mario Rossi"}});
        const QList<ContoPagamento> conti = TestWait::waitFor(DatiPagamentoService::instance().conti());
        QCOMPARE(conti.size(), 1);
        QCOMPARE(conti.first().id, QStringLiteral("principale"));
        QCOMPARE(conti.first().etichetta, QStringLiteral("Conto principale"));
        QCOMPARE(conti.first().intestatario, QStringLiteral("Mario Rossi"));
        QVERIFY(conti.first().predefinito);
        QVERIFY(
            !leggiDoc(percorsoUtente(QStringLiteral("meta/pagamento")))->contains(u"conti")); // reading writes nothing
    }

    void savingAccountsFlagsExactlyOneDefault()
    {
        f.signUp();
        ContoPagamento banca{QStringLiteral("1"),
                             QStringLiteral("Banca"),
                             TipoConto::iban,
                             QStringLiteral("Mario"),
                             QStringLiteral("IT60X0542811101000000123456"),
                             QString(),
                             true};
        ContoPagamento visa{
            QStringLiteral("2"),    QString(), TipoConto::visa, QStringLiteral("Carta Mario"), QString(),
            QStringLiteral("4242"), true};
        // Both accounts arrive flagged as default and visa comes first in the list, so visa keeps
        // the flag and banca loses it. The top-level fields follow the winner: MP08, its holder,
        // and an empty iban because a card has none.
        TestWait::waitFor(DatiPagamentoService::instance().salvaConti({visa, banca}));
        ValueMap doc = *leggiDoc(percorsoUtente(QStringLiteral("meta/pagamento")));
        QCOMPARE(doc.value(u"metodo"), Value("MP08"));
        QCOMPARE(doc.value(u"beneficiario"), Value("Carta Mario"));
        QCOMPARE(doc.value(u"iban"), Value(""));
        const ValueList conti = doc.value(u"conti").toList();
        QCOMPARE(conti.size(), 2);
        QCOMPARE(conti[0].toMap().value(u"predefinito"), Value(true));
        QCOMPARE(conti[1].toMap().value(u"predefinito"), Value(false));

        // With no flag set, the first account of the list becomes the default. Here that is banca,
        // so metodo turns to MP05, the iban comes back, and contoPredefinito() returns id 1.
        banca.predefinito = false;
        visa.predefinito = false;
        TestWait::waitFor(DatiPagamentoService::instance().salvaConti({banca, visa}));
        doc = *leggiDoc(percorsoUtente(QStringLiteral("meta/pagamento")));
        QCOMPARE(doc.value(u"metodo"), Value("MP05"));
        QCOMPARE(doc.value(u"iban"), Value("IT60X0542811101000000123456"));
        QCOMPARE(TestWait::waitFor(DatiPagamentoService::instance().contoPredefinito())->id, QStringLiteral("1"));

        // Saving an empty list empties conti but leaves the top-level fields alone: metodo and
        // iban still hold what banca put there.
        TestWait::waitFor(DatiPagamentoService::instance().salvaConti({}));
        doc = *leggiDoc(percorsoUtente(QStringLiteral("meta/pagamento")));
        QVERIFY(doc.value(u"conti").toList().isEmpty());
        QCOMPARE(doc.value(u"metodo"), Value("MP05"));
        QCOMPARE(doc.value(u"iban"), Value("IT60X0542811101000000123456"));
    }

    void savingPaymentDataKeepsTheAccounts()
    {
        f.signUp();
        ContoPagamento banca{QStringLiteral("1"),
                             QString(),
                             TipoConto::iban,
                             QStringLiteral("Mario"),
                             QStringLiteral("IT60X0542811101000000123456"),
                             QString(),
                             true};
        TestWait::waitFor(DatiPagamentoService::instance().salvaConti({banca}));
        // The holder and the iban are passed with outer spaces to show that they are trimmed
        // before storage. The write touches only its own fields, so the one account saved above
        // must still be in conti.
        TestWait::waitFor(
            DatiPagamentoService::instance().salvaDatiPagamento(QStringLiteral(" Mario Rossi "),
                                                                QStringLiteral(" DE89370400440532013000 "),
                                                                QStringLiteral("MP01"), QStringLiteral("30fm")));
        const ValueMap doc = *TestWait::waitFor(DatiPagamentoService::instance().datiPagamento());
        QCOMPARE(doc.value(u"beneficiario"), Value("Mario Rossi"));
        QCOMPARE(doc.value(u"iban"), Value("DE89370400440532013000"));
        QCOMPARE(doc.value(u"metodo"), Value("MP01"));
        QCOMPARE(doc.value(u"termine"), Value("30fm"));
        QCOMPARE(doc.value(u"conti").toList().size(), 1);
    }

    void signedOutWritesNothing()
    {
        // There is no sign-up here. The count is taken before the reads as well as the writes, so
        // none of the five calls may send a request.
        const int before = f.proxy->requests.size();
        QVERIFY(!TestWait::waitFor(DatiPagamentoService::instance().datiPagamento()));
        QVERIFY(TestWait::waitFor(DatiPagamentoService::instance().conti()).isEmpty());
        QVERIFY(!TestWait::waitFor(DatiPagamentoService::instance().contoPredefinito()));
        // One default-built account makes the list non-empty, so the missing request is not
        // explained by having nothing to save.
        TestWait::waitFor(DatiPagamentoService::instance().salvaConti({ContoPagamento()}));
        TestWait::waitFor(DatiPagamentoService::instance().salvaDatiPagamento(QStringLiteral("a"), QString(),
                                                                              QStringLiteral("MP05"),
                                                                              QStringLiteral("rate")));
        QCOMPARE(f.proxy->requests.size(), before);
    }
};

QTEST_GUILESS_MAIN(TestDatiPagamentoService)
#include "test_dati_pagamento_service.moc"
