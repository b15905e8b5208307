// Items read together share their records' texts and payments: each keeps its
// own payments, a record that does not read leaves nothing of itself behind,
// and an item changed after a copy changes alone.
#include "core/models/lettore_scadenze.h"
#include "core/models/record_type_error.h"

#include <QTest>

namespace {

Value quandoLet(int mese, int giorno)
{
    return RestTimestamp::fromDateTime(QDateTime(QDate(2026, mese, giorno), QTime(9, 0)));
}

// A register entry numbered `numero` with one payment of 10 for each of `acconti`
// (its day of March), newest first as a user may have stored them.
ValueMap voceLet(const QString& numero, const QList<int>& giorniAcconti, const Value& importo = Value(100.0))
{
    ValueList acconti;
    for (qsizetype i = giorniAcconti.size() - 1; i >= 0; --i)
        acconti.append(ValueMap{{"data", quandoLet(3, giorniAcconti.at(i))}, {"importo", 10.0}});
    return ValueMap{{"numero", numero},
                    {"data", quandoLet(2, 1)},
                    {"importo", importo},
                    {"controparteNome", QString(QStringLiteral("Cliente ") + numero)},
                    {"acconti", acconti}};
}

QList<int> giorniDi(const ScadenzaFattura& s)
{
    QList<int> out;
    for (const Acconto& a : s.acconti())
        out.append(a.data.date().day());
    return out;
}

} // namespace

class TestLettoreScadenze : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachItemKeepsItsOwnPayments_data()
    {
        QTest::addColumn<bool>("secondaLeggibile");
        QTest::newRow("all read") << true;
        // An amount of the wrong kind in the second one's second payment: refused after its first was read.
        QTest::newRow("middle one refused") << false;
    }

    void eachItemKeepsItsOwnPayments()
    {
        QFETCH(bool, secondaLeggibile);
        LettoreScadenze lettore(3);
        QList<ScadenzaFattura> lette;
        lette.append(lettore.importata("a", voceLet("1", {4, 2})));
        ValueMap seconda = voceLet("2", {7, 9});
        if (!secondaLeggibile) {
            ValueList acconti = seconda.value(u"acconti").toList();
            acconti.append(ValueMap{{"data", quandoLet(3, 20)}, {"importo", "dieci"}});
            seconda.insert(QStringLiteral("acconti"), acconti);
            QVERIFY_THROWS_EXCEPTION(RecordTypeError, lettore.importata("b", seconda));
        } else {
            lette.append(lettore.importata("b", seconda));
        }
        lette.append(lettore.passiva("c", voceLet("3", {}, Value())));
        lette.append(lettore.importata("d", voceLet("4", {1})));

        QStringList ids;
        for (const ScadenzaFattura& s : lette)
            ids << s.id() + u'=' + s.numero().value_or(QString()) + u' ' + s.controparte();
        QCOMPARE(ids, secondaLeggibile
                          ? QStringList({"a=1 Cliente 1", "b=2 Cliente 2", "c=3 Cliente 3", "d=4 Cliente 4"})
                          : QStringList({"a=1 Cliente 1", "c=3 Cliente 3", "d=4 Cliente 4"}));
        QCOMPARE(giorniDi(lette.first()), QList<int>({2, 4}));
        QCOMPARE(giorniDi(lette.last()), QList<int>({1}));
        QVERIFY(lette.at(secondaLeggibile ? 2 : 1).acconti().isEmpty());
        QVERIFY(!lette.at(secondaLeggibile ? 2 : 1).hasTotale);
        if (secondaLeggibile)
            QCOMPARE(giorniDi(lette.at(1)), QList<int>({7, 9}));
        QCOMPARE(lette.last().totaleAcconti(), 10.0);
    }

    void aChangedCopyChangesAlone()
    {
        LettoreScadenze lettore(2);
        const ScadenzaFattura prima = lettore.importata("a", voceLet("1", {2}));
        const ScadenzaFattura altra = lettore.importata("b", voceLet("2", {5, 6}));
        ScadenzaFattura copia = prima;
        copia.setNumero(QStringLiteral("1bis"));
        copia.setAcconti({Acconto{QDateTime(QDate(2026, 4, 1), QTime(9, 0)), 30, std::nullopt},
                          Acconto{QDateTime(QDate(2026, 4, 3), QTime(9, 0)), 20, std::nullopt}});
        copia.setControparte(QStringLiteral("Altro"));
        QCOMPARE(copia.numero(), std::optional<QString>("1bis"));
        QCOMPARE(copia.id(), QStringLiteral("a"));
        QCOMPARE(copia.controparte(), QStringLiteral("Altro"));
        QCOMPARE(copia.totaleAcconti(), 50.0);
        QCOMPARE(prima.numero(), std::optional<QString>("1"));
        QCOMPARE(prima.controparte(), QStringLiteral("Cliente 1"));
        QCOMPARE(giorniDi(prima), QList<int>({2}));
        QCOMPARE(giorniDi(altra), QList<int>({5, 6}));

        // An item made empty takes its texts when set.
        ScadenzaFattura vuota;
        QVERIFY(vuota.id().isEmpty());
        QCOMPARE(vuota.tipoDocumento(), QStringLiteral("TD01"));
        QVERIFY(vuota.acconti().isEmpty());
        vuota.setId(QStringLiteral("x"));
        QCOMPARE(vuota.id(), QStringLiteral("x"));
    }
};

QTEST_APPLESS_MAIN(TestLettoreScadenze)
#include "test_lettore_scadenze.moc"
