/*
 * Pins down how a typed IBAN is cleaned and judged, and how a payment account is classified,
 * stored as a map and described. One data slot feeds rows of input and expected message to the
 * slot of the same name, while the others build their values inline. Cleaning is tested directly
 * and again through the grouped IBAN that an account shows. No state passes between slots, so each
 * can run alone.
 */
#include "core/models/conto_pagamento.h"
#include "core/rules/iban_check.h"

#include <QTest>

class TestIbanConti : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An empty expected message means the input is accepted. Blank input counts as accepted, so
    // this check alone does not make an IBAN mandatory.
    void ibanMessages_data()
    {
        QTest::addColumn<QString>("iban");
        QTest::addColumn<QString>("errore");
        QTest::newRow("valid") << "IT60X0542811101000000123456" << QString();
        QTest::newRow("lower case with blanks and dashes") << "it60 x054-2811 1010 0000 0123 456" << QString();
        QTest::newRow("empty") << "" << QString();
        QTest::newRow("only blanks and dashes") << " - -  " << QString();
        QTest::newRow("italian of 25") << "IT60X05428111010000001234"
                                       << "Un IBAN IT ha 27 caratteri, questo ne ha 25.";
        // A country without a known length still has its check digits verified: the number ending
        // in 06 passes, the one ending in 07 is refused.
        QTest::newRow("outside the table") << "XK051212012345678906" << QString();
        QTest::newRow("outside the table, bad digits") << "XK051212012345678907"
                                                       << "IBAN non valido (cifre di controllo errate).";
        QTest::newRow("one digit changed") << "IT60X0542811101000000123457"
                                           << "IBAN non valido (cifre di controllo errate).";
        QTest::newRow("a dot") << "IT60X0542811101000000.23456"
                               << "Formato IBAN non valido.";
        QTest::newRow("a slash") << "DE89/370400440532013000"
                                 << "Formato IBAN non valido.";
        // Eight characters also miss the 27 required for IT, yet the format message is expected,
        // so the shape is judged before the country's length.
        QTest::newRow("too short") << "IT60X054"
                                   << "Formato IBAN non valido.";
        QTest::newRow("letters for check digits") << "ITAAX0542811101000000123456"
                                                  << "Formato IBAN non valido.";
        QTest::newRow("german") << "DE89 3704 0044 0532 0130 00" << QString();
        QTest::newRow("norway, shortest") << "NO9386011117947" << QString();
    }
    void ibanMessages()
    {
        QFETCH(QString, iban);
        QFETCH(QString, errore);
        // An absent result is folded into an empty string to match the rows that expect
        // acceptance.
        QCOMPARE(IbanCheck::errore(iban).value_or(QString()), errore);
    }

    void normalise()
    {
        QCOMPARE(IbanCheck::normalizza(QStringLiteral(" it60-x054\t2811 ")), QStringLiteral("IT60X0542811"));
    }

    void accountKinds()
    {
        QCOMPARE(TipoContoX::label(TipoConto::iban), QStringLiteral("Conto bancario"));
        QCOMPARE(TipoContoX::modalitaSdi(TipoConto::iban), QStringLiteral("MP05"));
        QCOMPARE(TipoContoX::modalitaSdi(TipoConto::altro), QStringLiteral("MP05"));
        for (TipoConto t : {TipoConto::postepay, TipoConto::visa, TipoConto::mastercard})
            QCOMPARE(TipoContoX::modalitaSdi(t), QStringLiteral("MP08"));
        QCOMPARE(TipoContoX::fromKey(QStringLiteral("visa")), TipoConto::visa);
        // Keys are case sensitive, and an unknown or empty one falls back to iban instead of
        // failing.
        QCOMPARE(TipoContoX::fromKey(QStringLiteral("Visa")), TipoConto::iban);
        QCOMPARE(TipoContoX::fromKey(QString()), TipoConto::iban);
    }

    void accountMapForm()
    {
        const ContoPagamento c = ContoPagamento::fromMap({{"id", 1712345678901LL},
                                                          {"tipo", "mastercard"},
                                                          {"ultime4", "4242"},
                                                          {"predefinito", "true"},
                                                          {"etichetta", nullptr}});
        QCOMPARE(c.id, QStringLiteral("1712345678901"));
        QCOMPARE(c.tipo, TipoConto::mastercard);
        // Only a real boolean sets the flag; the text "true" reads as false.
        QVERIFY(!c.predefinito);
        QVERIFY(c.etichetta.isEmpty());
        const ValueMap m = c.copyWith(true).toMap();
        // The order is not alphabetical, so this fixes the order in which toMap writes its keys.
        // Holder and IBAN were absent from the source map and are written even so.
        QCOMPARE(m.keys(), (QStringList{"id", "etichetta", "tipo", "intestatario", "iban", "ultime4", "predefinito"}));
        QCOMPARE(m.value(u"tipo"), Value("mastercard"));
        QCOMPARE(m.value(u"predefinito"), Value(true));
        QCOMPARE(ContoPagamento::fromMap(m), c.copyWith(true));
        QCOMPARE(ContoPagamento::fromMap({{"tipo", 3}}).tipo, TipoConto::iban);
    }

    void accountDescription()
    {
        ContoPagamento c;
        c.iban = QStringLiteral("it60 x0542811101000000123456");
        QCOMPARE(c.ibanFormattato(), QStringLiteral("IT60 X054 2811 1010 0000 0123 456"));
        // The 27 characters left after cleaning make six groups of four and a last one of three.
        QCOMPARE(c.ibanFormattato().split(u' ').size(), 7);
        QCOMPARE(c.descrizione(), c.ibanFormattato());
        c = {};
        c.tipo = TipoConto::visa;
        c.ultime4 = QStringLiteral("1234");
        QCOMPARE(c.descrizione(), QStringLiteral("Visa ••••1234"));
        c.ultime4.clear();
        // Without the last four digits the bullets go too, leaving the bare label.
        QCOMPARE(c.descrizione(), QStringLiteral("Visa"));
        QCOMPARE(c.ibanFormattato(), QString());
    }
};

QTEST_APPLESS_MAIN(TestIbanConti)
#include "test_iban_conti.moc"
