#pragma once

#include <QObject>

class DocumentStore;

// Removes the trees marked for removal (a deleted account's documents) a
// bounded batch per turn of this thread's event loop, so the writes of others
// are answered between the batches instead of after the whole tree.
class TreeRemovals : public QObject
{
    Q_OBJECT
public:
    // Documents per batch: a few tens of milliseconds of the writing thread.
    static constexpr int batchDocuments = 1000;

    explicit TreeRemovals(DocumentStore& documents, QObject* parent = nullptr);

    // Starts on the marks there are, unless already under way.
    void kick();

private:
    void runBatch();

    DocumentStore& m_documents;
    bool m_scheduled = false;
};
