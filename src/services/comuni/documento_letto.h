#pragma once

#include "services/comuni/picked_doc.h"

#include "core/value.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QCoroTask>

#include <optional>

// What the three AI readers share: the file dialog, the call of the reading
// function and the strict reading of its answer.
namespace DocumentoLetto {

// One open dialog for a single file; nothing when it is closed without one.
std::optional<QString> scegliFile(const QString& title, const QStringList& filters);
// The whole file; a file that cannot be read reaches the caller as a failure.
QByteArray leggiFile(const QString& path);
// The dialog, the file read whole, its extension and the type `mimeTypePer` gives for it.
std::optional<PickedDoc> scegliDocumento(const QString& title, const QString& filter,
                                         QString (*mimeTypePer)(const QString& extension));

// Sends dataBase64 and mimeType to the function; the answer must be a map with text keys.
QCoro::Task<ValueMap> analizza(QString function, PickedDoc doc);

// A number key: absent or null gives nothing, a number gives a real, anything else fails the reading.
std::optional<double> leggiNumero(const ValueMap& m, QStringView key);
// A key read as its text form; absent or null gives nothing.
std::optional<QString> leggiTesto(const ValueMap& m, QStringView key);
// A key's text parsed as an ISO 8601 date or date-time; what does not parse gives nothing.
std::optional<QDateTime> leggiData(const ValueMap& m, QStringView key);
// The text with every character that is not a decimal digit removed.
QString soloCifre(const QString& text);

} // namespace DocumentoLetto
