#pragma once

#include <QString>
#include <optional>

// The tax regime, stored by its name.
enum class TipoSoggetto { forfettario, ordinario, societa };

namespace TipoSoggettoX {
QString name(TipoSoggetto t);
// The value whose name equals the text exactly, else none.
std::optional<TipoSoggetto> fromName(const QString& text);
} // namespace TipoSoggettoX
