#include "backend/rest_backend.h"

#include "backend/rest_auth.h"

RestBackend::RestBackend() : m_auth(new RestAuth(this)) {}

RestBackend& RestBackend::instance()
{
    // Never disposed: services and live lists may outlive any owner.
    static RestBackend* backend = new RestBackend();
    return *backend;
}

QCoro::Task<> RestBackend::init()
{
    return m_auth->restore();
}

void RestBackend::notifyChanged()
{
    Q_EMIT changes();
}
