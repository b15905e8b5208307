/*
 * Runs a stream's loads one at a time. Both ways of starting reach startLoad(), and the launched
 * load must report to loadFinished(), which delivers the value, subscribes to changes after the
 * first one, and starts the next load if events are waiting.
 */
#include "core/live_stream.h"

#include "core/errors.h"

#include <QDebug>

LiveStreamBase::LiveStreamBase(Follow follow) : m_follow(std::move(follow)) {}

LiveStreamBase::~LiveStreamBase()
{
    cancel();
}

void LiveStreamBase::onError(QObject* context, std::function<void(std::exception_ptr)> fn)
{
    m_hasErrorContext = context != nullptr;
    m_errorContext = context;
    m_onError = std::move(fn);
    requestStart();
}

void LiveStreamBase::cancel()
{
    // A load already running is not stopped; loadFinished() drops its result on seeing this flag.
    m_done = true;
    m_pending = 0;
    QObject::disconnect(m_subscription);
}

void LiveStreamBase::requestStart()
{
    if (m_startRequested)
        return;
    m_startRequested = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // startNow() may have started the stream while this call was queued.
            if (!m_started)
                startLoad();
        },
        Qt::QueuedConnection);
}

void LiveStreamBase::startNow()
{
    m_startRequested = true;
    if (!m_started)
        startLoad();
}

void LiveStreamBase::startLoad()
{
    if (m_done)
        return;
    m_started = true;
    m_loading = true;
    launchLoad();
}

void LiveStreamBase::onChange()
{
    if (m_done)
        return;
    if (m_loading)
        ++m_pending;
    else
        startLoad();
}

void LiveStreamBase::loadFinished(std::exception_ptr error, const std::function<void()>& deliver)
{
    m_loading = false;
    if (m_done)
        return;
    if (error) {
        cancel();
        if (m_onError && (!m_hasErrorContext || m_errorContext))
            m_onError(error);
        else if (!m_onError)
            qWarning().noquote() << "[live] list ended:" << errorText(error);
        return;
    }
    // The listener may destroy or cancel the stream, so members are touched again only after this
    // pointer is checked.
    const QPointer<LiveStreamBase> self(this);
    deliver();
    if (!self || m_done)
        return;
    if (!m_follow) {
        cancel();
        return;
    }
    // Events before the first value are not seen: the subscription starts here.
    if (!m_subscription)
        m_subscription = m_follow(this);
    // Each waiting event gets its own load: three during one load mean three more.
    if (m_pending > 0) {
        --m_pending;
        startLoad();
    }
}
