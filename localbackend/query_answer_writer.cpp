/*
 * Writes a query's answer as a JSON array and notes beside it where each document's text lies. In
 * plain mode the whole text grows in m_out; in sharing mode m_out takes only new bytes, and a list
 * of pieces strings them together with stretches of the earlier answer's buffers. A writer is
 * filled by add or addUpdated and then emptied once, by finish or, for parts, by join, which move
 * its contents out and leave it spent. The entries noted for one answer are what addUpdated merges
 * against when the next is made.
 */
#include "localbackend/query_answer_writer.h"

#include "localbackend/answer_budget.h"
#include "localbackend/answer_buffer.h"
#include "localbackend/document_store.h"
#include "localbackend/firestore_names.h"
#include "localbackend/rfc3339.h"

#include <algorithm>

namespace {

// The documents whose size stands for the others'.
constexpr qsizetype sampleDocuments = 32;
// Smaller answers are copied whole: they go out through the socket's own buffer anyway.
constexpr qsizetype sharedAnswerBytes = 256 * 1024;
// A base's buffer at least this large is pointed at; a smaller one's documents
// are copied, so that a row of writes does not leave a row of small buffers.
constexpr qsizetype sharedBufferBytes = 1024 * 1024;

} // namespace

QueryAnswerWriter::QueryAnswerWriter(const QString& root, qint64 readMicros, AnswerRoom* room)
    : m_root(root), m_room(room), m_out("["), m_entries(std::make_shared<AnswerEntries>())
{
    Rfc3339::appendQuoted(m_readTime, readMicros);
}

// Drops the opening bracket the other constructor put in, since join supplies the brackets and the
// commas between parts.
QueryAnswerWriter::QueryAnswerWriter(const QString& root, qint64 readMicros, AnswerRoom* room, Part)
    : QueryAnswerWriter(root, readMicros, room)
{
    m_out.clear();
}

void QueryAnswerWriter::startEntry(qsizetype bytes)
{
    // The 32 spare bytes cover the fixed text round a document: the comma, the two key names with
    // their punctuation and the closing brace come to 1 + 12 + 12 + 1 = 26 bytes.
    AnswerBuffer::makeRoom(m_out, bytes + m_readTime.size() + 32, m_room);
    if (m_count++ > 0)
        m_out.append(',');
    m_out.append("{\"document\":");
}

void QueryAnswerWriter::endEntry(QByteArrayView path, qsizetype begin)
{
    // The noted range covers the document's JSON alone, without the read time that follows, so a
    // later answer can reuse the bytes under a read time of its own. Buffer 0 is right for a plain
    // answer; join renumbers it for parts.
    m_entries->entries.push_back(AnswerEntries::Entry{path.toByteArray(), 0, begin, m_out.size()});
    m_entries->bytes += qsizetype(sizeof(AnswerEntries::Entry)) + path.size() + 32;
    m_out.append(",\"readTime\":");
    m_out.append(m_readTime);
    m_out.append('}');
}

void QueryAnswerWriter::add(const DocumentRow& row)
{
    // True for one call only, as startEntry raises the count. If the first 32 documents took
    // 64,000 bytes and 1,032 are expected, each is reckoned at 2,000 and room is made for 1,000
    // more: 2,100,000 bytes. Without a call to expect, m_expected stays 0 and this step is
    // skipped.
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

void QueryAnswerWriter::copy(const AnswerBody& body, const AnswerEntries::Entry& entry)
{
    startEntry(entry.end - entry.begin);
    const qsizetype begin = m_out.size();
    m_out.append(body.buffers[entry.buffer].constData() + entry.begin, entry.end - entry.begin);
    endEntry(entry.path, begin);
}

void QueryAnswerWriter::startSharing()
{
    m_sharing = true;
    m_out.clear();
    const QByteArray open = "[{\"document\":";
    const QByteArray between = ",\"readTime\":" + m_readTime + "},{\"document\":";
    const QByteArray close = ",\"readTime\":" + m_readTime + "}]";
    // All three pieces lie end to end in buffer 1. With a read time of T bytes, the open piece
    // starts at 0, the one between at 13 with T + 26 bytes, and the close at T + 39. Slot 0 waits
    // for m_out.
    m_open = Piece{1, 0, open.size()};
    m_between = Piece{1, open.size(), between.size()};
    m_close = Piece{1, open.size() + between.size(), close.size()};
    m_buffers = {QByteArray(), open + between + close};
}

void QueryAnswerWriter::pieceOf(int buffer, qsizetype begin, qsizetype end, QByteArrayView path)
{
    // Three documents give seven pieces: open, first, between, second, between, third, and the
    // close from finishShared. Pieces hold offsets, not pointers, because m_out may still move as
    // it grows.
    m_pieces.push_back(m_count++ == 0 ? m_open : m_between);
    m_pieces.push_back(Piece{buffer, begin, end - begin});
    m_entries->entries.push_back(AnswerEntries::Entry{path.toByteArray(), buffer, begin, end});
    m_entries->bytes += qsizetype(sizeof(AnswerEntries::Entry)) + path.size() + 32;
}

void QueryAnswerWriter::addShared(const DocumentRow& row)
{
    AnswerBuffer::makeRoom(m_out, row.path.size() + row.fields.size() + m_root.size() + 224, m_room);
    const qsizetype begin = m_out.size();
    FirestoreNames::writeDocument(m_out, m_root, row);
    pieceOf(0, begin, m_out.size(), row.path);
}

void QueryAnswerWriter::share(const AnswerBody& body, const AnswerEntries::Entry& entry, std::vector<int>& bufferOf)
{
    const QByteArray& from = body.buffers[entry.buffer];
    if (from.size() < sharedBufferBytes) {
        AnswerBuffer::makeRoom(m_out, entry.end - entry.begin, m_room);
        const qsizetype begin = m_out.size();
        m_out.append(from.constData() + entry.begin, entry.end - entry.begin);
        pieceOf(0, begin, m_out.size(), entry.path);
        return;
    }
    // bufferOf maps the base's buffer numbers to this answer's, -1 until a document needs that
    // buffer, so one no longer used is not held. Appending the QByteArray shares its bytes, which
    // keeps the entry's offsets valid and the bytes alive after the base is dropped.
    int& mine = bufferOf[size_t(entry.buffer)];
    if (mine < 0) {
        mine = int(m_buffers.size());
        m_buffers.append(from);
    }
    pieceOf(mine, entry.begin, entry.end, entry.path);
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
    // The merge below needs both lists in the same order, and a path listed twice would be visited
    // twice.
    std::sort(changed.begin(), changed.end(), before);
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());

    const AnswerBody& body = *base.body;
    // Past twice its size in buffers the base holds too many documents written
    // since: this one is written whole again and holds no more than it sends.
    const bool sharing = body.size >= sharedAnswerBytes && body.bufferBytes() <= 2 * body.size;
    if (sharing)
        startSharing();
    else // written once, at its final size but for what the new documents add
        AnswerBuffer::makeRoom(m_out, body.size, m_room);
    std::vector<int> bufferOf(size_t(body.buffers.size()), -1);
    const std::vector<AnswerEntries::Entry>& entries = base.entries->entries;
    size_t i = 0;
    qsizetype j = 0;
    const DocumentStore::Visitor take = [this](const DocumentRow& row) {
        if (m_sharing)
            addShared(row);
        else
            add(row);
        return true;
    };
    while (i < entries.size() || j < changed.size()) {
        // With a, c, d in the base and b, c written since, a is taken over, b is read, c's old
        // entry is passed over and c read again, and d is taken over. If visit gives no row for a
        // path, nothing takes the old entry's place.
        if (j < changed.size() && (i == entries.size() || !before(entries[i].path, changed[j]))) {
            if (i < entries.size() && entries[i].path == changed[j])
                ++i;
            store.visit(changed[j], take);
            ++j;
        } else {
            if (sharing)
                share(body, entries[i], bufferOf);
            else
                copy(body, entries[i]);
            ++i;
        }
    }
    return true;
}

AnswerCache::Answer QueryAnswerWriter::finish()
{
    if (m_sharing && m_count > 0)
        return finishShared();
    // The merge may have left no document at all; startSharing cleared the bracket, so it is put
    // back for the plain ending.
    if (m_sharing)
        m_out = "[";
    if (m_count == 0)
        m_out.append("{\"readTime\":" + m_readTime + '}');
    m_out.append(']');
    AnswerBuffer::close(m_out);
    std::shared_ptr<const AnswerBody> body = AnswerBody::of(std::move(m_out));
    if (m_room)
        m_room->made(*body);
    return AnswerCache::Answer{std::move(body), std::move(m_entries)};
}

AnswerCache::Answer QueryAnswerWriter::finishShared()
{
    m_pieces.push_back(m_close);
    AnswerBuffer::close(m_out);
    m_buffers[0] = std::move(m_out);
    auto body = std::make_shared<AnswerBody>();
    // Pointers are taken only now that m_out has its final size and its slot. Moving the list of
    // buffers below hands over the byte arrays without moving their bytes, so the spans stay valid
    // while the body holds them.
    body->spans.reserve(m_pieces.size());
    for (const Piece& piece : m_pieces) {
        body->spans.push_back(AnswerBody::Span{m_buffers[piece.buffer].constData() + piece.begin, piece.size});
        body->size += piece.size;
    }
    body->buffers = std::move(m_buffers);
    if (m_room)
        m_room->made(*body);
    return AnswerCache::Answer{std::move(body), std::move(m_entries)};
}

AnswerCache::Answer QueryAnswerWriter::join(std::vector<QueryAnswerWriter>& parts, AnswerRoom* room)
{
    auto entries = std::make_shared<AnswerEntries>();
    auto body = std::make_shared<AnswerBody>();
    for (QueryAnswerWriter& part : parts) {
        // An empty part is left out before it gets a buffer number; otherwise two commas would
        // meet, or one would touch a bracket.
        if (part.m_count == 0)
            continue;
        AnswerBuffer::close(part.m_out);
        const int buffer = int(body->buffers.size());
        for (AnswerEntries::Entry& entry : part.m_entries->entries) {
            entry.buffer = buffer;
            entries->entries.push_back(std::move(entry));
        }
        entries->bytes += part.m_entries->bytes;
        body->buffers.append(std::move(part.m_out));
    }
    if (entries->entries.empty()) {
        std::shared_ptr<const AnswerBody> none = AnswerBody::of("[{\"readTime\":" + parts.front().m_readTime + "}]");
        if (room)
            room->made(*none);
        return AnswerCache::Answer{std::move(none), std::move(entries)};
    }
    // The brackets and the commas between the parts: the parts hold those between their own documents.
    const int glue = int(body->buffers.size());
    body->buffers.append(QByteArrayLiteral("[,]"));
    const char* marks = body->buffers[glue].constData();
    body->spans.reserve(2 * size_t(glue) + 1);
    // Three parts give 2 * 3 + 1 = 7 spans: bracket, part, comma, part, comma, part, bracket. Each
    // mark is a one-byte span into the one "[,]" buffer.
    for (int i = 0; i < glue; ++i) {
        body->spans.push_back(AnswerBody::Span{marks + (i == 0 ? 0 : 1), 1});
        body->spans.push_back(AnswerBody::Span{body->buffers[i].constData(), body->buffers[i].size()});
    }
    body->spans.push_back(AnswerBody::Span{marks + 2, 1});
    for (const AnswerBody::Span& span : body->spans)
        body->size += span.size;
    if (room)
        room->made(*body);
    return AnswerCache::Answer{std::move(body), std::move(entries)};
}
