#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

// What LiveStream<T> shares whatever T is: the start, the queue of change
// events that arrive while a load runs, the end on failure or cancellation.
// It knows nothing of where the change events come from: whoever makes the
// stream says how to follow them.
class LiveStreamBase : public QObject
{
    Q_OBJECT
public:
    // Connects the stream's onChange to the change events; empty for a stream
    // that ends after its first value.
    using Follow = std::function<QMetaObject::Connection(LiveStreamBase* stream)>;

    ~LiveStreamBase() override;

    // Called with the loader's failure; the stream has ended then. Starts the stream.
    void onError(QObject* context, std::function<void(std::exception_ptr)> fn);
    // Ends the stream: no further loads or values.
    void cancel();
    bool isDone() const { return m_done; }
    // One change event: loads again, after the load that runs.
    void onChange();
    // Starts at once instead of at the next turn: for a caller that has attached all its callbacks.
    void startNow();

protected:
    explicit LiveStreamBase(Follow follow);
    // Starts at the next turn of the event loop, so every callback is attached by then.
    void requestStart();
    virtual void launchLoad() = 0;
    // `deliver` hands the value to the listener; it may destroy the stream.
    void loadFinished(std::exception_ptr error, const std::function<void()>& deliver);

private:
    void startLoad();

    Follow m_follow;
    bool m_startRequested = false;
    bool m_started = false;
    bool m_loading = false;
    bool m_done = false;
    int m_pending = 0;
    QMetaObject::Connection m_subscription;
    bool m_hasErrorContext = false;
    QPointer<QObject> m_errorContext;
    std::function<void(std::exception_ptr)> m_onError;
};

// A list that stays current: the loader runs when the stream starts and again
// after every local change event, one run at a time, values in event order.
// Destroying the stream cancels it.
template <typename T> class LiveStream : public LiveStreamBase
{
public:
    using Loader = std::function<QCoro::Task<T>()>;

    explicit LiveStream(Loader loader, Follow follow = {})
        : LiveStreamBase(std::move(follow)), m_loader(std::move(loader))
    {}

    // One value and nothing more (the stream of a signed-out user).
    static std::unique_ptr<LiveStream> once(T value);

    // Called with every value. Starts the stream.
    void onValue(QObject* context, std::function<void(const T&)> fn);

private:
    void launchLoad() override { run(QPointer<LiveStream>(this), m_loader); }
    static QCoro::Task<> run(QPointer<LiveStream> self, Loader loader);

    Loader m_loader;
    bool m_hasValueContext = false;
    QPointer<QObject> m_valueContext;
    std::function<void(const T&)> m_onValue;
};

template <typename T> std::unique_ptr<LiveStream<T>> LiveStream<T>::once(T value)
{
    return std::make_unique<LiveStream>([value]() -> QCoro::Task<T> { co_return T(value); });
}

template <typename T> void LiveStream<T>::onValue(QObject* context, std::function<void(const T&)> fn)
{
    m_hasValueContext = context != nullptr;
    m_valueContext = context;
    m_onValue = std::move(fn);
    requestStart();
}

template <typename T> QCoro::Task<> LiveStream<T>::run(QPointer<LiveStream> self, Loader loader)
{
    std::optional<T> value;
    std::exception_ptr error;
    try {
        value.emplace(co_await loader());
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    LiveStream* s = self.data();
    s->loadFinished(error, [s, &value] {
        if (s->m_onValue && (!s->m_hasValueContext || s->m_valueContext))
            s->m_onValue(*value);
    });
}
