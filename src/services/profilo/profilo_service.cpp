/*
 * Reads and writes the signed-in user's fiscal profile and holds the last one read. A read goes
 * through leggi to leggiETieni, which stores the result in m_tenuto only if the user and the
 * generation counter are still those it began with. watch answers from m_tenuto when it can and
 * starts rileggiDietro, which calls the lists back only if the fresh read differs. The
 * constructor's two connections empty m_tenuto when the held user's document is written or the
 * user changes.
 */
#include "services/profilo/profilo_service.h"

#include "backend/rest_backend.h"
#include "backend/rest_exceptions.h"
#include "backend/rest_auth.h"
#include "backend/rest_stream.h"
#include "core/errors.h"
#include "services/accesso/auth_service.h"

#include <QDebug>

namespace {

// Without a session nothing is sent: the read and the write fail with NO_SESSION.
QString restPath()
{
    const std::optional<QString> uid = AuthService::instance().uid();
    if (!uid)
        throw RestAuthException(QStringLiteral("NO_SESSION"));
    return QStringLiteral("users/") + *uid;
}

// Wraps a profile already in memory as a task, so that watch returns one type on both of its
// paths. The parameter is by value, so the task owns its copy.
QCoro::Task<std::optional<ProfiloFiscale>> subito(std::optional<ProfiloFiscale> p)
{
    co_return p;
}

QCoro::Task<std::optional<ProfiloFiscale>> leggi()
{
    const QString path = restPath();
    const std::optional<ValueMap> doc = co_await RestBackend::instance().db().getDoc(path);
    if (!doc)
        co_return std::nullopt;
    const Value profilo = doc->value(u"profilo");
    if (!profilo.isMap())
        co_return std::nullopt;
    co_return ProfiloFiscale::fromMap(profilo.toMap());
}

} // namespace

ProfiloService& ProfiloService::instance()
{
    static ProfiloService service;
    return service;
}

ProfiloService::ProfiloService()
{
    RestBackend& b = RestBackend::instance();
    // Heard before any list of the profile hears it: they were all made after this.
    QObject::connect(&b, &RestBackend::changes, &m_contesto, [this](const QStringList& paths) {
        if (m_tenuto && RestBackend::touches({QStringLiteral("users/") + m_tenuto->uid}, paths))
            lascia();
    });
    // Signing out gives no uid, which also differs from the held one; a repeated signal for the
    // same user keeps the profile.
    QObject::connect(&b.auth(), &RestAuth::authState, &m_contesto, [this](const std::optional<QString>& uid) {
        if (m_tenuto && uid != m_tenuto->uid)
            lascia();
    });
}

void ProfiloService::lascia()
{
    m_tenuto.reset();
    ++m_generazione;
}

QCoro::Task<std::optional<ProfiloFiscale>> ProfiloService::leggiETieni()
{
    const quint64 generazione = m_generazione;
    const std::optional<QString> uid = AuthService::instance().uid();
    std::optional<ProfiloFiscale> p = co_await leggi();
    // Things may have moved during the await: a read begun at generation 3 that ends at 4 is still
    // returned to its caller but not held. A user without a profile is held too, as an inner none.
    if (uid && uid == AuthService::instance().uid() && generazione == m_generazione)
        m_tenuto = Tenuto{*uid, p};
    co_return p;
}

QCoro::Task<> ProfiloService::rileggiDietro()
{
    // One read behind at a time. The flag must come down on success and on failure alike, or no
    // later one would start.
    if (m_rilegge)
        co_return;
    m_rilegge = true;
    // Copied before the read, because leggiETieni overwrites m_tenuto.
    const std::optional<ProfiloFiscale> prima = m_tenuto ? m_tenuto->profilo : std::nullopt;
    const bool tenuto = m_tenuto.has_value();
    try {
        const std::optional<ProfiloFiscale> ora = co_await leggiETieni();
        m_rilegge = false;
        if (tenuto && ora != prima && m_tenuto) {
            // What they load now is this read: none of them reads it again behind.
            m_appenaLetto = true;
            m_liste.removeIf([](const QPointer<LiveStreamBase>& l) { return l.isNull(); });
            const QList<QPointer<LiveStreamBase>> liste = m_liste;
            for (const QPointer<LiveStreamBase>& l : liste)
                if (l)
                    l->onChange();
            // Lowered through the event queue rather than at once, so the flag is still up for
            // loads that start before control returns to the event loop.
            QMetaObject::invokeMethod(
                &m_contesto, [this] { m_appenaLetto = false; }, Qt::QueuedConnection);
        }
    } catch (const std::exception& e) {
        m_rilegge = false;
        qDebug().noquote() << "[profilo] rilettura non riuscita: " + errorText(e);
    }
}

QCoro::Task<std::optional<ProfiloFiscale>> ProfiloService::loadOrThrow()
{
    return leggiETieni();
}

QCoro::Task<std::optional<ProfiloFiscale>> ProfiloService::load()
{
    try {
        // Awaited inside the try: returning the task unawaited would let its failure pass this
        // catch by.
        co_return co_await leggiETieni();
    } catch (const std::exception& e) {
        qDebug().noquote() << "[profilo] lettura non riuscita: " + errorText(e);
        co_return std::nullopt;
    }
}

std::optional<std::optional<ProfiloFiscale>> ProfiloService::tenuto() const
{
    if (m_tenuto && m_tenuto->uid == AuthService::instance().uid())
        return m_tenuto->profilo;
    return std::nullopt;
}

std::unique_ptr<LiveStream<std::optional<ProfiloFiscale>>> ProfiloService::watch()
{
    LiveStreamBase::Follow scritture = restChanges({QStringLiteral("users/*")});
    return std::make_unique<LiveStream<std::optional<ProfiloFiscale>>>(
        [this]() -> QCoro::Task<std::optional<ProfiloFiscale>> {
            if (m_tenuto && m_tenuto->uid == AuthService::instance().uid()) {
                // Not awaited: the list gets the held profile now, and rileggiDietro catches its
                // own failures.
                if (!m_appenaLetto)
                    rileggiDietro();
                return subito(m_tenuto->profilo);
            }
            return leggiETieni();
        },
        [this, scritture = std::move(scritture)](LiveStreamBase* lista) {
            m_liste.append(lista);
            return scritture(lista);
        });
}

QCoro::Task<> ProfiloService::salva(ProfiloFiscale profilo)
{
    const QString path = restPath();
    co_await RestBackend::instance().db().setDoc(path, profilo.toMap(), true);
}
