/*
 * Turns the JSON of a Firestore structured query into a StructuredQuery and answers it from the
 * document store. Parsing refuses what it does not support with an ApiError, so the later steps
 * can rely on the form of the filters. To answer, run asks plan for a key range whose order is
 * already the query's; if there is none, scan reads the whole collection, filters it and sorts the
 * matches. Both ways take their order from effectiveOrder and their filter test from matches, so a
 * change to either must suit both.
 */
#include "localbackend/query_engine.h"

#include "core/json.h"
#include "localbackend/api_error.h"
#include "localbackend/document_index.h"
#include "localbackend/firestore_names.h"
#include "localbackend/typed_value.h"

#include <algorithm>
#include <set>
#include <vector>

namespace {

using Op = StructuredQuery::Op;

// Being noreturn, it lets callers use a checked value straight after the test, as parseFilter does
// with the operator it has looked up.
[[noreturn]] void bad(const QString& message)
{
    throw ApiError::invalidArgument(message);
}

// Refuses a value that is not an object and any key outside the known ones. A missing key passes
// here, so callers test for those they need.
void requireKeys(const Value& v, std::initializer_list<const char*> known, const QString& where)
{
    if (!v.isMap())
        bad(QStringLiteral("%1 must be an object.").arg(where));
    for (const auto& [k, x] : v.toMap()) {
        bool found = false;
        for (const char* name : known)
            found = found || k == QLatin1StringView(name);
        if (!found)
            bad(QStringLiteral("Invalid JSON payload received. Unknown name \"%1\" at '%2'.").arg(k, where));
    }
}

std::optional<Op> fieldOp(const QString& name)
{
    static const QList<std::pair<QLatin1StringView, Op>> ops{
        {QLatin1StringView("EQUAL"), Op::Equal},
        {QLatin1StringView("NOT_EQUAL"), Op::NotEqual},
        {QLatin1StringView("LESS_THAN"), Op::Less},
        {QLatin1StringView("LESS_THAN_OR_EQUAL"), Op::LessOrEqual},
        {QLatin1StringView("GREATER_THAN"), Op::Greater},
        {QLatin1StringView("GREATER_THAN_OR_EQUAL"), Op::GreaterOrEqual},
        {QLatin1StringView("ARRAY_CONTAINS"), Op::ArrayContains},
        {QLatin1StringView("IN"), Op::In},
        {QLatin1StringView("NOT_IN"), Op::NotIn},
        {QLatin1StringView("ARRAY_CONTAINS_ANY"), Op::ArrayContainsAny},
    };
    for (const auto& [text, op] : ops) {
        if (name == text)
            return op;
    }
    return std::nullopt;
}

// These operators make effectiveOrder sort by their field even when the query does not ask for it.
// NOT_IN belongs to them; IN and the array operators do not.
bool isInequality(Op op)
{
    return op == Op::NotEqual || op == Op::Less || op == Op::LessOrEqual || op == Op::Greater ||
           op == Op::GreaterOrEqual || op == Op::NotIn;
}

FieldPath parseFieldReference(const Value& v, const QString& where)
{
    requireKeys(v, {"fieldPath"}, where);
    const auto path = FieldPath::parse(v.toMap().value(u"fieldPath").toString());
    if (!path)
        bad(QStringLiteral("Invalid field path \"%1\" at '%2'.").arg(v.toMap().value(u"fieldPath").toString(), where));
    return *path;
}

bool containsEqual(const ValueList& list, const Value& v)
{
    return std::any_of(list.begin(), list.end(), [&](const Value& x) { return TypedValue::compare(x, v) == 0; });
}

// Gives a tree: an AND node holds its children and no field, any other node is a leaf with field,
// operator and normalized value. The path in `where` grows with each level, so an error message
// names the place in the request.
StructuredQuery::Filter parseFilter(const Value& v, const QString& where, const QString& root)
{
    requireKeys(v, {"fieldFilter", "compositeFilter", "unaryFilter"}, where);
    const ValueMap& m = v.toMap();
    if (m.size() != 1)
        bad(QStringLiteral("A filter must hold exactly one of fieldFilter and compositeFilter."));
    StructuredQuery::Filter f;
    if (const Value* composite = m.find(u"compositeFilter")) {
        requireKeys(*composite, {"op", "filters"}, where + QStringLiteral(".compositeFilter"));
        const QString op = composite->toMap().value(u"op").toString();
        if (op != QLatin1StringView("AND"))
            bad(QStringLiteral("Unsupported composite filter operator \"%1\".").arg(op));
        f.op = Op::And;
        const Value filters = composite->toMap().value(u"filters");
        if (!filters.isList() || filters.toList().isEmpty())
            bad(QStringLiteral("A composite filter needs at least one filter."));
        for (const Value& child : filters.toList())
            f.children.append(parseFilter(child, where + QStringLiteral(".compositeFilter.filters"), root));
        return f;
    }
    if (m.contains(u"unaryFilter"))
        bad(QStringLiteral("unaryFilter is not supported by this backend."));
    // The pointer cannot be null: the map has exactly one key out of three known names, and the
    // other two have returned or thrown by now.
    const Value& field = *m.find(u"fieldFilter");
    const QString here = where + QStringLiteral(".fieldFilter");
    requireKeys(field, {"field", "op", "value"}, here);
    const ValueMap& fm = field.toMap();
    f.field = parseFieldReference(fm.value(u"field"), here + QStringLiteral(".field"));
    const auto op = fieldOp(fm.value(u"op").toString());
    if (!op)
        bad(QStringLiteral("Invalid value at '%1.op': unknown operator \"%2\".").arg(here, fm.value(u"op").toString()));
    f.op = *op;
    if (!fm.contains(u"value"))
        bad(QStringLiteral("A field filter needs a value."));
    f.value = TypedValue::normalize(fm.value(u"value"), here + QStringLiteral(".value"), root);
    if (f.op == Op::In || f.op == Op::NotIn || f.op == Op::ArrayContainsAny) {
        const qsizetype n = TypedValue::arrayElements(f.value).size();
        if (!TypedValue::isArray(f.value) || n == 0)
            bad(QStringLiteral("'%1' requires a non-empty array value.").arg(fm.value(u"op").toString()));
        if (n > 30)
            bad(QStringLiteral("'%1' supports up to 30 comparison values.").arg(fm.value(u"op").toString()));
    }
    if (f.field.isDocumentName()) {
        const bool listOp = f.op == Op::In || f.op == Op::NotIn;
        const auto refs = listOp ? TypedValue::arrayElements(f.value) : ValueList{f.value};
        for (const Value& r : refs) {
            // fieldValue gives a document's name as a reference, so only references can be
            // compared with it. The empty reference here serves just to get that kind's number.
            // For IN and NOT_IN each element is tested, for other operators the value itself.
            if (TypedValue::typeOrder(r) != TypedValue::typeOrder(TypedValue::reference(QString())))
                bad(QStringLiteral("A filter on __name__ must compare with a referenceValue."));
        }
        if (f.op == Op::ArrayContains || f.op == Op::ArrayContainsAny)
            bad(QStringLiteral("__name__ cannot be used with array operators."));
    }
    return f;
}

// Lists each inequality field once, however many filters name it: a > 1 AND a < 5 AND b != 2 gives
// a and b. The set does the telling apart; the list keeps the paths for effectiveOrder to sort.
void collectInequalities(const StructuredQuery::Filter& f, std::set<QString>& names, QList<FieldPath>& out)
{
    if (f.op == Op::And) {
        for (const auto& c : f.children)
            collectInequalities(c, names, out);
        return;
    }
    if (isInequality(f.op) && names.insert(f.field.toString()).second)
        out.append(f.field);
}

bool matchesComparison(Op op, int c)
{
    // c is the sign of the document's value against the filter's, in that order; swapping the two
    // would turn every range round.
    switch (op) {
    case Op::Equal:
        return c == 0;
    case Op::Less:
        return c < 0;
    case Op::LessOrEqual:
        return c <= 0;
    case Op::Greater:
        return c > 0;
    case Op::GreaterOrEqual:
        return c >= 0;
    default:
        return false;
    }
}

// The field filters an AND holds, nested ANDs opened.
void leaves(const StructuredQuery::Filter& f, QList<const StructuredQuery::Filter*>& out)
{
    if (f.op == Op::And) {
        for (const auto& c : f.children)
            leaves(c, out);
    } else {
        out.append(&f);
    }
}

// Narrows the scan to what a comparison on its field allows; false when the
// comparison cannot be told by keys alone (the scan then stays as it was).
bool narrow(DocumentStore::IndexScan& scan, const StructuredQuery::Filter& f)
{
    const int kind = TypedValue::typeOrder(f.value);
    // From this kind on, different values share one key, so a range of keys could not tell them
    // apart.
    if (kind >= TypedValue::firstUnorderedKey)
        return false;
    const QByteArray key = TypedValue::indexKey(f.value);
    // Ranges and equality hold only values of the filter value's kind.
    QByteArray low(1, char(kind));
    // The range starts as the whole kind: from the kind's byte alone, which sorts before any
    // longer key beginning with it, up to the next kind's byte, left out. Each operator then moves
    // one end or both. For a < 5 the low end stays at the kind's byte, which keeps out values of
    // lower kinds.
    bool lowInclusive = true;
    QByteArray high(1, char(kind + 1));
    bool highInclusive = false;
    switch (f.op) {
    case Op::Equal:
        low = high = key;
        highInclusive = true;
        break;
    case Op::Less:
        high = key;
        break;
    case Op::LessOrEqual:
        high = key;
        highInclusive = true;
        break;
    case Op::Greater:
        low = key;
        lowInclusive = false;
        break;
    case Op::GreaterOrEqual:
        low = key;
        break;
    default:
        return false;
    }
    // Only a tighter bound replaces the one there, so filters on one field intersect in whatever
    // order they come. For a >= 5 and then a < 9, the second filter's low end, the bare kind byte,
    // is below the key of 5 and is ignored, while the key of 9 replaces the high end. At the same
    // key the exclusive bound wins: a >= 5 AND a > 5 leaves 5 out.
    if (!scan.low || low > *scan.low || (low == *scan.low && !lowInclusive)) {
        scan.low = low;
        scan.lowInclusive = lowInclusive;
    }
    if (!scan.high || high < *scan.high || (high == *scan.high && !highInclusive)) {
        scan.high = high;
        scan.highInclusive = highInclusive;
    }
    return true;
}

} // namespace

StructuredQuery StructuredQuery::parse(const Value& query, const QString& parentPath, const QString& documentsRoot)
{
    // The unsupported names are listed as known too, so that they reach the loop below and get its
    // message instead of the one for an unknown name.
    requireKeys(query, {"select", "from", "where", "orderBy", "startAt", "endAt", "offset", "limit", "findNearest"},
                QStringLiteral("structured_query"));
    const ValueMap& m = query.toMap();
    for (const char* unsupported : {"select", "startAt", "endAt", "offset", "findNearest"}) {
        if (m.contains(QString::fromLatin1(unsupported)))
            bad(QStringLiteral("\"%1\" is not supported by this backend.").arg(QLatin1StringView(unsupported)));
    }
    StructuredQuery q;
    q.m_root = documentsRoot;
    const Value from = m.value(u"from");
    if (!from.isList() || from.toList().size() != 1)
        bad(QStringLiteral("A query must name exactly one collection in \"from\"."));
    const Value& selector = from.toList().first();
    requireKeys(selector, {"collectionId", "allDescendants"}, QStringLiteral("structured_query.from"));
    if (selector.toMap().value(u"allDescendants").toBool())
        bad(QStringLiteral("allDescendants is not supported by this backend."));
    const QString collectionId = selector.toMap().value(u"collectionId").toString();
    if (collectionId.isEmpty() || collectionId.contains(u'/'))
        bad(QStringLiteral("Invalid collectionId \"%1\".").arg(collectionId));
    q.m_collectionPath = parentPath.isEmpty() ? collectionId : parentPath + u'/' + collectionId;
    FirestoreNames::splitPath(q.m_collectionPath);

    if (m.contains(u"where") && !m.value(u"where").isNull())
        q.m_where = parseFilter(m.value(u"where"), QStringLiteral("structured_query.where"), documentsRoot);

    const Value orderBy = m.value(u"orderBy");
    if (!orderBy.isNull() && !orderBy.isList())
        bad(QStringLiteral("orderBy must be a list."));
    for (const Value& o : orderBy.toList()) {
        requireKeys(o, {"field", "direction"}, QStringLiteral("structured_query.order_by"));
        Order order;
        order.field = parseFieldReference(o.toMap().value(u"field"), QStringLiteral("structured_query.order_by.field"));
        // An absent direction and DIRECTION_UNSPECIFIED both leave the order ascending; any other
        // text but the two directions is refused.
        const Value dir = o.toMap().value(u"direction");
        if (dir.toString() == QLatin1StringView("DESCENDING"))
            order.descending = true;
        else if (!dir.isNull() && dir.toString() != QLatin1StringView("ASCENDING") &&
                 dir.toString() != QLatin1StringView("DIRECTION_UNSPECIFIED"))
            bad(QStringLiteral("Invalid value at 'structured_query.order_by.direction': \"%1\".").arg(dir.textForm()));
        q.m_orderBy.append(order);
    }

    const Value limit = m.value(u"limit");
    if (!limit.isNull()) {
        // The limit may come as a number or as text: 25 and "25" both give 25. Text that is not
        // wholly a number clears ok, and a value of another type never sets it. Zero is accepted
        // and later gives no documents; the upper end is the largest 32-bit signed integer.
        bool ok = limit.isInt();
        qint64 n = limit.toInt();
        if (limit.isString())
            n = limit.toString().toLongLong(&ok);
        if (!ok || n < 0 || n > 2147483647)
            bad(QStringLiteral("Invalid value at 'structured_query.limit': a non-negative integer is needed."));
        q.m_limit = n;
    }
    return q;
}

// The name is not among the stored fields, so it is made from the path, under the same root the
// filter values were normalized with. Nothing is given when the document lacks the field.
std::optional<Value> StructuredQuery::fieldValue(const StoredDocument& doc, const FieldPath& path) const
{
    if (path.isDocumentName())
        return TypedValue::reference(FirestoreNames::documentName(m_root, doc.path));
    return DocumentFields::find(doc.fields, path);
}

bool StructuredQuery::matches(const Filter& f, const StoredDocument& doc) const
{
    if (f.op == Op::And) {
        return std::all_of(f.children.begin(), f.children.end(), [&](const Filter& c) { return matches(c, doc); });
    }
    const std::optional<Value> v = fieldValue(doc, f.field);
    // A document without the field fails every leaf, NOT_EQUAL and NOT_IN included.
    if (!v)
        return false;
    switch (f.op) {
    case Op::NotEqual:
        return !TypedValue::isNull(*v) && TypedValue::compare(*v, f.value) != 0;
    case Op::ArrayContains:
        return TypedValue::isArray(*v) && containsEqual(TypedValue::arrayElements(*v), f.value);
    case Op::ArrayContainsAny: {
        if (!TypedValue::isArray(*v))
            return false;
        const ValueList wanted = TypedValue::arrayElements(f.value);
        const ValueList have = TypedValue::arrayElements(*v);
        return std::any_of(have.begin(), have.end(), [&](const Value& x) { return containsEqual(wanted, x); });
    }
    case Op::In:
        return containsEqual(TypedValue::arrayElements(f.value), *v);
    case Op::NotIn: {
        const ValueList excluded = TypedValue::arrayElements(f.value);
        // A null among the excluded values makes the filter match no document at all, whatever the
        // field holds.
        if (std::any_of(excluded.begin(), excluded.end(), [](const Value& x) { return TypedValue::isNull(x); }))
            return false;
        return !TypedValue::isNull(*v) && !containsEqual(excluded, *v);
    }
    default:
        // Ranges and equality only compare values of the same kind (integers and reals are one kind).
        return TypedValue::typeOrder(*v) == TypedValue::typeOrder(f.value) &&
               matchesComparison(f.op, TypedValue::compare(*v, f.value));
    }
}

// The result is never empty, as the name is added unless already there; callers use first and last
// without asking. The name also settles ties, so two documents never rank as equal.
QList<StructuredQuery::Order> StructuredQuery::effectiveOrder() const
{
    // As Firestore does: the explicit orders, then every inequality field not yet
    // ordered (by field path), then the document name in the last direction.
    QList<Order> order = m_orderBy;
    std::set<QString> seen;
    for (const Order& o : order)
        seen.insert(o.field.toString());
    if (m_where) {
        std::set<QString> names;
        QList<FieldPath> inequalities;
        collectInequalities(*m_where, names, inequalities);
        std::sort(inequalities.begin(), inequalities.end());
        // Taken before the loop, so each added field gets the direction of the last explicit
        // order. Ordering by a descending with a filter b > 1 gives a, b and the name, all
        // descending; without an explicit order, b and the name ascending.
        const bool descending = !order.isEmpty() && order.last().descending;
        for (const FieldPath& p : inequalities) {
            if (seen.insert(p.toString()).second)
                order.append(Order{p, descending});
        }
    }
    if (seen.find(QStringLiteral("__name__")) == seen.end())
        order.append(
            Order{FieldPath(QStringList{QStringLiteral("__name__")}), !order.isEmpty() && order.last().descending});
    return order;
}

void StructuredQuery::scan(const DocumentStore& store, const std::function<void(const StoredDocument&)>& take) const
{
    const QList<Order> order = effectiveOrder();
    // A match keeps its stored fields, not their parsed form, and its sort keys.
    struct Row
    {
        StoredDocument doc;
        QList<TypedValue::SortKey> keys;
    };
    const auto before = [&](const Row& a, const Row& b) {
        for (qsizetype i = 0; i < order.size(); ++i) {
            const int c = a.keys[i].compare(b.keys[i]);
            if (c != 0)
                return order[i].descending ? c > 0 : c < 0;
        }
        return false;
    };
    // Also guards the heap below: with a limit of 0 the size test would hold at once and front
    // would be read from an empty vector.
    if (m_limit && *m_limit == 0)
        return;
    // With a limit only the page asked for is kept, the last of it on top of the heap.
    std::vector<Row> rows;
    store.scanCollection(m_collectionPath, false, [&](const DocumentRow& stored) {
        StoredDocument doc = stored.document(true);
        if (m_where && !matches(*m_where, doc))
            return true;
        Row row;
        for (const Order& o : order) {
            const auto v = fieldValue(doc, o.field);
            if (!v)
                return true; // ordering by a field leaves out the documents without it
            row.keys.append(TypedValue::SortKey(*v));
        }
        // The parsed fields have served the filter and the keys; dropping them keeps memory down
        // when many rows match, and the stored bytes stay in the row.
        doc.fields = ValueMap();
        row.doc = std::move(doc);
        if (!m_limit) {
            rows.push_back(std::move(row));
            return true;
        }
        // With a limit of 2 and ascending values 5, 3, 4, 9, the heap holds 5 and 3 with 5 on top.
        // 4 comes before 5, so pop_heap moves 5 to the back, where 4 overwrites it. 9 does not
        // come before the new top, 4, and is dropped. A heap is not a sorted list, hence the sort
        // at the end.
        if (qint64(rows.size()) == *m_limit) {
            if (!before(row, rows.front()))
                return true;
            std::pop_heap(rows.begin(), rows.end(), before);
            rows.back() = std::move(row);
        } else {
            rows.push_back(std::move(row));
        }
        std::push_heap(rows.begin(), rows.end(), before);
        return true;
    });
    // Every document has its name among the keys: no two rows are equal.
    std::sort(rows.begin(), rows.end(), before);
    for (const Row& r : rows)
        take(r.doc);
}

QList<StoredDocument> StructuredQuery::runScan(const DocumentStore& store) const
{
    QList<StoredDocument> out;
    scan(store, [&](const StoredDocument& doc) {
        StoredDocument parsed = doc;
        // scan hands its documents over with the parsed fields emptied, so they are parsed again
        // from the stored bytes.
        parsed.fields = Json::parseObject(doc.storedFields);
        out.append(std::move(parsed));
    });
    return out;
}

// Looks for a way to read the documents already in the query's order, which lets run stop at the
// limit and spares the sort. Nothing means that only a scan will do. In the plan, whole asks for
// the collection itself instead of an index, and verify says that the key range lets through
// documents the filter may refuse, so each must still be tested.
std::optional<StructuredQuery::IndexPlan> StructuredQuery::plan(const DocumentStore* store) const
{
    const QList<Order> order = effectiveOrder();
    QList<const Filter*> filters;
    if (m_where)
        leaves(*m_where, filters);
    IndexPlan p;
    p.scan.collectionPath = m_collectionPath;
    p.scan.descending = order.last().descending;
    if (order.size() == 1) {
        // Name order only: the whole collection when nothing filters it, else the
        // documents equal to some filter's value, which the index gives in name order.
        if (!m_where) {
            p.whole = true;
            p.verify = false;
            return p;
        }
        // One equality on an indexed field is enough: all its documents share a key, and within a
        // key the index runs by name. The first such filter is taken; any on other fields are left
        // to verify.
        const auto equal = std::find_if(filters.begin(), filters.end(), [](const Filter* f) {
            return f->op == Op::Equal && DocumentIndex::isIndexed(f->field);
        });
        if (equal == filters.end())
            return std::nullopt;
        const FieldPath& field = (*equal)->field;
        p.scan.field = field.toString();
        p.scan.low = p.scan.high = TypedValue::indexKey((*equal)->value);
        p.verify = false;
        for (const Filter* f : filters) {
            // For a == 1 AND b == 2 the scan covers a's key for 1, and b's filter sets verify. An
            // equality with an array sets it too, since narrow refuses that kind and other arrays
            // share the key. The loop does not stop at the first failure, because a later filter
            // may still narrow the range.
            if (!(f->field == field && narrow(p.scan, *f)))
                p.verify = true;
        }
        return p;
    }
    // One field, then the name in the same direction: the field's keys in order.
    if (order.size() != 2 || order[0].descending != order[1].descending ||
        !DocumentIndex::isIndexed(order.first().field))
        return std::nullopt;
    const FieldPath& field = order.first().field;
    p.scan.field = field.toString();
    bool inBounds = true;
    // Here too every filter gets its turn, as narrow changes the scan as it goes. A filter on
    // another field, or one such as NOT_EQUAL, leaves the range alone and makes each document be
    // tested.
    for (const Filter* f : filters) {
        if (!(f->field == field && narrow(p.scan, *f)))
            inBounds = false;
    }
    p.verify = !inBounds;
    // Arrays, maps and points share a key per kind: their order is the scan's to make.
    const bool reachesUnordered = !p.scan.high || quint8(p.scan.high->at(0)) >= TypedValue::firstUnorderedKey;
    // A range with a high end among the ordered kinds, as a < 5 gives, cannot reach the shared
    // keys and needs no look at the store. Without a high end, the plan holds only if the
    // collection has no such values in this field. With a null store that question is left out and
    // the query alone decides.
    if (reachesUnordered && store && store->hasUnorderedKeys(m_collectionPath, p.scan.field))
        return std::nullopt;
    return p;
}

std::optional<bool> StructuredQuery::wholeCollectionOrder() const
{
    // Gives the direction when the answer is every document of the collection by name, and nothing
    // otherwise. An order by another field is ruled out by the size test, since it would leave out
    // documents without that field.
    if (m_where || m_limit)
        return std::nullopt;
    const QList<Order> order = effectiveOrder();
    if (order.size() != 1)
        return std::nullopt;
    return order.first().descending;
}

bool StructuredQuery::usesIndex(const DocumentStore& store) const
{
    // True as well for an unfiltered query in name order, which reads the collection itself in its
    // own order.
    return plan(&store).has_value();
}

bool StructuredQuery::mayReadWholeCollection() const
{
    // Judged from the query alone, without a store to ask about unordered keys.
    return !plan(nullptr).has_value();
}

void StructuredQuery::run(const DocumentStore& store, const std::function<void(const DocumentRow&)>& take) const
{
    const std::optional<IndexPlan> p = plan(&store);
    if (!p) {
        scan(store, [&](const StoredDocument& doc) {
            const QByteArray path = doc.path.toUtf8();
            take(DocumentRow{path, doc.storedFields, doc.createMicros, doc.updateMicros});
        });
        return;
    }
    // The visitor counts a row only after handing it on, so a limit of 0 would otherwise give one
    // document.
    if (m_limit && *m_limit == 0)
        return;
    qint64 given = 0;
    const DocumentStore::Visitor visit = [&](const DocumentRow& row) {
        // verify is set only when there is a filter, so m_where holds a value here. A refused row
        // returns before the count and does not use up the limit. With a limit of 2, the second
        // match makes the last line false, which ends the reading.
        if (p->verify && !matches(*m_where, row.document(true)))
            return true;
        take(row);
        ++given;
        return !m_limit || given < *m_limit;
    };
    if (p->whole)
        store.scanCollection(m_collectionPath, p->scan.descending, visit);
    else
        store.scanIndex(p->scan, visit);
}

QList<StoredDocument> StructuredQuery::run(const DocumentStore& store) const
{
    QList<StoredDocument> out;
    run(store, [&](const DocumentRow& row) { out.append(row.document(false)); });
    return out;
}
