#pragma once

#include <QString>

#include <optional>

// The signed-in user as the user's own stores see it: read at every call, so a
// service holds no session state of its own.
namespace UtenteCorrente {

// None when signed out.
std::optional<QString> uid();
// users/{uid}/{rest}
QString percorso(const QString& uid, const QString& rest);

} // namespace UtenteCorrente
