/*
 * Ties a live list to RestBackend::changes, so a write that touches what the list reads reaches
 * its onChange().
 */
#include "backend/rest_stream.h"

#include "backend/rest_backend.h"

LiveStreamBase::Follow restChanges(QStringList reads)
{
    return [reads = std::move(reads)](LiveStreamBase* stream) {
        // The stream is also the context object: Qt ends the connection when it is destroyed, so
        // the captured pointer is not used after that.
        return QObject::connect(&RestBackend::instance(), &RestBackend::changes, stream,
                                [stream, reads](const QStringList& written) {
                                    if (RestBackend::touches(reads, written))
                                        stream->onChange();
                                });
    };
}

QString restUserPath(const QString& rest)
{
    return QStringLiteral("users/*/") + rest;
}
