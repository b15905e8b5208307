/*
 * Names the counter documents of the numbering series, reads the last number from a counter map
 * and builds the map that records a new one. Nothing here fetches, writes or increments: the
 * caller loads the map and passes datiContatore the number to store.
 */
#include "core/models/contatore_serie.h"

#include "core/models/map_read.h"

namespace ContatoreSerie {

QString serieDocId(const QString& serie, int anno)
{
    // Series "A" in 2025 gives "A_2025", so each year has a document of its own.
    return serie + u'_' + QString::number(anno);
}

QString metaSeriePath(const QString& uid, const QString& serie, int anno)
{
    return QStringLiteral("users/") + uid + QStringLiteral("/meta/") + serieDocId(serie, anno);
}

QString metaLegacyPath(const QString& uid, const QString& serie)
{
    return QStringLiteral("users/") + uid + QStringLiteral("/meta/") + serie;
}

qint64 progressivoDa(const std::optional<ValueMap>& contatore, int anno)
{
    if (!contatore)
        return 0;
    const Value annoStored = contatore->value(u"anno");
    // A map without a year counts for whichever year is asked. One marked 2024 gives 0 when asked
    // for 2025, so last year's number is not carried over.
    if (!annoStored.isNull()) {
        if (!annoStored.isNumber())
            MapRead::fail(u"anno", annoStored, "number");
        if (annoStored.toInt() != anno)
            return 0;
    }
    return MapRead::whole(*contatore, u"progressivo", 0);
}

ValueMap datiContatore(qint64 progressivo, int anno)
{
    ValueMap m;
    m.append(QStringLiteral("progressivo"), progressivo);
    m.append(QStringLiteral("anno"), anno);
    m.append(QStringLiteral("updatedAt"), RestServerTime{});
    return m;
}

} // namespace ContatoreSerie
