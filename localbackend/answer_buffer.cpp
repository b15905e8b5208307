#include "localbackend/answer_buffer.h"

#include "localbackend/answer_budget.h"

#include <sys/mman.h>

namespace {

constexpr quintptr hugePage = 2 * 1024 * 1024;
// Smaller answers stay in the heap's own pages.
constexpr qsizetype largeBytes = 4 * hugePage;

} // namespace

void AnswerBuffer::makeRoom(QByteArray& out, qsizetype more, AnswerRoom* room)
{
    if (out.capacity() - out.size() >= more)
        return;
    const qsizetype wanted = qMax(2 * out.capacity(), out.size() + more);
    // Counted as what this buffer adds: the parts of one answer each grow their own.
    if (room)
        room->growBy(wanted - out.capacity());
    out.reserve(wanted);
    if (out.capacity() < largeBytes)
        return;
    // Only what no byte has touched yet: the pages written so far stay as they are.
    const quintptr start = quintptr(out.constData());
    const quintptr from = (start + quintptr(out.size()) + hugePage - 1) & ~(hugePage - 1);
    const quintptr to = (start + quintptr(out.capacity())) & ~(hugePage - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

void AnswerBuffer::close(QByteArray& out)
{
    if (out.capacity() >= largeBytes)
        out.squeeze();
}
