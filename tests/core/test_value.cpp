/*
 * Qt Test cases for a tagged value type, its insertion-ordered map and the timestamps it can hold.
 * The test runner calls the private slots one by one, and a slot with a partner ending in _data
 * runs once per row that partner adds, fetching its columns by name. Expected results are kept
 * beside the map in plain Qt containers or written as literals, so order, lookup and sharing are
 * checked against something independent. No slot leaves state for another, so each can run alone.
 * One case measures heap growth through glibc's mallinfo2, which ties the program to that C
 * library.
 */
#include "core/rest_timestamp.h"
#include "core/value.h"

#include <QTest>
#include <QTimeZone>

#include <malloc.h>

namespace {

// Bytes the heap has handed out, mapped blocks included.
qint64 heapInUse()
{
    // Large blocks are mapped on their own and counted only in hblkhd, so uordblks alone would
    // miss exactly the oversized reservations the growth case looks for.
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
}

} // namespace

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
        // An absent key reads as a null value; the lookup neither fails nor adds an entry.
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
            // Coprime also means that no key repeats, which the size check below relies on: with
            // count 5 the keys come out as k0, k4, k3, k2, k1. At 20000 the largest product is
            // about 158 million, still within int.
            expected << key;
            m.insert(key, i);
        }
        QCOMPARE(m.size(), count);
        QCOMPARE(m.keys(), expected);
        for (int i = 0; i < count; ++i)
            QCOMPARE(m.value(expected[i]).toInt(), i);
        // The remainders are never negative, so this key cannot have been inserted at any count.
        QVERIFY(!m.contains(u"k-1"));

        // Replacing keeps the key's place; removing closes the gap for every later key.
        m.insert(expected.first(), QStringLiteral("nuovo"));
        QCOMPARE(m.at(0).second.toString(), QStringLiteral("nuovo"));
        // The map loses the middle key and then the first, and the list follows in the same order:
        // taking the first one out earlier would shift what count / 2 points at. With count 5, k3
        // and k0 go and k4, k2, k1 stay.
        QVERIFY(m.remove(expected[count / 2]));
        QVERIFY(m.remove(expected.first()));
        // A second removal of the same key must report that nothing was there.
        QVERIFY(!m.remove(expected.first()));
        expected.removeAt(count / 2);
        expected.removeFirst();
        QCOMPARE(m.keys(), expected);
        // Comparing addresses, not values, shows that a lookup lands on the very entry at that
        // position. An index that still held the positions from before the removals would be
        // caught here.
        for (qsizetype i = 0; i < expected.size(); ++i)
            QCOMPARE(m.find(expected[i]), &m.at(i).second);
        // An insert after removals must still go to the end and be found, so positions handed out
        // to new keys have to follow the shrunken size.
        m.insert(QStringLiteral("ultimo"), 1);
        QCOMPARE(m.keys().last(), QStringLiteral("ultimo"));
        QVERIFY(m.contains(u"ultimo"));
    }

    void copiesOfALargeMapChangeApart()
    {
        ValueMap a;
        for (int i = 0; i < 100; ++i)
            a.append(QStringLiteral("c%1").arg(i), i);
        // From here both maps hold the same 100 entries; each is then changed in its own way and
        // checked for the other's changes.
        ValueMap b = a;
        b.remove(u"c0");
        b.insert(QStringLiteral("nuova"), true);
        a.insert(QStringLiteral("c5"), -5);
        QCOMPARE(a.size(), 100);
        QCOMPARE(a.value(u"c0").toInt(), 0);
        QCOMPARE(a.value(u"c99").toInt(), 99);
        QVERIFY(!a.contains(u"nuova"));
        // One entry removed and one added leave the copy at 100 again, while the original stays at
        // 100 because c5 was replaced rather than added.
        QCOMPARE(b.size(), 100);
        QVERIFY(!b.contains(u"c0"));
        QCOMPARE(b.value(u"c5").toInt(), 5);
        QCOMPARE(b.value(u"c99").toInt(), 99);
        QVERIFY(a != b);
    }

    // A copy that changes reserves room for its own size: changing copies one
    // after another, as an update mask does one path at a time, must not
    // compound the room each copy reserved.
    void copiesThatChangeGrowWithTheirSize_data()
    {
        // "nested" puts the new keys in a map held under the key m instead of at the top level,
        // and "keepOld" keeps every earlier version alive next to the newest.
        QTest::addColumn<int>("steps");
        QTest::addColumn<bool>("nested");
        QTest::addColumn<bool>("keepOld");
        // The fuzzer's input: 26 paths under one map field of a one-field document.
        QTest::newRow("fuzzer: one entry copied and changed 26 times") << 26 << false << false;
        QTest::newRow("100 fields set under one map, one at a time") << 100 << true << false;
        QTest::newRow("every version kept") << 40 << false << true;
    }
    // Each round starts from the map the previous round left, so room carried over from copy to
    // copy would multiply: doubling at each of 26 steps is already a factor of about 67 million.
    void copiesThatChangeGrowWithTheirSize()
    {
        QFETCH(int, steps);
        QFETCH(bool, nested);
        QFETCH(bool, keepOld);
        // The baseline is taken before the first map exists, so the difference at the end covers
        // the final map and any kept versions.
        const qint64 before = heapInUse();
        ValueMap m{{QStringLiteral("a"), 0}};
        QList<ValueMap> kept;
        for (int i = 1; i <= steps; ++i) {
            const QString key = QStringLiteral("k%1").arg(i);
            // In the first nested round there is no m yet; the null value found for it turns into
            // an empty map, so no special case is needed.
            if (nested) {
                // What setting "m.k<i>" does: the inner map copied, changed and put back.
                ValueMap inner = m.value(u"m").toMap();
                inner.insert(key, i);
                m.insert(QStringLiteral("m"), inner);
            } else {
                ValueMap copy = m;
                copy.insert(key, i);
                if (keepOld)
                    kept.append(m);
                // Only now does m move on to the changed copy; the append above had to come first
                // to keep the version from before this round.
                m = copy;
            }
        }
        // The flat map started with the entry a, so it ends one larger than the number of steps:
        // 26 steps give 27 entries. The inner map started empty, so 100 steps give 100.
        const ValueMap last = nested ? m.value(u"m").toMap() : m;
        QCOMPARE(last.size(), nested ? steps : steps + 1);
        QCOMPARE(last.value(QStringLiteral("k%1").arg(steps)).toInt(), steps);
        QCOMPARE(last.keys().first(), nested ? QStringLiteral("k1") : QStringLiteral("a"));
        // A few kilobytes of entries; a history-led growth reserves gigabytes.
        QVERIFY2(heapInUse() - before < 1024 * 1024, qPrintable(QString::number(heapInUse() - before)));
    }

    // Decoders append without looking; a repeated key must not break the map.
    void repeatedAppendFindsTheFirst_data()
    {
        QTest::addColumn<int>("before");
        QTest::newRow("scanned") << 3;
        QTest::newRow("indexed") << 40;
    }
    // append() does not look for the key, so p0 is stored twice. With 3 entries before, the map
    // holds p0=0, p1=1, p2=2, p0=-1: the lookup gives 0, and removing p0 takes only that first
    // entry and uncovers -1.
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
        // The shift needs a 64-bit operand, as the result does not fit in 32 bits; both widths
        // must end up as the same Int kind.
        QTest::newRow("int64") << Value(qint64(1) << 40) << int(Value::Type::Int);
        // A whole number given as a double stays a Double; it is not narrowed to Int.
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

    // A value is copied, moved and assigned over every other kind without
    // losing or sharing what it holds.
    void everyKindSurvivesCopiesAndMoves_data()
    {
        QTest::addColumn<Value>("value");
        QString cut = QStringLiteral("xxxxxtesto tagliato in testa");
        cut.remove(0, 5); // data no longer at the start of its block
        QTest::newRow("null") << Value();
        QTest::newRow("bool") << Value(true);
        // The magnitude is 2^53 + 1, the first integer a double cannot hold, so a detour through
        // double would come back changed by one.
        QTest::newRow("int") << Value(qint64(-9007199254740993LL));
        QTest::newRow("double") << Value(-0.1);
        // QStringLiteral refers to static data while fromUtf8 allocates, so this row and the next
        // cover both ways a text can be stored.
        QTest::newRow("literal text") << Value(QStringLiteral("letterale"));
        QTest::newRow("heap text") << Value(QString::fromUtf8("perché € \xF0\x9F\x98\x80"));
        QTest::newRow("text cut at the front") << Value(cut);
        QTest::newRow("empty text") << Value(QString::fromUtf8(""));
        QTest::newRow("long text") << Value(QString(100000, QChar(u'z')));
        QTest::newRow("timestamp") << Value(RestTimestamp(-1, 999999000));
        QTest::newRow("datetime") << Value(QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::OffsetFromUTC, 3600));
        QTest::newRow("servertime") << Value(RestServerTime{});
        QTest::newRow("list") << Value(ValueList{1, "a", ValueList{ValueMap{{"k", 2.5}}}});
        QTest::newRow("map") << Value(ValueMap{{"a", 1}, {"b", ValueMap{{"c", "d"}}}});
    }
    // The text form taken at the start is the reference: it is compared again after the
    // assignments and the list growth, so damage to the source value through one of its copies
    // shows up too.
    void everyKindSurvivesCopiesAndMoves()
    {
        QFETCH(Value, value);
        const QString text = value.textForm();
        Value copy = value;
        QCOMPARE(copy, value);
        Value moved = std::move(copy);
        QCOMPARE(moved, value);
        // A value that has been moved from must be null, a stronger promise than the unspecified
        // state C++ asks of a moved-from object.
        QVERIFY(copy.isNull());
        // Assigned over each other kind, and each other kind over it.
        const ValueList others{Value(),
                               Value(7),
                               Value("x"),
                               Value(RestTimestamp(5, 0)),
                               Value(QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC)),
                               Value(ValueList{1}),
                               Value(ValueMap{{"z", 0}})};
        for (const Value& other : others) {
            // Assigning in both directions makes the target drop one kind of content and take on
            // another, including between kinds that own memory and kinds that do not.
            Value target = other;
            target = value;
            QCOMPARE(target, value);
            target = other;
            QCOMPARE(target, other);
            QCOMPARE(value.textForm(), text);
        }
        // A hundred appends force the list to reallocate several times, so earlier values are
        // carried to new storage while later ones are copied in.
        QList<Value> grown;
        for (int i = 0; i < 100; ++i)
            grown.append(value);
        QCOMPARE(grown.first(), value);
        QCOMPARE(grown.last(), value);
        QCOMPARE(value.textForm(), text);
    }

    void textsKeepNullAndEmptyApart()
    {
        QVERIFY(Value(QString()).toString().isNull());
        QVERIFY(!Value(QString::fromUtf8("")).toString().isNull());
        QVERIFY(Value(QString::fromUtf8("")).toString().isEmpty());
        QCOMPARE(Value("abc").stringView(), QStringView(u"abc"));
        QVERIFY(Value(5).stringView().isEmpty());
        // A text handed over is shared, not copied; changing the original leaves the value alone.
        QString s = QStringLiteral("condiviso").repeated(3);
        const Value v(s);
        // Equal data pointers prove that both strings use one buffer; equal text alone would also
        // hold for a copy.
        QVERIFY(v.toString().constData() == s.constData());
        // Writing through s detaches it from the shared buffer, so the value keeps the old first
        // letter.
        s[0] = u'C';
        QCOMPARE(v.toString(), QStringLiteral("condiviso").repeated(3));
    }

    // Keys told apart by their text even where their length and ends agree.
    void keysWithTheSameShapeAreTold_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("same length and ends") << QStringList{"abxcd", "abycd", "abzcd", "a", "", "b"};
        QTest::newRow("same middle") << QStringList{"data", "dota", "dita", "d", "da"};
        QTest::newRow("non-Latin") << QStringList{QStringLiteral("città"), QStringLiteral("cittá"), QStringLiteral("€"),
                                                  QStringLiteral("₤")};
    }
    void keysWithTheSameShapeAreTold()
    {
        QFETCH(QStringList, keys);
        ValueMap m;
        for (qsizetype i = 0; i < keys.size(); ++i)
            m.insert(keys[i], int(i));
        // The keys of a row are all different, so a smaller size would mean that two of them were
        // taken for one. The empty key counts like any other.
        QCOMPARE(m.size(), keys.size());
        // The fallback of -1 tells a missing key from the first one, whose stored value is 0.
        for (qsizetype i = 0; i < keys.size(); ++i)
            QCOMPARE(m.value(keys[i]).toInt(-1), i);
        // These two have the length and ends of keys in the rows above but are in none of them, so
        // a match on shape alone would find them.
        QVERIFY(!m.contains(u"abwcd"));
        QVERIFY(!m.contains(u"dxta"));
        QVERIFY(m.remove(keys.first()));
        QVERIFY(!m.contains(keys.first()));
        for (qsizetype i = 1; i < keys.size(); ++i)
            QCOMPARE(m.value(keys[i]).toInt(-1), i);
    }

    // Sharing must stay invisible: neither a change to the source map nor one to a map taken out
    // of the value may reach the value itself.
    void aMapInsideAValueIsShared()
    {
        ValueMap inner{{"a", 1}};
        const Value v(inner);
        inner.insert(QStringLiteral("b"), 2);
        QCOMPARE(v.toMap().size(), 1);
        ValueMap fromValue = v.toMap();
        fromValue.insert(QStringLiteral("a"), 5);
        QCOMPARE(v.toMap().value(u"a").toInt(), 1);
        QCOMPARE(fromValue.value(u"a").toInt(), 5);
    }

    void gettersFallBackOnOtherTypes()
    {
        // Getters do not parse: the text "5" is not a number, so the caller's fallback 7 comes
        // back.
        QCOMPARE(Value("5").toInt(7), 7);
        QCOMPARE(Value(5).toDouble(), 5.0);
        // A double is cut towards zero, not rounded, when read as an integer.
        QCOMPARE(Value(5.9).toInt(), 5);
        // Only a real boolean answers toBool(); the number 1 gives the fallback.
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
        // The two trees are built separately, so they are equal by content; c differs only in the
        // innermost number, which the comparison must reach through a map, a list and another map.
        QCOMPARE(a, b);
        QVERIFY(a != c);
    }

    void timestampIso_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("iso");
        // The output has at least three fraction digits and goes to six when there are
        // microseconds to show.
        QTest::newRow("plain") << "2025-03-01T09:30:00Z"
                               << "2025-03-01T09:30:00.000Z";
        QTest::newRow("millis") << "2025-03-01T09:30:00.120Z"
                                << "2025-03-01T09:30:00.120Z";
        QTest::newRow("micros") << "2025-03-01T09:30:00.123456Z"
                                << "2025-03-01T09:30:00.123456Z";
        // Digits past the sixth are dropped, not rounded: rounding would give .123457.
        QTest::newRow("nanos truncated to micros") << "2025-03-01T09:30:00.123456789Z"
                                                   << "2025-03-01T09:30:00.123456Z";
        QTest::newRow("offset") << "2025-03-01T10:30:00+01:00"
                                << "2025-03-01T09:30:00.000Z";
        // Before 1970 the fraction still counts forward from the whole second, so half a second
        // before the epoch is 23:59:59.500.
        QTest::newRow("before epoch") << "1969-12-31T23:59:59.500Z"
                                      << "1969-12-31T23:59:59.500Z";
    }
    void timestampIso()
    {
        QFETCH(QString, input);
        QFETCH(QString, iso);
        const auto t = RestTimestamp::fromIso(input);
        QVERIFY(t);
        QCOMPARE(t->toIso(), iso);
        // What toIso() writes must read back as the same instant, also where the input had an
        // offset or extra digits.
        QCOMPARE(RestTimestamp::fromIso(t->toIso()), t);
    }

    void timestampRejectsBadText_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("empty") << "";
        QTest::newRow("date only") << "2025-03-01";
        // A text without a zone is refused rather than taken as UTC or local time.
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

// The guiless main creates a QCoreApplication only, so the cases run without a display.
QTEST_GUILESS_MAIN(TestValue)
#include "test_value.moc"
