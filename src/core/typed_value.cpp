/*
 * Maps value kinds to the key texts of typed-value JSON and back, and reads the texts that stand
 * for non-finite reals. Both directions use the table in the header, which is indexed by the
 * number of the kind, so enum and table must keep one order. A UTF-16 key is narrowed to ASCII and
 * handed to the inline byte lookup. Reading a typed value goes through its first map entry, whose
 * key gives the kind and whose value gives the content.
 */
#include "core/typed_value.h"

#include <limits>

namespace TypedValue {
namespace {

using namespace Qt::StringLiterals;

bool uguale(std::string_view a, QLatin1StringView b)
{
    return a == std::string_view(b.data(), size_t(b.size()));
}

bool uguale(QStringView a, QLatin1StringView b)
{
    return a == b;
}

template <typename Vista> std::optional<double> nonFinito(Vista s)
{
    if (uguale(s, "NaN"_L1))
        return std::numeric_limits<double>::quiet_NaN();
    if (uguale(s, "Infinity"_L1))
        return std::numeric_limits<double>::infinity();
    if (uguale(s, "-Infinity"_L1))
        return -std::numeric_limits<double>::infinity();
    return std::nullopt;
}

} // namespace

QLatin1StringView chiave(Tipo tipo)
{
    if (tipo == Tipo::Ignoto)
        return {};
    const std::string_view k = dettaglio::kChiavi[size_t(tipo)];
    return QLatin1StringView(k.data(), qsizetype(k.size()));
}

Tipo tipoDi(QStringView chiave)
{
    // The keys are short ASCII texts: anything else is no key.
    char ascii[16];
    // The longest key has 14 characters, so a longer text than the buffer cannot match and must
    // not be written into it.
    if (chiave.size() > qsizetype(sizeof ascii))
        return Tipo::Ignoto;
    for (qsizetype i = 0; i < chiave.size(); ++i) {
        const char16_t c = chiave.utf16()[i];
        // Tested before narrowing: U+016E would otherwise become 0x6E, the letter n, and could
        // complete a false key.
        if (c > 0x7f)
            return Tipo::Ignoto;
        ascii[i] = char(c);
    }
    return tipoDi(std::string_view(ascii, size_t(chiave.size())));
}

Tipo tipoDel(const Value& tipizzato)
{
    const ValueMap& m = tipizzato.toMap();
    return m.isEmpty() ? Tipo::Ignoto : tipoDi(m.at(0).first);
}

const Value& interno(const Value& tipizzato)
{
    // Static because a reference is returned. In the other case the result points into the
    // argument's own map and lasts no longer than that map's entries.
    static const Value nessuno;
    const ValueMap& m = tipizzato.toMap();
    return m.isEmpty() ? nessuno : m.at(0).second;
}

Tipo tipoPer(Value::Type tipo)
{
    switch (tipo) {
    case Value::Type::Null:
        return Tipo::Null;
    case Value::Type::Bool:
        return Tipo::Booleano;
    case Value::Type::Int:
        return Tipo::Intero;
    case Value::Type::Double:
        return Tipo::Reale;
    case Value::Type::String:
        return Tipo::Testo;
    case Value::Type::Timestamp:
    case Value::Type::DateTime:
        return Tipo::Istante;
    case Value::Type::List:
        return Tipo::Elenco;
    case Value::Type::Map:
        return Tipo::Mappa;
    case Value::Type::ServerTime:
        break;
    }
    return Tipo::Ignoto;
}

std::optional<double> realeNonFinito(std::string_view testo)
{
    return nonFinito(testo);
}

std::optional<double> realeNonFinito(QStringView testo)
{
    return nonFinito(testo);
}

} // namespace TypedValue
