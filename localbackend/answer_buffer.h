#pragma once

#include <QByteArray>

class AnswerRoom;

// The buffer an answer is written into. A large one grows by doubling and its
// new room is marked for huge pages: a year of invoices then faults in 2 MB at a
// time rather than 4 KB, and on this kind of machine each fault costs as much as
// copying tens of kilobytes.
namespace AnswerBuffer {

// At least `more` bytes free at the end of `out`, counted in `room` when given
// before they are taken (which may wait, or throw, as AnswerRoom::growBy does).
void makeRoom(QByteArray& out, qsizetype more, AnswerRoom* room = nullptr);
// The room left over given back, once the answer is whole.
void close(QByteArray& out);

} // namespace AnswerBuffer
