#pragma once

#include "core/live_stream.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

// The live lists a page follows: each value (or failure, handed on as none)
// is applied at once, and the page is rebuilt once per turn of the event
// loop however many lists arrived in it. Destroying it ends every list.
class SorgentiLive : public QObject
{
    Q_OBJECT
public:
    // `area` prefixes the log line of a list that fails.
    SorgentiLive(QString area, std::function<void()> ricostruisci, QObject* parent = nullptr);
    ~SorgentiLive() override;

    // Follows `stream`: `applica` gets an optional value, none when the list failed.
    template <typename T, typename F> void segui(std::unique_ptr<LiveStream<T>> stream, F applica);
    // Sends every list's first read now rather than at the next turn: for a page that has
    // something to build before then, so that the reads are on their way meanwhile.
    void avvia();
    // True once every list followed has given its first value or failed.
    bool tutteArrivate() const { return m_arrivate == m_streams.size(); }
    void richiediRicostruzione();

private:
    void registra(std::unique_ptr<LiveStreamBase> stream) { m_streams.push_back(std::move(stream)); }
    void arrivata(bool& prima);
    void fallita(std::exception_ptr e);

    QString m_area;
    std::function<void()> m_ricostruisci;
    std::vector<std::unique_ptr<LiveStreamBase>> m_streams;
    size_t m_arrivate = 0;
    bool m_chiesta = false;
};

template <typename T, typename F> void SorgentiLive::segui(std::unique_ptr<LiveStream<T>> stream, F applica)
{
    // Shared by both callbacks: the first of them counts the list as arrived.
    auto prima = std::make_shared<bool>(true);
    stream->onError(this, [this, applica, prima](std::exception_ptr e) {
        fallita(e);
        applica(std::optional<T>());
        arrivata(*prima);
    });
    stream->onValue(this, [this, applica, prima](const T& v) {
        applica(std::optional<T>(v));
        arrivata(*prima);
    });
    registra(std::move(stream));
}
