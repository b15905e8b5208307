#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

// What LiveStream<T> shares whatever T is: the start, the queue of change
// events that arrive while a load runs, the end on failure or cancellation.
class LiveStreamBase : public QObject
{
    Q_OBJECT
public:
    ~LiveStreamBase() override;

    // Called with the loader's failure; the stream has ended then. Starts the stream.
    void onError(QObject* context, std::function<void(std::exception_ptr)> fn);
    // Ends the stream: no further loads or values.
    void cancel();
    bool isDone() const { return m_done; }

protected:
    explicit LiveStreamBase(bool followChanges);
    // Starts at the next turn of the event loop, so every callback is attached by then.
    void requestStart();
    virtual void launchLoad() = 0;
    // `deliver` hands the value to the listener; it may destroy the stream.
    void loadFinished(std::exception_ptr error, const std::function<void()>& deliver);

private:
    void startLoad();
    void onChange();

    bool m_followChanges;
    bool m_startRequested = false;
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
template <typename T>
class LiveStream : public LiveStreamBase
{
public:
    using Loader = std::function<QCoro::Task<T>()>;

    explicit LiveStream(Loader loader, bool followChanges = true)
        : LiveStreamBase(followChanges), m_loader(std::move(loader)) {}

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

template <typename T>
std::unique_ptr<LiveStream<T>> LiveStream<T>::once(T value)
{
    return std::make_unique<LiveStream>([value]() -> QCoro::Task<T> { co_return T(value); }, false);
}

template <typename T>
void LiveStream<T>::onValue(QObject* context, std::function<void(const T&)> fn)
{
    m_hasValueContext = context != nullptr;
    m_valueContext = context;
    m_onValue = std::move(fn);
    requestStart();
}

template <typename T>
QCoro::Task<> LiveStream<T>::run(QPointer<LiveStream> self, Loader loader)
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

// A live stream over a loader (any callable giving a QCoro::Task<T>).
template <typename T, typename F>
std::unique_ptr<LiveStream<T>> restStream(F&& loader)
{
    return std::make_unique<LiveStream<T>>(typename LiveStream<T>::Loader(std::forward<F>(loader)));
}

template <typename F>
auto restStream(F&& loader)
{
    using T = typename std::invoke_result_t<std::decay_t<F>&>::value_type;
    return restStream<T>(std::forward<F>(loader));
}
