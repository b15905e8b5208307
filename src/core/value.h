#pragma once

#include "core/rest_timestamp.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

class Value;
class ValueMap;
using ValueList = QList<Value>;

namespace ValueDetail {
struct MapData;
struct ListBox;
} // namespace ValueDetail

// An insertion-ordered map of plain values, implicitly shared: copies share one
// block of entries until one of them changes. Past a few keys it keeps a hash
// index of its positions beside the order, so lookup, insert and duplicate
// detection stay O(1) for maps of any size.
class ValueMap
{
public:
    using Entry = std::pair<QString, Value>;
    using const_iterator = const Entry*;

    ValueMap() = default;
    ValueMap(std::initializer_list<Entry> entries);
    ValueMap(const ValueMap& other) noexcept;
    ValueMap(ValueMap&& other) noexcept : d(std::exchange(other.d, nullptr)) {}
    ValueMap& operator=(const ValueMap& other) noexcept;
    ValueMap& operator=(ValueMap&& other) noexcept
    {
        std::swap(d, other.d);
        return *this;
    }
    ~ValueMap();

    inline qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    bool contains(QStringView key) const { return indexOf(key) >= 0; }
    // Null when absent.
    Value value(QStringView key) const;
    const Value* find(QStringView key) const;
    Value* find(QStringView key);
    // Replaces in place (keeping the key's position) or appends.
    void insert(const QString& key, const Value& value);
    void insert(QString&& key, Value&& value);
    // Appends without looking for the key: for decoders that know keys are unique.
    void append(QString key, Value value);
    bool remove(QStringView key);
    void reserve(qsizetype n);
    QStringList keys() const;

    inline const_iterator begin() const;
    inline const_iterator end() const;
    inline const Entry& at(qsizetype i) const;

    friend bool operator==(const ValueMap& a, const ValueMap& b);

private:
    friend class Value;
    // Small maps are scanned: cheaper than hashing for the common document.
    static constexpr qsizetype indexFrom = 16;

    qsizetype indexOf(QStringView key) const;
    static quint64 keyBit(QStringView key)
    {
        const qsizetype n = key.size();
        if (n == 0)
            return 1;
        const size_t mix = size_t(n) * 31 + key.utf16()[0] * 7 + key.utf16()[n - 1];
        return quint64(1) << (mix & 63);
    }
    Entry* mutableEntries();
    void grow(qsizetype capacity);
    void indexLast();
    void rebuildIndex();

    ValueDetail::MapData* d = nullptr;
};

// One plain value of a stored document: what services put into maps and get
// back. Sixteen bytes: the type and a word, texts share their QString's data.
class Value
{
public:
    enum class Type : quint8 { Null, Bool, Int, Double, String, Timestamp, DateTime, ServerTime, List, Map };

    Value() noexcept : m_word(0) {}
    Value(std::nullptr_t) noexcept : m_word(0) {}
    Value(bool b) noexcept : m_type(Type::Bool), m_word(0) { m_bool = b; }
    Value(int i) noexcept : m_type(Type::Int), m_int(i) {}
    Value(qint64 i) noexcept : m_type(Type::Int), m_int(i) {}
    Value(long i) noexcept : m_type(Type::Int), m_int(qint64(i)) {}
    Value(double d) noexcept : m_type(Type::Double), m_double(d) {}
    Value(const QString& s) : Value(QString(s)) {}
    Value(QString&& s) { adoptString(std::move(s)); }
    Value(const char* s) : Value(QString::fromUtf8(s)) {}
    Value(QLatin1StringView s) : Value(QString(s)) {}
    Value(const RestTimestamp& t) noexcept : m_type(Type::Timestamp), m_aux(quint32(t.nanos())), m_int(t.seconds()) {}
    Value(const QDateTime& dt);
    Value(RestServerTime) noexcept : m_type(Type::ServerTime), m_word(0) {}
    Value(const ValueList& list);
    Value(ValueList&& list);
    Value(const ValueMap& map) noexcept;
    Value(ValueMap&& map) noexcept;
    Value(const QStringList& list);

    Value(const Value& other) noexcept;
    Value(Value&& other) noexcept
        : m_type(other.m_type), m_raw(other.m_raw), m_offset(other.m_offset), m_aux(other.m_aux), m_word(other.m_word)
    {
        other.m_type = Type::Null;
    }
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept
    {
        Value moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~Value()
    {
        if (m_type >= Type::String)
            release();
    }
    void swap(Value& other) noexcept
    {
        std::swap(m_type, other.m_type);
        std::swap(m_raw, other.m_raw);
        std::swap(m_offset, other.m_offset);
        std::swap(m_aux, other.m_aux);
        std::swap(m_word, other.m_word);
    }

    Type type() const { return m_type; }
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
    bool toBool(bool fallback = false) const { return isBool() ? m_bool : fallback; }
    qint64 toInt(qint64 fallback = 0) const;   // Int, or a Double truncated
    double toDouble(double fallback = 0) const // Int or Double
    {
        return isDouble() ? m_double : isInt() ? double(m_int) : fallback;
    }
    QString toString(const QString& fallback = {}) const;
    // The text without a copy of its handle; empty when not a text.
    QStringView stringView() const;
    std::optional<RestTimestamp> toTimestamp() const; // Timestamp, or DateTime converted
    QDateTime toDateTime() const;                     // DateTime, or Timestamp in local time
    const ValueList& toList() const;                  // empty list when not a list
    const ValueMap& toMap() const;                    // empty map when not a map

    // Text for display and for the store's "any other value" rule.
    QString textForm() const;
    static QString typeName(Type t);

    friend bool operator==(const Value& a, const Value& b);

private:
    void adoptString(QString&& s);
    void release();
    const QDateTime& dateTime() const { return *std::launder(reinterpret_cast<const QDateTime*>(&m_word)); }
    const ValueMap& map() const { return *std::launder(reinterpret_cast<const ValueMap*>(&m_word)); }
    const char16_t* stringData() const;

    Type m_type = Type::Null;
    // Texts: whether the data has no header (literals, raw data), and the
    // data's distance from its header in UTF-16 units.
    bool m_raw = false;
    quint16 m_offset = 0;
    quint32 m_aux = 0; // a text's length, a timestamp's nanoseconds
    union {
        quint64 m_word;
        bool m_bool;
        qint64 m_int;
        double m_double;
        QTypedArrayData<char16_t>* m_text; // a text with a header
        const char16_t* m_rawText;         // a text without one
        ValueDetail::ListBox* m_list;
        // A QDateTime or a ValueMap lives in the word itself.
    };
};
Q_DECLARE_TYPEINFO(Value, Q_RELOCATABLE_TYPE);

namespace ValueDetail {
// One block: the header, then the entries.
struct alignas(8) MapData
{
    QBasicAtomicInt ref;
    qint32 size;
    qint32 capacity;
    qint32 indexSize; // slots of `index`, 0 without one
    qint32* index;    // open addressing over positions, -1 for a free slot
    quint64 keyBits;  // one bit per key's length and ends: most absent keys are told at once
    ValueMap::Entry* entries() { return reinterpret_cast<ValueMap::Entry*>(this + 1); }
};
} // namespace ValueDetail

inline qsizetype ValueMap::size() const
{
    return d ? d->size : 0;
}
inline ValueMap::const_iterator ValueMap::begin() const
{
    return d ? d->entries() : nullptr;
}
inline ValueMap::const_iterator ValueMap::end() const
{
    return d ? d->entries() + d->size : nullptr;
}
inline const ValueMap::Entry& ValueMap::at(qsizetype i) const
{
    return begin()[i];
}

// Field names repeat in every document: one text per name for the whole process,
// never freed, for names up to a length and up to a count; past those a fresh text.
namespace ValueKeys {
QString intern(std::string_view utf8);
} // namespace ValueKeys
