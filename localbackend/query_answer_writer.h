#pragma once

#include "localbackend/answer_cache.h"

#include <QString>

#include <optional>
#include <vector>

class AnswerRoom;
class DocumentStore;
struct DocumentRow;

// A :runQuery answer, each document with the answer's read time, its bytes
// counted in the answer's room as they come. It lists where each document lies,
// so the next answer to the same query can be made from this one: a large one
// then points at this one's bytes for the documents not written since, and
// holds new bytes only for the others and its read time.
class QueryAnswerWriter
{
public:
    QueryAnswerWriter(const QString& root, qint64 readMicros, AnswerRoom* room);
    // One part of an answer: a run of its documents, without the brackets,
    // made beside the other parts and joined to them.
    enum class Part { Of };
    QueryAnswerWriter(const QString& root, qint64 readMicros, AnswerRoom* room, Part);

    // About `documents` will be added: once the first few tell their size, the
    // buffer takes the whole answer's room at once instead of doubling (and
    // copying) its way there.
    void expect(qint64 documents) { m_expected = documents; }
    void add(const DocumentRow& row);
    // The answer to a query of the collection made from `base`, its answer at
    // `baseGeneration`: the documents written since are read again, the others
    // taken from it. For a whole collection in name order (`descending` or not)
    // any write can be followed; for another query only writes elsewhere. False,
    // with nothing added, when that cannot be told.
    bool addUpdated(const DocumentStore& store, const QString& collectionPath, std::optional<bool> descending,
                    const AnswerCache::Answer& base, quint64 baseGeneration);
    AnswerCache::Answer finish();
    // The answer of the parts in their order, each part's bytes pointed at, not copied.
    static AnswerCache::Answer join(std::vector<QueryAnswerWriter>& parts, AnswerRoom* room);

private:
    struct Piece
    {
        int buffer = 0;
        qsizetype begin = 0;
        qsizetype size = 0;
    };

    // A document's JSON of `bytes` at most goes next.
    void startEntry(qsizetype bytes);
    void endEntry(QByteArrayView path, qsizetype begin);
    void copy(const AnswerBody& body, const AnswerEntries::Entry& entry);
    // The same for an answer that shares its base's bytes.
    void startSharing();
    void addShared(const DocumentRow& row);
    void share(const AnswerBody& body, const AnswerEntries::Entry& entry, std::vector<int>& bufferOf);
    void pieceOf(int buffer, qsizetype begin, qsizetype end, QByteArrayView path);
    AnswerCache::Answer finishShared();

    QString m_root;
    QByteArray m_readTime;
    AnswerRoom* m_room;
    // The whole answer, or, while sharing, the documents read again.
    QByteArray m_out;
    std::shared_ptr<AnswerEntries> m_entries;
    qsizetype m_count = 0;
    qint64 m_expected = 0;
    // While sharing: the answer's pieces over these buffers, m_out first, then
    // the brackets and read times, then the base's buffers pointed at.
    bool m_sharing = false;
    QList<QByteArray> m_buffers;
    std::vector<Piece> m_pieces;
    Piece m_open, m_between, m_close;
};
