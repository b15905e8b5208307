#include "backend/firestore_codec_tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

namespace FirestoreCodec::Tables {

QString text(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

namespace {

// A plain value's hash, and whether it is plain: a text, a number, a flag, a time.
std::optional<size_t> plainHash(const Value& v)
{
    switch (v.type()) {
    case Value::Type::Null:
        return 1;
    case Value::Type::Bool:
        return v.toBool() ? 2 : 3;
    case Value::Type::Int:
        return std::hash<qint64>()(v.toInt()) ^ 4;
    case Value::Type::Double: {
        quint64 bits = 0;
        const double d = v.toDouble();
        std::memcpy(&bits, &d, sizeof bits);
        return std::hash<quint64>()(bits) ^ 5;
    }
    case Value::Type::String: {
        // Its length and its two ends: enough to tell apart the texts of one reply's maps.
        const QStringView t = v.stringView();
        quint64 a = 0, b = 0;
        const size_t bytes = size_t(t.size()) * sizeof(char16_t);
        if (bytes >= 8) {
            std::memcpy(&a, t.utf16(), 8);
            std::memcpy(&b, reinterpret_cast<const char*>(t.utf16()) + bytes - 8, 8);
        } else {
            std::memcpy(&a, t.utf16(), bytes);
        }
        return size_t((a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full) ^ bytes);
    }
    case Value::Type::Timestamp: {
        const RestTimestamp t = *v.toTimestamp();
        return std::hash<qint64>()(t.seconds() * 1000000007 + t.nanos()) ^ 6;
    }
    default:
        return std::nullopt;
    }
}

// The same entries in the same order, each of the same kind and bits (-0 is not 0).
// An open table of entries with a `hash` (0 for a free slot) kept at most half
// full: past that, four times the room and each entry moved to its new place.
template <typename T> void roomFor(std::vector<T>& slots, size_t held)
{
    if (slots.empty())
        slots.resize(1024);
    if (held * 2 < slots.size())
        return;
    std::vector<T> larger(slots.size() * 4);
    const size_t mask = larger.size() - 1;
    for (T& s : slots) {
        if (s.hash == 0)
            continue;
        for (size_t at = size_t(s.hash) & mask;; at = (at + 1) & mask) {
            if (larger[at].hash == 0) {
                larger[at] = std::move(s);
                break;
            }
        }
    }
    slots = std::move(larger);
}

bool sameEntries(const ValueMap& a, const ValueMap& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const Value& x = a.at(i).second;
        const Value& y = b.at(i).second;
        const QString& ka = a.at(i).first;
        const QString& kb = b.at(i).first;
        // Keys and short texts come from the decoder's tables: most are the same text.
        if (ka.size() != kb.size() || (ka.constData() != kb.constData() && ka != kb) || x.type() != y.type())
            return false;
        const bool same = x.isString() && x.stringView().data() == y.stringView().data() &&
                          x.stringView().size() == y.stringView().size();
        if (!same && !(x == y))
            return false;
        if (x.isDouble() && std::signbit(x.toDouble()) != std::signbit(y.toDouble()))
            return false;
    }
    return true;
}

} // namespace

ValueMap DecodeTables::shared(ValueMap m)
{
    constexpr qsizetype kMostKeys = 16;
    if (m.isEmpty() || m.size() > kMostKeys)
        return m;
    size_t h = size_t(m.size());
    for (const auto& [key, v] : m) {
        const std::optional<size_t> vh = plainHash(v);
        if (!vh)
            return m;
        // Keys come from the decoder's table: one text per name.
        h = (h ^ size_t(quintptr(key.constData()))) * 0x9E3779B97F4A7C15ull;
        h = (h ^ *vh) * 0xC2B2AE3D27D4EB4Full;
    }
    h ^= h >> 29;
    // 0 marks a free slot, so a probe tells one without reading its map.
    h |= 1;
    roomFor(m_maps, m_mapsHeld);
    const size_t mask = m_maps.size() - 1;
    for (size_t at = h & mask;; at = (at + 1) & mask) {
        Seen& s = m_maps[at];
        if (s.hash == 0) {
            s.hash = h;
            s.map = m;
            ++m_mapsHeld;
            return m;
        }
        if (s.hash == h && sameEntries(s.map, m))
            return s.map;
    }
}

Value DecodeTables::shortText(std::string_view s)
{
    constexpr size_t kShort = 32;
    if (s.size() > kShort)
        return Value(text(s));
    return Value(m_short.get(s, text));
}

quint64 hashBytes(const char* p, size_t n)
{
    constexpr quint64 kOne = 0x9E3779B97F4A7C15ull;
    constexpr quint64 kTwo = 0xC2B2AE3D27D4EB4Full;
    const auto word = [](const char* at) {
        quint64 w = 0;
        std::memcpy(&w, at, 8);
        return w;
    };
    quint64 a = n * kOne;
    quint64 b = ~n * kTwo;
    size_t i = 0;
    // Two lanes, so that one multiplication need not wait for the other.
    for (; i + 16 <= n; i += 16) {
        a = (a ^ word(p + i)) * kTwo;
        b = (b ^ word(p + i + 8)) * kOne;
        a ^= a >> 29;
        b ^= b >> 31;
    }
    if (n >= 16) {
        a = (a ^ word(p + n - 16)) * kOne;
        b = (b ^ word(p + n - 8)) * kTwo;
    } else if (n >= 8) {
        a = (a ^ word(p)) * kOne;
        b = (b ^ word(p + n - 8)) * kTwo;
    } else {
        quint64 w = 0;
        std::memcpy(&w, p, n);
        a = (a ^ w) * kOne;
    }
    quint64 h = a ^ (b >> 17) ^ (b << 47);
    h ^= h >> 32;
    return h | 1;
}

const Value* SeenBlocks::find(const char* p, size_t n, quint64 hash) const
{
    if (m_slots.empty())
        return nullptr;
    const size_t mask = m_slots.size() - 1;
    for (size_t at = size_t(hash) & mask;; at = (at + 1) & mask) {
        const Held& held = m_slots[at];
        if (held.hash == 0)
            return nullptr;
        if (same(held, p, n, hash))
            return &held.value;
    }
}

void SeenBlocks::add(const char* p, size_t n, quint64 hash, const Value& value)
{
    // What a year's reply repeats fits well within this.
    constexpr size_t kMostBytes = size_t(8) << 20;
    if (m_bytes.size() + n > kMostBytes)
        return;
    roomFor(m_slots, m_held);
    const size_t mask = m_slots.size() - 1;
    for (size_t at = size_t(hash) & mask;; at = (at + 1) & mask) {
        Held& held = m_slots[at];
        if (held.hash == 0) {
            if (m_bytes.capacity() < m_bytes.size() + n)
                m_bytes.reserve(std::max({m_bytes.size() * 2, m_bytes.size() + n, size_t(64) << 10}));
            held.hash = hash;
            held.from = quint32(m_bytes.size());
            held.size = quint32(n);
            held.value = value;
            m_bytes.insert(m_bytes.end(), p, p + n);
            ++m_held;
            return;
        }
        if (same(held, p, n, hash))
            return;
    }
}

} // namespace FirestoreCodec::Tables
