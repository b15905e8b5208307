#pragma once

#include "core/rest_timestamp.h"

#include <QDateTime>
#include <QExplicitlySharedDataPointer>
#include <QSharedData>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

class Value;
class ValueMap;
using ValueList = QList<Value>;

// One plain value of a stored document: what services put into maps and get back.
class Value
{
public:
    enum class Type { Null, Bool, Int, Double, String, Timestamp, DateTime, ServerTime, List, Map };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : m_data(b) {}
    Value(int i) : m_data(qint64(i)) {}
    Value(qint64 i) : m_data(i) {}
    Value(long i) : m_data(qint64(i)) {}
    Value(double d) : m_data(d) {}
    Value(const QString& s) : m_data(s) {}
    Value(QString&& s) : m_data(std::move(s)) {}
    Value(const char* s) : m_data(QString::fromUtf8(s)) {}
    Value(QLatin1StringView s) : m_data(QString(s)) {}
    Value(const RestTimestamp& t) : m_data(t) {}
    Value(const QDateTime& dt) : m_data(dt) {}
    Value(RestServerTime t) : m_data(t) {}
    Value(const ValueList& list);
    Value(ValueList&& list);
    Value(const ValueMap& map);
    Value(ValueMap&& map);
    Value(const QStringList& list);

    Type type() const { return Type(m_data.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInt() const { return type() == Type::Int; }
    bool isDouble() const { return type() == Type::Double; }
    bool isNumber() const { return isInt() || isDouble(); }
    bool isString() const { return type() == Type::String; }
    bool isTimestamp() const { return type() == Type::Timestamp; }
    bool isDateTime() const { return type() == Type::DateTime; }
    bool isServerTime() const { return type() == Type::ServerTime; }
    bool isList() const { return type() == Type::List; }
    bool isMap() const { return type() == Type::Map; }

    // Exact getters: the fallback when the value is of another type.
    bool toBool(bool fallback = false) const;
    qint64 toInt(qint64 fallback = 0) const;          // Int, or a Double truncated
    double toDouble(double fallback = 0) const;       // Int or Double
    QString toString(const QString& fallback = {}) const;
    std::optional<RestTimestamp> toTimestamp() const; // Timestamp, or DateTime converted
    QDateTime toDateTime() const;                     // DateTime, or Timestamp in local time
    const ValueList& toList() const;                  // empty list when not a list
    const ValueMap& toMap() const;                    // empty map when not a map

    // Text for display and for the store's "any other value" rule.
    QString textForm() const;
    static QString typeName(Type t);

    friend bool operator==(const Value& a, const Value& b);

private:
    using Data = std::variant<std::monostate, bool, qint64, double, QString, RestTimestamp, QDateTime, RestServerTime,
                              std::shared_ptr<const ValueList>, std::shared_ptr<const ValueMap>>;
    Data m_data;
};

// A map that keeps its keys in insertion order, as documents do. Past a few
// keys it keeps a hash index of its positions beside the order, so lookup,
// insert and duplicate detection stay O(1) for maps of any size.
class ValueMap
{
public:
    using Entry = std::pair<QString, Value>;
    using const_iterator = QList<Entry>::const_iterator;

    ValueMap() = default;
    ValueMap(std::initializer_list<Entry> entries);

    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    bool contains(QStringView key) const { return indexOf(key) >= 0; }
    // Null when absent.
    Value value(QStringView key) const;
    const Value* find(QStringView key) const;
    Value* find(QStringView key);
    // Replaces in place (keeping the key's position) or appends.
    void insert(const QString& key, const Value& value);
    void insert(QString&& key, Value&& value);
    // Appends without looking for the key: for decoders that know keys are unique.
    void append(QString key, Value value)
    {
        m_entries.emplaceBack(std::move(key), std::move(value));
        if (m_entries.size() > indexFrom)
            indexLast();
    }
    bool remove(QStringView key);
    void reserve(qsizetype n) { m_entries.reserve(n); }
    QStringList keys() const;

    const_iterator begin() const { return m_entries.cbegin(); }
    const_iterator end() const { return m_entries.cend(); }
    const Entry& at(qsizetype i) const { return m_entries.at(i); }

    friend bool operator==(const ValueMap& a, const ValueMap& b) { return a.m_entries == b.m_entries; }

private:
    // Small maps are scanned: cheaper than hashing for the common document.
    static constexpr qsizetype indexFrom = 16;

    qsizetype indexOf(QStringView key) const;
    void indexLast();
    void rebuildIndex();
    void placeInIndex(qsizetype position);

    struct Index : QSharedData
    {
        QList<qint32> positions;
    };

    QList<Entry> m_entries;
    // Open addressing over positions in m_entries, -1 for a free slot; none
    // while the map has indexFrom keys or fewer, so small maps stay small.
    QExplicitlySharedDataPointer<Index> m_index;
};
