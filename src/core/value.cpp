/*
 * Stores plain values in sixteen bytes and ordered maps in one shared block, both copied by
 * counting references. A value's type decides how its data word is read, copied and released, so
 * type and word must change together. A map change first goes through grow or mutableEntries,
 * which replace a block that other maps still hold. Entries, signatures, key bits and the optional
 * hash index describe the same positions and are updated together, because lookups trust them to
 * reject keys. Field names can come from a process-wide table whose texts a value then holds
 * without a count.
 */
#include "core/value.h"

#include <QHash>
#include <QMutex>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

static_assert(sizeof(Value) == 16, "a value is one type word and one data word");
// A QDateTime and a ValueMap are built inside the value's data word, so each must fill it exactly
// and need no stricter alignment.
static_assert(sizeof(QDateTime) == sizeof(quint64) && alignof(QDateTime) <= alignof(quint64));
static_assert(sizeof(ValueMap) == sizeof(quint64) && alignof(ValueMap) <= alignof(quint64));
// Entries start directly behind the header, so its size has to leave them aligned.
static_assert(sizeof(ValueDetail::MapData) % alignof(ValueMap::Entry) == 0);

namespace ValueDetail {

struct ListBox
{
    // Counts the values that share this box; it starts at one, and the value that brings it to
    // zero deletes the box.
    QAtomicInt ref;
    ValueList list;
};

namespace {

using Entry = ValueMap::Entry;

// After the entries, one signature per key (its length and three of its
// characters): a scan compares these and reads a key's text only on a match.
quint32* signatures(MapData* d)
{
    // The offset is the capacity, not the size, so appending leaves the signatures where they are.
    // A block of another capacity has them elsewhere, and they must be copied separately from the
    // entries.
    return reinterpret_cast<quint32*>(d->entries() + d->capacity);
}

MapData* allocateMap(qsizetype capacity)
{
    // One allocation holds the header, the entries and the signatures. With 40-byte entries and a
    // 32-byte header, as on common 64-bit platforms, a capacity of 4 takes 32 + 4 * 44 = 208
    // bytes. The entry space stays raw until an entry is constructed in it.
    void* block = ::operator new(sizeof(MapData) + size_t(capacity) * (sizeof(Entry) + sizeof(quint32)));
    auto* d = new (block) MapData;
    d->ref.storeRelaxed(1);
    d->size = 0;
    d->capacity = qint32(capacity);
    d->indexSize = 0;
    d->index = nullptr;
    d->keyBits = 0;
    return d;
}

void freeBlock(MapData* d)
{
    // Releases neither entries nor index: grow relies on this after moving both to another block.
    d->~MapData();
    ::operator delete(d);
}

void destroyMap(MapData* d)
{
    Entry* e = d->entries();
    for (qint32 i = 0; i < d->size; ++i)
        e[i].~Entry();
    delete[] d->index;
    freeBlock(d);
}

// A copy of a shared block, for the copy that is about to change.
MapData* copyMap(const MapData* from, qsizetype capacity)
{
    // The capacity must be at least the source's size, since the loop below does not check it;
    // both callers ensure this.
    MapData* d = allocateMap(capacity);
    const Entry* src = const_cast<MapData*>(from)->entries();
    Entry* dst = d->entries();
    for (qint32 i = 0; i < from->size; ++i) {
        new (dst + i) Entry(src[i]);
        d->size = i + 1;
    }
    d->keyBits = from->keyBits;
    std::memcpy(signatures(d), signatures(const_cast<MapData*>(from)), size_t(from->size) * sizeof(quint32));
    // The index stores positions, and the copy keeps each entry's position, so the slots can be
    // copied without hashing a key again.
    if (from->index) {
        d->index = new qint32[size_t(from->indexSize)];
        std::memcpy(d->index, from->index, size_t(from->indexSize) * sizeof(qint32));
        d->indexSize = from->indexSize;
    }
    return d;
}

const ValueList& emptyList()
{
    static const ValueList l;
    return l;
}

const ValueMap& emptyMap()
{
    static const ValueMap m;
    return m;
}

} // namespace
} // namespace ValueDetail

using ValueDetail::ListBox;
using ValueDetail::MapData;

// ---- Value ----

void Value::adoptString(QString&& s)
{
    QString::DataPointer& p = s.data_ptr();
    // Longer than any document can hold; kept whole by refusing it outright.
    if (p.size > qsizetype(std::numeric_limits<quint32>::max()))
        qFatal("Value: a text of %lld characters", qlonglong(p.size));
    m_type = Type::String;
    m_aux = quint32(p.size);
    // Without a header there is no count to take: just the pointer is kept, and the characters
    // must outlive this value and its copies. A null QString also ends here, as an empty text and
    // not as Null.
    if (!p.d) {
        m_raw = true;
        m_rawText = p.ptr;
        return;
    }
    // Counted in UTF-16 units from the start of the header, so a text right behind a 16-byte
    // header has offset 8. The field holds 16 bits, which limits it to 65535.
    const qsizetype offset = p.ptr - reinterpret_cast<char16_t*>(p.d);
    if (offset < 0 || offset > 0xFFFF) {
        // Data far from its header (a text cut at the front): a fresh copy of just the text.
        adoptString(QString(s.constData(), s.size()));
        return;
    }
    m_raw = false;
    m_offset = quint16(offset);
    m_text = p.d;
    // The handle moves into this value: the text forgets it without releasing it.
    p.d = nullptr;
    p.ptr = nullptr;
    p.size = 0;
}

const char16_t* Value::stringData() const
{
    return m_raw ? m_rawText : reinterpret_cast<const char16_t*>(m_text) + m_offset;
}

void Value::release()
{
    // The destructor calls this for types from String upwards, so the enum must keep types that
    // own something at or after String. The type is not reset, because the value is ending.
    switch (m_type) {
    case Type::String:
        if (!m_raw && !m_text->deref())
            QTypedArrayData<char16_t>::deallocate(m_text);
        break;
    case Type::DateTime:
        dateTime().~QDateTime();
        break;
    case Type::List:
        if (!m_list->ref.deref())
            delete m_list;
        break;
    case Type::Map:
        map().~ValueMap();
        break;
    default:
        break;
    }
}

Value::Value(const Value& other) noexcept
    : m_type(other.m_type), m_raw(other.m_raw), m_offset(other.m_offset), m_aux(other.m_aux), m_word(other.m_word)
{
    // The initialisers copied the bare word, which owns nothing yet. Each sharing type now takes
    // its own reference; without that, two destructors would give back the same one. For a
    // QDateTime or a map the word is built anew by the copy constructor.
    switch (m_type) {
    case Type::String:
        if (!m_raw)
            m_text->ref();
        break;
    case Type::DateTime:
        new (&m_word) QDateTime(other.dateTime());
        break;
    case Type::List:
        m_list->ref.ref();
        break;
    case Type::Map:
        new (&m_word) ValueMap(other.map());
        break;
    default:
        break;
    }
}

Value& Value::operator=(const Value& other)
{
    if (this != &other) {
        // The copy is taken before the old content goes, so assigning a value an element of its
        // own list works: the old list is released when the copy leaves scope.
        Value copy(other);
        swap(copy);
    }
    return *this;
}

Value::Value(const QDateTime& dt) : m_type(Type::DateTime), m_word(0)
{
    new (&m_word) QDateTime(dt);
}

Value::Value(const ValueList& list) : Value(ValueList(list)) {}

Value::Value(ValueList&& list) : m_type(Type::List)
{
    m_list = new ListBox{{1}, std::move(list)};
}

Value::Value(const ValueMap& map) noexcept : m_type(Type::Map), m_word(0)
{
    new (&m_word) ValueMap(map);
}

Value::Value(ValueMap&& map) noexcept : m_type(Type::Map), m_word(0)
{
    new (&m_word) ValueMap(std::move(map));
}

namespace {
ValueList textsAsValues(const QStringList& list)
{
    ValueList l;
    l.reserve(list.size());
    for (const QString& s : list)
        l.append(Value(s));
    return l;
}
} // namespace

Value::Value(const QStringList& list) : Value(textsAsValues(list)) {}

qint64 Value::toInt(qint64 fallback) const
{
    if (isInt())
        return m_int;
    if (isDouble()) {
        // The limit lies just under 2^63, about 9.223e18, beyond which the conversion is
        // undefined. 2.9 gives 2 and -2.9 gives -2, while NaN, infinities and 9.21e18 give the
        // fallback.
        if (std::isfinite(m_double) && std::fabs(m_double) < 9.2e18)
            return qint64(m_double);
    }
    return fallback;
}

QString Value::toString(const QString& fallback) const
{
    if (!isString())
        return fallback;
    // Again a text without a header, so the returned string also depends on the characters staying
    // alive.
    if (m_raw)
        return QString(QString::DataPointer(nullptr, const_cast<char16_t*>(m_rawText), m_aux));
    // The string built from this header takes over one reference without counting it. Without this
    // line, its destructor would give back the reference this value holds.
    m_text->ref();
    return QString(QString::DataPointer(m_text, const_cast<char16_t*>(stringData()), m_aux));
}

QStringView Value::stringView() const
{
    if (!isString())
        return {};
    return QStringView(stringData(), qsizetype(m_aux));
}

std::optional<RestTimestamp> Value::toTimestamp() const
{
    if (isTimestamp())
        return RestTimestamp(m_int, int(m_aux));
    if (isDateTime())
        return RestTimestamp::fromDateTime(dateTime());
    return std::nullopt;
}

QDateTime Value::toDateTime() const
{
    if (isDateTime())
        return dateTime();
    if (isTimestamp())
        return RestTimestamp(m_int, int(m_aux)).toLocalTime();
    return {};
}

const ValueList& Value::toList() const
{
    // The reference points into the shared box, so it must not be kept past a change or the end of
    // this value.
    return isList() ? m_list->list : ValueDetail::emptyList();
}

const ValueMap& Value::toMap() const
{
    return isMap() ? map() : ValueDetail::emptyMap();
}

QString Value::textForm() const
{
    switch (type()) {
    case Type::Null:
        return QStringLiteral("null");
    case Type::Bool:
        return toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Type::Int:
        return QString::number(toInt());
    case Type::Double:
        // Seventeen significant digits tell any two different doubles apart; 0.1 becomes
        // 0.10000000000000001.
        return QString::number(toDouble(), 'g', 17);
    case Type::String:
        return toString();
    case Type::Timestamp:
        return toTimestamp()->toIso();
    case Type::DateTime:
        return toDateTime().toString(Qt::ISODateWithMs);
    case Type::ServerTime:
        return QStringLiteral("RestServerTime");
    case Type::List: {
        QStringList parts;
        for (const Value& v : toList())
            parts << v.textForm();
        return u'[' + parts.join(QStringLiteral(", ")) + u']';
    }
    case Type::Map: {
        QStringList parts;
        // Nested values are written by recursion, in map order and without quotes: a = 1 and b = a
        // list of true and null give {a: 1, b: [true, null]}.
        for (const auto& [k, v] : toMap())
            parts << k + QStringLiteral(": ") + v.textForm();
        return u'{' + parts.join(QStringLiteral(", ")) + u'}';
    }
    }
    return {};
}

QString Value::typeName(Type t)
{
    // Indexed by the number of the type, so the names must follow the order of the enum.
    static const char* names[] = {"null",      "bool",     "int",        "double", "string",
                                  "timestamp", "datetime", "servertime", "list",   "map"};
    return QString::fromLatin1(names[int(t)]);
}

bool operator==(const Value& a, const Value& b)
{
    // No conversion takes place: Int 1 differs from Double 1.0, and a Timestamp differs from a
    // DateTime of the same instant.
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case Value::Type::Null:
    case Value::Type::ServerTime:
        return true;
    case Value::Type::Bool:
        return a.m_bool == b.m_bool;
    case Value::Type::Int:
        return a.m_int == b.m_int;
    case Value::Type::Double:
        // By the rules of floating point, NaN differs even from itself, and 0.0 equals -0.0.
        return a.m_double == b.m_double;
    case Value::Type::String:
        return a.stringView() == b.stringView();
    case Value::Type::Timestamp:
        return a.m_int == b.m_int && a.m_aux == b.m_aux;
    case Value::Type::DateTime:
        return a.dateTime() == b.dateTime();
    case Value::Type::List:
        return a.toList() == b.toList();
    case Value::Type::Map:
        return a.map() == b.map();
    }
    return false;
}

// ---- ValueMap ----

ValueMap::ValueMap(std::initializer_list<Entry> entries)
{
    reserve(qsizetype(entries.size()));
    // A repeated key keeps its first position and takes its last value.
    for (const Entry& e : entries)
        insert(e.first, e.second);
}

ValueMap::ValueMap(const ValueMap& other) noexcept : d(other.d)
{
    if (d)
        d->ref.ref();
}

ValueMap& ValueMap::operator=(const ValueMap& other) noexcept
{
    // The new block is counted before the old one is given up, so assigning a map to itself does
    // not free its block.
    ValueMap copy(other);
    std::swap(d, copy.d);
    return *this;
}

ValueMap::~ValueMap()
{
    if (d && !d->ref.deref())
        ValueDetail::destroyMap(d);
}

namespace {
size_t keyHash(QStringView key)
{
    // The per-process seed keeps crafted keys from colliding on purpose.
    return qHash(key, QHashSeed::globalSeed());
}

[[gnu::always_inline]] inline bool sameKey(const QString& k, QStringView key)
{
    if (k.size() != key.size())
        return false;
    const char16_t* a = reinterpret_cast<const char16_t*>(k.constData());
    const char16_t* b = key.utf16();
    // Equal pointers settle shared field names without reading them. The empty test comes before
    // a[0], which an empty view may not have, and the first character spares most calls to memcmp.
    return a == b || key.isEmpty() || (a[0] == b[0] && std::memcmp(a, b, size_t(key.size()) * sizeof(char16_t)) == 0);
}
} // namespace

namespace {
[[gnu::always_inline]] inline quint32 signature(QStringView key)
{
    const qsizetype n = key.size();
    if (n == 0)
        return 0;
    const char16_t* k = key.utf16();
    // Packs the length and the first, middle and last characters, one low byte each: "name" gives
    // 0x656D6E04. Different keys can share a signature, for instance with lengths 256 apart, so a
    // match still needs sameKey.
    return quint32(n & 0xFF) | quint32(k[0] & 0xFF) << 8 | quint32(k[n / 2] & 0xFF) << 16 |
           quint32(k[n - 1] & 0xFF) << 24;
}
} // namespace

qsizetype ValueMap::indexOf(QStringView key) const
{
    // A clear bit proves the key absent; a set bit proves nothing, as several keys can share it.
    // An emptied map has no bits set and also returns here.
    if (!d || !(d->keyBits & keyBit(key)))
        return -1;
    const Entry* e = d->entries();
    if (!d->index) {
        const quint32 wanted = signature(key);
        const quint32* sig = ValueDetail::signatures(d);
        for (qint32 i = 0; i < d->size; ++i) {
            if (sig[i] == wanted && sameKey(e[i].first, key))
                return i;
        }
        return -1;
    }
    // The slot count is a power of two, so the mask replaces a division and wraps the probe
    // around. At least half the slots are free, so the loop reaches either the key or a free slot.
    const size_t mask = size_t(d->indexSize) - 1;
    for (size_t s = keyHash(key) & mask;; s = (s + 1) & mask) {
        const qint32 position = d->index[s];
        if (position < 0)
            return -1;
        if (sameKey(e[position].first, key))
            return position;
    }
}

namespace {
// Room for a map of n entries and some to come: from its size alone, never from
// the capacity of the block it was copied from, so copies that change do not
// compound their growth.
qsizetype roomFor(qsizetype n)
{
    // One entry gets room for 4 and five get room for 10. Doubling keeps the cost of repeated
    // appends constant on average.
    return std::max<qsizetype>(4, n * 2);
}
} // namespace

// Called only once an entry was found, so the block exists.
ValueMap::Entry* ValueMap::mutableEntries()
{
    if (d->ref.loadRelaxed() > 1) { // NOLINT(clang-analyzer-core.CallAndMessage)
        // Never below the current size, as copyMap needs: 5 entries in a block for 100 are copied
        // into a block for 10.
        MapData* copy = ValueDetail::copyMap(d, std::min<qsizetype>(d->capacity, roomFor(d->size)));
        // Another owner may have let go since the count was read, in which case this is the last
        // reference and the old block must be destroyed here.
        if (!d->ref.deref())
            ValueDetail::destroyMap(d);
        d = copy;
    }
    return d->entries();
}

void ValueMap::grow(qsizetype capacity)
{
    if (!d) {
        d = ValueDetail::allocateMap(capacity);
        return;
    }
    if (d->ref.loadRelaxed() > 1) {
        // May be smaller than the shared block's capacity, but it still has room for the existing
        // entries and the one append is about to add.
        MapData* copy = ValueDetail::copyMap(d, std::max<qsizetype>(capacity, d->size));
        if (!d->ref.deref())
            ValueDetail::destroyMap(d);
        d = copy;
        return;
    }
    if (capacity <= d->capacity)
        return;
    // Entries are relocatable: texts and values move as their bytes.
    MapData* bigger = ValueDetail::allocateMap(capacity);
    // After this the old bytes count as moved: their destructors must not run, or texts and values
    // would be released twice. The index passes over by pointer, since no position changes.
    std::memcpy(static_cast<void*>(bigger->entries()), static_cast<const void*>(d->entries()),
                size_t(d->size) * sizeof(Entry));
    bigger->size = d->size;
    bigger->index = d->index;
    bigger->indexSize = d->indexSize;
    bigger->keyBits = d->keyBits;
    std::memcpy(ValueDetail::signatures(bigger), ValueDetail::signatures(d), size_t(d->size) * sizeof(quint32));
    ValueDetail::freeBlock(d);
    d = bigger;
}

void ValueMap::reserve(qsizetype n)
{
    // A shared block that is large enough stays shared; it is copied at the first real change.
    if (n > (d ? d->capacity : 0))
        grow(n);
}

void ValueMap::append(QString key, Value value)
{
    // Grows when there is no block, when others share it, or when it is full. Key and value are
    // parameters by value, so they survive even if they were copied from an entry of this map.
    if (!d || d->ref.loadRelaxed() > 1 || d->size == d->capacity)
        grow(roomFor(size() + 1));
    // Bit and signature are taken before the key is moved into its entry, where the parameter
    // loses its text.
    d->keyBits |= keyBit(key);
    ValueDetail::signatures(d)[d->size] = signature(key);
    new (d->entries() + d->size) Entry(std::move(key), std::move(value));
    ++d->size;
    // The 17th entry builds the index. Up to 16, indexOf scans the signatures.
    if (d->size > indexFrom)
        indexLast();
}

namespace {
void placeInIndex(MapData* d, qint32 position)
{
    const ValueMap::Entry* e = d->entries();
    const QString& key = e[position].first;
    const size_t mask = size_t(d->indexSize) - 1;
    // Needs a free slot to end, which the callers provide by keeping the index at most half full.
    for (size_t s = keyHash(key) & mask;; s = (s + 1) & mask) {
        if (d->index[s] < 0) {
            d->index[s] = position;
            return;
        }
        // A repeated key appended blindly: the first one stays the one found.
        if (e[d->index[s]].first == key)
            return;
    }
}
} // namespace

void ValueMap::rebuildIndex()
{
    delete[] d->index;
    d->index = nullptr;
    d->indexSize = 0;
    // Also reached after a removal: from 17 entries down to 16 the map returns to scanning.
    if (d->size <= indexFrom)
        return;
    qint32 width = 64;
    // 17 entries take 64 slots; the 33rd needs 66 and gets 128.
    while (width < d->size * 2)
        width *= 2;
    d->index = new qint32[size_t(width)];
    std::fill_n(d->index, width, -1);
    d->indexSize = width;
    // Rising order matters: of a repeated key the lowest position is placed first and stays the
    // one found, as in a scan.
    for (qint32 i = 0; i < d->size; ++i)
        placeInIndex(d, i);
}

void ValueMap::indexLast()
{
    // Load factor at most one half, so probes stay short.
    if (!d->index || d->size * 2 > d->indexSize) {
        rebuildIndex();
        return;
    }
    placeInIndex(d, d->size - 1);
}

Value ValueMap::value(QStringView key) const
{
    const qsizetype i = indexOf(key);
    return i >= 0 ? d->entries()[i].second : Value();
}

const Value* ValueMap::find(QStringView key) const
{
    const qsizetype i = indexOf(key);
    // Points into the block, so it holds until the map changes or ends.
    return i >= 0 ? &d->entries()[i].second : nullptr;
}

Value* ValueMap::find(QStringView key)
{
    const qsizetype i = indexOf(key);
    // A shared block is copied before the pointer is given out, so a write does not reach existing
    // copies; a miss copies nothing. The position stays valid in the new block. Finish writing
    // before copying the map, as a later copy shares the block pointed into.
    return i >= 0 ? &mutableEntries()[i].second : nullptr;
}

void ValueMap::insert(const QString& key, const Value& value)
{
    if (Value* v = find(key)) {
        *v = value;
        return;
    }
    append(key, value);
}

void ValueMap::insert(QString&& key, Value&& value)
{
    // Key and value are still untouched at this point, so either branch can move the value; a
    // replacement leaves the caller's key as it was.
    if (Value* v = find(key)) {
        *v = std::move(value);
        return;
    }
    append(std::move(key), std::move(value));
}

bool ValueMap::remove(QStringView key)
{
    const qsizetype i = indexOf(key);
    if (i < 0)
        return false;
    Entry* e = mutableEntries();
    // The entry is destroyed first, then the later ones slide over it as bytes. Removing position
    // 1 of 4 moves two entries, and the last slot becomes raw space again.
    e[i].~Entry();
    std::memmove(static_cast<void*>(e + i), static_cast<const void*>(e + i + 1),
                 size_t(d->size - i - 1) * sizeof(Entry));
    quint32* sig = ValueDetail::signatures(d);
    // Signature i must go on describing entry i, or the scan would miss keys that are present.
    std::memmove(sig + i, sig + i + 1, size_t(d->size - i - 1) * sizeof(quint32));
    --d->size;
    // The removed key's bit cannot simply be cleared, because a remaining key may share it, so the
    // bits are gathered again.
    d->keyBits = 0;
    for (qint32 k = 0; k < d->size; ++k)
        d->keyBits |= keyBit(e[k].first);
    // Later positions moved down by one: cheaper to rebuild than to patch the probe chains.
    if (d->index)
        rebuildIndex();
    return true;
}

QStringList ValueMap::keys() const
{
    QStringList k;
    k.reserve(size());
    for (const Entry& e : *this)
        k << e.first;
    return k;
}

bool operator==(const ValueMap& a, const ValueMap& b)
{
    // Shared blocks are equal without a look at their entries, so a map holding NaN equals its own
    // copy. Two maps without a block also end here.
    if (a.d == b.d)
        return true;
    if (a.size() != b.size())
        return false;
    // Compares pairs by position: the same keys and values in another order make a different map.
    return std::equal(a.begin(), a.end(), b.begin());
}

// ---- shared field names ----

namespace ValueKeys {
namespace {

struct ViewHash
{
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

// Counted in UTF-8 bytes. The count below it bounds the process table and each thread's table
// separately.
constexpr size_t kLongestShared = 64;
constexpr size_t kMostShared = 4096;

} // namespace

QString intern(std::string_view utf8)
{
    if (utf8.size() > kLongestShared)
        return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    // Each thread looks in its own table first; a name new to it is taken from, or
    // added to, the one table of the process, whose texts are never freed. What is
    // handed out points at those texts, so copying a field name counts no reference.
    thread_local std::unordered_map<std::string, QString, ViewHash, std::equal_to<>> seen;
    // A hit takes no lock, so a thread meets the mutex just for names its own table lacks.
    if (const auto it = seen.find(utf8); it != seen.end())
        return it->second;
    static QBasicMutex lock;
    // Not destroyed at exit either, so strings pointing at its texts stay readable while static
    // objects are torn down.
    static auto* const kept = new std::unordered_map<std::string, QString, ViewHash, std::equal_to<>>();
    QString shared;
    {
        const QMutexLocker guard(&lock);
        auto it = kept->find(utf8);
        // Search and insertion happen under one lock, so two threads meeting a new name get the
        // same text. Once full, the table still serves the names it has.
        if (it == kept->end() && kept->size() < kMostShared)
            it = kept->emplace(std::string(utf8), QString::fromUtf8(utf8.data(), qsizetype(utf8.size()))).first;
        // Makes a string without a header over the kept characters, which do not move when the
        // table grows. A Value built from it stores the bare pointer.
        if (it != kept->end())
            shared = QString::fromRawData(it->second.constData(), it->second.size());
    }
    // Still null when the table is full and lacks this name: the caller then gets a text of its
    // own.
    if (shared.isNull())
        return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    // A thread whose table is full still gets shared texts, but takes the lock on each call for a
    // name it could not add.
    if (seen.size() < kMostShared)
        seen.emplace(std::string(utf8), shared);
    return shared;
}

} // namespace ValueKeys
