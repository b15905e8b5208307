#pragma once

#include <QString>

// Salted PBKDF2-HMAC-SHA256, stored as "pbkdf2_sha256$ITERATIONS$SALT$HASH"
// (base64): the only form in which a password is ever kept.
namespace PasswordHash {

QString make(const QString& password);
bool matches(const QString& password, const QString& stored);
// The work of matches() against a hash no account has, for an address without
// an account: a failed sign-in takes as long either way.
void matchesNothing(const QString& password);

} // namespace PasswordHash
