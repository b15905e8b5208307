#include "backend/firestore_codec.h"
#include "backend/firestore_path.h"
#include "backend/rest_exceptions.h"
#include "backend/rest_firestore.h"
#include "core/errors.h"
#include "core/json.h"
#include "platform/clock.h"
#include "platform/platform.h"

#include <QTest>
#include <cmath>
#include <limits>
#include <optional>

namespace {
const QDateTime kNow(QDate(2026, 1, 15), QTime(10, 0, 0, 250), Qt::UTC);

QByteArray enc(const Value& v)
{
    return FirestoreCodec::encodeValue(v, kNow);
}

// A query reply of `docs` named c/d0, c/d1…, each element closed by `closing`.
QByteArray queryReply(const QList<ValueMap>& docs, const char* closing)
{
    QByteArray reply("[");
    for (qsizetype i = 0; i < docs.size(); ++i) {
        reply.append(i ? ",{\"document\":{\"name\":\"c/d" : "{\"document\":{\"name\":\"c/d");
        reply.append(QByteArray::number(i) + "\",\"fields\":");
        FirestoreCodec::encodeFields(reply, docs[i], kNow);
        reply.append(closing);
    }
    reply.append(']');
    return reply;
}

// A reply as the network hands it over: in parts of `part` bytes, cut anywhere.
QList<ValueMap> readInParts(const QByteArray& reply, qsizetype part)
{
    FirestoreCodec::QueryReader reader;
    for (qsizetype at = 0; at < reply.size(); at += part)
        reader.feed(reply.constData() + at, std::min(part, reply.size() - at));
    return reader.finish();
}

const qsizetype kParts[] = {1, 7, 64, 4096};

using Changes = std::initializer_list<std::pair<int, QByteArray>>;

// A query reply of these elements, some of them changed, joined by `between`.
QByteArray replyOf(QList<QByteArray> elements, const char* between, Changes changes = {})
{
    for (const auto& [at, e] : changes)
        elements[at] = e;
    return "[" + elements.join(between) + "]";
}

// What a reading gives: its rows, or the message of the fault it fails with.
struct Outcome
{
    QList<ValueMap> rows;
    QString fault;
};
template <typename Read> Outcome outcomeOf(Read read)
{
    Outcome o;
    try {
        o.rows = read();
    } catch (const JsonError& e) {
        o.fault = e.message();
    }
    return o;
}

// One typed value read alone, or nothing when it is refused.
std::optional<Value> valueAlone(const QByteArray& json)
{
    try {
        return FirestoreCodec::decodeValue(json);
    } catch (const JsonError&) {
        return std::nullopt;
    }
}

// A query reply of one document whose field `v` is the typed value given.
QByteArray replyHolding(const QByteArray& json)
{
    return "[{\"document\":{\"name\":\"c/a\",\"fields\":{\"v\":" + json + "}}}]";
}

// The field `v` of the one row a reading gives, or nothing when it is refused.
template <typename Read> std::optional<Value> valueOfRow(Read read)
{
    try {
        const QList<ValueMap> rows = read();
        if (rows.size() != 1)
            return Value("rows: " + QString::number(rows.size()));
        return rows[0].value(u"v");
    } catch (const JsonError&) {
        return std::nullopt;
    }
}

// Both refused, or the same value of the same kind (a real's sign and NaN included).
bool sameOutcome(const std::optional<Value>& a, const std::optional<Value>& b)
{
    if (!a || !b)
        return !a && !b;
    if (a->isDouble() && b->isDouble() && std::isnan(a->toDouble()))
        return std::isnan(b->toDouble());
    return a->type() == b->type() && *a == *b && std::signbit(a->toDouble()) == std::signbit(b->toDouble());
}
} // namespace

class TestFirestoreCodec : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Platform::install(std::make_unique<ManualClock>(kNow.toLocalTime())); }

    void encodesOneValue_data()
    {
        QTest::addColumn<Value>("value");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("null") << Value() << QByteArray("{\"nullValue\":null}");
        QTest::newRow("integer") << Value(5) << QByteArray("{\"integerValue\":\"5\"}");
        QTest::newRow("negative 64-bit") << Value(qint64(-9007199254740993LL))
                                         << QByteArray("{\"integerValue\":\"-9007199254740993\"}");
        QTest::newRow("real 5.0") << Value(5.0) << QByteArray("{\"doubleValue\":5.0}");
        QTest::newRow("real 0.1") << Value(0.1) << QByteArray("{\"doubleValue\":0.1}");
        QTest::newRow("bool") << Value(true) << QByteArray("{\"booleanValue\":true}");
        QTest::newRow("text") << Value("a\"b\\c\n€") << QByteArray("{\"stringValue\":\"a\\\"b\\\\c\\n€\"}");
        QTest::newRow("timestamp ms") << Value(RestTimestamp(1740821400, 0))
                                      << QByteArray("{\"timestampValue\":\"2025-03-01T09:30:00.000Z\"}");
        QTest::newRow("timestamp micros") << Value(RestTimestamp(1740821400, 123456789))
                                          << QByteArray("{\"timestampValue\":\"2025-03-01T09:30:00.123456Z\"}");
        QTest::newRow("date-time with offset")
            << Value(QDateTime(QDate(2025, 3, 1), QTime(10, 30), Qt::OffsetFromUTC, 3600))
            << QByteArray("{\"timestampValue\":\"2025-03-01T09:30:00.000Z\"}");
        QTest::newRow("server time is the client's clock")
            << Value(RestServerTime()) << QByteArray("{\"timestampValue\":\"2026-01-15T10:00:00.250Z\"}");
        QTest::newRow("list") << Value(ValueList{1, "x"})
                              << QByteArray("{\"arrayValue\":{\"values\":[{\"integerValue\":\"1\"},"
                                            "{\"stringValue\":\"x\"}]}}");
        QTest::newRow("empty list") << Value(ValueList()) << QByteArray("{\"arrayValue\":{\"values\":[]}}");
        QTest::newRow("map keeps order")
            << Value(ValueMap{{"z", 1.5}, {"a", Value()}})
            << QByteArray("{\"mapValue\":{\"fields\":{\"z\":{\"doubleValue\":1.5},\"a\":{\"nullValue\":null}}}}");
        QTest::newRow("empty map") << Value(ValueMap()) << QByteArray("{\"mapValue\":{\"fields\":{}}}");
    }
    void encodesOneValue()
    {
        QFETCH(Value, value);
        QFETCH(QByteArray, json);
        QCOMPARE(enc(value), json);
    }

    void localDateTimeIsSentInUtc()
    {
        const QDateTime local(QDate(2025, 7, 1), QTime(0, 15), Qt::LocalTime);
        const QByteArray expected = "{\"timestampValue\":\"" +
                                    local.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toLatin1() +
                                    "Z\"}";
        QCOMPARE(enc(Value(local)), expected);
    }

    void nonFiniteRealIsRefused_data()
    {
        QTest::addColumn<double>("d");
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("inf") << std::numeric_limits<double>::infinity();
    }
    void nonFiniteRealIsRefused()
    {
        QFETCH(double, d);
        QVERIFY_THROWS_EXCEPTION(JsonError, FirestoreCodec::encodeWriteBody(ValueMap{{"x", ValueMap{{"y", d}}}}, kNow));
    }

    void writeBodyKeepsKeysAsGiven()
    {
        const QByteArray body = FirestoreCodec::encodeWriteBody(ValueMap{{"b", 1}, {"a b", "x"}, {"2025", true}}, kNow);
        QCOMPARE(body, QByteArray("{\"fields\":{\"b\":{\"integerValue\":\"1\"},\"a b\":{\"stringValue\":\"x\"},"
                                  "\"2025\":{\"booleanValue\":true}}}"));
    }

    void decodesOneValue_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<Value>("value");
        QTest::newRow("null") << QByteArray("{\"nullValue\":null}") << Value();
        QTest::newRow("bool") << QByteArray("{\"booleanValue\":false}") << Value(false);
        QTest::newRow("integer") << QByteArray("{\"integerValue\":\"5\"}") << Value(5);
        QTest::newRow("integer negative") << QByteArray("{\"integerValue\":\"-42\"}") << Value(-42);
        QTest::newRow("integer max") << QByteArray("{\"integerValue\":\"9223372036854775807\"}")
                                     << Value(qint64(9223372036854775807LL));
        QTest::newRow("integer abc") << QByteArray("{\"integerValue\":\"abc\"}") << Value(0);
        QTest::newRow("integer 12abc") << QByteArray("{\"integerValue\":\"12abc\"}") << Value(0);
        QTest::newRow("integer overflow") << QByteArray("{\"integerValue\":\"99999999999999999999\"}") << Value(0);
        QTest::newRow("integer as number") << QByteArray("{\"integerValue\":7}") << Value(7);
        QTest::newRow("double") << QByteArray("{\"doubleValue\":5.25}") << Value(5.25);
        QTest::newRow("double whole number stays real") << QByteArray("{\"doubleValue\":5}") << Value(5.0);
        QTest::newRow("double infinity") << QByteArray("{\"doubleValue\":\"Infinity\"}")
                                         << Value(std::numeric_limits<double>::infinity());
        QTest::newRow("string") << QByteArray("{\"stringValue\":\"perché \\u20ac\"}") << Value("perché €");
        QTest::newRow("timestamp nine digits") << QByteArray("{\"timestampValue\":\"2025-03-01T09:30:00.123456789Z\"}")
                                               << Value(RestTimestamp(1740821400, 123456000));
        QTest::newRow("timestamp no fraction")
            << QByteArray("{\"timestampValue\":\"2025-03-01T09:30:00Z\"}") << Value(RestTimestamp(1740821400, 0));
        QTest::newRow("timestamp unreadable") << QByteArray("{\"timestampValue\":\"ieri\"}") << Value();
        QTest::newRow("timestamp offset")
            << QByteArray("{\"timestampValue\":\"2025-03-01T10:30:00+01:00\"}") << Value(RestTimestamp(1740821400, 0));
        QTest::newRow("timestamp lower-case t and z") << QByteArray("{\"timestampValue\":\"2025-03-01t09:30:00.5z\"}")
                                                      << Value(RestTimestamp(1740821400, 500000000));
        QTest::newRow("timestamp leap day")
            << QByteArray("{\"timestampValue\":\"2024-02-29T00:00:00Z\"}") << Value(RestTimestamp(1709164800, 0));
        QTest::newRow("timestamp no leap day")
            << QByteArray("{\"timestampValue\":\"2025-02-29T00:00:00Z\"}") << Value();
        QTest::newRow("timestamp before epoch")
            << QByteArray("{\"timestampValue\":\"1969-12-31T23:59:59.250Z\"}") << Value(RestTimestamp(-1, 250000000));
        QTest::newRow("timestamp hour 24") << QByteArray("{\"timestampValue\":\"2025-03-01T24:00:00Z\"}") << Value();
        QTest::newRow("timestamp empty fraction")
            << QByteArray("{\"timestampValue\":\"2025-03-01T09:30:00.Z\"}") << Value();
        QTest::newRow("timestamp letter in fraction")
            << QByteArray("{\"timestampValue\":\"2025-03-01T09:30:00.1a2Z\"}") << Value();
        QTest::newRow("array") << QByteArray("{\"arrayValue\":{\"values\":[{\"integerValue\":\"1\"},"
                                             "{\"arrayValue\":{}}]}}")
                               << Value(ValueList{1, ValueList()});
        QTest::newRow("array without values") << QByteArray("{\"arrayValue\":{}}") << Value(ValueList());
        QTest::newRow("array null") << QByteArray("{\"arrayValue\":null}") << Value(ValueList());
        QTest::newRow("map") << QByteArray("{\"mapValue\":{\"fields\":{\"z\":{\"stringValue\":\"1\"},"
                                           "\"a\":{\"nullValue\":null}}}}")
                             << Value(ValueMap{{"z", "1"}, {"a", Value()}});
        QTest::newRow("map without fields") << QByteArray("{\"mapValue\":{}}") << Value(ValueMap());
        QTest::newRow("map fields null") << QByteArray("{\"mapValue\":{\"fields\":null}}") << Value(ValueMap());
        QTest::newRow("reference") << QByteArray("{\"referenceValue\":\"projects/p/databases/(default)/documents/"
                                                 "users/u1/clienti/abc\"}")
                                   << Value("abc");
        QTest::newRow("geo point") << QByteArray("{\"geoPointValue\":{\"latitude\":1,\"longitude\":2}}") << Value();
        QTest::newRow("bytes") << QByteArray("{\"bytesValue\":\"AAE=\"}") << Value();
        QTest::newRow("string escapes") << QByteArray("{\"stringValue\":\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\"}")
                                        << Value("a\"b\\c/d\b\f\n\r\t");
        QTest::newRow("string surrogate pair")
            << QByteArray("{\"stringValue\":\"\\ud83d\\ude00 ok\"}") << Value(QStringLiteral("\U0001F600 ok"));
        QTest::newRow("string four-byte UTF-8")
            << QByteArray("{\"stringValue\":\"x \xf0\x9f\x98\x80\"}") << Value(QStringLiteral("x \U0001F600"));
        QTest::newRow("string escaped nul")
            << QByteArray("{\"stringValue\":\"a\\u0000b\"}") << Value(QStringView(u"a\0b", 3).toString());
        QTest::newRow("string long with escape late")
            << QByteArray("{\"stringValue\":\"" + QByteArray(40, 'k') + "\\u00e8\"}")
            << Value(QString(40, QChar(u'k')) + QChar(0xE8));
        QTest::newRow("integer text with spaces and plus") << QByteArray("{\"integerValue\":\" +12 \"}") << Value(12);
        QTest::newRow("integer min") << QByteArray("{\"integerValue\":\"-9223372036854775808\"}")
                                     << Value(std::numeric_limits<qint64>::min());
        QTest::newRow("integer 19 digits as number")
            << QByteArray("{\"integerValue\":1234567890123456789}") << Value(qint64(1234567890123456789LL));
        QTest::newRow("integer past 64 bits as number")
            << QByteArray("{\"integerValue\":12345678901234567890}") << Value(0);
        QTest::newRow("integer with a fraction as number") << QByteArray("{\"integerValue\":7.5}") << Value(0);
        QTest::newRow("double exponent") << QByteArray("{\"doubleValue\":1.5e3}") << Value(1500.0);
        QTest::newRow("double negative exponent") << QByteArray("{\"doubleValue\":-25E-2}") << Value(-0.25);
        QTest::newRow("double negative zero") << QByteArray("{\"doubleValue\":-0.0}") << Value(-0.0);
        QTest::newRow("double minus zero integer") << QByteArray("{\"doubleValue\":-0}") << Value(0.0);
        QTest::newRow("double 20-digit integer")
            << QByteArray("{\"doubleValue\":12345678901234567890}") << Value(12345678901234567890.0);
        QTest::newRow("double subnormal")
            << QByteArray("{\"doubleValue\":5e-324}") << Value(std::numeric_limits<double>::denorm_min());
        QTest::newRow("timestamp three digits") << QByteArray("{\"timestampValue\":\"2025-03-01T09:30:00.123Z\"}")
                                                << Value(RestTimestamp(1740821400, 123000000));
        QTest::newRow("timestamp twelve digits")
            << QByteArray("{\"timestampValue\":\"2025-03-01T09:30:00.123456789123Z\"}")
            << Value(RestTimestamp(1740821400, 123456000));
        QTest::newRow("nested maps and lists")
            << QByteArray(
                   "{\"mapValue\":{\"fields\":{\"righe\":{\"arrayValue\":{\"values\":[{\"mapValue\":{\"fields\":"
                   "{\"q\":{\"doubleValue\":2},\"d\":{\"stringValue\":\"perch\\u00e9\"}}}},{\"arrayValue\":"
                   "{\"values\":[{\"nullValue\":null},{\"booleanValue\":true}]}}]}},\"vuota\":{\"mapValue\":{}}}}}")
            << Value(ValueMap{{"righe", ValueList{ValueMap{{"q", 2.0}, {"d", "perché"}}, ValueList{Value(), true}}},
                              {"vuota", ValueMap()}});
        QTest::newRow("white space inside")
            << QByteArray(" { \"mapValue\" :\n{ \"fields\" : { \"a\" : { \"integerValue\" "
                          ": \"3\" } , \"b\":{\"arrayValue\":{ }} } } } ")
            << Value(ValueMap{{"a", 3}, {"b", ValueList()}});
        QTest::newRow("escaped field name")
            << QByteArray("{\"mapValue\":{\"fields\":{\"a\\u0062\":{\"booleanValue\":false}}}}")
            << Value(ValueMap{{"ab", false}});
        QTest::newRow("table order decides, not key order")
            << QByteArray("{\"stringValue\":\"x\",\"integerValue\":\"3\"}") << Value(3);
        QTest::newRow("null first whatever else") << QByteArray("{\"mapValue\":{},\"nullValue\":null}") << Value();
    }
    void decodesOneValue()
    {
        QFETCH(QByteArray, json);
        QFETCH(Value, value);
        const Value got = FirestoreCodec::decodeValue(json);
        QCOMPARE(got.type(), value.type());
        QCOMPARE(got, value);
    }

    // A document's fields, read as a row of a reply, give what the one value
    // gives alone, and a text that cannot be read fails both ways.
    void queryRowsReadValuesAsOneValueDoes_data()
    {
        decodesOneValue_data();
        QTest::newRow("double NaN") << QByteArray("{\"doubleValue\":\"NaN\"}")
                                    << Value(std::numeric_limits<double>::quiet_NaN());
        const Value none;
        const auto bad = [&](const char* name, const QByteArray& json) { QTest::newRow(name) << json << none; };
        bad("lone high surrogate", "{\"stringValue\":\"\\ud83d x\"}");
        bad("high surrogate then another escape", "{\"stringValue\":\"\\ud83d\\n\"}");
        bad("lone low surrogate", "{\"stringValue\":\"\\ude00\"}");
        bad("unknown escape", "{\"stringValue\":\"a\\x\"}");
        bad("short unicode escape", "{\"stringValue\":\"\\u12\"}");
        bad("control character in a text", "{\"stringValue\":\"a\nb\"}");
        bad("overlong UTF-8", "{\"stringValue\":\"\xc0\xaf\"}");
        bad("UTF-8 surrogate", "{\"stringValue\":\"\xed\xa0\x80\"}");
        bad("UTF-8 cut short", "{\"stringValue\":\"\xe2\x82\"}");
        bad("UTF-8 past the last character", "{\"stringValue\":\"\xf4\x90\x80\x80\"}");
        bad("leading zero", "{\"doubleValue\":01}");
        bad("point without digits", "{\"doubleValue\":1.}");
        bad("exponent without digits", "{\"doubleValue\":1e}");
        bad("minus alone", "{\"integerValue\":-}");
        bad("plus sign", "{\"doubleValue\":+1}");
        bad("real too large", "{\"doubleValue\":1e400}");
        bad("integer too large for any number", "{\"doubleValue\":123456789012345678901234567890}");
        bad("misspelt flag", "{\"booleanValue\":tru}");
        bad("flag run on", "{\"booleanValue\":truex}");
        bad("missing colon", "{\"stringValue\" \"x\"}");
        bad("trailing comma in a map", "{\"mapValue\":{\"fields\":{\"a\":{\"nullValue\":null},}}}");
        bad("trailing comma in a list", "{\"arrayValue\":{\"values\":[{\"nullValue\":null},]}}");
        bad("unclosed text", "{\"stringValue\":\"abc}");
    }
    void queryRowsReadValuesAsOneValueDoes()
    {
        QFETCH(QByteArray, json);
        const std::optional<Value> alone = valueAlone(json);
        const QByteArray reply = replyHolding(json);
        const std::optional<Value> whole = valueOfRow([&] { return FirestoreCodec::decodeQuery(reply); });
        QVERIFY2(sameOutcome(whole, alone), qPrintable(whole ? whole->textForm() : QStringLiteral("refused")));
        for (qsizetype part : kParts)
            QVERIFY(sameOutcome(valueOfRow([&] { return readInParts(reply, part); }), alone));
    }

    // Valid values with bytes changed, put in, taken out: a row reads each as
    // the value alone does, or the reply is refused as the value is.
    void changedValuesReadAsOneValueDoes()
    {
        const QList<QByteArray> bases{
            QByteArray(
                "{\"mapValue\":{\"fields\":{\"a\":{\"stringValue\":\"x\\\"y\\u00e8\"},\"b\":{\"arrayValue\":{\"values\":") +
                "[{\"doubleValue\":-1.5e2},{\"integerValue\":\"12\"},{\"nullValue\":null}]}},\"c\":{\"booleanValue\":true}}}}",
            "{\"timestampValue\":\"2025-03-01T09:30:00.123Z\"}", "{\"stringValue\":\"perch\xc3\xa9 \\ud83d\\ude00\"}",
            "{\"arrayValue\":{\"values\":[{\"mapValue\":{\"fields\":{\"q\":{\"integerValue\":7}}}}]}}",
            "{\"referenceValue\":\"projects/p/databases/(default)/documents/c/x\"}"};
        const QList<QByteArray> pieces{"{", "}",  "[",    "]", "\"",   ":",    ",",   "\\",       "\\u",      "\\ud83d",
                                       "0", "-",  "1e5",  ".", "n",    "t",    "f",   "\x80",     "\xc3\xa9", "\xff",
                                       " ", "\n", "null", "1", "true", "\x01", "\\n", "mapValue", "fields",   "values"};
        quint32 seed = 20260315;
        const auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        const auto parses = [](const QByteArray& text) {
            try {
                Json::parse(text);
                return true;
            } catch (const JsonError&) {
                return false;
            }
        };
        int compared = 0;
        for (int round = 0; round < 3000; ++round) {
            QByteArray json = bases[qsizetype(next() % bases.size())];
            for (quint32 edits = 1 + next() % 3; edits > 0; --edits) {
                const qsizetype at = qsizetype(next() % quint32(json.size() + 1));
                const QByteArray& piece = pieces[qsizetype(next() % pieces.size())];
                switch (next() % 3) {
                case 0:
                    json.replace(at, 1, piece);
                    break;
                case 1:
                    json.insert(at, piece);
                    break;
                default:
                    json.remove(at, 1);
                }
            }
            const QByteArray reply = replyHolding(json);
            // Invalid alone, a change may close the value early and still make a valid
            // reply of another shape: the value alone says nothing of that one.
            if (!parses(json) && parses(reply))
                continue;
            ++compared;
            const std::optional<Value> alone = valueAlone(json);
            const std::optional<Value> whole = valueOfRow([&] { return FirestoreCodec::decodeQuery(reply); });
            QVERIFY2(sameOutcome(whole, alone), json.constData());
            QVERIFY2(sameOutcome(valueOfRow([&] { return readInParts(reply, 7); }), alone), json.constData());
        }
        QVERIFY(compared > 2000);
    }

    void roundTripKeepsKinds()
    {
        const ValueMap data{{"i", 5},
                            {"d", 5.0},
                            {"t", RestTimestamp(1740821400, 7000)},
                            {"l", ValueList{ValueMap{{"q", 1.5}}, "x", Value()}},
                            {"m", ValueMap{{"2025", ValueMap{{"saldo", -3.25}}}}}};
        const ValueMap back = FirestoreCodec::decodeDocument(FirestoreCodec::encodeWriteBody(data, kNow));
        QCOMPARE(back, data);
        QVERIFY(back.value(u"i").isInt());
        QVERIFY(back.value(u"d").isDouble());
    }

    void documentWithoutFieldsIsEmpty()
    {
        QCOMPARE(FirestoreCodec::decodeDocument("{\"name\":\"projects/p/databases/(default)/documents/a/b\"}"),
                 ValueMap());
    }

    void documentIdIsTheLastSegment()
    {
        QCOMPARE(FirestoreCodec::decodeDocumentId(
                     "{\"name\":\"projects/p/databases/(default)/documents/users/u/x/Ab9\"}"),
                 QStringLiteral("Ab9"));
        QVERIFY_THROWS_EXCEPTION(JsonError, FirestoreCodec::decodeDocumentId("{}"));
    }

    void wrongReplyShapesFail_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("asQuery");
        QTest::newRow("document not json") << QByteArray("<html>") << false;
        QTest::newRow("document empty") << QByteArray("") << false;
        QTest::newRow("document is a list") << QByteArray("[]") << false;
        QTest::newRow("query is an object") << QByteArray("{\"document\":{}}") << true;
        QTest::newRow("query empty body") << QByteArray("") << true;
    }
    void wrongReplyShapesFail()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, asQuery);
        if (asQuery) {
            QVERIFY_THROWS_EXCEPTION(JsonError, FirestoreCodec::decodeQuery(body));
            for (qsizetype part : kParts)
                QVERIFY_THROWS_EXCEPTION(JsonError, readInParts(body, part));
        } else
            QVERIFY_THROWS_EXCEPTION(JsonError, FirestoreCodec::decodeDocument(body));
    }

    void queryRowsFollowTheReply()
    {
        const QByteArray reply =
            "[{\"document\":{\"name\":\"projects/p/databases/(default)/documents/c/abc\","
            "\"fields\":{\"a\":{\"integerValue\":\"1\"},\"id\":{\"stringValue\":\"x\"},\"z\":{\"booleanValue\":true}}}},"
            "{\"document\":{\"name\":\"projects/p/databases/(default)/documents/c/empty\"}},"
            "{\"readTime\":\"2026-01-15T10:00:00Z\"},"
            "{\"document\":{\"name\":\"projects/p/databases/(default)/documents/c/last\","
            "\"fields\":{\"b\":{\"stringValue\":\"q\"}}},\"readTime\":\"2026-01-15T10:00:00Z\"}]";
        const QList<ValueMap> rows = FirestoreCodec::decodeQuery(reply);
        QCOMPARE(rows.size(), 3);
        // A stored `id` gives way to the document id, in its own place.
        QCOMPARE(rows[0].keys(), QStringList({"a", "id", "z"}));
        QCOMPARE(rows[0].value(u"id"), Value("abc"));
        QCOMPARE(rows[1], (ValueMap{{"id", "empty"}}));
        QCOMPARE(rows[2], (ValueMap{{"b", "q"}, {"id", "last"}}));
    }

    // A reply is read one element at a time: the cuts between elements must
    // fall where the JSON's own structure puts them, whatever the texts hold.
    void queryElementsAreCutAtTheirOwnEnds_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("texts");
        const QByteArray doc = "{\"document\":{\"name\":\"projects/p/databases/(default)/documents/c/%1\","
                               "\"fields\":{\"t\":{\"stringValue\":%2}}}}";
        auto row = [&](const char* id, const char* text) { return QString::fromLatin1(doc).arg(id, text).toUtf8(); };
        QTest::newRow("brackets in texts")
            << "[" + row("a", "\"]}{[,\"") + "," + row("b", "\"x\"") + "]" << QStringList{"]}{[,", "x"};
        QTest::newRow("escaped quote and backslash")
            << "[" + row("a", "\"a\\\"b\\\\\"") + "," + row("b", "\"\\\\\"") + "]" << QStringList{"a\"b\\", "\\"};
        QTest::newRow("text longer than a block")
            << "[" + row("a", "\"0123456789abcdef0123456789abcdef\\\"0123456789\"") + "]"
            << QStringList{"0123456789abcdef0123456789abcdef\"0123456789"};
        QTest::newRow("white space around everything")
            << " \n[ " + row("a", "\"uno\"") + " ,\r\n\t" + row("b", "\"due\"") + " ] \n"
            << QStringList{"uno", "due"};
        QTest::newRow("unicode") << "[" + row("a", "\"perché \\u20ac \\ud83d\\ude00\"") + "]"
                                 << QStringList{QStringLiteral("perché € \U0001F600")};
        {
            // Escapes, quotes and brackets at every place of a 64-byte block, beside nesting.
            QByteArray r = "[";
            QStringList expected;
            for (int k = 0; k < 130; ++k) {
                const QByteArray filler(k, k % 2 ? 'x' : '{');
                r += QByteArray(k ? "," : "") + "{\"document\":{\"name\":\"c/" + QByteArray::number(k) +
                     "\",\"fields\":{\"n\":{\"mapValue\":{\"fields\":{\"m\":{\"arrayValue\":{\"values\":"
                     "[{\"stringValue\":\"]\"}]}}}}},\"t\":{\"stringValue\":\"" +
                     filler + "\\\"]}\\\\\"}}}}";
                expected << QString::fromLatin1(filler + "\"]}\\");
            }
            QTest::newRow("every place in a block") << r + "]" << expected;
        }
        QTest::newRow("elements that are not documents")
            << "[1,\"[\",null,[{}]," + row("a", "\"z\"") + ",{\"readTime\":\"x\"}]" << QStringList{"z"};
    }
    void queryElementsAreCutAtTheirOwnEnds()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, texts);
        const QList<ValueMap> rows = FirestoreCodec::decodeQuery(reply);
        QStringList got;
        for (const ValueMap& r : rows)
            got << r.value(u"t").toString();
        QCOMPARE(got, texts);
        for (qsizetype part : kParts)
            QCOMPARE(readInParts(reply, part), rows);
    }

    void malformedQueryRepliesFail_data()
    {
        QTest::addColumn<QByteArray>("reply");
        const QByteArray ok = "{\"document\":{\"name\":\"c/a\"}}";
        QTest::newRow("missing comma") << "[" + ok + " " + ok + "]";
        QTest::newRow("trailing comma") << "[" + ok + ",]";
        QTest::newRow("leading comma") << "[," + ok + "]";
        QTest::newRow("not closed") << "[" + ok;
        QTest::newRow("element not closed") << QByteArray("[{\"document\":{\"name\":\"c/a\"}");
        QTest::newRow("text not closed") << QByteArray("[{\"document\":\"abc]");
        QTest::newRow("escaped closing quote") << QByteArray("[\"abc\\\"]");
        QTest::newRow("mismatched brackets") << QByteArray("[{\"document\":{\"name\":\"c/a\"]}]");
        QTest::newRow("garbage after") << "[" + ok + "]x";
        QTest::newRow("two arrays") << "[" + ok + "][]";
        QTest::newRow("bad element") << QByteArray("[{\"document\":tru}]");
        QTest::newRow("bad UTF-8") << QByteArray("[{\"document\":{\"name\":\"c/\xff\"}}]");
        QTest::newRow("only white space") << QByteArray(" \n ");
    }
    void malformedQueryRepliesFail()
    {
        QFETCH(QByteArray, reply);
        QVERIFY_THROWS_EXCEPTION(JsonError, FirestoreCodec::decodeQuery(reply));
        for (qsizetype part : kParts)
            QVERIFY_THROWS_EXCEPTION(JsonError, readInParts(reply, part));
    }

    // Rows read from a reply are the documents written, key order and kinds kept.
    void queryRowsRoundTrip()
    {
        QList<ValueMap> docs;
        for (int i = 0; i < 40; ++i)
            docs.append(ValueMap{{"numero", QStringLiteral("2026/%1").arg(i)},
                                 {"stato", i % 3 ? "emessa" : "bozza"},
                                 {"totale", 100.5 + i},
                                 {"progressivo", qint64(1) << (20 + i)},
                                 {"data", RestTimestamp(1772530200 + i * 86400, i * 1000)},
                                 {"payload", ValueMap{{"righe", ValueList{ValueMap{{"q", i}, {"d", "é"}}}},
                                                      {"vuota", ValueMap()}}},
                                 {"nota", i % 2 ? Value() : Value(QString(300, QChar(u'a' + i % 26)))}});
        const QByteArray reply = queryReply(docs, "},\"readTime\":\"2026-01-15T10:00:00Z\"}");
        const QList<ValueMap> rows = FirestoreCodec::decodeQuery(reply);
        QCOMPARE(rows.size(), docs.size());
        for (qsizetype i = 0; i < docs.size(); ++i) {
            ValueMap expected = docs[i];
            expected.append(QStringLiteral("id"), QStringLiteral("d%1").arg(i));
            QCOMPARE(rows[i], expected);
            QCOMPARE(rows[i].keys(), expected.keys());
        }
        for (qsizetype part : kParts)
            QCOMPARE(readInParts(reply, part), rows);
    }

    // Maps that repeat across a reply may be read into one: each row must still
    // read as its own, with its own kinds, and change without touching the others.
    void repeatedMapsKeepWhatEachRowHolds()
    {
        const QList<ValueMap> nested{ValueMap{{"n", qint64(1)}, {"t", "uguale"}},
                                     ValueMap{{"n", 1.0}, {"t", "uguale"}},
                                     ValueMap{{"n", 0.0}},
                                     ValueMap{{"n", -0.0}},
                                     ValueMap{{"t", "uguale"}, {"n", qint64(1)}},
                                     ValueMap{{"n", qint64(1)}, {"t", "uguale"}}};
        QList<ValueMap> docs;
        for (const ValueMap& m : nested)
            docs.append(ValueMap{{"m", m}});
        const QByteArray reply = queryReply(docs, "}}");
        QList<ValueMap> rows = FirestoreCodec::decodeQuery(reply);
        QCOMPARE(rows.size(), nested.size());
        for (qsizetype i = 0; i < nested.size(); ++i) {
            const ValueMap m = rows[i].value(u"m").toMap();
            QCOMPARE(m.keys(), nested[i].keys());
            for (const auto& [key, v] : nested[i]) {
                QCOMPARE(m.value(key).type(), v.type());
                QCOMPARE(std::signbit(m.value(key).toDouble()), std::signbit(v.toDouble()));
            }
        }
        ValueMap changed = rows[0].value(u"m").toMap();
        changed.insert(QStringLiteral("t"), Value("altro"));
        rows[0].insert(QStringLiteral("m"), changed);
        QCOMPARE(rows[5].value(u"m").toMap().value(u"t"), Value("uguale"));
    }

    // Blocks that repeat across a reply, some always, some now and then, some
    // under a name whose kind changes from row to row: each row reads as written.
    void repeatedBlocksReadAsWritten()
    {
        QList<ValueMap> docs;
        for (int i = 0; i < 3000; ++i) {
            const ValueMap customer{{"denominazione", QStringLiteral("Cliente %1").arg(i % 37)},
                                    {"provincia", i % 2 ? "MI" : "RM"},
                                    {"sconto", i % 37 == 5 ? Value(-0.0) : Value(0.0)}};
            ValueList lines;
            for (int k = 0; k <= i % 4; ++k)
                lines.append(ValueMap{{"descrizione", QStringLiteral("Riga %1").arg((i + k) % 5)}, {"q", k + 1}});
            const Value changing = i % 5 == 0   ? Value(qint64(i % 3))
                                   : i % 5 == 1 ? Value(double(i % 3))
                                   : i % 5 == 2 ? Value(QString::number(i % 3))
                                   : i % 5 == 3 ? Value(ValueMap{{"v", i % 3}})
                                                : Value(ValueList{i % 3});
            docs.append(
                ValueMap{{"cedente", ValueMap{{"piva", "01234567890"}, {"nome", "Studio"}}},
                         {"cessionario", customer},
                         {"righe", lines},
                         {"pagamento", ValueMap{{"rate", ValueList{ValueMap{{"importo", 10.5 * (i % 3)}}}}}},
                         {"variabile", changing},
                         {"testo", i % 7 ? Value("uguale") : Value(QStringLiteral("più \"citato\" %1").arg(i))}});
        }
        const QByteArray reply = queryReply(docs, "}}");
        const auto check = [&](const QList<ValueMap>& rows) {
            QCOMPARE(rows.size(), docs.size());
            for (qsizetype i = 0; i < docs.size(); ++i) {
                ValueMap expected = docs[i];
                expected.append(QStringLiteral("id"), QStringLiteral("d%1").arg(i));
                QCOMPARE(rows[i], expected);
                QCOMPARE(rows[i].value(u"variabile").type(), docs[i].value(u"variabile").type());
                const Value sconto = rows[i].value(u"cessionario").toMap().value(u"sconto");
                QCOMPARE(std::signbit(sconto.toDouble()), i % 37 == 5);
            }
        };
        check(FirestoreCodec::decodeQuery(reply));
        check(readInParts(reply, 4096));
    }

    // A reply past a few hundred kilobytes is read beside the thread that feeds
    // it: in whatever parts it comes, it gives the rows of the whole text, or
    // fails with the whole text's first fault.
    void largeRepliesReadInPartsAsWhole_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QList<QByteArray> elements;
        for (int i = 0; i < 900; ++i) {
            QByteArray e = "{\"document\":{\"name\":\"c/d" + QByteArray::number(i) + "\",\"fields\":";
            FirestoreCodec::encodeFields(
                e,
                ValueMap{{"numero", QStringLiteral("2026/%1").arg(i)},
                         {"cliente", ValueMap{{"nome", QStringLiteral("Cliente %1").arg(i % 7)}, {"pv", "MI"}}},
                         {"totale", 100.25 * i},
                         {"data", RestTimestamp(1772530200 + i * 3600, 0)},
                         {"nota", QString(1500 + i % 300, QChar(u'a' + i % 26))}},
                kNow);
            elements << e + "}}";
        }
        const QByteArray whole = replyOf(elements, ",");
        QVERIFY(whole.size() > 1500000);
        const auto with = [&](Changes changes) { return replyOf(elements, ",", changes); };
        const QByteArray badDocument = "{\"document\":tru}";
        QTest::newRow("whole") << whole;
        QTest::newRow("cut short early") << whole.left(100000);
        QTest::newRow("cut short near the end") << whole.left(whole.size() - 5000);
        QTest::newRow("cut short inside a text") << whole.left(whole.lastIndexOf("aaaa") + 2);
        QTest::newRow("cut short after the last element") << whole.chopped(1);
        QTest::newRow("bad document near the end") << with({{800, badDocument}});
        QTest::newRow("bad document before a fault of the list")
            << with({{30, badDocument}, {850, elements[850] + " " + elements[851]}});
        QTest::newRow("bad documents early and late") << with({{700, badDocument}, {120, "{\"document\":nul}"}});
        QTest::newRow("bad UTF-8 near the end") << with({{895, "{\"document\":{\"name\":\"c/\xff\"}}"}});
        QTest::newRow("fault of the list, then a bad document")
            << with({{200, elements[200] + "]"}, {600, badDocument}});
    }
    void largeRepliesReadInPartsAsWhole()
    {
        QFETCH(QByteArray, reply);
        const auto [rows, fault] = outcomeOf([&] { return FirestoreCodec::decodeQuery(reply); });
        for (qsizetype part : {qsizetype(7), qsizetype(1000), qsizetype(65536), reply.size()}) {
            const Outcome got = outcomeOf([&] { return readInParts(reply, part); });
            QCOMPARE(got.fault, fault);
            QCOMPARE(got.rows, rows);
        }
        if (fault.isEmpty())
            QCOMPARE(rows.size(), 900);
    }

    // A reply of a few thousand elements, read beside the thread that feeds it
    // in parts of any size: the rows are those of the whole text, in its
    // order, and the first fault of the text is the one given.
    void manyRowsReadBesideAsWhole_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QList<QByteArray> elements;
        for (int i = 0; i < 4000; ++i) {
            if (i % 97 == 3) {
                elements << "{\"readTime\":\"2026-01-15T10:00:00Z\"}";
                continue;
            }
            QByteArray e = "{\"document\":{\"name\":\"c/d" + QByteArray::number(i) + "\",\"fields\":";
            ValueList righe;
            for (int k = 0; k < 1 + i % 3; ++k)
                righe << Value(
                    ValueMap{{"descrizione", QStringLiteral("Riga %1").arg(k + i % 5)}, {"prezzo", 9.5 * k}});
            FirestoreCodec::encodeFields(
                e,
                ValueMap{{"numero", QStringLiteral("2026/%1").arg(i)},
                         {"cliente", ValueMap{{"nome", QStringLiteral("Cliente %1").arg(i % 41)}, {"pv", "MI"}}},
                         {"righe", Value(righe)},
                         {"totale", 100.25 * i},
                         {"pagata", i % 2 == 0},
                         {"nota", i % 13 ? QString(i % 300, u'n') : QStringLiteral("\"tra virgolette\" \\ a capo\n")}},
                kNow);
            elements << e + (i % 11 ? "}}" : "},\"readTime\":\"2026-01-15T10:00:00Z\"}");
        }
        const QByteArray whole = replyOf(elements, ",\n ");
        QVERIFY(whole.size() > 1000000);
        const auto with = [&](Changes changes) { return replyOf(elements, ",\n ", changes); };
        const QByteArray badDocument = "{\"document\":{\"name\":\"c/x\",\"fields\":{\"a\":{\"stringValue\":tru}}}}";
        QTest::newRow("whole") << whole;
        QTest::newRow("bad document in the middle") << with({{2000, badDocument}});
        QTest::newRow("bad documents in the middle and near the end") << with({{3900, badDocument}, {2000, "nul"}});
        QTest::newRow("bad document in the middle, a fault of the list later")
            << with({{2000, badDocument}, {3000, elements[3000] + " " + elements[3001]}});
        QTest::newRow("fault of the list in the middle, a bad document later")
            << with({{2000, elements[2000] + "]"}, {3500, badDocument}});
        QTest::newRow("bad document read where it arrives, another beside") << with({{10, badDocument}, {3000, "x"}});
        QTest::newRow("cut short in the middle") << whole.left(whole.size() / 2);
    }
    void manyRowsReadBesideAsWhole()
    {
        QFETCH(QByteArray, reply);
        const auto [rows, fault] = outcomeOf([&] { return FirestoreCodec::decodeQuery(reply); });
        QCOMPARE(fault.isEmpty(), QByteArray(QTest::currentDataTag()) == "whole");
        for (qsizetype part : {qsizetype(1), qsizetype(7), qsizetype(65536), reply.size()}) {
            const Outcome got = outcomeOf([&] { return readInParts(reply, part); });
            QCOMPARE(got.fault, fault);
            QCOMPARE(got.rows, rows);
        }
        if (fault.isEmpty())
            QCOMPARE(rows.size(), 4000 - 42);
    }

    // A reader let go before the reply's end stops reading it, and takes none
    // of the readers from the replies after it.
    void replyGivenUpMidwayLeavesTheNextWhole()
    {
        QByteArray reply = "[";
        for (int i = 0; i < 6000; ++i) {
            reply.append(i ? ",{\"document\":{\"name\":\"c/d" : "{\"document\":{\"name\":\"c/d");
            reply.append(QByteArray::number(i) + "\",\"fields\":");
            FirestoreCodec::encodeFields(reply, ValueMap{{"n", i}, {"t", QString(200, QChar(u'a' + i % 26))}}, kNow);
            reply.append("}}");
        }
        reply.append(']');
        const QList<ValueMap> rows = FirestoreCodec::decodeQuery(reply);
        for (int round = 0; round < 20; ++round) {
            FirestoreCodec::QueryReader reader;
            const qsizetype half = reply.size() / 2 + round * 997;
            for (qsizetype at = 0; at < half; at += 65536)
                reader.feed(reply.constData() + at, std::min<qsizetype>(65536, half - at));
        }
        QCOMPARE(readInParts(reply, 65536), rows);
    }

    void emptyQueryResultGivesNoRows()
    {
        QVERIFY(FirestoreCodec::decodeQuery("[{\"readTime\":\"2026-01-15T10:00:00.123456Z\"}]").isEmpty());
        QVERIFY(FirestoreCodec::decodeQuery("[]").isEmpty());
    }

    void pathSegmentsAreEncoded_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("plain") << "users/u1/fatture_emesse/fatture_2026_A-B"
                               << QByteArray("users/u1/fatture_emesse/fatture_2026_A-B");
        QTest::newRow("blank and percent") << "users/u 1/clienti/50%" << QByteArray("users/u%201/clienti/50%25");
        QTest::newRow("query and fragment") << "users/u/x/a?b#c" << QByteArray("users/u/x/a%3Fb%23c");
        QTest::newRow("colon") << "app_config/forfettario:rates" << QByteArray("app_config/forfettario%3Arates");
        QTest::newRow("non-ASCII") << "users/u/x/perché" << QByteArray("users/u/x/perch%C3%A9");
    }
    void pathSegmentsAreEncoded()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, encoded);
        QCOMPARE(FirestorePath::encode(path, FirestorePath::Kind::Document), encoded);
    }

    void pathsThatCouldReachAnotherDocumentAreRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("document");
        QTest::newRow("empty id") << "users/u/clienti/" << true;
        QTest::newRow("empty uid") << "users//clienti/x" << true;
        QTest::newRow("dot") << "users/u/clienti/." << true;
        QTest::newRow("dot dot") << "users/u/clienti/.." << true;
        QTest::newRow("id with a slash") << "users/u/clienti/a/b" << true;
        QTest::newRow("leading slash") << "/users/u" << true;
        QTest::newRow("empty path") << "" << true;
        QTest::newRow("collection as document") << "users/u/clienti" << true;
        QTest::newRow("document as collection") << "users/u" << false;
        QTest::newRow("collection dot dot") << "users/../clienti" << false;
    }
    void pathsThatCouldReachAnotherDocumentAreRefused()
    {
        QFETCH(QString, path);
        QFETCH(bool, document);
        QVERIFY_THROWS_EXCEPTION(RestArgumentError,
                                 FirestorePath::encode(path, document ? FirestorePath::Kind::Document
                                                                      : FirestorePath::Kind::Collection));
    }

    void joinRefusesSlashInASegment()
    {
        QCOMPARE(FirestorePath::join({"users", "u1", "documenti", "x y"}), QStringLiteral("users/u1/documenti/x y"));
        QVERIFY_THROWS_EXCEPTION(RestArgumentError, FirestorePath::join({"users", "u1", "documenti", "a/b/c"}));
        QVERIFY_THROWS_EXCEPTION(RestArgumentError, FirestorePath::join({"users", "", "documenti", "a"}));
    }

    void fieldNamesAreQuoted_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("simple") << "profilo"
                                << "profilo";
        QTest::newRow("underscore and digits") << "_anno2025"
                                               << "_anno2025";
        QTest::newRow("leading digit") << "2025"
                                       << "`2025`";
        QTest::newRow("blank") << "a b"
                               << "`a b`";
        QTest::newRow("dot") << "a.b"
                             << "`a.b`";
        QTest::newRow("hyphen") << "data-pagamento"
                                << "`data-pagamento`";
        QTest::newRow("backquote and backslash") << "a`b\\c"
                                                 << "`a\\`b\\\\c`";
        QTest::newRow("accented") << "perché"
                                  << "`perché`";
        QTest::newRow("empty") << ""
                               << "``";
    }
    void fieldNamesAreQuoted()
    {
        QFETCH(QString, name);
        QFETCH(QString, quoted);
        QCOMPARE(FirestorePath::quoteField(name), quoted);
    }

    void updateMaskNamesEveryTopLevelKey()
    {
        const ValueMap data{{"profilo", ValueMap{{"a", 1}}}, {"2025", 1}, {"a b", 2}, {"x+y", Value()}};
        QCOMPARE(RestFirestore::updateMask(data),
                 QByteArray("updateMask.fieldPaths=profilo&updateMask.fieldPaths=%602025%60"
                            "&updateMask.fieldPaths=%60a+b%60&updateMask.fieldPaths=%60x%2By%60"));
    }

    void queryBodies_data()
    {
        QTest::addColumn<QList<RestWhere>>("where");
        QTest::addColumn<QByteArray>("whereJson");
        QTest::newRow("none") << QList<RestWhere>() << QByteArray();
        QTest::newRow("one item is a plain field filter")
            << QList<RestWhere>{{"anno", "==", 2026}}
            << QByteArray(",\"where\":{\"fieldFilter\":{\"field\":{\"fieldPath\":\"anno\"},\"op\":\"EQUAL\","
                          "\"value\":{\"integerValue\":\"2026\"}}}");
        QTest::newRow("two items are AND-ed in order")
            << QList<RestWhere>{{"data", ">=", RestTimestamp(1740821400, 0)}, {"data", "<", 1.5}}
            << QByteArray(",\"where\":{\"compositeFilter\":{\"op\":\"AND\",\"filters\":["
                          "{\"fieldFilter\":{\"field\":{\"fieldPath\":\"data\"},\"op\":\"GREATER_THAN_OR_EQUAL\","
                          "\"value\":{\"timestampValue\":\"2025-03-01T09:30:00.000Z\"}}},"
                          "{\"fieldFilter\":{\"field\":{\"fieldPath\":\"data\"},\"op\":\"LESS_THAN\","
                          "\"value\":{\"doubleValue\":1.5}}}]}}");
        QTest::newRow("not equal is its own operator")
            << QList<RestWhere>{{"stato", "!=", "annullata"}}
            << QByteArray(",\"where\":{\"fieldFilter\":{\"field\":{\"fieldPath\":\"stato\"},\"op\":\"NOT_EQUAL\","
                          "\"value\":{\"stringValue\":\"annullata\"}}}");
        QTest::newRow("in, nested and quoted path")
            << QList<RestWhere>{{"payload.2025", "in", ValueList{"a"}}}
            << QByteArray(",\"where\":{\"fieldFilter\":{\"field\":{\"fieldPath\":\"payload.`2025`\"},\"op\":\"IN\","
                          "\"value\":{\"arrayValue\":{\"values\":[{\"stringValue\":\"a\"}]}}}}");
    }
    void queryBodies()
    {
        QFETCH(QList<RestWhere>, where);
        QFETCH(QByteArray, whereJson);
        QCOMPARE(RestFirestore::queryBody("fatture", where, std::nullopt, false, std::nullopt),
                 "{\"structuredQuery\":{\"from\":[{\"collectionId\":\"fatture\"}]" + whereJson + "}}");
    }

    void operatorTable_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("sent");
        QTest::newRow("==") << "=="
                            << "EQUAL";
        QTest::newRow("!=") << "!="
                            << "NOT_EQUAL";
        QTest::newRow("<") << "<"
                           << "LESS_THAN";
        QTest::newRow("<=") << "<="
                            << "LESS_THAN_OR_EQUAL";
        QTest::newRow(">") << ">"
                           << "GREATER_THAN";
        QTest::newRow(">=") << ">="
                            << "GREATER_THAN_OR_EQUAL";
        QTest::newRow("array-contains") << "array-contains"
                                        << "ARRAY_CONTAINS";
        QTest::newRow("array-contains-any") << "array-contains-any"
                                            << "ARRAY_CONTAINS_ANY";
        QTest::newRow("in") << "in"
                            << "IN";
        QTest::newRow("not-in") << "not-in"
                                << "NOT_IN";
    }
    void operatorTable()
    {
        QFETCH(QString, op);
        QFETCH(QString, sent);
        const QByteArray body = RestFirestore::queryBody("c", {{"f", op, 1}}, std::nullopt, false, std::nullopt);
        const ValueMap filter = Json::parseObject(body)
                                    .value(u"structuredQuery")
                                    .toMap()
                                    .value(u"where")
                                    .toMap()
                                    .value(u"fieldFilter")
                                    .toMap();
        QCOMPARE(filter.value(u"op").toString(), sent);
    }

    void unknownOperatorFailsInsteadOfBecomingEqual()
    {
        QVERIFY_THROWS_EXCEPTION(RestArgumentError,
                                 RestFirestore::queryBody("c", {{"f", "=", 1}}, std::nullopt, false, std::nullopt));
        QVERIFY_THROWS_EXCEPTION(RestArgumentError,
                                 RestFirestore::queryBody("c", {{"f", "LIKE", 1}}, std::nullopt, false, std::nullopt));
    }

    void orderAndLimit()
    {
        QCOMPARE(RestFirestore::queryBody("documenti", {}, QStringLiteral("createdAt"), true, 50),
                 QByteArray("{\"structuredQuery\":{\"from\":[{\"collectionId\":\"documenti\"}],"
                            "\"orderBy\":[{\"field\":{\"fieldPath\":\"createdAt\"},\"direction\":\"DESCENDING\"}],"
                            "\"limit\":50}}"));
        QCOMPARE(RestFirestore::queryBody("c", {}, QStringLiteral("data pagamento"), false, std::nullopt),
                 QByteArray(
                     "{\"structuredQuery\":{\"from\":[{\"collectionId\":\"c\"}],"
                     "\"orderBy\":[{\"field\":{\"fieldPath\":\"`data pagamento`\"},\"direction\":\"ASCENDING\"}]}}"));
    }
};

QTEST_GUILESS_MAIN(TestFirestoreCodec)
#include "test_firestore_codec.moc"
