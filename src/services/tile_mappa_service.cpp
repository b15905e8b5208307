/*
 * Downloads one map tile with a QNetworkRequest and decodes it in the coroutine after the reply
 * has finished. A bad address, a failed transfer, a status other than 200 and undecodable bytes
 * all end in TileErrore, so a returned image has been decoded successfully.
 */
#include "services/tile_mappa_service.h"

#include "backend/rest_http.h"
#include "config/impostazioni_mappa.h"
#include "core/errors.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QCoroNetworkReply>

#include <memory>

namespace {

constexpr int kAttesaTileMs = 10000;

class TileErrore : public BrivanaError
{
public:
    using BrivanaError::BrivanaError;
    QString typeName() const override { return QStringLiteral("TileErrore"); }
};

} // namespace

TileMappaService& TileMappaService::instance()
{
    static TileMappaService service;
    return service;
}

bool TileMappaService::disponibile() const
{
    return !ImpostazioniMappa::current().tileHost.trimmed().isEmpty();
}

QCoro::Task<QImage> TileMappaService::tile(int z, int x, int y)
{
    const ImpostazioniMappa impostazioni = ImpostazioniMappa::current();
    const QUrl url(impostazioni.indirizzoTile(z, x, y));
    if (!url.isValid() || !(url.scheme() == u"https" || url.scheme() == u"http"))
        throw TileErrore(QStringLiteral("indirizzo dei tile non valido"));
    QNetworkRequest richiesta(url);
    richiesta.setHeader(QNetworkRequest::UserAgentHeader, impostazioni.userAgent());
    // Qt measures this as time without any bytes moving, so a slow tile that keeps arriving is not
    // cut off.
    richiesta.setTransferTimeout(kAttesaTileMs);
    // get() leaves the reply for its caller to delete; the pointer covers the throws below as well
    // as the return.
    std::unique_ptr<QNetworkReply> risposta(RestHttp::network().get(richiesta));
    co_await risposta.get();
    const int stato = risposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Both tests count: a 204 is no error to Qt yet brings no tile, and without an HTTP answer the
    // attribute is missing and reads as 0.
    if (risposta->error() != QNetworkReply::NoError || stato != 200) {
        qDebug().noquote() << "[mappa] tile" << z << x << y << "non scaricato:" << risposta->errorString();
        throw TileErrore(risposta->errorString());
    }
    const QByteArray dati = risposta->isOpen() ? risposta->readAll() : QByteArray();
    QImage img;
    if (!img.loadFromData(dati))
        throw TileErrore(QStringLiteral("tile non leggibile"));
    co_return img;
}
