#pragma once

#include "core/value.h"

#include <QString>
#include <QStringView>

// Firestore's limits on what a write may store: a document of at most 1 MiB
// as Firestore counts its size, field names of at most 1,500 bytes of UTF-8.
namespace DocumentLimits {

constexpr qint64 maxDocumentBytes = 1024 * 1024;
constexpr qint64 maxFieldNameBytes = 1500;

qint64 utf8Bytes(QStringView text);
// The stored size of a document at `path` (below the documents root) with these
// canonical typed fields: its name, each field's name and value, and 32 bytes.
qint64 documentSize(const QString& path, const ValueMap& fields);
// Throws INVALID_ARGUMENT, in Firestore's words, for a document past the limit.
void checkDocumentSize(const QString& documentsRoot, const QString& path, const ValueMap& fields);

} // namespace DocumentLimits
