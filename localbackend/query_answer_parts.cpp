#include "localbackend/query_answer_parts.h"

#include "localbackend/database.h"
#include "localbackend/document_store.h"
#include "localbackend/query_answer_writer.h"

#include <QThread>

#include <exception>
#include <thread>
#include <vector>

namespace {

// Fewer documents than this a part are read faster in one run than handed out.
constexpr qint64 partDocuments = 256;
constexpr int mostParts = 4;

} // namespace

std::optional<AnswerCache::Answer> QueryAnswerParts::make(const DocumentStore& store, const QString& root,
                                                          const QString& collectionPath, bool descending,
                                                          qint64 documents, qint64 readMicros, AnswerRoom* room)
{
    Database& db = store.database();
    const Database::WriteState began = db.readState();
    const int parts = int(qMin<qint64>(qMin(mostParts, QThread::idealThreadCount()), documents / partDocuments));
    if (began.writing != 0 || parts < 2)
        return std::nullopt;
    // The parts' bounds in the order of paths: part i from bounds[i - 1] on, below bounds[i].
    QList<qint64> places;
    for (int i = 1; i < parts; ++i)
        places.append(documents * i / parts);
    const QList<QByteArray> bounds = store.pathsAt(collectionPath, places);
    if (bounds.size() != parts - 1)
        return std::nullopt;

    std::vector<QueryAnswerWriter> writers;
    writers.reserve(size_t(parts));
    for (int i = 0; i < parts; ++i)
        writers.emplace_back(root, readMicros, room, QueryAnswerWriter::Part::Of);
    std::vector<std::exception_ptr> failed(static_cast<size_t>(parts));
    // The answer's part i: the runs of paths from the last when descending.
    const auto run = [&](int i) {
        const int at = descending ? parts - 1 - i : i;
        const std::optional<QByteArray> low = at == 0 ? std::nullopt : std::optional(bounds[at - 1]);
        const std::optional<QByteArray> high = at == parts - 1 ? std::nullopt : std::optional(bounds[at]);
        QueryAnswerWriter& writer = writers[size_t(i)];
        writer.expect(documents * (at + 1) / parts - documents * at / parts);
        try {
            store.scanCollectionBetween(collectionPath, descending, low, high, [&](const DocumentRow& row) {
                writer.add(row);
                return true;
            });
        } catch (...) {
            failed[size_t(i)] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> others;
        for (int i = 1; i < parts; ++i) {
            others.emplace_back([&, i] {
                try {
                    const Database::ReadScope scope(db);
                    run(i);
                } catch (...) {
                    failed[size_t(i)] = std::current_exception();
                }
            });
        }
        // The first part on this thread's own snapshot.
        run(0);
    }
    for (const std::exception_ptr& failure : failed) {
        if (failure)
            std::rethrow_exception(failure);
    }
    // Each other part read its own snapshot, begun after this thread's: with no
    // write begun since, they all hold the same documents.
    const Database::WriteState now = db.writeState();
    if (now.generation != began.generation || now.writing != 0)
        return std::nullopt;
    return QueryAnswerWriter::join(writers, room);
}
