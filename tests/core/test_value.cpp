#include "core/rest_timestamp.h"
#include "core/value.h"

#include <QTest>
#include <QTimeZone>

class TestValue : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void mapKeepsInsertionOrder()
    {
        ValueMap m;
        m.insert(QStringLiteral("zeta"), 1);
        m.insert(QStringLiteral("alfa"), 2);
        m.insert(QStringLiteral("mu"), 3);
        m.insert(QStringLiteral("alfa"), 20); // replaced in place
        QCOMPARE(m.keys(), QStringList({"zeta", "alfa", "mu"}));
        QCOMPARE(m.value(u"alfa").toInt(), 20);
        QVERIFY(m.remove(u"zeta"));
        QCOMPARE(m.keys(), QStringList({"alfa", "mu"}));
        QVERIFY(m.value(u"assente").isNull());
    }

    // Sizes on both sides of the point where the map starts keeping an index.
    void largeMapKeepsOrderAndFindsEveryKey_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("small") << 5;
        QTest::newRow("just past the index") << 17;
        QTest::newRow("grown twice") << 300;
        QTest::newRow("large") << 20000;
    }
    void largeMapKeepsOrderAndFindsEveryKey()
    {
        QFETCH(int, count);
        ValueMap m;
        QStringList expected;
        for (int i = 0; i < count; ++i) {
            // A stride coprime with the count scatters the keys' order.
            const QString key = QStringLiteral("k%1").arg((i * 7919) % count);
            expected << key;
            m.insert(key, i);
        }
        QCOMPARE(m.size(), count);
        QCOMPARE(m.keys(), expected);
        for (int i = 0; i < count; ++i)
            QCOMPARE(m.value(expected[i]).toInt(), i);
        QVERIFY(!m.contains(u"k-1"));

        // Replacing keeps the key's place; removing closes the gap for every later key.
        m.insert(expected.first(), QStringLiteral("nuovo"));
        QCOMPARE(m.at(0).second.toString(), QStringLiteral("nuovo"));
        QVERIFY(m.remove(expected[count / 2]));
        QVERIFY(m.remove(expected.first()));
        QVERIFY(!m.remove(expected.first()));
        expected.removeAt(count / 2);
        expected.removeFirst();
        QCOMPARE(m.keys(), expected);
        for (qsizetype i = 0; i < expected.size(); ++i)
            QCOMPARE(m.find(expected[i]), &m.at(i).second);
        m.insert(QStringLiteral("ultimo"), 1);
        QCOMPARE(m.keys().last(), QStringLiteral("ultimo"));
        QVERIFY(m.contains(u"ultimo"));
    }

    void copiesOfALargeMapChangeApart()
    {
        ValueMap a;
        for (int i = 0; i < 100; ++i)
            a.append(QStringLiteral("c%1").arg(i), i);
        ValueMap b = a;
        b.remove(u"c0");
        b.insert(QStringLiteral("nuova"), true);
        a.insert(QStringLiteral("c5"), -5);
        QCOMPARE(a.size(), 100);
        QCOMPARE(a.value(u"c0").toInt(), 0);
        QCOMPARE(a.value(u"c99").toInt(), 99);
        QVERIFY(!a.contains(u"nuova"));
        QCOMPARE(b.size(), 100);
        QVERIFY(!b.contains(u"c0"));
        QCOMPARE(b.value(u"c5").toInt(), 5);
        QCOMPARE(b.value(u"c99").toInt(), 99);
        QVERIFY(a != b);
    }

    // Decoders append without looking; a repeated key must not break the map.
    void repeatedAppendFindsTheFirst_data()
    {
        QTest::addColumn<int>("before");
        QTest::newRow("scanned") << 3;
        QTest::newRow("indexed") << 40;
    }
    void repeatedAppendFindsTheFirst()
    {
        QFETCH(int, before);
        ValueMap m;
        for (int i = 0; i < before; ++i)
            m.append(QStringLiteral("p%1").arg(i), i);
        m.append(QStringLiteral("p0"), -1);
        QCOMPARE(m.size(), before + 1);
        QCOMPARE(m.value(u"p0").toInt(), 0);
        QVERIFY(m.remove(u"p0"));
        QCOMPARE(m.value(u"p0").toInt(), -1);
    }

    void typesAreKept_data()
    {
        QTest::addColumn<Value>("value");
        QTest::addColumn<int>("type");
        QTest::newRow("null") << Value() << int(Value::Type::Null);
        QTest::newRow("bool") << Value(true) << int(Value::Type::Bool);
        QTest::newRow("int") << Value(5) << int(Value::Type::Int);
        QTest::newRow("int64") << Value(qint64(1) << 40) << int(Value::Type::Int);
        QTest::newRow("double") << Value(5.0) << int(Value::Type::Double);
        QTest::newRow("text") << Value("ciao") << int(Value::Type::String);
        QTest::newRow("timestamp") << Value(RestTimestamp(1, 0)) << int(Value::Type::Timestamp);
        QTest::newRow("datetime") << Value(QDateTime::currentDateTime()) << int(Value::Type::DateTime);
        QTest::newRow("servertime") << Value(RestServerTime{}) << int(Value::Type::ServerTime);
        QTest::newRow("list") << Value(ValueList{1, "a"}) << int(Value::Type::List);
        QTest::newRow("map") << Value(ValueMap{{"a", 1}}) << int(Value::Type::Map);
    }
    void typesAreKept()
    {
        QFETCH(Value, value);
        QFETCH(int, type);
        QCOMPARE(int(value.type()), type);
    }

    void gettersFallBackOnOtherTypes()
    {
        QCOMPARE(Value("5").toInt(7), 7);
        QCOMPARE(Value(5).toDouble(), 5.0);
        QCOMPARE(Value(5.9).toInt(), 5);
        QCOMPARE(Value(1).toBool(false), false);
        QVERIFY(Value(3).toList().isEmpty());
        QVERIFY(Value("x").toMap().isEmpty());
        QVERIFY(Value(5) != Value(5.0)); // an integer is never a real
    }

    void nestedValuesCompareDeeply()
    {
        const Value a(ValueMap{{"righe", ValueList{ValueMap{{"q", 1}}}}});
        const Value b(ValueMap{{"righe", ValueList{ValueMap{{"q", 1}}}}});
        const Value c(ValueMap{{"righe", ValueList{ValueMap{{"q", 2}}}}});
        QCOMPARE(a, b);
        QVERIFY(a != c);
    }

    void timestampIso_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("iso");
        QTest::newRow("plain") << "2025-03-01T09:30:00Z" << "2025-03-01T09:30:00.000Z";
        QTest::newRow("millis") << "2025-03-01T09:30:00.120Z" << "2025-03-01T09:30:00.120Z";
        QTest::newRow("micros") << "2025-03-01T09:30:00.123456Z" << "2025-03-01T09:30:00.123456Z";
        QTest::newRow("nanos truncated to micros") << "2025-03-01T09:30:00.123456789Z" << "2025-03-01T09:30:00.123456Z";
        QTest::newRow("offset") << "2025-03-01T10:30:00+01:00" << "2025-03-01T09:30:00.000Z";
        QTest::newRow("before epoch") << "1969-12-31T23:59:59.500Z" << "1969-12-31T23:59:59.500Z";
    }
    void timestampIso()
    {
        QFETCH(QString, input);
        QFETCH(QString, iso);
        const auto t = RestTimestamp::fromIso(input);
        QVERIFY(t);
        QCOMPARE(t->toIso(), iso);
        QCOMPARE(RestTimestamp::fromIso(t->toIso()), t);
    }

    void timestampRejectsBadText_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("empty") << "";
        QTest::newRow("date only") << "2025-03-01";
        QTest::newRow("no zone") << "2025-03-01T09:30:00";
        QTest::newRow("bad month") << "2025-13-01T09:30:00Z";
        QTest::newRow("garbage after") << "2025-03-01T09:30:00Zx";
        QTest::newRow("empty fraction") << "2025-03-01T09:30:00.Z";
    }
    void timestampRejectsBadText()
    {
        QFETCH(QString, input);
        QVERIFY(!RestTimestamp::fromIso(input));
    }

    void timestampFromDateTime()
    {
        const QDateTime dt(QDate(2026, 6, 1), QTime(12, 0, 0, 250), Qt::UTC);
        const RestTimestamp t = RestTimestamp::fromDateTime(dt);
        QCOMPARE(t.toIso(), QStringLiteral("2026-06-01T12:00:00.250Z"));
        QCOMPARE(t.toDateTime(), dt);
    }
};

QTEST_GUILESS_MAIN(TestValue)
#include "test_value.moc"
