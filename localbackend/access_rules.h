#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Who is asking: the uid of a valid id token, or nobody.
using Caller = std::optional<QString>;

// The production security rules, in code. Deny unless a rule allows.
namespace AccessRules {

// A document path's segments below the documents root.
bool canRead(const Caller& caller, const QStringList& document);
bool canWrite(const Caller& caller, const QStringList& document);
// A query over the collection at these segments.
bool canQuery(const Caller& caller, const QStringList& collection);
// An object of the storage bucket.
bool canAccessObject(const Caller& caller, const QString& objectName);

} // namespace AccessRules
