/*
 * Fetches one map tile and returns it decoded, with the settings read anew at each call. The
 * answer callback fills a shared image, which the coroutine looks at only once the send has
 * finished. A bad address, a status other than 200 and an unreadable body become TileErrore;
 * whatever RestHttp::send throws passes through unchanged.
 */
#include "services/situazione/tile_mappa_service.h"

#include "backend/rest_http.h"
#include "config/impostazioni_mappa.h"
#include "core/errors.h"

#include <QDebug>
#include <QUrl>

#include <chrono>
#include <memory>
#include <utility>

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
    RestRequest richiesta;
    richiesta.method = "GET";
    richiesta.url = QUrl(impostazioni.indirizzoTile(z, x, y));
    // An address without a scheme, or with another one such as file, is refused before any request
    // goes out.
    if (!richiesta.url.isValid() || !(richiesta.url.scheme() == u"https" || richiesta.url.scheme() == u"http"))
        throw TileErrore(QStringLiteral("indirizzo dei tile non valido"));
    richiesta.contentType.clear();
    richiesta.headers.append(std::make_pair(QByteArrayLiteral("User-Agent"), impostazioni.userAgent()));
    richiesta.timeout = std::chrono::milliseconds(kAttesaTileMs);
    // Decoded on the network thread: a screenful of tiles would otherwise stall the map.
    auto img = std::make_shared<QImage>();
    // The callback holds its own reference to the image, so the buffer does not depend on the
    // coroutine's frame. Any status but 200 leaves it null.
    richiesta.onAnswer = [img](RestResponse& r) {
        if (r.status == 200)
            img->loadFromData(r.body);
    };
    const RestResponse risposta = co_await RestHttp::send(std::move(richiesta));
    if (risposta.status != 200) {
        qDebug().noquote() << "[mappa] tile" << z << x << y << "non scaricato: stato" << risposta.status;
        throw TileErrore(QStringLiteral("tile non disponibile (stato %1)").arg(risposta.status));
    }
    // The callback drops the result of loadFromData, so a 200 with an undecodable body shows only
    // as a null image here.
    if (img->isNull())
        throw TileErrore(QStringLiteral("tile non leggibile"));
    QImage letta = std::move(*img);
    co_return letta;
}
