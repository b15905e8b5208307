#include "backend/firestore_codec.h"

#include "backend/decode_strand.h"
#include "backend/json_split.h"

#include "core/errors.h"
#include "core/json.h"
#include "core/typed_value.h"

#include <simdjson.h>

#include <QPromise>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <cmath>
#include <deque>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace FirestoreCodec {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;
using TypedValue::Tipo;

// ---- encoding ----

// Each kind's fixed text up to what varies, made once from the shared keys.
struct Openings
{
    QByteArray null, yes, no, integer, real, text, time, list, map;
};

const Openings& openings()
{
    static const Openings all = [] {
        const auto open = [](Tipo tipo, const char* rest) -> QByteArray {
            const QLatin1StringView key = TypedValue::chiave(tipo);
            return "{\"" + QByteArray(key.data(), key.size()) + "\":" + rest;
        };
        return Openings{open(Tipo::Null, "null}"),
                        open(Tipo::Booleano, "true}"),
                        open(Tipo::Booleano, "false}"),
                        open(Tipo::Intero, "\""),
                        open(Tipo::Reale, ""),
                        open(Tipo::Testo, ""),
                        open(Tipo::Istante, ""),
                        open(Tipo::Elenco, "{\"values\":["),
                        open(Tipo::Mappa, "{\"fields\":")};
    }();
    return all;
}

// ---- decoding ----

QString text(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

qint64 readInteger(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    qint64 v = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size())
        return 0;
    return v;
}

double readDouble(element e)
{
    switch (e.type()) {
    case element_type::DOUBLE:
        return e.get_double().value_unsafe();
    case element_type::INT64:
        return double(e.get_int64().value_unsafe());
    case element_type::UINT64:
        return double(e.get_uint64().value_unsafe());
    case element_type::STRING: {
        const std::string_view s = e.get_string().value_unsafe();
        if (const std::optional<double> nonFinito = TypedValue::realeNonFinito(s))
            return *nonFinito;
        double d = 0;
        const auto res = std::from_chars(s.data(), s.data() + s.size(), d);
        return res.ec == std::errc() && res.ptr == s.data() + s.size() ? d : 0.0;
    }
    default:
        return 0.0;
    }
}

// Two digits at p, or -1.
inline int twoDigits(const char* p)
{
    const unsigned a = unsigned(p[0] - '0');
    const unsigned b = unsigned(p[1] - '0');
    return a < 10 && b < 10 ? int(a * 10 + b) : -1;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
qint64 daysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = int(y - era * 400);
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int daysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

// What the store writes: YYYY-MM-DDTHH:MM:SS[.fraction]Z. Anything else (an
// offset, a lower-case separator) goes the general way.
std::optional<RestTimestamp> readUtcTimestamp(std::string_view s)
{
    if (s.size() < 20 || s.size() > 40 || s.back() != 'Z' || s[4] != '-' || s[7] != '-' || s[10] != 'T' ||
        s[13] != ':' || s[16] != ':')
        return std::nullopt;
    const char* p = s.data();
    const int y1 = twoDigits(p), y2 = twoDigits(p + 2), mo = twoDigits(p + 5), d = twoDigits(p + 8),
              h = twoDigits(p + 11), mi = twoDigits(p + 14), sec = twoDigits(p + 17);
    if (y1 < 0 || y2 < 0 || mo < 1 || mo > 12 || d < 1 || h < 0 || h > 23 || mi < 0 || mi > 59 || sec < 0 || sec > 60)
        return std::nullopt;
    const int year = y1 * 100 + y2;
    if (year < 1 || d > daysInMonth(year, mo))
        return std::nullopt;
    qint64 nanos = 0;
    const size_t end = s.size() - 1;
    if (end > 19) {
        if (s[19] != '.' || end == 20)
            return std::nullopt;
        int digits = 0;
        for (size_t i = 20; i < end; ++i) {
            const unsigned c = unsigned(s[i] - '0');
            if (c >= 10)
                return std::nullopt;
            if (digits < 9) {
                nanos = nanos * 10 + c;
                ++digits;
            }
        }
        for (; digits < 9; ++digits)
            nanos *= 10;
    }
    const qint64 secs = daysFromCivil(year, mo, d) * 86400 + h * 3600 + mi * 60 + sec;
    // The store's clients keep microseconds.
    return RestTimestamp(secs, int(nanos / 1000 * 1000));
}

Value readTimestamp(std::string_view s)
{
    if (const auto t = readUtcTimestamp(s))
        return Value(*t);
    // The ISO parser works on UTF-16; timestamps are short ASCII texts.
    char16_t buf[64];
    if (s.size() > sizeof buf / sizeof buf[0])
        return Value();
    for (size_t i = 0; i < s.size(); ++i)
        buf[i] = char16_t(static_cast<unsigned char>(s[i]));
    const auto t = RestTimestamp::fromIso(QStringView(buf, qsizetype(s.size())));
    return t ? Value(*t) : Value();
}

// Texts already made in this reply, found again by their bytes: field names and
// short values repeat in every document. Probes are bounded, so no reply can
// make a look-up slow; what does not fit is simply made afresh.
class TextCache
{
public:
    explicit TextCache(size_t width) : m_width(width) {}

    template <typename Make> QString get(std::string_view s, Make make)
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
                Slot& slot = m_slots[at];
                m_hashes[at] = h;
                slot.bytes.assign(s);
                slot.text = make(s);
                return slot.text;
            }
            if (held == h && sameBytes(m_slots[at].bytes, s))
                return m_slots[at].text;
        }
        return make(s);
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

    struct Slot
    {
        std::string bytes;
        QString text;
    };
    size_t m_width;
    std::vector<quint64> m_hashes;
    std::vector<Slot> m_slots;
};

class Decoder
{
public:
    Value value(element e);
    // `extra` more entries are coming after the fields.
    ValueMap fields(element e, qsizetype extra = 0);

private:
    Value shortText(std::string_view s);
    ValueMap shared(ValueMap m);

    TextCache m_keys{1024};
    // Short values repeat across the documents of one reply (codes, states,
    // provinces, dates): one shared text each.
    TextCache m_short{4096};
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

ValueMap Decoder::shared(ValueMap m)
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
    if (m_maps.empty())
        m_maps.resize(1024);
    if (m_mapsHeld * 2 >= m_maps.size()) {
        std::vector<Seen> larger(m_maps.size() * 4);
        for (Seen& s : m_maps) {
            if (s.hash == 0)
                continue;
            for (size_t at = s.hash & (larger.size() - 1);; at = (at + 1) & (larger.size() - 1)) {
                if (larger[at].hash == 0) {
                    larger[at] = std::move(s);
                    break;
                }
            }
        }
        m_maps = std::move(larger);
    }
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

Value Decoder::shortText(std::string_view s)
{
    constexpr size_t kShort = 32;
    if (s.size() > kShort)
        return Value(text(s));
    return Value(m_short.get(s, text));
}

ValueMap Decoder::fields(element e, qsizetype extra)
{
    ValueMap m;
    simdjson::dom::object obj;
    if (e.get_object().get(obj))
        return m;
    m.reserve(qsizetype(obj.size()) + extra);
    for (const auto field : obj)
        m.append(m_keys.get(field.key, ValueKeys::intern), value(field.value));
    return m;
}

Value Decoder::value(element e)
{
    simdjson::dom::object obj;
    if (e.get_object().get(obj))
        return Value();
    // The first kind in the table's order decides, wherever its key stands.
    // Bytes and geographic points are not read: they come after every kind
    // that is, and give null as an unknown kind does.
    Tipo kind = Tipo::Ignoto;
    element inner;
    for (const auto field : obj) {
        const Tipo k = TypedValue::tipoDi(field.key);
        if (k < kind) {
            kind = k;
            inner = field.value;
        }
    }
    switch (kind) {
    case Tipo::Null:
    case Tipo::Byte:
    case Tipo::PuntoGeografico:
    case Tipo::Ignoto:
        return Value();
    case Tipo::Booleano: {
        bool b = false;
        return inner.get_bool().get(b) ? Value() : Value(b);
    }
    case Tipo::Intero: {
        std::string_view s;
        if (!inner.get_string().get(s))
            return Value(readInteger(s));
        int64_t i = 0;
        return Value(qint64(inner.get_int64().get(i) ? 0 : i));
    }
    case Tipo::Reale:
        return Value(readDouble(inner));
    case Tipo::Testo: {
        std::string_view s;
        return inner.get_string().get(s) ? Value() : shortText(s);
    }
    case Tipo::Istante: {
        std::string_view s;
        return inner.get_string().get(s) ? Value() : readTimestamp(s);
    }
    case Tipo::Elenco: {
        ValueList list;
        simdjson::dom::array values;
        if (!inner["values"].get_array().get(values)) {
            list.reserve(qsizetype(values.size()));
            for (const element item : values)
                list.append(value(item));
        }
        return Value(std::move(list));
    }
    case Tipo::Mappa: {
        element f;
        if (inner["fields"].get(f))
            return Value(ValueMap());
        return Value(shared(fields(f)));
    }
    case Tipo::Riferimento: {
        std::string_view s;
        if (inner.get_string().get(s))
            return Value();
        const size_t slash = s.rfind('/');
        return Value(text(slash == std::string_view::npos ? s : s.substr(slash + 1)));
    }
    }
    return Value();
}

// Past this size a reply's parse buffers are let go once it is read, so a
// year's reply does not stay held by the thread that read it.
constexpr qsizetype kKeptParserBytes = qsizetype(1) << 20;

simdjson::dom::parser& parser()
{
    thread_local simdjson::dom::parser p;
    return p;
}

// A reply's text with room for simdjson's look-ahead, so the parser reads it
// in place. On the way out the text goes, and so do large parse buffers.
class HeldReply
{
public:
    explicit HeldReply(QByteArray body) : m_body(std::move(body))
    {
        if (!Json::readableInPlace(m_body))
            m_body.reserve(m_body.size() + qsizetype(simdjson::SIMDJSON_PADDING));
    }
    ~HeldReply()
    {
        m_body = QByteArray();
        if (parser().capacity() > size_t(kKeptParserBytes))
            parser() = simdjson::dom::parser();
    }
    HeldReply(const HeldReply&) = delete;
    HeldReply& operator=(const HeldReply&) = delete;

    const char* data() const { return m_body.constData(); }
    size_t size() const { return size_t(m_body.size()); }

private:
    QByteArray m_body;
};

// Parses the whole reply and hands the tree to `read`.
template <typename F> auto withReply(QByteArray body, F read)
{
    const HeldReply reply(std::move(body));
    element root;
    const auto error = parser().parse(reply.data(), reply.size(), false).get(root);
    if (error)
        throw JsonError(QStringLiteral("JSON non valido: %1").arg(QString::fromUtf8(simdjson::error_message(error))));
    return read(root);
}

[[noreturn]] void badReply(const char* what)
{
    throw JsonError(QStringLiteral("JSON non valido: %1").arg(QLatin1StringView(what)));
}

simdjson::dom::object requireObject(element root)
{
    simdjson::dom::object obj;
    if (root.get_object().get(obj))
        throw JsonError(QStringLiteral("JSON non valido: atteso un oggetto"));
    return obj;
}

QString documentId(simdjson::dom::object doc)
{
    std::string_view name;
    if (doc["name"].get_string().get(name))
        return {};
    const size_t slash = name.rfind('/');
    return text(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

} // namespace

void encodeValue(QByteArray& out, const Value& v, const QDateTime& now)
{
    const Openings& o = openings();
    switch (TypedValue::tipoPer(v.type())) {
    case Tipo::Null:
        out.append(o.null);
        return;
    case Tipo::Booleano:
        out.append(v.toBool() ? o.yes : o.no);
        return;
    case Tipo::Intero: {
        char digits[24];
        const auto res = std::to_chars(digits, digits + sizeof digits, v.toInt());
        out.append(o.integer);
        out.append(digits, qsizetype(res.ptr - digits));
        out.append("\"}");
        return;
    }
    case Tipo::Reale:
        out.append(o.real);
        Json::writeTo(out, v);
        out.append('}');
        return;
    case Tipo::Testo:
        out.append(o.text);
        Json::writeString(out, v.toString());
        out.append('}');
        return;
    case Tipo::Istante:
        // A date-time that is no instant goes as null.
        if (v.isDateTime() && !v.toDateTime().isValid()) {
            out.append(o.null);
            return;
        }
        out.append(o.time);
        Json::writeString(out, v.toTimestamp()->toIso());
        out.append('}');
        return;
    case Tipo::Elenco: {
        out.append(o.list);
        bool first = true;
        for (const Value& item : v.toList()) {
            if (!first)
                out.append(',');
            first = false;
            encodeValue(out, item, now);
        }
        out.append("]}}");
        return;
    }
    case Tipo::Mappa:
        out.append(o.map);
        encodeFields(out, v.toMap(), now);
        out.append("}}");
        return;
    default:
        break;
    }
    // The server-time marker: this client's clock stands in its place.
    if (v.isServerTime()) {
        out.append(o.time);
        Json::writeString(out, RestTimestamp::fromDateTime(now).toIso());
        out.append('}');
        return;
    }
    out.append(o.text);
    Json::writeString(out, v.textForm());
    out.append('}');
}

QByteArray encodeValue(const Value& value, const QDateTime& now)
{
    QByteArray out;
    encodeValue(out, value, now);
    return out;
}

void encodeFields(QByteArray& out, const ValueMap& data, const QDateTime& now)
{
    out.append('{');
    bool first = true;
    for (const auto& [key, item] : data) {
        if (!first)
            out.append(',');
        first = false;
        Json::writeString(out, key);
        out.append(':');
        encodeValue(out, item, now);
    }
    out.append('}');
}

QByteArray encodeWriteBody(const ValueMap& data, const QDateTime& now)
{
    QByteArray out;
    out.reserve(64 + data.size() * 48);
    out.append("{\"fields\":");
    encodeFields(out, data, now);
    out.append('}');
    return out;
}

Value decodeValue(const QByteArray& typedValueJson)
{
    return withReply(typedValueJson, [](element root) {
        Decoder d;
        return d.value(root);
    });
}

ValueMap decodeDocument(QByteArray body)
{
    return withReply(std::move(body), [](element root) {
        const simdjson::dom::object doc = requireObject(root);
        element fields;
        if (doc["fields"].get(fields))
            return ValueMap();
        Decoder d;
        return d.fields(fields);
    });
}

QString decodeDocumentId(QByteArray body)
{
    return withReply(std::move(body), [](element root) {
        const QString id = documentId(requireObject(root));
        if (id.isEmpty())
            throw JsonError(QStringLiteral("JSON non valido: documento senza nome"));
        return id;
    });
}

QList<BatchGetEntry> decodeBatchGet(QByteArray body)
{
    return withReply(std::move(body), [](element root) {
        simdjson::dom::array items;
        if (root.get_array().get(items))
            badReply("atteso un elenco");
        QList<BatchGetEntry> out;
        Decoder d;
        for (element item : items) {
            const simdjson::dom::object entry = requireObject(item);
            simdjson::dom::object doc;
            std::string_view name;
            if (!entry["found"].get_object().get(doc)) {
                if (doc["name"].get_string().get(name))
                    badReply("documento senza nome");
                element fields;
                out.append(BatchGetEntry{text(name), doc["fields"].get(fields) ? ValueMap() : d.fields(fields)});
            } else if (!entry["missing"].get_string().get(name)) {
                out.append(BatchGetEntry{text(name), std::nullopt});
            } else {
                badReply("elemento senza documento");
            }
        }
        return out;
    });
}

// Past this many bytes a reply is read on a strand of its own, beside the
// network thread and any other reply; a smaller one is read where it arrives.
constexpr qsizetype kReadHereBytes = 256 * 1024;

// Where the reading of a :runQuery reply stands, between the parts it comes in.
struct QueryReader::State
{
    enum class Phase { Start, First, Next, AfterElement, Done };

    // Reads the elements of p[at, n) that are whole; with `whole`, the text ends at n.
    void read(const char* p, size_t n, bool whole);
    void row(const char* text, size_t length);
    // One part more of the reply.
    void take(const char* data, size_t size);
    // The rows, once the reply has ended.
    QList<ValueMap> close();
    // On the strand: what has come since, read.
    void drain();

    QList<ValueMap> rows;
    Phase phase = Phase::Start;
    size_t at = 0;
    // An element still open is cut again only once the text has grown to here,
    // so a large one arriving in many small parts is not scanned over and over.
    size_t retryFrom = 0;
    // The text not read yet, from `at` to `end`, and zeroed room for the parser after it.
    std::vector<char> text;
    size_t end = 0;
    Decoder decoder;

    // Once the reply is large, its parts go to the strand through the inbox.
    qsizetype received = 0;
    bool handedOver = false;
    bool ended = false;
    std::mutex lock;
    std::deque<QByteArray> inbox;
    bool scheduled = false;
    std::exception_ptr failure; // the strand's, under `lock`
    std::atomic<bool> abandoned{false};
    std::unique_ptr<DecodeStrand> strand;
    QPromise<QList<ValueMap>> promise;
};

void QueryReader::State::read(const char* p, size_t n, bool whole)
{
    using JsonSplit::isSpace;
    for (;;) {
        while (at < n && isSpace(p[at]))
            ++at;
        if (at == n)
            return;
        switch (phase) {
        case Phase::Start:
            if (p[at] != '[')
                badReply("atteso un elenco");
            ++at;
            phase = Phase::First;
            break;
        case Phase::First:
            if (p[at] == ']') {
                ++at;
                phase = Phase::Done;
                break;
            }
            [[fallthrough]];
        case Phase::Next: {
            if (!whole && n < retryFrom)
                return;
            const size_t past = JsonSplit::valueEnd(p, n, at, whole);
            if (past == JsonSplit::kOpen) {
                if (whole)
                    badReply(p[at] == '"' ? "testo non chiuso" : "elenco non chiuso");
                retryFrom = n + (n - at);
                return;
            }
            row(p + at, past - at);
            at = past;
            retryFrom = 0;
            phase = Phase::AfterElement;
            break;
        }
        case Phase::AfterElement:
            if (p[at] == ',')
                phase = Phase::Next;
            else if (p[at] == ']')
                phase = Phase::Done;
            else
                badReply("atteso ',' o ']' nell'elenco");
            ++at;
            break;
        case Phase::Done:
            badReply("testo dopo l'elenco");
        }
    }
}

void QueryReader::State::row(const char* json, size_t length)
{
    static const QString kId = QStringLiteral("id");
    element item;
    const auto error = parser().parse(json, length, false).get(item);
    if (error)
        badReply(simdjson::error_message(error));
    simdjson::dom::object doc;
    if (item["document"].get_object().get(doc))
        return;
    element fields;
    // Room for the id, so adding it does not move the row.
    ValueMap r;
    if (doc["fields"].get(fields))
        r.reserve(1);
    else
        r = decoder.fields(fields, 1);
    r.insert(kId, Value(documentId(doc)));
    rows.append(std::move(r));
}

void QueryReader::State::take(const char* data, size_t size)
{
    // What was read goes, so the text held is about one element.
    if (at > 0) {
        const size_t left = end - at;
        std::memmove(text.data(), text.data() + at, left);
        retryFrom = retryFrom > at ? retryFrom - at : 0;
        end = left;
        at = 0;
    }
    const size_t need = end + size + simdjson::SIMDJSON_PADDING;
    if (text.size() < need)
        text.resize(std::max(need, text.size() * 2));
    std::memcpy(text.data() + end, data, size);
    end += size;
    std::memset(text.data() + end, 0, simdjson::SIMDJSON_PADDING);
    read(text.data(), end, false);
}

QList<ValueMap> QueryReader::State::close()
{
    retryFrom = 0;
    if (!text.empty())
        read(text.data(), end, true);
    // On the thread that read it: an element past this size does not leave its buffers behind.
    if (parser().capacity() > size_t(kKeptParserBytes))
        parser() = simdjson::dom::parser();
    text = {};
    if (phase == Phase::Start)
        badReply("risposta vuota");
    if (phase != Phase::Done)
        badReply("elenco non chiuso");
    return std::move(rows);
}

void QueryReader::State::drain()
{
    std::deque<QByteArray> parts;
    {
        std::lock_guard held(lock);
        scheduled = false;
        parts.swap(inbox);
        if (failure)
            return;
    }
    // Part by part, as they came: the text held stays about one element.
    try {
        for (const QByteArray& part : parts) {
            if (abandoned.load())
                return;
            take(part.constData(), size_t(part.size()));
        }
    } catch (...) {
        std::lock_guard held(lock);
        failure = std::current_exception();
    }
    if (parser().capacity() > size_t(kKeptParserBytes))
        parser() = simdjson::dom::parser();
}

QueryReader::QueryReader() : d(std::make_shared<State>()) {}

QueryReader::~QueryReader()
{
    // Given up before its end: what is still to be read is no one's any more.
    if (!d->ended)
        d->abandoned.store(true);
}

void QueryReader::feed(const char* data, qsizetype size)
{
    if (size <= 0)
        return;
    State& s = *d;
    s.received += size;
    if (!s.handedOver && s.received <= kReadHereBytes) {
        s.take(data, size_t(size));
        return;
    }
    if (!s.strand) {
        s.handedOver = true;
        s.strand = std::make_unique<DecodeStrand>();
    }
    {
        std::lock_guard held(s.lock);
        // The strand found a fault: the rest of the reply need not come.
        if (s.failure)
            std::rethrow_exception(s.failure);
        s.inbox.emplace_back(data, size);
        if (s.scheduled)
            return;
        s.scheduled = true;
    }
    s.strand->post([self = d] { self->drain(); });
}

QFuture<QList<ValueMap>> QueryReader::end()
{
    State& s = *d;
    s.ended = true;
    QFuture<QList<ValueMap>> rows = s.promise.future();
    s.promise.start();
    const auto give = [](State& st) {
        try {
            std::exception_ptr failed;
            {
                std::lock_guard held(st.lock);
                failed = st.failure;
            }
            if (failed)
                std::rethrow_exception(failed);
            st.promise.addResult(st.close());
        } catch (...) {
            st.promise.setException(std::current_exception());
        }
        st.promise.finish();
    };
    if (!s.handedOver)
        give(s);
    else
        s.strand->post([self = d, give] { give(*self); });
    return rows;
}

QList<ValueMap> QueryReader::finish()
{
    QFuture<QList<ValueMap>> rows = end();
    return rows.result();
}

QList<ValueMap> decodeQuery(QByteArray body)
{
    // Read where it is, in one go.
    const HeldReply reply(std::move(body));
    QueryReader reader;
    reader.d->ended = true;
    reader.d->read(reply.data(), reply.size(), true);
    return reader.d->close();
}

} // namespace FirestoreCodec
