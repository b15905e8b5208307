#pragma once

#include <QByteArray>
#include <QImage>
#include <QCoroTask>

// Background tiles of the analysis map, fetched through the REST client at the
// addresses and with the User-Agent of ImpostazioniMappa.
class TileMappaService
{
public:
    static TileMappaService& instance();

    // The decoded tile; throws when it cannot be fetched or is no image.
    QCoro::Task<QImage> tile(int z, int x, int y);
    // False when no tile host is set: the map then draws no tiles at all.
    bool disponibile() const;

private:
    TileMappaService() = default;
};
