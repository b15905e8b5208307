/*
 * Wraps a byte array as a shared answer body, and flattens or measures bodies whose spans point
 * into several buffers.
 */
#include "localbackend/answer_body.h"

#include <cstring>

std::shared_ptr<const AnswerBody> AnswerBody::of(QByteArray bytes)
{
    auto body = std::make_shared<AnswerBody>();
    body->size = bytes.size();
    if (!bytes.isEmpty())
        body->spans.push_back(Span{bytes.constData(), bytes.size()});
    // Moving hands over the same storage, so the span's pointer stays good.
    body->buffers.append(std::move(bytes));
    return body;
}

QByteArray AnswerBody::joined() const
{
    // The size test rules out a span covering only part of its buffer.
    if (spans.size() == 1 && buffers.size() == 1 && buffers.first().size() == size)
        return buffers.first();
    QByteArray out(size, Qt::Uninitialized);
    char* at = out.data();
    for (const Span& span : spans) {
        std::memcpy(at, span.data, size_t(span.size));
        at += span.size;
    }
    return out;
}

qsizetype AnswerBody::bufferBytes() const
{
    qsizetype total = 0;
    for (const QByteArray& buffer : buffers)
        total += buffer.size();
    return total;
}
