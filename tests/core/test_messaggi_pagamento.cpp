// Reminder and receipt texts, the IBAN grouping, WhatsApp numbers and the
// mail link, whose recipient can never add headers of its own.
#include "core/euro_format.h"
#include "core/messaggi_pagamento.h"

#include <QTest>
#include <QUrlQuery>

namespace M = MessaggiPagamento;

namespace {

// Builds an invoice of 1000 dated 1 February 2026 and due on 3 March. A positive acconto becomes
// one part payment on 20 February. The iban and beneficiario go into the pagamento map of the
// payload only when given, but the map itself is there even when empty.
ScadenzaFattura fattura(double acconto = 0, const QString& iban = {}, const QString& beneficiario = {})
{
    ScadenzaFattura f;
    f.setNumero(QStringLiteral("14"));
    f.setControparte(QStringLiteral("Panificio Rossi"));
    f.data = QDate(2026, 2, 1).startOfDay();
    f.scadenza = QDate(2026, 3, 3).startOfDay();
    f.totale = 1000;
    f.hasTotale = f.hasData = f.hasScadenza = true;
    if (acconto > 0)
        f.setAcconti({Acconto{QDate(2026, 2, 20).startOfDay(), acconto, std::nullopt}});
    ValueMap pagamento;
    if (!iban.isEmpty())
        pagamento.append(QStringLiteral("iban"), iban);
    if (!beneficiario.isEmpty())
        pagamento.append(QStringLiteral("beneficiario"), beneficiario);
    ValueMap payload;
    payload.append(QStringLiteral("pagamento"), pagamento);
    f.setPayload(payload);
    return f;
}

} // namespace

// The wording of the messages is compared literally, while amounts come from euro2, so a change in
// how euros are printed does not break these tests.
class TestMessaggiPagamento : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void waNumero_data()
    {
        QTest::addColumn<QString>("telefono");
        QTest::addColumn<QString>("atteso"); // empty: no number
        QTest::newRow("cellulare con spazi") << " 333 123 4567 "
                                             << "393331234567";
        // An international prefix, written as + or as 00, is reduced to its digits, and 39 is not
        // added a second time.
        QTest::newRow("con +39") << "+39 333 1234567"
                                 << "393331234567";
        QTest::newRow("con 0039") << "0039 3331234567"
                                  << "393331234567";
        // Ten digits like a mobile number, but starting with 0, so no 39 goes in front.
        QTest::newRow("fisso") << "02 1234 5678"
                               << "0212345678";
        // Eleven digits stay as they are even though they start with 3.
        QTest::newRow("undici cifre") << "33312345678"
                                      << "33312345678";
        QTest::newRow("senza cifre") << "n/d"
                                     << "";
    }

    void waNumero()
    {
        QFETCH(QString, telefono);
        QFETCH(QString, atteso);
        QCOMPARE(M::waNumero(telefono).value_or(QString()), atteso);
    }

    void senzaTelefono()
    {
        QCOMPARE(M::waNumero(std::nullopt), std::nullopt);
        // With no number there is still a link: its path is a bare slash and it carries only the
        // text.
        const QUrl u = M::linkWhatsApp(std::nullopt, QStringLiteral("Ciao & grazie"));
        QCOMPARE(u.scheme(), QStringLiteral("https"));
        QCOMPARE(u.path(), QStringLiteral("/"));
        // A raw ampersand would end the text parameter after "Ciao ", so getting the whole text
        // back shows that it was encoded.
        QCOMPARE(QUrlQuery(u).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
                 QStringLiteral("Ciao & grazie"));
    }

    void gruppi4()
    {
        // Existing spaces are dropped and letters raised before grouping. The 27 characters give
        // six groups of four and a last one of three.
        QCOMPARE(M::gruppi4(QStringLiteral("it60 x0542811 101000000123456")),
                 QStringLiteral("IT60 X054 2811 1010 0000 0123 456"));
        // The spaces around the beneficiary's name are trimmed before it joins the line.
        QCOMPARE(M::rigaPagamentoPayload(
                     fattura(0, QStringLiteral("it60x0542811101000000123456"), QStringLiteral(" Studio Prova "))),
                 QStringLiteral("IBAN IT60 X054 2811 1010 0000 0123 456 — intestato a Studio Prova"));
    }

    void sollecitoColResiduo()
    {
        // 1000 less the 300 already paid leaves 700, the amount both reminders must ask for.
        const ScadenzaFattura f = fattura(300, QStringLiteral("IT60X0542811101000000123456"));
        const QString riga = M::rigaPagamentoPayload(f);
        const QString formale = M::sollecitoFormale(f, riga);
        QVERIFY(
            formale.startsWith(QStringLiteral("Gentile Panificio Rossi,\n\nle ricordiamo cortesemente che la fattura "
                                              "n. 14 del 01/02/2026, di importo ") +
                               euro2(700) +
                               QStringLiteral(" con scadenza 03/03/2026, risulta ancora da saldare.\n\n"
                                              "Per il pagamento: IBAN IT60")));
        QVERIFY(formale.endsWith(QStringLiteral("\n\nCordiali saluti")));
        QCOMPARE(M::sollecitoBreve(f, QString()),
                 QStringLiteral("Buongiorno Panificio Rossi, le ricordo che la fattura n. 14 del 01/02/2026 di ") +
                     euro2(700) +
                     QStringLiteral(
                         " (scadenza 03/03/2026) risulta ancora da saldare. Può provvedere appena possibile? "
                         "Se ha già pagato, ignori pure questo messaggio. Grazie!"));
        // An empty payment line removes its label too, so no dangling "Per il pagamento:" is left
        // in the text.
        QVERIFY(!M::sollecitoFormale(f, QString()).contains(QStringLiteral("Per il pagamento: ")));
        QCOMPARE(M::oggettoSollecito(f), QStringLiteral("Sollecito pagamento fattura n. 14"));
    }

    void ricevuta()
    {
        ScadenzaFattura f = fattura(300);
        // While the invoice is open, the receipt is for what has come in so far, the 300 of the
        // part payment.
        QCOMPARE(M::importoRicevuta(f), 300.0);
        QCOMPARE(M::ricevutaBreve(f), QStringLiteral("Grazie Panificio Rossi! Confermo di aver ricevuto il pagamento "
                                                     "della fattura n. 14 di ") +
                                          euro2(300) + QStringLiteral(". A presto!"));
        // Once marked as paid, the receipt is for the full 1000, although the recorded part
        // payment is still 300.
        f.pagata = true;
        QCOMPARE(M::importoRicevuta(f), 1000.0);
        // A missing name falls back to "Cliente" and a missing number to a dash, so the sentence
        // still reads whole.
        f.setControparte(QString());
        f.setNumero(std::nullopt);
        QVERIFY(M::ricevutaFormale(f).startsWith(QStringLiteral("Gentile Cliente,\n\nconfermiamo di aver ricevuto il "
                                                                "pagamento della fattura n. — del 01/02/2026")));
    }

    void linkMail_data()
    {
        QTest::addColumn<QString>("destinatario");
        QTest::addColumn<bool>("accettato");
        QTest::newRow("indirizzo") << "amministrazione@panificiorossi.it" << true;
        // An empty recipient is accepted and gives a link with an empty path, leaving the address
        // to be filled in by the sender.
        QTest::newRow("vuoto") << "" << true;
        // In a mailto link the question mark starts the header fields, so this text would add a
        // bcc if it were taken as an address.
        QTest::newRow("con ?") << "a@b.it?bcc=spia@x.it" << false;
        QTest::newRow("con &") << "a@b.it&cc=spia@x.it" << false;
        QTest::newRow("non indirizzo") << "Panificio Rossi" << false;
        // A line break separates headers in a mail, so it may not appear in the recipient either.
        QTest::newRow("a capo") << "a@b.it\r\nBcc: x@y.it" << false;
    }

    void linkMail()
    {
        QFETCH(QString, destinatario);
        QFETCH(bool, accettato);
        const std::optional<QUrl> u = M::linkMail(destinatario, QStringLiteral("Sollecito n. 14"),
                                                  QStringLiteral("Gentile cliente,\n\nsaldo & grazie"));
        QCOMPARE(u.has_value(), accettato);
        // The refused rows end here, since there is no link to look into.
        if (!u)
            return;
        QCOMPARE(u->scheme(), QStringLiteral("mailto"));
        QCOMPARE(u->path(QUrl::FullyDecoded), destinatario);
        const QUrlQuery q(*u);
        // Only subject and body may be present. The ampersand in the body would make a third item
        // if it were left unencoded.
        QCOMPARE(q.queryItems().size(), 2);
        QCOMPARE(q.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("Sollecito n. 14"));
        QCOMPARE(q.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
                 QStringLiteral("Gentile cliente,\n\nsaldo & grazie"));
        // Spaces have to be written as %20, because a mailto link does not treat a plus sign as a
        // space.
        QVERIFY(u->toEncoded().contains("%20"));
    }
};

QTEST_MAIN(TestMessaggiPagamento)
#include "test_messaggi_pagamento.moc"
