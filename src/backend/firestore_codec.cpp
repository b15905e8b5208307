#include "backend/firestore_codec.h"

#include "core/errors.h"
#include "core/json.h"

#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace FirestoreCodec {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// ---- encoding ----

void writeTimestamp(QByteArray& out, const RestTimestamp& t)
{
    out.append("{\"timestampValue\":");
    Json::writeString(out, t.toIso());
    out.append('}');
}

// ---- decoding ----

enum Kind { Null, Boolean, Integer, Double, String, Timestamp, Array, Map, Reference, Unknown };

Kind kindOf(std::string_view key)
{
    switch (key.size()) {
    case 8:
        return key == "mapValue" ? Map : Unknown;
    case 9:
        return key == "nullValue" ? Null : Unknown;
    case 10:
        return key == "arrayValue" ? Array : Unknown;
    case 11:
        return key == "stringValue" ? String : key == "doubleValue" ? Double : Unknown;
    case 12:
        return key == "integerValue" ? Integer : key == "booleanValue" ? Boolean : Unknown;
    case 14:
        return key == "timestampValue" ? Timestamp : key == "referenceValue" ? Reference : Unknown;
    default:
        return Unknown;
    }
}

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
        // Non-finite reals travel as texts.
        const std::string_view s = e.get_string().value_unsafe();
        if (s == "NaN")
            return std::numeric_limits<double>::quiet_NaN();
        if (s == "Infinity")
            return std::numeric_limits<double>::infinity();
        if (s == "-Infinity")
            return -std::numeric_limits<double>::infinity();
        double d = 0;
        const auto res = std::from_chars(s.data(), s.data() + s.size(), d);
        return res.ec == std::errc() && res.ptr == s.data() + s.size() ? d : 0.0;
    }
    default:
        return 0.0;
    }
}

Value readTimestamp(std::string_view s)
{
    // The ISO parser works on UTF-16; timestamps are short ASCII texts.
    char16_t buf[64];
    if (s.size() > sizeof buf / sizeof buf[0])
        return Value();
    for (size_t i = 0; i < s.size(); ++i)
        buf[i] = char16_t(static_cast<unsigned char>(s[i]));
    const auto t = RestTimestamp::fromIso(QStringView(buf, qsizetype(s.size())));
    return t ? Value(*t) : Value();
}

class Decoder
{
public:
    Value value(element e);
    ValueMap fields(element e);
    QString key(std::string_view k);

private:
    // Field names repeat across documents: share one QString per name.
    std::unordered_map<std::string_view, QString> m_keys;
};

QString Decoder::key(std::string_view k)
{
    auto it = m_keys.find(k);
    if (it != m_keys.end())
        return it->second;
    return m_keys.emplace(k, text(k)).first->second;
}

ValueMap Decoder::fields(element e)
{
    ValueMap m;
    simdjson::dom::object obj;
    if (e.get_object().get(obj))
        return m;
    m.reserve(qsizetype(obj.size()));
    for (const auto field : obj)
        m.append(key(field.key), value(field.value));
    return m;
}

Value Decoder::value(element e)
{
    simdjson::dom::object obj;
    if (e.get_object().get(obj))
        return Value();
    // The first kind in the table's order decides, wherever its key stands.
    Kind kind = Unknown;
    element inner;
    for (const auto field : obj) {
        const Kind k = kindOf(field.key);
        if (k < kind) {
            kind = k;
            inner = field.value;
        }
    }
    switch (kind) {
    case Null:
    case Unknown:
        return Value();
    case Boolean: {
        bool b = false;
        return inner.get_bool().get(b) ? Value() : Value(b);
    }
    case Integer: {
        std::string_view s;
        if (!inner.get_string().get(s))
            return Value(readInteger(s));
        int64_t i = 0;
        return Value(qint64(inner.get_int64().get(i) ? 0 : i));
    }
    case Double:
        return Value(readDouble(inner));
    case String: {
        std::string_view s;
        return inner.get_string().get(s) ? Value() : Value(text(s));
    }
    case Timestamp: {
        std::string_view s;
        return inner.get_string().get(s) ? Value() : readTimestamp(s);
    }
    case Array: {
        ValueList list;
        simdjson::dom::array values;
        if (!inner["values"].get_array().get(values)) {
            list.reserve(qsizetype(values.size()));
            for (const element item : values)
                list.append(value(item));
        }
        return Value(std::move(list));
    }
    case Map: {
        element f;
        if (inner["fields"].get(f))
            return Value(ValueMap());
        return Value(fields(f));
    }
    case Reference: {
        std::string_view s;
        if (inner.get_string().get(s))
            return Value();
        const size_t slash = s.rfind('/');
        return Value(text(slash == std::string_view::npos ? s : s.substr(slash + 1)));
    }
    }
    return Value();
}

simdjson::dom::parser& parser()
{
    thread_local simdjson::dom::parser p;
    return p;
}

element parseReply(QByteArray& body)
{
    // Room for simdjson's padding so it reads the reply in place.
    const qsizetype size = body.size();
    if (body.capacity() - size < qsizetype(simdjson::SIMDJSON_PADDING))
        body.reserve(size + qsizetype(simdjson::SIMDJSON_PADDING));
    element root;
    const auto error = parser().parse(body.constData(), size_t(size), false).get(root);
    if (error)
        throw JsonError(QStringLiteral("JSON non valido: %1").arg(QString::fromUtf8(simdjson::error_message(error))));
    return root;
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
    switch (v.type()) {
    case Value::Type::Null:
        out.append("{\"nullValue\":null}");
        return;
    case Value::Type::Bool:
        out.append(v.toBool() ? "{\"booleanValue\":true}" : "{\"booleanValue\":false}");
        return;
    case Value::Type::Int:
    {
        char digits[24];
        const auto res = std::to_chars(digits, digits + sizeof digits, v.toInt());
        out.append("{\"integerValue\":\"");
        out.append(digits, qsizetype(res.ptr - digits));
        out.append("\"}");
        return;
    }
    case Value::Type::Double:
        out.append("{\"doubleValue\":");
        Json::writeTo(out, v);
        out.append('}');
        return;
    case Value::Type::String:
        out.append("{\"stringValue\":");
        Json::writeString(out, v.toString());
        out.append('}');
        return;
    case Value::Type::Timestamp:
        writeTimestamp(out, *v.toTimestamp());
        return;
    case Value::Type::ServerTime:
        writeTimestamp(out, RestTimestamp::fromDateTime(now));
        return;
    case Value::Type::DateTime:
        if (!v.toDateTime().isValid())
            out.append("{\"nullValue\":null}");
        else
            writeTimestamp(out, RestTimestamp::fromDateTime(v.toDateTime()));
        return;
    case Value::Type::List: {
        out.append("{\"arrayValue\":{\"values\":[");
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
    case Value::Type::Map:
        out.append("{\"mapValue\":{\"fields\":");
        encodeFields(out, v.toMap(), now);
        out.append("}}");
        return;
    }
    out.append("{\"stringValue\":");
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
    QByteArray body = typedValueJson;
    Decoder d;
    return d.value(parseReply(body));
}

ValueMap decodeDocument(QByteArray body)
{
    const simdjson::dom::object doc = requireObject(parseReply(body));
    element fields;
    if (doc["fields"].get(fields))
        return {};
    Decoder d;
    return d.fields(fields);
}

QString decodeDocumentId(QByteArray body)
{
    const simdjson::dom::object doc = requireObject(parseReply(body));
    const QString id = documentId(doc);
    if (id.isEmpty())
        throw JsonError(QStringLiteral("JSON non valido: documento senza nome"));
    return id;
}

QList<ValueMap> decodeQuery(QByteArray body)
{
    simdjson::dom::array items;
    if (parseReply(body).get_array().get(items))
        throw JsonError(QStringLiteral("JSON non valido: atteso un elenco"));
    QList<ValueMap> rows;
    rows.reserve(qsizetype(items.size()));
    Decoder d;
    for (const element item : items) {
        simdjson::dom::object doc;
        if (item["document"].get_object().get(doc))
            continue;
        element fields;
        ValueMap row = doc["fields"].get(fields) ? ValueMap() : d.fields(fields);
        row.insert(QStringLiteral("id"), Value(documentId(doc)));
        rows.append(std::move(row));
    }
    return rows;
}

} // namespace FirestoreCodec
