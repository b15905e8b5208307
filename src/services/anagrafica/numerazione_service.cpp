/*
 * Hands out progressive numbers per user, series and year from a counter document that holds the
 * last number taken. A proposal is that number plus one and writes nothing; riserva moves the
 * counter forward with a versioned write, and restituisciNumero moves it back with the precedente
 * that riserva returned. Both rely on DocumentoVersionato to notice a change between their read
 * and their write, while impostaProgressivo sets the current year's counter outright.
 */
#include "services/anagrafica/numerazione_service.h"

#include "backend/rest_backend.h"
#include "core/models/contatore_serie.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "services/anagrafica/documento_versionato.h"
#include "services/comuni/utente_corrente.h"

#include <QDebug>

namespace {
int annoCorrente()
{
    return Platform::clock().now().date().year();
}
} // namespace

NumerazioneService& NumerazioneService::instance()
{
    static NumerazioneService service;
    return service;
}

QCoro::Task<qint64> NumerazioneService::leggiProgressivo(QString uid, QString serie, int anno)
{
    const RestFirestore db = RestBackend::instance().db();
    std::optional<ValueMap> doc = co_await db.getDoc(ContatoreSerie::metaSeriePath(uid, serie, anno));
    // The legacy path carries no year, which is why progressivoDa is given the year along with the
    // document.
    if (!doc)
        doc = co_await db.getDoc(ContatoreSerie::metaLegacyPath(uid, serie));
    co_return ContatoreSerie::progressivoDa(doc, anno);
}

QCoro::Task<qint64> NumerazioneService::prossimoNumeroProposto(int anno, QString serie)
{
    const std::optional<QString> u = UtenteCorrente::uid();
    if (!u)
        co_return 1;
    co_return co_await leggiProgressivo(*u, serie, anno) + 1;
}

QCoro::Task<qint64> NumerazioneService::ultimoProgressivo(QString serie)
{
    const std::optional<QString> u = UtenteCorrente::uid();
    if (!u)
        co_return 0;
    co_return co_await leggiProgressivo(*u, serie, annoCorrente());
}

// A read followed by a write that only lands if the counter is still the one
// read: two windows reserving at once never get the same number; the loser reads again.
QCoro::Task<qint64> NumerazioneService::riservaNumero(qint64 voluto, int anno, QString serie)
{
    const Riserva r = co_await riserva(voluto, anno, std::move(serie));
    co_return r.numero;
}

QCoro::Task<NumerazioneService::Riserva> NumerazioneService::riserva(qint64 voluto, int anno, QString serie)
{
    // Requests below 1 are raised to 1: signed out, a request for 0 yields numero 1 and precedente
    // 0.
    const qint64 n = std::max<qint64>(voluto, 1);
    const std::optional<QString> u = UtenteCorrente::uid();
    if (!u)
        co_return Riserva{n, n - 1};
    const QString path = ContatoreSerie::metaSeriePath(*u, serie, anno);
    for (int tentativo = 1; tentativo <= kTentativiRiserva; ++tentativo) {
        const DocumentoVersionato letto = co_await DocumentoVersionato::leggi(path);
        std::optional<ValueMap> contatore = letto.dati;
        // The legacy counter supplies just the starting figure. letto.versione stays empty in this
        // case, so the write below still requires that nobody has created the year's own document
        // in the meantime.
        if (!contatore)
            contatore = co_await RestBackend::instance().db().getDoc(ContatoreSerie::metaLegacyPath(*u, serie));
        const qint64 precedente = ContatoreSerie::progressivoDa(contatore, anno);
        // The number asked for is a minimum. With precedente 7, asking for 5 reserves 8, while
        // asking for 12 reserves 12 and skips 8 to 11.
        const qint64 riservato = std::max(n, precedente + 1);
        const bool scritto = co_await DocumentoVersionato::scriviSeInvariato(
            path, ContatoreSerie::datiContatore(riservato, anno), letto.versione);
        if (scritto)
            co_return Riserva{riservato, precedente};
        qDebug().noquote() << "[numerazione]" << serie << anno << "contatore cambiato durante la riserva, tentativo"
                           << tentativo;
    }
    // Reached after kTentativiRiserva lost races in a row; a failed read or write leaves the loop
    // at once with its own exception.
    throw NumerazioneContesaException(
        QStringLiteral("La numerazione è stata aggiornata da un'altra finestra più volte di seguito: riprova."));
}

// Compare-and-set on the counter's version: between the read and the write
// another window may reserve, and then the write does not land.
QCoro::Task<NumerazioneService::Restituzione> NumerazioneService::restituisciNumero(Riserva r, int anno, QString serie)
{
    const std::optional<QString> u = UtenteCorrente::uid();
    if (!u)
        co_return Restituzione{};
    const QString path = ContatoreSerie::metaSeriePath(*u, serie, anno);
    const DocumentoVersionato letto = co_await DocumentoVersionato::leggi(path);
    const qint64 attuale = ContatoreSerie::progressivoDa(letto.dati, anno);
    // For a Riserva of 8 after 7 the counter must still read 8. If it already reads 9, it stays
    // there and the caller gets 9 back as contatore.
    if (!letto.dati || attuale != r.numero)
        co_return Restituzione{false, attuale};
    // The counter goes back to precedente, not to numero minus one: a reservation that jumped from
    // 7 to 12 returns to 7.
    const bool scritto = co_await DocumentoVersionato::scriviSeInvariato(
        path, ContatoreSerie::datiContatore(r.precedente, anno), letto.versione);
    if (scritto) {
        qInfo().noquote() << "[numerazione]" << serie << anno << "numero" << r.numero << "restituito";
        co_return Restituzione{true, r.precedente};
    }
    // Changed since the read: someone reserved after us; that counter stays.
    const DocumentoVersionato ora = co_await DocumentoVersionato::leggi(path);
    co_return Restituzione{false, ContatoreSerie::progressivoDa(ora.dati, anno)};
}

QCoro::Task<> NumerazioneService::impostaProgressivo(qint64 numero, QString serie)
{
    const std::optional<QString> u = UtenteCorrente::uid();
    if (!u)
        co_return;
    // Taken once, so that the path and the content name the same year.
    const int anno = annoCorrente();
    co_await RestBackend::instance().db().setDoc(ContatoreSerie::metaSeriePath(*u, serie, anno),
                                                 ContatoreSerie::datiContatore(numero, anno), true);
}
