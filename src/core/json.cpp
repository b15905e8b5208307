/*
 * Turns JSON text into Value trees through simdjson, and trees back into compact text. parse()
 * fills the thread's shared parser and convert() rebuilds the result as Values, because the
 * simdjson tree lives in the parser's buffers and is lost at the next parse. shape() walks such a
 * tree just to count it. In the other direction writeTo() recurses through containers, appending
 * to one buffer.
 */
#include "core/json.h"

#include "core/errors.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Json {
namespace {

QString fromSimd(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The value_unsafe() calls skip simdjson's error check, which holds because each case has already
// matched the element's type.
Value convert(simdjson::dom::element e)
{
    using simdjson::dom::element_type;
    switch (e.type()) {
    case element_type::OBJECT: {
        simdjson::dom::object obj = e.get_object().value_unsafe();
        ValueMap m;
        m.reserve(qsizetype(obj.size()));
        // Duplicate keys: the last one wins, in the first one's place, as in most readers.
        for (auto field : obj)
            m.insert(ValueKeys::intern(field.key), convert(field.value));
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
        // simdjson reports UINT64 just for integers above the signed 64-bit range, so qint64
        // cannot hold them; they are rounded to the nearest double.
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

// Past this many bytes of capacity a parser's buffers are let go after the text.
constexpr size_t kKeptParserBytes = size_t(1) << 20;

// One per thread: it keeps its buffers between texts.
simdjson::dom::parser& sharedParser()
{
    // A new parse overwrites the previous tree, so elements must not be kept across calls on the
    // same thread.
    thread_local simdjson::dom::parser parser;
    return parser;
}

void measure(simdjson::dom::element e, Shape& shape)
{
    // Counts the element itself, then its children: {"a":[1,2]} makes 4 values (object, array, two
    // numbers) with a widest object of 1. A repeated key is counted each time, though convert()
    // keeps one.
    ++shape.values;
    if (e.type() == simdjson::dom::element_type::OBJECT) {
        simdjson::dom::object obj = e.get_object().value_unsafe();
        qsizetype keys = 0;
        for (auto field : obj) {
            ++keys;
            measure(field.value, shape);
        }
        shape.widestObject = std::max(shape.widestObject, keys);
    } else if (e.type() == simdjson::dom::element_type::ARRAY) {
        simdjson::dom::array arr = e.get_array().value_unsafe();
        for (auto item : arr)
            measure(item, shape);
    }
}

void writeNumber(QByteArray& out, double d)
{
    // JSON has no way to write infinity or NaN.
    if (!std::isfinite(d))
        throw JsonError(QStringLiteral("Converting object to an encodable object failed: %1").arg(d));
    char buf[32];
    // Gives the shortest text that reads back as the same double, at most 24 characters, so the
    // buffer cannot run out. 3.0 comes out as "3" and gets ".0" below; 1e+30 is left as it is.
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
    simdjson::dom::parser& parser = sharedParser();
    // Large texts do not leave their parse buffers behind on the thread.
    struct Release
    {
        simdjson::dom::parser& parser;
        ~Release()
        {
            // Runs on return and on throw alike, after convert() has finished with the tree;
            // dropping the buffers sooner would leave root dangling.
            if (parser.capacity() > kKeptParserBytes)
                parser = simdjson::dom::parser();
        }
    } release{parser};
    simdjson::dom::element root;
    // simdjson may read SIMDJSON_PADDING bytes past the end. The last argument is false when the
    // block has that room, and otherwise lets simdjson provide it through a copy.
    auto error = parser.parse(text.constData(), size_t(text.size()), !readableInPlace(text)).get(root);
    if (error)
        throw JsonError(QStringLiteral("JSON non valido: %1").arg(QString::fromUtf8(simdjson::error_message(error))));
    return convert(root);
}

// The cast reaches data_ptr() without detaching, so shared text stays shared. Text wrapped by
// fromRawData reports no free space and is therefore copied.
bool readableInPlace(const QByteArray& text)
{
    // The room after the data, not the block's capacity: a text cut at the front keeps its room there.
    return const_cast<QByteArray&>(text).data_ptr().freeSpaceAtEnd() >= qsizetype(simdjson::SIMDJSON_PADDING);
}

qsizetype roomToReadInPlace()
{
    return qsizetype(simdjson::SIMDJSON_PADDING);
}

std::optional<Shape> shape(const QByteArray& text)
{
    simdjson::dom::element root;
    // A parse error becomes none here, where parse() would throw.
    if (sharedParser().parse(text.constData(), size_t(text.size())).get(root))
        return std::nullopt;
    Shape s;
    measure(root, s);
    return s;
}

ValueMap parseObject(const QByteArray& text)
{
    // The whole text is parsed before its top level is checked, so malformed text reports the
    // parser's reason and "[1]" the type found.
    Value v = parse(text);
    if (!v.isMap())
        throw JsonError(
            QStringLiteral("JSON non valido: atteso un oggetto, trovato %1").arg(Value::typeName(v.type())));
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
    // Straight from UTF-16 into the output: no temporary UTF-8 copy.
    const qsizetype start = out.size();
    out.resize(start + 2 + s.size() * 6);
    char* p = out.data() + start;
    *p++ = '"';
    const char16_t* u = s.utf16();
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = u[i];
        if (c < 0x80) {
            if (c >= 0x20 && c != u'"' && c != u'\\') {
                *p++ = char(c);
                continue;
            }
            *p++ = '\\';
            switch (c) {
            case u'"':
                *p++ = '"';
                break;
            case u'\\':
                *p++ = '\\';
                break;
            case u'\n':
                *p++ = 'n';
                break;
            case u'\r':
                *p++ = 'r';
                break;
            case u'\t':
                *p++ = 't';
                break;
            case u'\b':
                *p++ = 'b';
                break;
            case u'\f':
                *p++ = 'f';
                break;
            default:
                // Writes five characters, such as "u0001", and a terminating zero that the next
                // character or the closing quote overwrites.
                p += std::snprintf(p, 6, "u%04x", unsigned(c));
            }
        } else if (c < 0x800) {
            *p++ = char(0xC0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(u[i + 1])) {
            // The ++i also consumes the low surrogate: D83D DE00 is U+1F600, written as F0 9F 98
            // 80.
            const char32_t cp = QChar::surrogateToUcs4(c, u[++i]);
            *p++ = char(0xF0 | (cp >> 18));
            *p++ = char(0x80 | ((cp >> 12) & 0x3F));
            *p++ = char(0x80 | ((cp >> 6) & 0x3F));
            *p++ = char(0x80 | (cp & 0x3F));
        } else if (QChar::isSurrogate(c)) {
            // A lone surrogate cannot be UTF-8: the replacement character, as toUtf8 writes.
            *p++ = char(0xEF);
            *p++ = char(0xBF);
            *p++ = char(0xBD);
        } else {
            *p++ = char(0xE0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
            *p++ = char(0x80 | (c & 0x3F));
        }
    }
    *p++ = '"';
    // Cuts off the unused part of the worst-case room.
    out.resize(p - out.constData());
}

void writeTo(QByteArray& out, const Value& v)
{
    // Appends as it goes, so when writeNumber() throws, out keeps the part already written.
    switch (v.type()) {
    case Value::Type::Null:
        out.append("null");
        break;
    case Value::Type::Bool:
        out.append(v.toBool() ? "true" : "false");
        break;
    case Value::Type::Int:
        // Written without a point, which lets integers and reals stay apart when the text is
        // parsed again.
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
        // The clock is read at each marker, so two in one tree may differ slightly.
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
            // Keys need the same quoting and escaping as string values.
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
