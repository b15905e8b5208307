/*
 * Turns typed amounts into numbers and numbers back into field text, and compares each result with
 * a table. The same texts go through the row editor, the price list and the readers for sums paid,
 * so that a text means the same amount in each field and only empty and negative input is treated
 * differently. Separate tables cover the keystroke filter, which works on the new text and the one
 * before it, and the field form, which is read back to close the circle. The tests share no state,
 * so their order does not matter.
 */
#include "core/bv_importo.h"
#include "core/fatture/righe_editor.h"
#include "core/importo_digitato.h"
#include "core/italian_format.h"
#include "core/models/prodotto_listino.h"

#include <QTest>

namespace {

// What a field ends with: its value, or "rifiutato".
QString esito(const std::optional<double>& v)
{
    // Text makes a refusal differ from a zero: an empty price ends as "0.00", an empty payment as
    // "rifiutato".
    return v ? QString::number(*v, 'f', 2) : QStringLiteral("rifiutato");
}

} // namespace

class TestBvImporto : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void legge_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<double>("atteso");
        QTest::newRow("italian thousands and decimals") << "1.234,56" << 1234.56;
        QTest::newRow("english decimals") << "12.50" << 12.5;
        QTest::newRow("one decimal after comma") << "12,5" << 12.5;
        QTest::newRow("three digits after dot group") << "1.500" << 1500.0;
        // A single separator followed by exactly three digits groups thousands, whether it is a
        // point or a comma: "12,345" is 12345, while "12,5" is 12.5.
        QTest::newRow("three digits after comma group") << "12,345" << 12345.0;
        QTest::newRow("euro sign and spaces") << "€ 1 500" << 1500.0;
        QTest::newRow("no-break space before euro") << QString::fromUtf8("1.234,50\u00a0€") << 1234.5;
        QTest::newRow("trailing separator") << "1234," << 1234.0;
        // When both separators appear, the last one marks the decimals, so this text and
        // "1.234,56" give the same number.
        QTest::newRow("english thousands") << "1,234.56" << 1234.56;
        QTest::newRow("negative") << "-80,00" << -80.0;
        QTest::newRow("field form reads back") << "1234,50" << 1234.5;
        QTest::newRow("plain integer") << "42" << 42.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("only spaces and euro") << " € " << 0.0;
        QTest::newRow("letters") << "12a" << 0.0;
        // Qt's own number conversion accepts "inf", "nan" and "1e3", so handing the text straight
        // to it would let them through as amounts.
        QTest::newRow("infinity is no amount") << "inf" << 0.0;
    }
    void legge()
    {
        QFETCH(QString, testo);
        QFETCH(double, atteso);
        QCOMPARE(bvImporto(testo), atteso);
    }

    void illeggibile_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<bool>("leggibile");
        QTest::newRow("empty is zero") << "" << true;
        QTest::newRow("letters after digits") << "12a" << false;
        QTest::newRow("two signs") << "--5" << false;
        QTest::newRow("exponent") << "1e3" << false;
        QTest::newRow("plus sign") << "+5" << false;
        QTest::newRow("minus inside") << "5-2" << false;
        QTest::newRow("nan") << "nan" << false;
        QTest::newRow("amount") << "1.234,50" << true;
    }
    // bvImporto() returns 0 both for an empty text and for an unreadable one. bvImportoLetto()
    // keeps them apart: empty has the value 0, "12a" has none.
    void illeggibile()
    {
        QFETCH(QString, testo);
        QFETCH(bool, leggibile);
        QCOMPARE(bvImportoLetto(testo).has_value(), leggibile);
    }

    // Every amount field reads a text the same way. Price fields (a row, the
    // price list) take an empty text as 0 and a negative price (a discount
    // row); fields of a sum paid (collections, partial payments, F24 and tax
    // fund payments) want one above zero.
    void campiDiImporto_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QString>("prezzo");
        QTest::addColumn<QString>("pagato");
        QTest::newRow("italian thousands and decimals") << "1.200,50"
                                                        << "1200.50"
                                                        << "1200.50";
        QTest::newRow("decimal comma") << "1200,50"
                                       << "1200.50"
                                       << "1200.50";
        QTest::newRow("decimal point") << "1200.50"
                                       << "1200.50"
                                       << "1200.50";
        QTest::newRow("thousands point") << "1.200"
                                         << "1200.00"
                                         << "1200.00";
        QTest::newRow("letters") << "12a"
                                 << "rifiutato"
                                 << "rifiutato";
        QTest::newRow("empty") << ""
                               << "0.00"
                               << "rifiutato";
        QTest::newRow("negative") << "-5"
                                  << "-5.00"
                                  << "rifiutato";
    }
    void campiDiImporto()
    {
        QFETCH(QString, testo);
        QFETCH(QString, prezzo);
        QFETCH(QString, pagato);
        BozzaRiga riga;
        riga.prezzo = testo;
        const std::optional<QString> rifiuto = RigheEditor::errore(riga);
        // The row is built only when errore() finds nothing to refuse; otherwise the result is an
        // empty optional, which esito() shows as a refusal.
        QCOMPARE(esito(rifiuto ? std::nullopt : std::optional(RigheEditor::riga(riga, false).prezzoUnitario)), prezzo);
        if (rifiuto)
            QCOMPARE(*rifiuto, ImportoDigitato::messaggioNonLeggibile());
        QCOMPARE(esito(ProdottoListino::leggiPrezzo(testo)), prezzo);

        // The partial payment and the F24 reading, then their "above zero".
        const auto sopraZero = [](std::optional<double> v) { return v && *v > 0 ? v : std::nullopt; };
        // This reader is compared without the filter above, so it has to refuse empty text, zero
        // and negatives by itself. The two below may return them, and the filter then drops them.
        QCOMPARE(esito(ImportoDigitato::leggi(testo)), pagato);
        QCOMPARE(esito(sopraZero(ItalianFormat::leggiImporto(testo))), pagato);
        QCOMPARE(esito(sopraZero(ImportoDigitato::importo(testo))), pagato);
    }

    // The filter gets the text after a keystroke and the text before it. Foreign characters are
    // removed one by one, but a misplaced separator rejects the whole change and gives back the
    // previous text.
    void filtra_data()
    {
        QTest::addColumn<QString>("nuovo");
        QTest::addColumn<QString>("precedente");
        QTest::addColumn<QString>("atteso");
        QTest::newRow("digits stay") << "123"
                                     << "12"
                                     << "123";
        QTest::newRow("other characters dropped") << "1a2 €"
                                                  << "1"
                                                  << "12";
        QTest::newRow("one separator allowed") << "12,5"
                                               << "12,"
                                               << "12,5";
        QTest::newRow("thousands points before the comma") << "1.234.567,5"
                                                           << "1.234.567,"
                                                           << "1.234.567,5";
        // Typing a comma before the last digit of "1,2345" would make a second one, so the field
        // stays as it was. Points may repeat, as in the case above, as long as they come before
        // the comma.
        QTest::newRow("second comma refused") << "1,234,5"
                                              << "1,2345"
                                              << "1,2345";
        QTest::newRow("point after the comma refused") << "1234,5.0"
                                                       << "1234,50"
                                                       << "1234,50";
    }
    void filtra()
    {
        QFETCH(QString, nuovo);
        QFETCH(QString, precedente);
        QFETCH(QString, atteso);
        QCOMPARE(bvImportoFiltra(nuovo, precedente), atteso);
    }

    void campo_data()
    {
        QTest::addColumn<double>("valore");
        QTest::addColumn<QString>("atteso");
        QTest::newRow("decimals") << 1234.5 << "1234,50";
        QTest::newRow("negative") << -80.0 << "-80,00";
        QTest::newRow("zero") << 0.0 << "0,00";
        // Rounded to two decimals this would print as minus zero, so the sign has to go.
        QTest::newRow("tiny negative is zero") << -0.001 << "0,00";
    }
    void campo()
    {
        QFETCH(double, valore);
        QFETCH(QString, atteso);
        QCOMPARE(bvImportoCampo(valore), atteso);
        // The field form always has two decimals, so reading it back cannot mistake them for a
        // group of thousands. Only -0.001 does not return, because rounding has already made it 0.
        QCOMPARE(bvImporto(bvImportoCampo(valore)), valore == -0.001 ? 0.0 : valore);
    }
};

QTEST_APPLESS_MAIN(TestBvImporto)
#include "test_bv_importo.moc"
