#pragma once

#include "localbackend/answer_cache.h"

#include <QString>

#include <optional>

class AnswerRoom;
class DocumentStore;

// A fresh answer to a whole collection of many documents, made in parts side
// by side: each part a run of paths read on a reading connection of its own and
// written into a buffer of its own, the parts then joined without a copy. A
// year of invoices is then read, written and faulted in by several cores instead
// of one, and its first client waits a fraction as long.
namespace QueryAnswerParts {

// The answer, as QueryAnswerWriter would make it in one run; nothing when the
// collection is too small to be worth the parts, or when the store was written
// while they were read (their snapshots might then differ): the caller makes it
// in one run. The calling thread reads in a ReadScope with no write under way.
std::optional<AnswerCache::Answer> make(const DocumentStore& store, const QString& root, const QString& collectionPath,
                                        bool descending, qint64 documents, qint64 readMicros, AnswerRoom* room);

} // namespace QueryAnswerParts
