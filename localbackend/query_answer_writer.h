#pragma once

#include "localbackend/answer_cache.h"

#include <QString>

#include <optional>

class AnswerRoom;
class DocumentStore;
struct DocumentRow;

// A :runQuery answer written onto one buffer, each document with the answer's
// read time, its bytes counted in the answer's room as they come. It lists where
// each document lies, so the next answer to the same query can be made from this one.
class QueryAnswerWriter
{
public:
    QueryAnswerWriter(const QString& root, qint64 readMicros, AnswerRoom* room);

    // About `documents` will be added: once the first few tell their size, the
    // buffer takes the whole answer's room at once instead of doubling (and
    // copying) its way there.
    void expect(qint64 documents) { m_expected = documents; }
    void add(const DocumentRow& row);
    // The answer to a query of the collection made from `base`, its answer at
    // `baseGeneration`: the documents written since are read again, the others
    // copied. For a whole collection in name order (`descending` or not) any
    // write can be followed; for another query only writes elsewhere. False,
    // with nothing added, when that cannot be told.
    bool addUpdated(const DocumentStore& store, const QString& collectionPath, std::optional<bool> descending,
                    const AnswerCache::Answer& base, quint64 baseGeneration);
    AnswerCache::Answer finish();

private:
    // A document's JSON of `bytes` at most goes next.
    void startEntry(qsizetype bytes);
    void endEntry(QByteArrayView path, qsizetype begin);
    void copy(const QByteArray& body, const AnswerEntries::Entry& entry);

    QString m_root;
    QByteArray m_readTime;
    AnswerRoom* m_room;
    QByteArray m_out;
    std::shared_ptr<AnswerEntries> m_entries;
    qsizetype m_count = 0;
    qint64 m_expected = 0;
};
