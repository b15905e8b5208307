#include "core/json.h"

#include "core/errors.h"

#include <simdjson.h>

#include <charconv>
#include <cmath>

namespace Json {
namespace {

QString fromSimd(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

Value convert(simdjson::dom::element e)
{
    using simdjson::dom::element_type;
    switch (e.type()) {
    case element_type::OBJECT: {
        simdjson::dom::object obj = e.get_object().value_unsafe();
        ValueMap m;
        m.reserve(qsizetype(obj.size()));
        for (auto field : obj) {
            QString key = fromSimd(field.key);
            // Duplicate keys: the last one wins, as in most readers.
            if (m.contains(key))
                m.insert(std::move(key), convert(field.value));
            else
                m.append(std::move(key), convert(field.value));
        }
        return Value(std::move(m));
    }
    case element_type::ARRAY: {
        simdjson::dom::array arr = e.get_array().value_unsafe();
        ValueList l;
        l.reserve(qsizetype(arr.size()));
        for (auto item : arr)
            l.append(convert(item));
        return Value(std::move(l));
    }
    case element_type::STRING:
        return Value(fromSimd(e.get_string().value_unsafe()));
    case element_type::INT64:
        return Value(qint64(e.get_int64().value_unsafe()));
    case element_type::UINT64:
        return Value(double(e.get_uint64().value_unsafe()));
    case element_type::DOUBLE:
        return Value(e.get_double().value_unsafe());
    case element_type::BOOL:
        return Value(e.get_bool().value_unsafe());
    case element_type::NULL_VALUE:
        return Value();
    }
    return Value();
}

void writeNumber(QByteArray& out, double d)
{
    if (!std::isfinite(d))
        throw JsonError(QStringLiteral("Converting object to an encodable object failed: %1").arg(d));
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    std::string_view text(buf, size_t(res.ptr - buf));
    out.append(text.data(), qsizetype(text.size()));
    // Keep reals recognisable as reals.
    if (text.find_first_of(".eEn") == std::string_view::npos)
        out.append(".0");
}

} // namespace

Value parse(const QByteArray& text)
{
    thread_local simdjson::dom::parser parser;
    simdjson::dom::element root;
    auto error = parser.parse(text.constData(), size_t(text.size())).get(root);
    if (error)
        throw JsonError(QStringLiteral("JSON non valido: %1").arg(QString::fromUtf8(simdjson::error_message(error))));
    return convert(root);
}

ValueMap parseObject(const QByteArray& text)
{
    Value v = parse(text);
    if (!v.isMap())
        throw JsonError(QStringLiteral("JSON non valido: atteso un oggetto, trovato %1").arg(Value::typeName(v.type())));
    return v.toMap();
}

ValueList parseArray(const QByteArray& text)
{
    Value v = parse(text);
    if (!v.isList())
        throw JsonError(QStringLiteral("JSON non valido: atteso un elenco, trovato %1").arg(Value::typeName(v.type())));
    return v.toList();
}

void writeString(QByteArray& out, QStringView s)
{
    out.append('"');
    const QByteArray utf8 = s.toUtf8();
    for (char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        default:
            if (u < 0x20) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", u);
                out.append(esc);
            } else {
                out.append(c);
            }
        }
    }
    out.append('"');
}

void writeTo(QByteArray& out, const Value& v)
{
    switch (v.type()) {
    case Value::Type::Null:
        out.append("null");
        break;
    case Value::Type::Bool:
        out.append(v.toBool() ? "true" : "false");
        break;
    case Value::Type::Int:
        out.append(QByteArray::number(v.toInt()));
        break;
    case Value::Type::Double:
        writeNumber(out, v.toDouble());
        break;
    case Value::Type::String:
        writeString(out, v.toString());
        break;
    case Value::Type::Timestamp:
        writeString(out, v.toTimestamp()->toIso());
        break;
    case Value::Type::DateTime:
        writeString(out, RestTimestamp::fromDateTime(v.toDateTime()).toIso());
        break;
    case Value::Type::ServerTime:
        writeString(out, RestTimestamp::fromDateTime(QDateTime::currentDateTimeUtc()).toIso());
        break;
    case Value::Type::List: {
        out.append('[');
        bool first = true;
        for (const Value& item : v.toList()) {
            if (!first)
                out.append(',');
            first = false;
            writeTo(out, item);
        }
        out.append(']');
        break;
    }
    case Value::Type::Map: {
        out.append('{');
        bool first = true;
        for (const auto& [k, item] : v.toMap()) {
            if (!first)
                out.append(',');
            first = false;
            writeString(out, k);
            out.append(':');
            writeTo(out, item);
        }
        out.append('}');
        break;
    }
    }
}

QByteArray write(const Value& value)
{
    QByteArray out;
    writeTo(out, value);
    return out;
}

} // namespace Json
