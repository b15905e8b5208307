#pragma once

#include "core/live_stream.h"
#include "core/models/profilo_fiscale.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

// The one store of the user's fiscal profile: the map `profilo` of users/{uid}.
// The profile last read is held for its user: a live list answers with it at
// once and reads it again behind, and hears of it only if it changed. A write
// of the user document (ours or a server function's) lets it go before anyone
// reads again, and so does a change of user.
class ProfiloService
{
public:
    static ProfiloService& instance();

    // None when there is no document or no `profilo` map; every failure reaches the caller.
    QCoro::Task<std::optional<ProfiloFiscale>> loadOrThrow();
    // The same read; every failure gives none.
    QCoro::Task<std::optional<ProfiloFiscale>> load();
    // Read again after every local write; one failed read ends it (a read behind the held
    // profile that fails leaves the list as it is).
    std::unique_ptr<LiveStream<std::optional<ProfiloFiscale>>> watch();
    // The profile held for the signed-in user (the inner none: the user has none), or none
    // when nothing is held (not read yet, or written since).
    std::optional<std::optional<ProfiloFiscale>> tenuto() const;
    // Replaces the whole `profilo` map and keeps every other field of the user document.
    QCoro::Task<> salva(ProfiloFiscale profilo);

private:
    ProfiloService();
    struct Tenuto
    {
        QString uid;
        std::optional<ProfiloFiscale> profilo;
    };
    // The read, held for its user unless the document was written meanwhile.
    QCoro::Task<std::optional<ProfiloFiscale>> leggiETieni();
    // The read behind a held answer: the lists hear again only of a profile that changed.
    QCoro::Task<> rileggiDietro();
    void lascia();

    std::optional<Tenuto> m_tenuto;
    quint64 m_generazione = 0; // moved on by each let-go: a read begun before it keeps nothing
    bool m_rilegge = false;
    bool m_appenaLetto = false; // the lists load what a read behind has just brought
    QList<QPointer<LiveStreamBase>> m_liste;
    QObject m_contesto;
};
