#pragma once

#include "core/value.h"

#include <QString>
#include <optional>

// The counter documents of the numbering series, users/{uid}/meta/{serie}_{anno},
// and the legacy users/{uid}/meta/{serie} that is only read.
namespace ContatoreSerie {

QString serieDocId(const QString& serie, int anno);
QString metaSeriePath(const QString& uid, const QString& serie, int anno);
QString metaLegacyPath(const QString& uid, const QString& serie);
// The last number a counter map holds for `anno`: 0 without a map or when it belongs to
// another year. A progressivo or anno that is not a number throws RecordTypeError.
qint64 progressivoDa(const std::optional<ValueMap>& contatore, int anno);
ValueMap datiContatore(qint64 progressivo, int anno);

} // namespace ContatoreSerie
