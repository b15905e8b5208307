#include "core/value.h"

#include <QHash>

#include <cmath>

namespace {
const ValueList& emptyList()
{
    static const ValueList l;
    return l;
}
const ValueMap& emptyMap()
{
    static const ValueMap m;
    return m;
}
} // namespace

Value::Value(const ValueList& list) : m_data(std::make_shared<const ValueList>(list)) {}
Value::Value(ValueList&& list) : m_data(std::make_shared<const ValueList>(std::move(list))) {}
Value::Value(const ValueMap& map) : m_data(std::make_shared<const ValueMap>(map)) {}
Value::Value(ValueMap&& map) : m_data(std::make_shared<const ValueMap>(std::move(map))) {}
Value::Value(const QStringList& list)
{
    ValueList l;
    l.reserve(list.size());
    for (const QString& s : list)
        l.append(Value(s));
    m_data = std::make_shared<const ValueList>(std::move(l));
}

bool Value::toBool(bool fallback) const
{
    if (const bool* b = std::get_if<bool>(&m_data))
        return *b;
    return fallback;
}

qint64 Value::toInt(qint64 fallback) const
{
    if (const qint64* i = std::get_if<qint64>(&m_data))
        return *i;
    if (const double* d = std::get_if<double>(&m_data)) {
        if (std::isfinite(*d) && std::fabs(*d) < 9.2e18)
            return qint64(*d);
    }
    return fallback;
}

double Value::toDouble(double fallback) const
{
    if (const double* d = std::get_if<double>(&m_data))
        return *d;
    if (const qint64* i = std::get_if<qint64>(&m_data))
        return double(*i);
    return fallback;
}

QString Value::toString(const QString& fallback) const
{
    if (const QString* s = std::get_if<QString>(&m_data))
        return *s;
    return fallback;
}

std::optional<RestTimestamp> Value::toTimestamp() const
{
    if (const RestTimestamp* t = std::get_if<RestTimestamp>(&m_data))
        return *t;
    if (const QDateTime* dt = std::get_if<QDateTime>(&m_data))
        return RestTimestamp::fromDateTime(*dt);
    return std::nullopt;
}

QDateTime Value::toDateTime() const
{
    if (const QDateTime* dt = std::get_if<QDateTime>(&m_data))
        return *dt;
    if (const RestTimestamp* t = std::get_if<RestTimestamp>(&m_data))
        return t->toLocalTime();
    return {};
}

const ValueList& Value::toList() const
{
    if (const auto* l = std::get_if<std::shared_ptr<const ValueList>>(&m_data))
        return **l;
    return emptyList();
}

const ValueMap& Value::toMap() const
{
    if (const auto* m = std::get_if<std::shared_ptr<const ValueMap>>(&m_data))
        return **m;
    return emptyMap();
}

QString Value::textForm() const
{
    switch (type()) {
    case Type::Null:
        return QStringLiteral("null");
    case Type::Bool:
        return toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Type::Int:
        return QString::number(toInt());
    case Type::Double:
        return QString::number(toDouble(), 'g', 17);
    case Type::String:
        return toString();
    case Type::Timestamp:
        return toTimestamp()->toIso();
    case Type::DateTime:
        return toDateTime().toString(Qt::ISODateWithMs);
    case Type::ServerTime:
        return QStringLiteral("RestServerTime");
    case Type::List: {
        QStringList parts;
        for (const Value& v : toList())
            parts << v.textForm();
        return u'[' + parts.join(QStringLiteral(", ")) + u']';
    }
    case Type::Map: {
        QStringList parts;
        for (const auto& [k, v] : toMap())
            parts << k + QStringLiteral(": ") + v.textForm();
        return u'{' + parts.join(QStringLiteral(", ")) + u'}';
    }
    }
    return {};
}

QString Value::typeName(Type t)
{
    static const char* names[] = {"null", "bool", "int", "double", "string", "timestamp", "datetime", "servertime",
                                  "list", "map"};
    return QString::fromLatin1(names[int(t)]);
}

bool operator==(const Value& a, const Value& b)
{
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case Value::Type::List:
        return a.toList() == b.toList();
    case Value::Type::Map:
        return a.toMap() == b.toMap();
    default:
        return a.m_data == b.m_data;
    }
}

ValueMap::ValueMap(std::initializer_list<Entry> entries)
{
    m_entries.reserve(qsizetype(entries.size()));
    for (const Entry& e : entries)
        insert(e.first, e.second);
}

namespace {
size_t keyHash(QStringView key)
{
    // The per-process seed keeps crafted keys from colliding on purpose.
    return qHash(key, QHashSeed::globalSeed());
}
} // namespace

qsizetype ValueMap::indexOf(QStringView key) const
{
    if (!m_index) {
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].first == key)
                return i;
        }
        return -1;
    }
    const qint32* table = m_index->positions.constData();
    const size_t mask = size_t(m_index->positions.size()) - 1;
    for (size_t s = keyHash(key) & mask;; s = (s + 1) & mask) {
        const qint32 position = table[s];
        if (position < 0)
            return -1;
        if (m_entries[position].first == key)
            return position;
    }
}

void ValueMap::placeInIndex(qsizetype position)
{
    const QString& key = m_entries[position].first;
    qint32* table = m_index->positions.data();
    const size_t mask = size_t(m_index->positions.size()) - 1;
    for (size_t s = keyHash(key) & mask;; s = (s + 1) & mask) {
        if (table[s] < 0) {
            table[s] = qint32(position);
            return;
        }
        // A repeated key appended blindly: the first one stays the one found.
        if (m_entries[table[s]].first == key)
            return;
    }
}

void ValueMap::rebuildIndex()
{
    if (m_entries.size() <= indexFrom) {
        m_index.reset();
        return;
    }
    qsizetype capacity = 64;
    while (capacity < m_entries.size() * 2)
        capacity *= 2;
    // A fresh table: one still shared with a copy of this map is left to the copy.
    m_index.reset(new Index);
    m_index->positions.fill(-1, capacity);
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        placeInIndex(i);
}

void ValueMap::indexLast()
{
    // Load factor at most one half, so probes stay short.
    if (!m_index || m_entries.size() * 2 > m_index->positions.size()) {
        if (m_entries.size() > indexFrom)
            rebuildIndex();
        return;
    }
    m_index.detach();
    placeInIndex(m_entries.size() - 1);
}

Value ValueMap::value(QStringView key) const
{
    const qsizetype i = indexOf(key);
    return i >= 0 ? m_entries[i].second : Value();
}

const Value* ValueMap::find(QStringView key) const
{
    const qsizetype i = indexOf(key);
    return i >= 0 ? &m_entries[i].second : nullptr;
}

Value* ValueMap::find(QStringView key)
{
    const qsizetype i = indexOf(key);
    return i >= 0 ? &m_entries[i].second : nullptr;
}

void ValueMap::insert(const QString& key, const Value& value)
{
    if (Value* v = find(key)) {
        *v = value;
        return;
    }
    m_entries.emplaceBack(key, value);
    indexLast();
}

void ValueMap::insert(QString&& key, Value&& value)
{
    if (Value* v = find(key)) {
        *v = std::move(value);
        return;
    }
    m_entries.emplaceBack(std::move(key), std::move(value));
    indexLast();
}

bool ValueMap::remove(QStringView key)
{
    const qsizetype i = indexOf(key);
    if (i < 0)
        return false;
    m_entries.removeAt(i);
    // Later positions moved down by one: cheaper to rebuild than to patch the probe chains.
    if (m_index)
        rebuildIndex();
    return true;
}

QStringList ValueMap::keys() const
{
    QStringList k;
    k.reserve(m_entries.size());
    for (const Entry& e : m_entries)
        k << e.first;
    return k;
}
