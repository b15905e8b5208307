/*
 * Checks how a typed value's key is mapped to its kind and how the texts for NaN and the
 * infinities are read. Every row goes through the overloads for both text forms, which must agree.
 * Near misses in spelling must give Ignoto or an empty result.
 */
#include "core/typed_value.h"

#include <QTest>

#include <cmath>
#include <limits>

using TypedValue::Tipo;

// Lets Tipo be used as a column type in the test tables. The macro belongs at global scope, ahead
// of its first use.
Q_DECLARE_METATYPE(Tipo)

// The client reads keys as UTF-8 bytes, the store as UTF-16 texts: both must
// find the same kind, and only for a key spelled exactly.
class TestTypedValue : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keysGiveTheSameKindInBothForms_data()
    {
        QTest::addColumn<QString>("chiave");
        QTest::addColumn<Tipo>("tipo");
        // Takes the rows from the enum itself, so a kind added before Ignoto is covered at once.
        // This needs the known kinds to be numbered from 0 without gaps, with Ignoto after them.
        for (int i = 0; i < int(Tipo::Ignoto); ++i) {
            const QString k = TypedValue::chiave(Tipo(i));
            QTest::newRow(qPrintable(k)) << k << Tipo(i);
        }
        QTest::newRow("capital") << QStringLiteral("IntegerValue") << Tipo::Ignoto;
        QTest::newRow("space after") << QStringLiteral("mapValue ") << Tipo::Ignoto;
        // Only the last letter is wrong, so comparing the length or the beginning of the key would
        // not be enough.
        QTest::newRow("same length, other key") << QStringLiteral("bytesValuf") << Tipo::Ignoto;
        QTest::newRow("plural") << QStringLiteral("mapValues") << Tipo::Ignoto;
        QTest::newRow("empty") << QString() << Tipo::Ignoto;
    }
    void keysGiveTheSameKindInBothForms()
    {
        QFETCH(QString, chiave);
        QFETCH(Tipo, tipo);
        // Has to stay a named variable, because the string_view below points into its bytes.
        const QByteArray utf8 = chiave.toUtf8();
        QCOMPARE(TypedValue::tipoDi(QStringView(chiave)), tipo);
        QCOMPARE(TypedValue::tipoDi(std::string_view(utf8.constData(), size_t(utf8.size()))), tipo);
        QCOMPARE(TypedValue::tipoDel(Value(ValueMap{{chiave, Value()}})), tipo);
    }

    void nonFiniteRealsAreTheirThreeTextsOnly_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<double>("reale"); // 0 for a text that is none of them
        QTest::newRow("NaN") << QStringLiteral("NaN") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("Infinity") << QStringLiteral("Infinity") << std::numeric_limits<double>::infinity();
        QTest::newRow("-Infinity") << QStringLiteral("-Infinity") << -std::numeric_limits<double>::infinity();
        QTest::newRow("nan") << QStringLiteral("nan") << 0.0;
        QTest::newRow("inf") << QStringLiteral("inf") << 0.0;
        QTest::newRow("+Infinity") << QStringLiteral("+Infinity") << 0.0;
        QTest::newRow("a number") << QStringLiteral("1.5") << 0.0;
    }
    void nonFiniteRealsAreTheirThreeTextsOnly()
    {
        QFETCH(QString, testo);
        QFETCH(double, reale);
        const QByteArray latin1 = testo.toLatin1();
        for (const std::optional<double> letto :
             {TypedValue::realeNonFinito(QStringView(testo)),
              TypedValue::realeNonFinito(std::string_view(latin1.constData(), size_t(latin1.size())))}) {
            // NaN is unequal to 0, so its row rightly expects a result; only the rows with 0
            // expect none.
            QCOMPARE(letto.has_value(), reale != 0);
            // NaN does not compare equal to itself, so it is tested by kind instead of by value.
            if (letto && std::isnan(reale))
                QVERIFY(std::isnan(*letto));
            else if (letto)
                QCOMPARE(*letto, reale);
        }
    }
};

QTEST_GUILESS_MAIN(TestTypedValue)
#include "test_typed_value.moc"
