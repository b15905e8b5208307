#include "backend/firestore_codec.h"

#include "backend/decode_strand.h"
#include "backend/firestore_codec_rows.h"
#include "backend/firestore_codec_scalars.h"
#include "backend/firestore_codec_tables.h"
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

using Scalars::readInteger;
using Scalars::readTimestamp;
using simdjson::dom::element;
using simdjson::dom::element_type;
using Tables::text;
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

class Decoder
{
public:
    Value value(element e);
    // `extra` more entries are coming after the fields.
    ValueMap fields(element e, qsizetype extra = 0);

    Tables::DecodeTables tables;
};

ValueMap Decoder::fields(element e, qsizetype extra)
{
    ValueMap m;
    simdjson::dom::object obj;
    if (e.get_object().get(obj))
        return m;
    m.reserve(qsizetype(obj.size()) + extra);
    for (const auto field : obj)
        m.append(tables.key(field.key), value(field.value));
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
        return inner.get_string().get(s) ? Value() : tables.shortText(s);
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
        return Value(tables.shared(fields(f)));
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
    // The element at `at` read by the quick reader, and `at` moved past it; or not.
    bool quickRow(const char* p, size_t n);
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
    // Most elements are read here; what it gives up on goes through the parser.
    Rows::QuickReader quick{decoder.tables};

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
            if (quickRow(p, n)) {
                retryFrom = 0;
                phase = Phase::AfterElement;
                break;
            }
            if (!whole && quick.ranOut()) {
                retryFrom = n + (n - at);
                return;
            }
            // Not of the usual shape, or at fault: cut out and parsed, which decides.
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

bool QueryReader::State::quickRow(const char* p, size_t n)
{
    ValueMap r;
    size_t used = 0;
    switch (quick.read(p + at, n - at, r, used)) {
    case Rows::QuickReader::Outcome::Row:
        rows.append(std::move(r));
        break;
    case Rows::QuickReader::Outcome::NoRow:
        break;
    case Rows::QuickReader::Outcome::GiveUp:
        return false;
    }
    at += used;
    return true;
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
    quick.letGo();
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
