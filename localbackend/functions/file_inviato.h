#pragma once

#include "core/value.h"

#include <QByteArray>
#include <QString>

// The file of a reading request (parseF24, parseVisura, parseFattura, …),
// checked the same way by every reader of the local backend.
namespace FileInviato {

// `dataBase64` decoded strictly; INVALID_ARGUMENT when it is empty or not base64.
QByteArray contenuto(const ValueMap& args);

// `mimeType` when it is a PDF or a photo (PNG, JPEG, WEBP); INVALID_ARGUMENT otherwise.
QString tipoPdfOFoto(const ValueMap& args);

} // namespace FileInviato
