#pragma once

#include "backend/firestore_codec_tables.h"

#include "core/value.h"

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One element of a :runQuery reply read straight from its bytes, in one pass,
// for the shapes the store writes. It keeps only what it reads exactly as the
// general reader would; on anything else, a fault included, it gives up and
// the element goes the general way, which decides.
namespace FirestoreCodec::Rows {

class QuickReader
{
public:
    explicit QuickReader(Tables::DecodeTables& tables);

    enum class Outcome { Row, NoRow, GiveUp };
    // The element at p, within p[0, n), and in `used` the bytes it takes. The
    // text stays readable for 64 bytes past n.
    Outcome read(const char* p, size_t n, ValueMap& row, size_t& used);
    // After giving up: for want of the text's rest, which may make it whole.
    bool ranOut() const { return m_ranOut; }
    // Once the reply is read: what it held to find blocks again goes.
    void letGo();

private:
    struct Number
    {
        bool integral = true;
        qint64 integer = 0;
        double real = 0;
    };

    // The last few values a field name held, with their bytes: a block that
    // repeats from document to document (the issuer, the terms of payment, the
    // same lines) is taken whole once its bytes match. A name whose values
    // seldom repeat stops being looked at.
    struct Memo
    {
        struct Seen
        {
            std::string bytes;
            Value value;
        };
        static constexpr int kHeld = 4;
        Seen seen[kHeld];
        int next = 0;
        quint32 tries = 0;
        quint32 hits = 0;
        bool off = false;
        // The same for its maps and lists looked for among all met before.
        quint32 spanTries = 0;
        quint32 spanHits = 0;
        bool spansOff = false;
    };
    static constexpr size_t kLongestSpan = 2048;
    static constexpr size_t kKeyRoom = 1024;

    void space()
    {
        while (m_p < m_end && isSpace(*m_p))
            ++m_p;
    }
    bool at(char c)
    {
        space();
        if (m_p >= m_end)
            return shortOfText();
        return *m_p == c;
    }
    bool shortOfText()
    {
        m_ranOut = true;
        return false;
    }
    bool expect(char c)
    {
        if (!at(c))
            return false;
        ++m_p;
        return true;
    }
    static bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
    bool recall(Memo& memo, Value& out);
    static void remember(Memo& memo, const char* from, const char* to, const Value& v);
    bool text(std::string_view& out);
    bool number(Number& out);
    bool literal(std::string_view word);
    bool skip(int depth);
    bool document(ValueMap& row);
    bool value(Value& out, int depth, Memo* gate = nullptr);
    bool knownOrRead(Value& out, int depth, Memo* gate);
    bool fields(ValueMap& out, int depth, qsizetype extra);
    bool list(Value& out, int depth, Memo* gate);
    bool wrapped(std::string_view name, char open, bool& empty);
    bool escaped(const char* from, std::string_view& out);

    Tables::DecodeTables& m_tables;
    Tables::TextCache<Memo> m_keys{kKeyRoom};
    Tables::SeenBlocks m_spans;
    const char* m_p = nullptr;
    const char* m_end = nullptr;
    bool m_ranOut = false;
    // A text with escapes, as it reads once they are resolved.
    std::string m_unescaped;
    // Entries and items of the maps and lists open at each depth, gathered so
    // that each is made once at its size.
    std::vector<std::vector<ValueMap::Entry>> m_entries;
    std::vector<std::vector<Value>> m_items;
};

} // namespace FirestoreCodec::Rows
