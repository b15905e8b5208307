/*
 * Counts each list's first arrival, value or failure, and folds rebuild requests into one queued
 * call, with m_chiesta marking that one is pending.
 */
#include "screens/comuni/sorgenti_live.h"

#include "core/errors.h"

#include <QDebug>

SorgentiLive::SorgentiLive(QString area, std::function<void()> ricostruisci, QObject* parent)
    : QObject(parent), m_area(std::move(area)), m_ricostruisci(std::move(ricostruisci))
{}

SorgentiLive::~SorgentiLive() = default;

void SorgentiLive::avvia()
{
    for (const std::unique_ptr<LiveStreamBase>& s : m_streams)
        s->startNow();
}

void SorgentiLive::arrivata(bool& prima)
{
    if (prima) {
        prima = false;
        ++m_arrivate;
    }
    richiediRicostruzione();
}

void SorgentiLive::fallita(std::exception_ptr e)
{
    qWarning().noquote() << QStringLiteral("[%1] lista non letta:").arg(m_area) << errorText(e);
}

void SorgentiLive::richiediRicostruzione()
{
    if (m_chiesta)
        return;
    m_chiesta = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the rebuild, so a request made during it queues another. Being tied
            // to this object, the call is dropped if the object is destroyed first.
            m_chiesta = false;
            m_ricostruisci();
        },
        Qt::QueuedConnection);
}
