/*
 * Covers the Italian tax identifiers and the recipient code, then follows one company's identity
 * through the three models that carry it. The first slots run texts through the validators, which
 * return no value for accepted input and a message otherwise. The next ones fix how a recipient
 * code is normalised and matched to the client's country. The last converts a lookup result into a
 * client and compares both it and a profile's issuer with the original, through their common base
 * type.
 */
#include "core/models/cliente_anagrafica.h"
#include "core/models/company_result.h"
#include "core/models/profilo_fiscale.h"
#include "core/rules/codice_destinatario.h"
#include "core/rules/identificativi_fiscali.h"

#include <QTest>

using namespace IdentificativiFiscali;

class TestIdentificativi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void partitaIva_data()
    {
        QTest::addColumn<QString>("testo");
        // Matching on a fragment lets the wording change while still telling a length error from a
        // check digit error.
        QTest::addColumn<QString>("errore"); // a word of the expected message, empty when accepted
        QTest::newRow("blank") << QStringLiteral("  ") << QString();
        QTest::newRow("valid") << QStringLiteral("01234567897") << QString();
        QTest::newRow("valid, trimmed") << QStringLiteral(" 12345678903 ") << QString();
        // Digits in even positions are doubled, and 9 is taken off a result above 9. Here the 5
        // becomes 10, then 1: the odd positions give 12 and the even ones 11, so 23 needs a final
        // 7 to reach 30.
        QTest::newRow("doubled digit above 9") << QStringLiteral("00743110157") << QString();
        QTest::newRow("too short") << QStringLiteral("12345") << QStringLiteral("11 cifre");
        QTest::newRow("too long") << QStringLiteral("123456789012") << QStringLiteral("11 cifre");
        QTest::newRow("letters") << QStringLiteral("1234567890A") << QStringLiteral("11 cifre");
        QTest::newRow("country prefix and blanks") << QStringLiteral("IT 123 456 789 03") << QString();
        // Two letters and nine digits also make eleven characters, so this row shows that digits
        // are counted, not characters, and that the DE prefix is not dropped as IT is.
        QTest::newRow("another country") << QStringLiteral("DE123456789") << QStringLiteral("11 cifre");
        QTest::newRow("prefix of a short one") << QStringLiteral("it 12345") << QStringLiteral("11 cifre");
        QTest::newRow("wrong check digit") << QStringLiteral("12345678901") << QStringLiteral("ultima cifra");
        // Swapping the first two digits moves the sum from 47 to 46, which calls for a final 4
        // instead of 3.
        QTest::newRow("swapped digits") << QStringLiteral("21345678903") << QStringLiteral("ultima cifra");
    }

    void partitaIva()
    {
        QFETCH(QString, testo);
        QFETCH(QString, errore);
        const std::optional<QString> msg = errorePartitaIva(testo);
        if (errore.isEmpty()) {
            QVERIFY2(!msg, qPrintable(msg.value_or(QString())));
        } else {
            QVERIFY(msg);
            QVERIFY2(msg->contains(errore), qPrintable(*msg));
            // The plain yes or no function has to agree with the message one. It gets trimmed text
            // here, so its own handling of outer blanks is not tested.
            QVERIFY(!partitaIvaValida(testo.trimmed()));
        }
    }

    void codiceFiscale_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<bool>("accettato");
        QTest::newRow("blank") << QString() << true;
        QTest::newRow("person") << QStringLiteral("RSSMRA80A01H501U") << true;
        QTest::newRow("person, lower case") << QStringLiteral("rssmra80a01h501u") << true;
        // L and M stand in for the digits 0 and 1 of the person row above. The closing U is the
        // same in both rows although the substitution alters the control sum, so acceptance rests
        // on the shape and not on that last letter.
        QTest::newRow("omocodia letters") << QStringLiteral("RSSMRA8LA01H50MU") << true;
        QTest::newRow("company digits") << QStringLiteral("01234567897") << true;
        QTest::newRow("15 characters") << QStringLiteral("RSSMRA80A01H501") << false;
        QTest::newRow("17 characters") << QStringLiteral("RSSMRA80A01H501UX") << false;
        QTest::newRow("unknown month letter") << QStringLiteral("RSSMRA80F01H501U") << false;
        QTest::newRow("digit in the surname") << QStringLiteral("RS5MRA80A01H501U") << false;
        // Only certain letters from L to V may replace a digit, so an A in the year is refused.
        QTest::newRow("letter for a digit outside L-V") << QStringLiteral("RSSMRA8AA01H501U") << false;
        QTest::newRow("10 digits") << QStringLiteral("0123456789") << false;
        QTest::newRow("11 with a letter") << QStringLiteral("0123456789A") << false;
    }

    void codiceFiscale()
    {
        QFETCH(QString, testo);
        QFETCH(bool, accettato);
        const std::optional<QString> msg = erroreCodiceFiscale(testo);
        QCOMPARE(!msg, accettato);
        // Whatever the mistake, the message names both accepted forms, since a failed text could
        // have been meant as either.
        if (msg)
            QVERIFY(msg->contains(QStringLiteral("16 caratteri")) && msg->contains(QStringLiteral("11 cifre")));
    }

    // Only the placeholders follow the country: seven X for foreign clients, seven zeros for
    // Italian ones. A real code passes through unchanged, and a blank is filled in only for a
    // foreign client.
    void recipientCodeFollowsTheCountry_data()
    {
        QTest::addColumn<QString>("codice");
        QTest::addColumn<bool>("estero");
        QTest::addColumn<QString>("atteso");
        QTest::newRow("foreign, blank") << QString() << true << QStringLiteral("XXXXXXX");
        QTest::newRow("foreign, none") << QStringLiteral(" 0000000 ") << true << QStringLiteral("XXXXXXX");
        QTest::newRow("foreign, real code") << QStringLiteral("M5UXCR1") << true << QStringLiteral("M5UXCR1");
        QTest::newRow("Italian, foreign code") << QStringLiteral("xxxxxxx") << false << QStringLiteral("0000000");
        QTest::newRow("Italian, blank stays") << QString() << false << QString();
        QTest::newRow("Italian, real code") << QStringLiteral("ABC1234") << false << QStringLiteral("ABC1234");
    }

    void recipientCodeFollowsTheCountry()
    {
        QFETCH(QString, codice);
        QFETCH(bool, estero);
        QFETCH(QString, atteso);
        QCOMPARE(CodiceDestinatario::allineato(codice, estero), atteso);
    }

    void blankRecipientCodeIsNone()
    {
        QCOMPARE(CodiceDestinatario::oNessuno(QStringLiteral("  ")), QStringLiteral("0000000"));
        QCOMPARE(CodiceDestinatario::oNessuno(QStringLiteral(" ABC1234 ")), QStringLiteral("ABC1234"));
        QCOMPARE(CodiceDestinatario::oNessuno(QStringLiteral("m5uxcr1")), QStringLiteral("M5UXCR1"));
        QVERIFY(CodiceDestinatario::daCompletare(QStringLiteral("0000000")));
        // Seven zeros mean a code may still be supplied, while the foreign placeholder counts as
        // complete.
        QVERIFY(!CodiceDestinatario::daCompletare(QStringLiteral("XXXXXXX")));
    }

    // The register's company, the registry's client and the profile's issuer share one identity.
    void identityTravelsWhole()
    {
        CompanyResult r;
        r.denominazione = QStringLiteral("Alfa srl");
        r.piva = QStringLiteral("01234567897");
        r.codiceFiscale = QStringLiteral("01234567897");
        r.indirizzo = QStringLiteral("Via Roma 1");
        r.cap = QStringLiteral("20100");
        r.comune = QStringLiteral("Milano");
        r.provincia = QStringLiteral("MI");
        r.pec = QStringLiteral("alfa@pec.it");
        r.sdiCode = QStringLiteral(" ");
        const ClienteAnagrafica c = r.toClienteAnagrafica();
        // The casts limit the comparison to the shared base, leaving out what each derived type
        // adds, such as the recipient code checked next.
        QCOMPARE(static_cast<const SoggettoFiscale&>(c), static_cast<const SoggettoFiscale&>(r));
        QCOMPARE(c.codiceDestinatario, QStringLiteral("0000000"));
        QCOMPARE(c.luogo(), QStringLiteral("Milano (MI)"));

        ProfiloFiscale p;
        p.ragioneSociale = QStringLiteral(" Alfa srl ");
        p.pIva = QStringLiteral("01234567897");
        p.codiceFiscale = QStringLiteral("01234567897");
        p.indirizzo = QStringLiteral("Via Roma 1");
        p.cap = QStringLiteral("20100");
        p.comune = QStringLiteral("Milano");
        p.provincia = QStringLiteral("MI");
        p.pec = QStringLiteral("alfa@pec.it");
        // The profile's name was given with outer blanks, so equality holds only because
        // emittente() trims it.
        QCOMPARE(p.emittente(), static_cast<const SoggettoFiscale&>(r));
        p.pec = QStringLiteral("  ");
        // A blank address becomes an absent value, not an empty string.
        QVERIFY(!p.emittente().pec);
    }
};

QTEST_APPLESS_MAIN(TestIdentificativi)
#include "test_identificativi.moc"
