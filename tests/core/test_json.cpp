/*
 * Feeds literal texts to the JSON reader and writer and compares the values or bytes that come
 * back. Reading, counting the shape and writing are tested apart, then joined in a round trip that
 * compares values, not bytes. Table-driven slots come in pairs: the _data method fills named
 * columns and the body runs once per row, fetching them by the same names. Failure takes two
 * forms, an empty result from the shape count and a JsonError from parsing or writing.
 */
#include "core/errors.h"
#include "core/json.h"

#include <QTest>
#include <cmath>

class TestJson : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keepsDocumentOrder()
    {
        const ValueMap m = Json::parseObject("{\"z\":1,\"a\":{\"y\":true,\"b\":null},\"m\":[3,\"x\"]}");
        QCOMPARE(m.keys(), QStringList({"z", "a", "m"}));
        QCOMPARE(m.value(u"a").toMap().keys(), QStringList({"y", "b"}));
    }

    // Both sizes go through the same check, so the rule for repeated keys must hold for a small
    // and for a large object alike.
    void repeatedKeyTakesTheLastValueInTheFirstPlace_data()
    {
        QTest::addColumn<int>("others");
        QTest::newRow("small object") << 2;
        QTest::newRow("large object") << 500;
    }
    void repeatedKeyTakesTheLastValueInTheFirstPlace()
    {
        QFETCH(int, others);
        QByteArray text("{\"dup\":1");
        for (int i = 0; i < others; ++i)
            text += ",\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i);
        text += ",\"dup\":2}";
        const ValueMap m = Json::parseObject(text);
        // The repeated key counts once: 2 others give a size of 3, and 500 give 501.
        QCOMPARE(m.size(), others + 1);
        QCOMPARE(m.at(0).first, QStringLiteral("dup"));
        QCOMPARE(m.value(u"dup").toInt(), 2);
        QCOMPARE(m.value(QString(u"k" + QString::number(others - 1))).toInt(), others - 1);
    }

    void shapeCountsWithoutBuilding_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("values");
        QTest::addColumn<int>("widest");
        // The root counts as a value; widest is the member count of the largest single object,
        // hence 0 where no object has members.
        QTest::newRow("scalar") << QByteArray("7") << 1 << 0;
        QTest::newRow("empty object") << QByteArray("{}") << 1 << 0;
        QTest::newRow("flat") << QByteArray("{\"a\":1,\"b\":\"x\",\"c\":null}") << 4 << 3;
        // Root and a make 2 values, x, y and z 5, the three array elements 8, and q to t 12. The
        // innermost object is the widest, with 4 members.
        QTest::newRow("nested") << QByteArray("{\"a\":{\"x\":1,\"y\":2,\"z\":[1,2,{\"q\":0,\"r\":1,\"s\":2,\"t\":3}]}}")
                                << 12 << 4;
        // Widths are not summed over objects: 1 and 2 members give 2, not 3.
        QTest::newRow("array of objects") << QByteArray("[{\"a\":1},{\"a\":1,\"b\":2}]") << 6 << 2;
    }
    void shapeCountsWithoutBuilding()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, values);
        QFETCH(int, widest);
        const auto shape = Json::shape(json);
        QVERIFY(shape);
        QCOMPARE(shape->values, values);
        QCOMPARE(shape->widestObject, widest);
    }

    void shapeOfBadJsonIsNothing()
    {
        QVERIFY(!Json::shape("{\"a\":"));
        QVERIFY(!Json::shape(QByteArray()));
    }

    void numbersKeepTheirKind()
    {
        // The spelling decides the kind, so 5.0 and 1e3 are reals although they are whole. The big
        // number is 2^64 - 1, beyond a signed 64-bit integer, and becomes a real instead of an
        // error.
        const ValueMap m = Json::parseObject("{\"i\":5,\"d\":5.0,\"e\":1e3,\"neg\":-7,\"big\":18446744073709551615}");
        QVERIFY(m.value(u"i").isInt());
        QVERIFY(m.value(u"d").isDouble());
        QVERIFY(m.value(u"e").isDouble());
        QCOMPARE(m.value(u"neg").toInt(), -7);
        QVERIFY(m.value(u"big").isDouble());
    }

    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("object") << QByteArray("{\"b\":1,\"a\":\"x\"}");
        QTest::newRow("nested") << QByteArray("{\"r\":[{\"q\":1.5,\"t\":null},[],{}],\"ok\":false}");
        QTest::newRow("escapes") << QByteArray("{\"s\":\"a\\\"b\\\\c\\nd\\u0001\"}");
        QTest::newRow("unicode") << QByteArray("{\"s\":\"€ perché 😀\"}");
        QTest::newRow("reals") << QByteArray("[0.1,1.0,-2.5,1e+300,123456.789]");
        QTest::newRow("array root") << QByteArray("[1,\"a\",true,null]");
    }
    void roundTrip()
    {
        QFETCH(QByteArray, json);
        const Value v = Json::parse(json);
        const QByteArray written = Json::write(v);
        QCOMPARE(Json::parse(written), v);
    }

    void writesRealsAsReals()
    {
        // The ".0" keeps the kind: a bare 5 would be read back as an integer.
        QCOMPARE(Json::write(Value(5.0)), QByteArray("5.0"));
        QCOMPARE(Json::write(Value(5)), QByteArray("5"));
        QCOMPARE(Json::write(Value(0.1)), QByteArray("0.1"));
    }

    void badJsonIsAClearError_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated") << QByteArray("{\"a\":");
        QTest::newRow("trailing comma") << QByteArray("{\"a\":1,}");
        QTest::newRow("not json") << QByteArray("<html>502</html>");
        // The bytes FF and FE never occur in UTF-8, so the quotes around them do not make a valid
        // string.
        QTest::newRow("bad utf8") << QByteArray("\"\xff\xfe\"");
    }
    void badJsonIsAClearError()
    {
        QFETCH(QByteArray, json);
        try {
            Json::parse(json);
            QFAIL("no error");
        } catch (const JsonError& e) {
            QVERIFY(e.message().startsWith(QStringLiteral("JSON non valido")));
            QVERIFY(e.toString().startsWith(QStringLiteral("FormatException(")));
        }
    }

    void wrongRootKindFails()
    {
        QVERIFY_THROWS_EXCEPTION(JsonError, Json::parseObject("[1]"));
        QVERIFY_THROWS_EXCEPTION(JsonError, Json::parseArray("{}"));
    }

    void nonFiniteRealCannotBeWritten()
    {
        // JSON has no notation for NaN or infinity. The NaN sits inside a map, so nested values
        // must be checked as well as the root.
        QVERIFY_THROWS_EXCEPTION(JsonError, Json::write(Value(ValueMap{{"x", std::nan("")}})));
        QVERIFY_THROWS_EXCEPTION(JsonError, Json::write(Value(INFINITY)));
    }
};

QTEST_GUILESS_MAIN(TestJson)
#include "test_json.moc"
