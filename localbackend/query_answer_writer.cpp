#include "localbackend/query_answer_writer.h"

#include "localbackend/answer_buffer.h"
#include "localbackend/document_store.h"
#include "localbackend/firestore_names.h"
#include "localbackend/rfc3339.h"

#include <algorithm>

namespace {

// The documents whose size stands for the others'.
constexpr qsizetype sampleDocuments = 32;

} // namespace

QueryAnswerWriter::QueryAnswerWriter(const QString& root, qint64 readMicros, AnswerRoom* room)
    : m_root(root), m_room(room), m_out("["), m_entries(std::make_shared<AnswerEntries>())
{
    Rfc3339::appendQuoted(m_readTime, readMicros);
}

void QueryAnswerWriter::startEntry(qsizetype bytes)
{
    AnswerBuffer::makeRoom(m_out, bytes + m_readTime.size() + 32, m_room);
    if (m_count++ > 0)
        m_out.append(',');
    m_out.append("{\"document\":");
}

void QueryAnswerWriter::endEntry(QByteArrayView path, qsizetype begin)
{
    m_entries->entries.push_back(AnswerEntries::Entry{path.toByteArray(), begin, m_out.size()});
    m_entries->bytes += qsizetype(sizeof(AnswerEntries::Entry)) + path.size() + 32;
    m_out.append(",\"readTime\":");
    m_out.append(m_readTime);
    m_out.append('}');
}

void QueryAnswerWriter::add(const DocumentRow& row)
{
    if (m_count == sampleDocuments && m_expected > m_count) {
        // A little over the sample's mean, so a year of similar invoices needs no second step.
        const double each = double(m_out.size()) / double(m_count);
        AnswerBuffer::makeRoom(m_out, qsizetype(each * 1.05 * double(m_expected - m_count)), m_room);
    }
    startEntry(row.path.size() + row.fields.size() + m_root.size() + 224);
    const qsizetype begin = m_out.size();
    FirestoreNames::writeDocument(m_out, m_root, row);
    endEntry(row.path, begin);
}

void QueryAnswerWriter::copy(const QByteArray& body, const AnswerEntries::Entry& entry)
{
    startEntry(entry.end - entry.begin);
    const qsizetype begin = m_out.size();
    m_out.append(body.constData() + entry.begin, entry.end - entry.begin);
    endEntry(entry.path, begin);
}

bool QueryAnswerWriter::addUpdated(const DocumentStore& store, const QString& collectionPath,
                                   std::optional<bool> descending, const AnswerCache::Answer& base,
                                   quint64 baseGeneration)
{
    if (!base.entries)
        return false;
    const std::optional<QList<QByteArray>> written = store.writtenSince(baseGeneration);
    if (!written)
        return false;
    const QByteArray parent = collectionPath.toUtf8() + '/';
    QList<QByteArray> changed;
    for (const QByteArray& path : *written) {
        if (path.startsWith(parent) && path.indexOf('/', parent.size()) < 0)
            changed.append(path);
    }
    // Another query's documents written since may have moved in or out of it, or within it.
    if (!descending && !changed.isEmpty())
        return false;
    // The store's order of paths is their bytes' order.
    const auto before = [down = descending.value_or(false)](QByteArrayView a, QByteArrayView b) {
        return down ? b < a : a < b;
    };
    std::sort(changed.begin(), changed.end(), before);
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());

    // Written once, at its final size but for what the new documents add.
    AnswerBuffer::makeRoom(m_out, base.body.size(), m_room);
    const std::vector<AnswerEntries::Entry>& entries = base.entries->entries;
    size_t i = 0;
    qsizetype j = 0;
    const DocumentStore::Visitor take = [this](const DocumentRow& row) {
        add(row);
        return true;
    };
    while (i < entries.size() || j < changed.size()) {
        if (j < changed.size() && (i == entries.size() || !before(entries[i].path, changed[j]))) {
            if (i < entries.size() && entries[i].path == changed[j])
                ++i;
            store.visit(changed[j], take);
            ++j;
        } else {
            copy(base.body, entries[i]);
            ++i;
        }
    }
    return true;
}

AnswerCache::Answer QueryAnswerWriter::finish()
{
    if (m_count == 0)
        m_out.append("{\"readTime\":" + m_readTime + '}');
    m_out.append(']');
    AnswerBuffer::close(m_out, m_room);
    return AnswerCache::Answer{std::move(m_out), std::move(m_entries)};
}
