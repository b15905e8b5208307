#pragma once

#include "core/value.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QList>

#include <memory>
#include <optional>

// The document store's typed-value JSON <-> plain values. Decoding reads the
// reply text straight into Values; encoding writes JSON text directly.
namespace FirestoreCodec {

// One plain value as a typed value. `now` stands in for the server-time marker.
// A non-finite real throws JsonError.
void encodeValue(QByteArray& out, const Value& value, const QDateTime& now);
QByteArray encodeValue(const Value& value, const QDateTime& now);
// The entries of a map as a `fields` object, keys in the map's order.
void encodeFields(QByteArray& out, const ValueMap& data, const QDateTime& now);
// {"fields":{...}}: the body of a write.
QByteArray encodeWriteBody(const ValueMap& data, const QDateTime& now);

// One typed value given as JSON text; unknown kinds give null.
Value decodeValue(const QByteArray& typedValueJson);
// A document reply (an object): its decoded `fields`, empty when it has none.
ValueMap decodeDocument(QByteArray body);
// A document reply: the last segment of its `name`.
QString decodeDocumentId(QByteArray body);
// A :runQuery reply (an array): one row per element holding a `document`,
// its fields followed by "id" = the document id (replacing a stored `id` in place).
QList<ValueMap> decodeQuery(QByteArray body);

// One element of a :batchGet reply: the document's full resource name, and
// its fields (empty when it has none), or nothing when it does not exist.
struct BatchGetEntry
{
    QString name;
    std::optional<ValueMap> fields;
};
// A :batchGet reply (an array of `found` documents and `missing` names), in its order.
QList<BatchGetEntry> decodeBatchGet(QByteArray body);

// A :runQuery reply read as it arrives: each part is read as far as it holds
// whole elements, so a year's reply is never held whole. Past its first few
// hundred kilobytes a reply is read on a thread of the readers' pool, beside
// the thread that feeds it and beside other replies, so that once its last
// part is in only the tail is left. The rows, and the JsonError of a text that
// cannot be such a reply, are those of decodeQuery; a fault throws from the
// feed after it shows, or from the end.
class QueryReader
{
public:
    QueryReader();
    ~QueryReader();
    QueryReader(const QueryReader&) = delete;
    QueryReader& operator=(const QueryReader&) = delete;

    void feed(const char* data, qsizetype size);
    // Once the whole reply is in, without waiting: the rows, or the reply's
    // first fault, once every element is read (at once for a small reply).
    // The reading goes on if the reader goes first.
    QFuture<QList<ValueMap>> end();
    // end(), waited for.
    QList<ValueMap> finish();

private:
    friend QList<ValueMap> decodeQuery(QByteArray body);
    struct State;
    std::shared_ptr<State> d;
};

} // namespace FirestoreCodec
