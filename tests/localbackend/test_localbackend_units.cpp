/*
 * Checks the building blocks of the local backend by calling them directly, with no server
 * running. Most tests are tables: a _data method lists rows, and the method of the same name runs
 * once for each. Typed values are written as JSON, normalized by a shared helper and then compared
 * through three routes that must agree: direct comparison, sort keys and index keys. Time is
 * passed into the login throttle as a function, so locks expire without waiting. The write-state
 * test uses two threads held in step by promises, and the key derivation is measured against
 * OpenSSL and a published vector.
 */
#include "localbackend/api_error.h"
#include "localbackend/change_log.h"
#include "localbackend/crypto.h"
#include "localbackend/database.h"
#include "localbackend/field_path.h"
#include "localbackend/login_throttle.h"
#include "localbackend/rfc3339.h"
#include "localbackend/typed_value.h"

#include "core/errors.h"
#include "core/json.h"

#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <thread>

#include <openssl/evp.h>

namespace {

// The document root that references are checked against: the invalid rows include one under
// projects/q, which is refused because it is not below this root.
const QString root = QStringLiteral("projects/p/databases/(default)/documents");

// JSON written with single quotes, so that no raw string literal confuses moc.
QByteArray j(const char* text)
{
    // Every single quote is turned into a double one, so the text cannot hold an apostrophe of its
    // own.
    return QByteArray(text).replace('\'', '"');
}

// The way from JSON text to a stored value for the tests below. A value that breaks the rules
// leaves as an ApiError, which invalidValues() relies on.
Value typed(const QByteArray& json)
{
    return TypedValue::normalize(Json::parse(json), QStringLiteral("v"), root);
}

} // namespace

// Keeps no fields: each test builds what it needs, so they can run alone or in any order.
class TestLocalBackendUnits : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row is a pair in strict order. Between them the rows climb through the kinds: null,
    // boolean, number, timestamp, string, bytes, reference, geo point, array, map. Others test the
    // order within one kind.
    void valueOrder_data()
    {
        QTest::addColumn<QByteArray>("lower");
        QTest::addColumn<QByteArray>("higher");
        QTest::newRow("null < false") << j("{'nullValue':null}") << j("{'booleanValue':false}");
        QTest::newRow("false < true") << j("{'booleanValue':false}") << j("{'booleanValue':true}");
        // NaN counts as a number and sorts below all the others, -Infinity included, although a
        // plain < on doubles is false for NaN either way.
        QTest::newRow("true < NaN") << j("{'booleanValue':true}") << j("{'doubleValue':'NaN'}");
        QTest::newRow("NaN < -Infinity") << j("{'doubleValue':'NaN'}") << j("{'doubleValue':'-Infinity'}");
        QTest::newRow("int < double") << j("{'integerValue':'2'}") << j("{'doubleValue':2.5}");
        QTest::newRow("double < int") << j("{'doubleValue':2.5}") << j("{'integerValue':'3'}");
        // 2^53 and 2^53 + 1: as doubles both become 9007199254740992, so integers must be compared
        // as integers.
        QTest::newRow("big ints exact") << j("{'integerValue':'9007199254740992'}")
                                        << j("{'integerValue':'9007199254740993'}");
        // The mixed case of the same trap: turning the integer into a double would make the two
        // equal.
        QTest::newRow("real just below a big int")
            << j("{'doubleValue':9007199254740992}") << j("{'integerValue':'9007199254740993'}");
        QTest::newRow("big int just below a real")
            << j("{'integerValue':'9007199254740991'}") << j("{'doubleValue':9007199254740992}");
        // 2^63 - 1 rounds up to 2^63 as a double, and 2^63 does not fit a signed 64-bit integer,
        // so converting either side to the other's type fails here.
        QTest::newRow("largest int < 2^63")
            << j("{'integerValue':'9223372036854775807'}") << j("{'doubleValue':9223372036854775808}");
        // At the lower end, -2^63 + 1 rounds to -2^63 as a double and would tie.
        QTest::newRow("-2^63 < smallest int but one")
            << j("{'doubleValue':-9223372036854775808}") << j("{'integerValue':'-9223372036854775807'}");
        // Raw bits of negative doubles grow as the value falls, so a key made from them must turn
        // that order round.
        QTest::newRow("negative reals") << j("{'doubleValue':-2.5}") << j("{'doubleValue':-0.5}");
        QTest::newRow("timestamps before 1970")
            << j("{'timestampValue':'1969-12-31T23:59:59.999999Z'}") << j("{'timestampValue':'1970-01-01T00:00:00Z'}");
        QTest::newRow("number < timestamp")
            << j("{'doubleValue':'Infinity'}") << j("{'timestampValue':'1970-01-01T00:00:00Z'}");
        // 10:00 at +02:00 is 08:00 UTC, which comes before 09:00 UTC although its text sorts
        // after.
        QTest::newRow("timestamps by instant")
            << j("{'timestampValue':'2025-01-01T10:00:00+02:00'}") << j("{'timestampValue':'2025-01-01T09:00:00Z'}");
        QTest::newRow("timestamp < string")
            << j("{'timestampValue':'9999-01-01T00:00:00Z'}") << j("{'stringValue':''}");
        QTest::newRow("strings by UTF-8") << j("{'stringValue':'Z'}") << j("{'stringValue':'a'}");
        // U+FF61 against U+1F600. In UTF-16 the second starts with the surrogate D83D, which is
        // below FF61, so comparing QStrings unit by unit would reverse the pair. UTF-8 bytes, EF
        // against F0, keep the code point order.
        QTest::newRow("strings by code point")
            << QByteArray("{\"stringValue\":\"\xef\xbd\xa1\"}") << QByteArray("{\"stringValue\":\"\xf0\x9f\x98\x80\"}");
        QTest::newRow("prefix first") << j("{'stringValue':'ab'}") << j("{'stringValue':'abc'}");
        QTest::newRow("string < bytes") << j("{'stringValue':'zzz'}") << j("{'bytesValue':'AA=='}");
        QTest::newRow("bytes < reference")
            << j("{'bytesValue':'/w=='}") << j("{'referenceValue':'projects/p/databases/(default)/documents/a/b'}");
        // As whole text "a-/b" would come first, since '-' (2D) is below '/' (2F). By segments "a"
        // is a prefix of "a-" and goes first.
        QTest::newRow("references by segment")
            << j("{'referenceValue':'projects/p/databases/(default)/documents/a/b'}")
            << j("{'referenceValue':'projects/p/databases/(default)/documents/a-/b'}");
        // The second segment decides, "b" before "b-", so the last ones, z and a, are not reached.
        QTest::newRow("references: a segment before its longer form")
            << j("{'referenceValue':'projects/p/databases/(default)/documents/a/b/c/z'}")
            << j("{'referenceValue':'projects/p/databases/(default)/documents/a/b-/c/a'}");
        // A key that merely put a zero byte between segments would compare "a 00 b" with "a 00 00
        // b" and place the second first. The end of a segment has to sort below a zero byte inside
        // one.
        QTest::newRow("references: a segment's end before its zero byte")
            << j("{'referenceValue':'projects/p/databases/(default)/documents/a/b'}")
            << j("{'referenceValue':'projects/p/databases/(default)/documents/a\\u0000/b'}");
        QTest::newRow("references: fewer segments first")
            << j("{'referenceValue':'projects/p/databases/(default)/documents/a/b'}")
            << j("{'referenceValue':'projects/p/databases/(default)/documents/a/b/c/d'}");
        QTest::newRow("reference < geo") << j("{'referenceValue':'projects/p/databases/(default)/documents/z/z'}")
                                         << j("{'geoPointValue':{'latitude':-90,'longitude':0}}");
        QTest::newRow("geo by latitude") << j("{'geoPointValue':{'latitude':1,'longitude':50}}")
                                         << j("{'geoPointValue':{'latitude':2,'longitude':0}}");
        QTest::newRow("geo < array") << j("{'geoPointValue':{'latitude':90,'longitude':180}}")
                                     << j("{'arrayValue':{}}");
        // The first elements, 1 and 2, settle it, so the longer array is still the lower one.
        QTest::newRow("arrays element-wise")
            << j("{'arrayValue':{'values':[{'integerValue':'1'},{'integerValue':'9'}]}}")
            << j("{'arrayValue':{'values':[{'integerValue':'2'}]}}");
        QTest::newRow("shorter array first")
            << j("{'arrayValue':{'values':[{'integerValue':'1'}]}}")
            << j("{'arrayValue':{'values':[{'integerValue':'1'},{'nullValue':null}]}}");
        QTest::newRow("array < map") << j("{'arrayValue':{'values':[{'stringValue':'z'}]}}") << j("{'mapValue':{}}");
        // Keys are taken in sorted order, not as written: a is compared first, 5 against 6, and b
        // does not matter.
        QTest::newRow("maps by sorted key")
            << j("{'mapValue':{'fields':{'b':{'integerValue':'1'}, 'a':{'integerValue':'5'}}}}")
            << j("{'mapValue':{'fields':{'a':{'integerValue':'6'}}}}");
    }

    // Checks each pair in both directions and against itself, with exact results -1, 1 and 0. Sort
    // keys must agree in full. Index keys must be strictly ordered while the higher value's kind
    // is below firstUnorderedKey; from there on they may tie but must not reverse, so a tie there
    // does not decide the order.
    void valueOrder()
    {
        QFETCH(QByteArray, lower);
        QFETCH(QByteArray, higher);
        const Value a = typed(lower);
        const Value b = typed(higher);
        QCOMPARE(TypedValue::compare(a, b), -1);
        QCOMPARE(TypedValue::compare(b, a), 1);
        QCOMPARE(TypedValue::compare(a, a), 0);
        // The keys a query sorts by order the same way.
        const TypedValue::SortKey ka(a);
        const TypedValue::SortKey kb(b);
        QCOMPARE(ka.compare(kb), -1);
        QCOMPARE(kb.compare(ka), 1);
        QCOMPARE(ka.compare(TypedValue::SortKey(a)), 0);
        // So do the query index's keys, for the kinds it orders within.
        if (TypedValue::typeOrder(b) < TypedValue::firstUnorderedKey)
            QVERIFY(TypedValue::indexKey(a) < TypedValue::indexKey(b));
        else
            QVERIFY(TypedValue::indexKey(a) <= TypedValue::indexKey(b));
    }

    void numbersOfBothKindsAreEqual()
    {
        QCOMPARE(TypedValue::compare(typed(j("{'integerValue':'1'}")), typed(j("{'doubleValue':1.0}"))), 0);
        // The two zeros differ in their sign bit, so equality cannot rest on the raw bits. The
        // same holds for the index keys below.
        QCOMPARE(TypedValue::compare(typed(j("{'doubleValue':-0.0}")), typed(j("{'doubleValue':0}"))), 0);
        const TypedValue::SortKey one(typed(j("{'integerValue':'1'}")));
        QCOMPARE(one.compare(TypedValue::SortKey(typed(j("{'doubleValue':1.0}")))), 0);
        QCOMPARE(TypedValue::indexKey(typed(j("{'integerValue':'1'}"))),
                 TypedValue::indexKey(typed(j("{'doubleValue':1.0}"))));
        QCOMPARE(TypedValue::indexKey(typed(j("{'doubleValue':-0.0}"))),
                 TypedValue::indexKey(typed(j("{'integerValue':'0'}"))));
        // -2^63 is a power of two and so exact as a double, which makes the two kinds truly equal
        // at this end, unlike 2^63 - 1 at the other.
        QCOMPARE(TypedValue::indexKey(typed(j("{'integerValue':'-9223372036854775808'}"))),
                 TypedValue::indexKey(typed(j("{'doubleValue':-9223372036854775808}"))));
    }

    void canonicalForm_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("canonical");
        QTest::newRow("integer as number") << j("{'integerValue':5}") << j("{'integerValue':'5'}");
        QTest::newRow("integer text") << j("{'integerValue':'-42'}") << j("{'integerValue':'-42'}");
        // The fraction is kept in the output so that the number still reads as a double.
        QTest::newRow("double as integer") << j("{'doubleValue':5}") << j("{'doubleValue':5.0}");
        QTest::newRow("NaN") << j("{'doubleValue':'NaN'}") << j("{'doubleValue':'NaN'}");
        QTest::newRow("offset to UTC") << j("{'timestampValue':'2025-03-01T10:30:00+01:00'}")
                                       << j("{'timestampValue':'2025-03-01T09:30:00Z'}");
        // The digits past the sixth are cut, not rounded: .123456789 gives .123456 and not
        // .123457.
        QTest::newRow("nanoseconds dropped") << j("{'timestampValue':'2025-03-01T09:30:00.123456789Z'}")
                                             << j("{'timestampValue':'2025-03-01T09:30:00.123456Z'}");
        // Fractions are written with three or six digits, so the trailing zero of .120 stays.
        QTest::newRow("milliseconds") << j("{'timestampValue':'2025-03-01T09:30:00.120Z'}")
                                      << j("{'timestampValue':'2025-03-01T09:30:00.120Z'}");
        QTest::newRow("null text") << j("{'nullValue':'NULL_VALUE'}") << j("{'nullValue':null}");
        // The URL-safe letters '_' and '-' become '/' and '+', and the missing padding is added.
        QTest::newRow("url-safe bytes") << j("{'bytesValue':'_-8'}") << j("{'bytesValue':'/+8='}");
        // An empty list loses its "values" key, and an empty map its "fields" key, so that there
        // is one spelling for each.
        QTest::newRow("empty array") << j("{'arrayValue':{'values':[]}}") << j("{'arrayValue':{}}");
        QTest::newRow("empty map") << j("{'mapValue':{'fields':{}}}") << j("{'mapValue':{}}");
        QTest::newRow("nested") << j("{'mapValue':{'fields':{'l':{'arrayValue':{'values':[{'integerValue':1}]}}}}}")
                                << j("{'mapValue':{'fields':{'l':{'arrayValue':{'values':[{'integerValue':'1'}]}}}}}");
    }

    void canonicalForm()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, canonical);
        // The written bytes are compared, so the spelling of numbers and the choice of keys count,
        // not just the meaning.
        QCOMPARE(Json::write(typed(input)), canonical);
    }

    void invalidValues_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("integer text") << j("{'integerValue':'abc'}");
        // This is 2^63, one past the largest signed 64-bit integer.
        QTest::newRow("integer too big") << j("{'integerValue':'9223372036854775808'}");
        QTest::newRow("integer fraction") << j("{'integerValue':1.5}");
        QTest::newRow("two types") << j("{'integerValue':'1','stringValue':'a'}");
        QTest::newRow("no type") << j("{}");
        QTest::newRow("unknown type") << j("{'decimalValue':'1'}");
        QTest::newRow("boolean text") << j("{'booleanValue':'true'}");
        QTest::newRow("string number") << j("{'stringValue':5}");
        QTest::newRow("bad time") << j("{'timestampValue':'ieri'}");
        QTest::newRow("time without zone") << j("{'timestampValue':'2025-03-01T09:30:00'}");
        QTest::newRow("bad bytes") << j("{'bytesValue':'***'}");
        // The inner array sits directly in the outer one, which is refused even though it is
        // empty.
        QTest::newRow("array in array") << j("{'arrayValue':{'values':[{'arrayValue':{}}]}}");
        QTest::newRow("other database") << j("{'referenceValue':'projects/q/databases/(default)/documents/a/b'}");
        // One segment below the root names a collection; a document reference needs pairs, as in
        // a/b.
        QTest::newRow("reference to collection")
            << j("{'referenceValue':'projects/p/databases/(default)/documents/a'}");
        QTest::newRow("latitude out of range") << j("{'geoPointValue':{'latitude':91,'longitude':0}}");
        QTest::newRow("reserved field") << j("{'mapValue':{'fields':{'__x__':{'nullValue':null}}}}");
        // After j() this is valid JSON, a bare string, so the refusal is about its shape and not
        // its syntax.
        QTest::newRow("not an object") << j("'text'");
    }

    void invalidValues()
    {
        QFETCH(QByteArray, input);
        // Getting past typed() means the value was accepted, which fails the row. Only ApiError is
        // caught, so an error of another type does not pass for a proper refusal.
        try {
            typed(input);
            QFAIL("accepted");
        } catch (const ApiError& e) {
            QCOMPARE(e.httpStatus(), 400);
            QCOMPARE(e.status(), QStringLiteral("INVALID_ARGUMENT"));
        }
    }

    void fieldPaths_data()
    {
        QTest::addColumn<QString>("text");
        // An empty list means that the text must be refused; a valid path has at least one
        // segment.
        QTest::addColumn<QStringList>("segments");
        QTest::newRow("plain") << "profilo" << QStringList{"profilo"};
        QTest::newRow("nested") << "profilo.ragioneSociale" << QStringList{"profilo", "ragioneSociale"};
        QTest::newRow("quoted dot") << "`a.b`.c" << QStringList{"a.b", "c"};
        QTest::newRow("quoted dash") << "`codice-x`" << QStringList{"codice-x"};
        // Once C++ has read the literal, the text is `a\`b\\c`: inside backquotes a backslash
        // escapes a backquote or another backslash, giving a`b\c.
        QTest::newRow("escapes") << "`a\\`b\\\\c`" << QStringList{"a`b\\c"};
        QTest::newRow("digit first quoted") << "`2025`" << QStringList{"2025"};
        QTest::newRow("underscore") << "_x1" << QStringList{"_x1"};
        QTest::newRow("dash unquoted") << "codice-x" << QStringList();
        // The same name is accepted in backquotes above; unquoted, a segment may not start with a
        // digit.
        QTest::newRow("digit first") << "2025" << QStringList();
        QTest::newRow("empty") << "" << QStringList();
        QTest::newRow("empty segment") << "a..b" << QStringList();
        QTest::newRow("trailing dot") << "a." << QStringList();
        QTest::newRow("open quote") << "`a" << QStringList();
        QTest::newRow("empty quotes") << "``" << QStringList();
    }

    void fieldPaths()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, segments);
        const auto path = FieldPath::parse(text);
        if (segments.isEmpty()) {
            QVERIFY(!path);
            return;
        }
        QVERIFY(path);
        QCOMPARE(path->segments(), segments);
        // Writing a path and parsing it again must give the same segments, so toString() has to
        // quote and escape whatever needs it.
        QCOMPARE(FieldPath::parse(path->toString())->segments(), segments);
    }

    void timestampsKeepMicroseconds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("formatted");
        QTest::newRow("whole second") << "2025-03-01T09:30:00Z"
                                      << "2025-03-01T09:30:00Z";
        // A half second comes out as .500: a fraction is padded to three digits, or to six when it
        // needs microseconds.
        QTest::newRow("millis") << "2025-03-01T09:30:00.5Z"
                                << "2025-03-01T09:30:00.500Z";
        QTest::newRow("micros") << "2025-03-01T09:30:00.000001Z"
                                << "2025-03-01T09:30:00.000001Z";
        // The last microsecond before 1970, where a split into seconds and fraction has to cope
        // with a time before the epoch.
        QTest::newRow("before 1970") << "1969-12-31T23:59:59.999999Z"
                                     << "1969-12-31T23:59:59.999999Z";
        QTest::newRow("year one") << "0001-01-01T00:00:00Z"
                                  << "0001-01-01T00:00:00Z";
        QTest::newRow("last instant") << "9999-12-31T23:59:59.999999Z"
                                      << "9999-12-31T23:59:59.999999Z";
    }

    void timestampsKeepMicroseconds()
    {
        QFETCH(QString, text);
        QFETCH(QString, formatted);
        const auto micros = Rfc3339::parse(text);
        QVERIFY(micros);
        QCOMPARE(Rfc3339::format(*micros), formatted);
    }

    void throttleLocksAndReleases()
    {
        qint64 now = 1000;
        // The throttle reads the time through this reference, so changing now below moves its
        // clock.
        LoginThrottle throttle([&now] { return now; });
        // One failure short of the limit. The addresses vary in letter case to show that they
        // count as one account.
        for (int i = 0; i < LoginThrottle::maxFailures - 1; ++i)
            throttle.recordFailure(QStringLiteral("A@example.com"));
        QVERIFY(!throttle.isLocked(QStringLiteral("a@example.com")));
        throttle.recordFailure(QStringLiteral("a@example.com"));
        QVERIFY(throttle.isLocked(QStringLiteral("a@EXAMPLE.com")));
        QVERIFY(!throttle.isLocked(QStringLiteral("b@example.com")));
        // One second before the end the lock still holds; at exactly lockSeconds it is gone.
        now += LoginThrottle::lockSeconds - 1;
        QVERIFY(throttle.isLocked(QStringLiteral("a@example.com")));
        now += 1;
        QVERIFY(!throttle.isLocked(QStringLiteral("a@example.com")));
        // The old run of failures has aged out: one more does not lock again.
        throttle.recordFailure(QStringLiteral("a@example.com"));
        QVERIFY(!throttle.isLocked(QStringLiteral("a@example.com")));
    }

    void throttleForgetsAfterSuccess()
    {
        LoginThrottle throttle([] { return qint64(50); });
        for (int i = 0; i < LoginThrottle::maxFailures - 1; ++i)
            throttle.recordFailure(QStringLiteral("a@example.com"));
        // Without the reset the next failure would be number maxFailures and lock the account.
        throttle.recordSuccess(QStringLiteral("a@example.com"));
        throttle.recordFailure(QStringLiteral("a@example.com"));
        QVERIFY(!throttle.isLocked(QStringLiteral("a@example.com")));
    }

    // What was written after a generation, or nothing once that is no longer known.
    void changeLogTellsWhatWasWritten()
    {
        ChangeLog log;
        log.record(2, "a/1");
        log.record(4, "a/2");
        log.record(3, "a/3"); // written beside the one before
        // Entries come in the order they were recorded, not by generation: 2, 4, 3.
        QCOMPARE(*log.since(0), QList<QByteArray>({"a/1", "a/2", "a/3"}));
        QCOMPARE(*log.since(3), QList<QByteArray>({"a/2"}));
        // An empty list means that nothing was written since, while no value at all means that the
        // log cannot tell.
        QCOMPARE(*log.since(4), QList<QByteArray>());
        // These entries take generations 5 and up and fill the log, pushing out the three before.
        // A reader at 3 would need generation 4, which is gone, while a reader at 4 needs only
        // what is still held.
        for (qsizetype i = 0; i < ChangeLog::room; ++i)
            log.record(quint64(5 + i), "b/" + QByteArray::number(i));
        QVERIFY(!log.since(3)); // a/2 went to make room
        QCOMPARE(log.since(4)->size(), ChangeLog::room);
        // A write with no names to give: readers before it can no longer be told what changed,
        // while a reader already at 6000 has missed nothing.
        log.recordUnnamed(6000);
        QVERIFY(!log.since(5999));
        QCOMPARE(*log.since(6000), QList<QByteArray>());
    }
    // While writes are under way a reader is told the generation just before the
    // first of them, as long as none has ended: a write's own marks inside it
    // are part of it, another thread's write ending is not.
    void writeStateTellsWhileNoWriteHasEnded()
    {
        // Declared before the database, so it is destroyed after it and the file is closed before
        // its directory is removed.
        QTemporaryDir dir;
        Database db(dir.filePath(QStringLiteral("d.sqlite")));
        const quint64 quiet = db.writeState().generation;
        // Begun and ended by hand instead of through a WriteMark, so that this write can end while
        // the other thread's is still open.
        db.writeBegins();
        {
            // A nested mark on the same thread moves the generation on but does not count as a
            // second writer or as a write that ended.
            const Database::WriteMark inner(db);
        }
        Database::WriteState state = db.writeState();
        QCOMPARE(state.writing, 1);
        QVERIFY(state.generation > quiet + 1);
        QCOMPARE(state.quietGeneration, quiet);
        QVERIFY(state.noneEnded);

        // Another thread writes beside this one and is still under way when this one ends.
        std::promise<void> begun, end;
        std::thread other([&] {
            const Database::WriteMark mark(db);
            begun.set_value();
            end.get_future().wait();
        });
        // Without this wait the state could be read before the other write has started.
        begun.get_future().wait();
        QVERIFY(db.writeState().noneEnded);
        // One write is left, so the quiet generation stays where it was, but noneEnded turns
        // false: a reader can no longer take the data to be as it was at that generation.
        db.writeEnds();
        state = db.writeState();
        QCOMPARE(state.writing, 1);
        QCOMPARE(state.quietGeneration, quiet);
        QVERIFY(!state.noneEnded);
        end.set_value();
        // Joining makes sure the other mark has been destroyed before the count is expected to be
        // zero.
        other.join();
        QCOMPARE(db.writeState().writing, 0);

        // The next write starts afresh from where they all ended.
        const quint64 after = db.writeState().generation;
        {
            const Database::WriteMark next(db);
            // Read inside the mark's scope, since the write is over once the brace closes.
            state = db.writeState();
        }
        QCOMPARE(state.quietGeneration, after);
        QVERIFY(state.noneEnded);
    }

    // The password hash is derived as OpenSSL derives it, for keys shorter and
    // longer than a block, salts of any length, one round or many, and lengths
    // that end mid-block or span several blocks.
    void pbkdf2MatchesOpenSsl_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<int>("iterations");
        QTest::addColumn<int>("length");
        QTest::newRow("empty password") << QByteArray() << QByteArray("salt") << 2 << 32;
        QTest::newRow("one round") << QByteArray("pw") << QByteArray(16, 'x') << 1 << 32;
        // 20 bytes is less than one 32-byte SHA-256 digest, so the block has to be cut.
        QTest::newRow("short, mid-block length")
            << QByteArray("demo-azienda-2026") << QByteArray(16, '\x07') << 1000 << 20;
        // HMAC-SHA-256 works on 64-byte blocks, so this key fits exactly, and 33 bytes of output
        // need one byte of a second digest.
        QTest::newRow("block-sized key") << QByteArray(64, 'k') << QByteArray("s") << 3 << 33;
        // A key longer than the block is hashed first, so 65 bytes takes a different path from 64.
        QTest::newRow("key one past a block") << QByteArray(65, 'k') << QByteArray("s") << 3 << 32;
        // 100 bytes are three whole digests and 4 bytes of a fourth. The zero bytes in the salt
        // show that its length is used, not a terminator.
        QTest::newRow("long key, long salt") << QByteArray(300, '\xe8') << QByteArray(200, '\0') << 17 << 100;
        QTest::newRow("no salt, one byte") << QByteArray("x") << QByteArray() << 5 << 1;
    }

    void pbkdf2MatchesOpenSsl()
    {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, salt);
        QFETCH(int, iterations);
        QFETCH(int, length);
        // OpenSSL writes straight into this buffer, so it needs its full length beforehand.
        QByteArray expected(length, '\0');
        QVERIFY(PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                                  reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()),
                                  iterations, EVP_sha256(), length,
                                  reinterpret_cast<unsigned char*>(expected.data())) == 1);
        // Compared as hex so that a mismatch prints readably.
        QCOMPARE(Crypto::pbkdf2Sha256(password, salt, iterations, length).toHex(), expected.toHex());
    }

    // The published vector (RFC 7914, section 11), and no key from no rounds.
    void pbkdf2KnownVector()
    {
        // 64 bytes span two digests, so the block counter is covered as well, without relying on
        // OpenSSL for the expected value.
        QCOMPARE(Crypto::pbkdf2Sha256("passwd", "salt", 1, 64).toHex(),
                 QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                            "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"));
        // Zero rounds or zero length must throw instead of returning a key that no work went into,
        // or an empty one.
        QVERIFY_THROWS_EXCEPTION(BrivanaError, Crypto::pbkdf2Sha256("pw", "salt", 0, 32));
        QVERIFY_THROWS_EXCEPTION(BrivanaError, Crypto::pbkdf2Sha256("pw", "salt", 1, 0));
    }
};

QTEST_GUILESS_MAIN(TestLocalBackendUnits)
#include "test_localbackend_units.moc"
