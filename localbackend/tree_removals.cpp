/*
 * Works through the marked trees one queued call at a time: kick() posts runBatch(), which removes
 * one batch and calls kick() again while marks remain. After an exception the chain stops until
 * kick() is called anew.
 */
#include "localbackend/tree_removals.h"

#include "core/errors.h"
#include "localbackend/document_store.h"

#include <QDebug>

TreeRemovals::TreeRemovals(DocumentStore& documents, QObject* parent) : QObject(parent), m_documents(documents) {}

void TreeRemovals::kick()
{
    if (m_scheduled || !m_documents.hasMarkedTrees())
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &TreeRemovals::runBatch, Qt::QueuedConnection);
}

void TreeRemovals::runBatch()
{
    // Cleared before the work, or the kick() below would take this call for a pending one and
    // stop.
    m_scheduled = false;
    try {
        if (const std::optional<DocumentStore::RemovedTree> gone = m_documents.removeSomeMarked(batchDocuments))
            qInfo().noquote()
                << QStringLiteral("[localbackend] tree %1 removed: %2 documents").arg(gone->path).arg(gone->documents);
    } catch (const std::exception& e) {
        // The mark stays: the next start takes the tree up again.
        qWarning().noquote() << QStringLiteral("[localbackend] removing a marked tree failed: %1").arg(errorText(e));
        return;
    }
    kick();
}
