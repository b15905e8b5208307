// The local backend's request entry: raw bytes of a connection through the
// bounded reader, then what the API families do first with each request: the
// size check and conversion of a JSON body, the typed values of its fields,
// the field paths of its masks, and the bearer token.
#include "fuzz_target.h"

#include "core/errors.h"
#include "core/json.h"
#include "localbackend/api_error.h"
#include "localbackend/backend.h"
#include "localbackend/database.h"
#include "localbackend/field_path.h"
#include "localbackend/http_request_reader.h"
#include "localbackend/id_token.h"
#include "localbackend/typed_value.h"

#include <QTemporaryDir>

#include <cstdlib>

namespace {

const QString kRoot = QStringLiteral("projects/demo-brivana/databases/(default)/documents");

struct Fixture
{
    QTemporaryDir dir;
    Database db{dir.path() + QStringLiteral("/fuzz.sqlite")};
    IdTokenSigner signer{db, QStringLiteral("demo-brivana")};
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void typedFields(const Value& fields)
{
    try {
        const ValueMap normal = TypedValue::normalizeFields(fields, QStringLiteral("fields"), kRoot);
        for (const auto& [name, v] : normal)
            check(TypedValue::compare(v, v) == 0);
        // Normal forms are fixed points.
        check(TypedValue::normalizeFields(Value(normal), QStringLiteral("fields"), kRoot) == normal);
    } catch (const ApiError&) {}
}

void body(const QByteArray& text)
{
    const auto shape = Json::shape(text);
    if (!shape || shape->widestObject > Backend::maxObjectKeys || shape->values > Backend::maxBodyValues)
        return;
    Value v;
    try {
        v = Json::parse(text);
    } catch (const JsonError&) {
        std::abort(); // shape() took it, so parse() must too
    }
    // What is written reads back as the same value.
    check(Json::parse(Json::write(v)) == v);
    const ValueMap& m = v.toMap();
    if (const Value* fields = m.find(u"fields"))
        typedFields(*fields);
    if (const Value* writes = m.find(u"writes")) {
        for (const Value& w : writes->toList())
            typedFields(w.toMap().value(u"update").toMap().value(u"fields"));
    }
}

void masks(const ApiRequest& request, ValueMap& fields)
{
    for (const char* key : {"updateMask.fieldPaths", "mask.fieldPaths"}) {
        for (const QString& text : request.queryValues(QString::fromLatin1(key))) {
            const auto path = FieldPath::parse(text);
            if (!path)
                continue;
            check(FieldPath::parse(path->toString()) == path);
            if (path->isEmpty() || path->segments().size() > 100)
                continue;
            DocumentFields::set(fields, *path, ValueMap{{"nullValue", Value()}});
            check(DocumentFields::find(fields, *path).has_value());
            DocumentFields::remove(fields, *path);
        }
    }
}

void handle(const ApiRequest& request)
{
    if (request.authorization.startsWith("Bearer "))
        fixture().signer.verify(QString::fromLatin1(request.authorization.mid(7)), nullptr);
    body(request.body);
    ValueMap fields;
    masks(request, fields);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fixture();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    HttpRequestReader reader(Backend::maxBodyBytes);
    // The first byte cuts the rest into pieces, as reads from a socket would.
    const qsizetype piece = size > 0 ? 1 + data[0] % 64 * 37 : 1;
    qsizetype at = size > 0 ? 1 : 0;
    while (reader.state() == HttpRequestReader::State::NeedMore && at < bytes.size()) {
        const qsizetype take = std::min({piece, reader.room(), bytes.size() - at});
        check(take > 0);
        reader.feed(bytes.mid(at, take));
        at += take;
        while (reader.state() == HttpRequestReader::State::Ready) {
            handle(reader.request());
            reader.next();
        }
    }
    return 0;
}
