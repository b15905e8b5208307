#include "backend/rest_stream.h"

#include "backend/rest_backend.h"

LiveStreamBase::Follow restChanges()
{
    return [](LiveStreamBase* stream) {
        return QObject::connect(&RestBackend::instance(), &RestBackend::changes, stream, &LiveStreamBase::onChange);
    };
}
