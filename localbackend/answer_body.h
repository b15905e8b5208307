#pragma once

#include <QByteArray>
#include <QList>

#include <memory>
#include <vector>

// An answer's bytes as a row of spans over a few shared buffers. An answer made
// from the one before it points at that one's bytes for every document not
// written since instead of copying them: only its own new bytes take memory,
// and those still being sent to other clients are not made again.
struct AnswerBody
{
    struct Span
    {
        const char* data = nullptr;
        qsizetype size = 0;
    };
    // What the spans point into: held, and never changed once pointed at.
    QList<QByteArray> buffers;
    std::vector<Span> spans;
    qsizetype size = 0;

    // One buffer sent whole.
    static std::shared_ptr<const AnswerBody> of(QByteArray bytes);
    // The bytes in one buffer: the buffer itself when it is the only span.
    QByteArray joined() const;
    // What the buffers take, whoever else shares them.
    qsizetype bufferBytes() const;
};
