#pragma once

#include "core/value.h"

#include <QString>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// What the readers of one reply share so that what repeats in its documents is
// made once: field names, short texts, small maps of plain values.
namespace FirestoreCodec::Tables {

QString text(std::string_view s);

// Texts already made in this reply, found again by their bytes: field names and
// short values repeat in every document. Probes are bounded, so no reply can
// make a look-up slow; what does not fit is simply made afresh.
struct NoExtra
{};

template <typename Extra = NoExtra> class TextCache
{
public:
    struct Slot
    {
        std::string bytes;
        QString text;
        Extra extra;
    };

    explicit TextCache(size_t width) : m_width(width) {}

    template <typename Make> QString get(std::string_view s, Make make)
    {
        const Slot* found = slot(s, make);
        return found ? found->text : make(s);
    }

    // The slot of this text, or null when the table has no room near its place.
    template <typename Make> Slot* slot(std::string_view s, Make make)
    {
        // Made on first use: a single small document does not pay for a year's table.
        if (m_hashes.empty()) {
            m_hashes.assign(m_width, 0);
            m_slots.resize(m_width);
        }
        const quint64 h = hash(s);
        const size_t mask = m_hashes.size() - 1;
        // The hashes sit apart from the texts, so a probe reads one or two lines
        // and a text's bytes only when its hash matches.
        for (size_t probe = 0, at = size_t(h) & mask; probe < 8; ++probe, at = (at + 1) & mask) {
            const quint64 held = m_hashes[at];
            if (held == 0) {
                Slot& fresh = m_slots[at];
                m_hashes[at] = h;
                fresh.bytes.assign(s);
                fresh.text = make(s);
                return &fresh;
            }
            if (held == h && sameBytes(m_slots[at].bytes, s))
                return &m_slots[at];
        }
        return nullptr;
    }

private:
    static bool sameBytes(const std::string& held, std::string_view s)
    {
        const size_t n = s.size();
        if (held.size() != n)
            return false;
        const char* a = held.data();
        const char* b = s.data();
        if (n > 32)
            return std::memcmp(a, b, n) == 0;
        if (n < 8) {
            if (n < 4)
                return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
            quint32 a0 = 0, a1 = 0, b0 = 0, b1 = 0;
            std::memcpy(&a0, a, 4);
            std::memcpy(&b0, b, 4);
            std::memcpy(&a1, a + n - 4, 4);
            std::memcpy(&b1, b + n - 4, 4);
            return ((a0 ^ b0) | (a1 ^ b1)) == 0;
        }
        // Overlapping words: no call for the common name or short text.
        const auto word = [](const char* p) {
            quint64 w = 0;
            std::memcpy(&w, p, 8);
            return w;
        };
        quint64 diff = (word(a) ^ word(b)) | (word(a + n - 8) ^ word(b + n - 8));
        if (n > 16)
            diff |= (word(a + 8) ^ word(b + 8)) | (word(a + n - 16) ^ word(b + n - 16));
        return diff == 0;
    }

    // Never 0, which marks a free slot.
    static quint64 hash(std::string_view s)
    {
        const char* p = s.data();
        const size_t n = s.size();
        quint64 a = 0, b = 0;
        if (n >= 8) {
            std::memcpy(&a, p, 8);
            std::memcpy(&b, p + n - 8, 8);
        } else if (n >= 4) {
            quint32 x = 0, y = 0;
            std::memcpy(&x, p, 4);
            std::memcpy(&y, p + n - 4, 4);
            a = x;
            b = y;
        } else if (n > 0) {
            a = quint64(quint8(p[0])) | quint64(quint8(p[n / 2])) << 8 | quint64(quint8(p[n - 1])) << 16;
        }
        quint64 h = (a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full) ^ n;
        h ^= h >> 29;
        return h | 1;
    }

    size_t m_width;
    std::vector<quint64> m_hashes;
    std::vector<Slot> m_slots;
};

// A hash of a block of bytes; never 0.
quint64 hashBytes(const char* p, size_t n);

// Blocks of a reply already read, by their bytes, with what they read as: one
// table for the whole reply, bounded in what it holds.
class SeenBlocks
{
public:
    const Value* find(const char* p, size_t n, quint64 hash) const;
    void add(const char* p, size_t n, quint64 hash, const Value& value);

private:
    struct Held
    {
        quint64 hash = 0;
        quint32 from = 0; // in m_bytes
        quint32 size = 0;
        Value value;
    };
    bool same(const Held& held, const char* p, size_t n, quint64 hash) const
    {
        return held.hash == hash && held.size == n && std::memcmp(m_bytes.data() + held.from, p, n) == 0;
    }
    std::vector<Held> m_slots;
    size_t m_held = 0;
    // The blocks' bytes one after another: one allocation for them all.
    std::vector<char> m_bytes;
};

class DecodeTables
{
public:
    // A field name: one text per name.
    QString key(std::string_view s) { return m_keys.get(s, ValueKeys::intern); }
    // A text value; short ones are shared.
    Value shortText(std::string_view s);
    // The one map of these entries seen so far in the reply, when it is small and plain.
    ValueMap shared(ValueMap m);

private:
    TextCache<> m_keys{1024};
    // Short values repeat across the documents of one reply (codes, states,
    // provinces, dates): one shared text each.
    TextCache<> m_short{4096};
    // Small maps of plain values repeat too (the issuer on every invoice, a
    // customer on each of theirs, a line sold many times): one shared map each,
    // found by its hash in an open table that grows with the maps seen.
    struct Seen
    {
        size_t hash = 0;
        ValueMap map;
    };
    std::vector<Seen> m_maps;
    size_t m_mapsHeld = 0;
};

} // namespace FirestoreCodec::Tables
