#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class DocumentStore;
struct StoredDocument;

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

// The chats shared by two users, brivana_dm/{dmId} and its messages: their
// rules read the chat's `members`, so they need the stored documents.
bool isSharedChat(const QStringList& path);
bool canReadSharedChat(const Caller& caller, const QStringList& document, const DocumentStore& store);
bool canQuerySharedChat(const Caller& caller, const QStringList& collection, const DocumentStore& store);
// Judged on the document before and after the write (none: missing or deleted).
bool canWriteSharedChat(const Caller& caller, const QStringList& document, const std::optional<StoredDocument>& before,
                        const std::optional<StoredDocument>& after, const DocumentStore& store);

} // namespace AccessRules
