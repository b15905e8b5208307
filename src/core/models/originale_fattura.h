#pragma once

#include "core/models/payload_fattura.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The original file of an invoice as the backend keeps it.
struct OriginaleFattura
{
    QByteArray bytes;
    QString contentType;

    // fattura_12_A.xml.p7m: the number made safe for a file name, the extension from the content type.
    QString nomeFile(const std::optional<QString>& numero) const;
};

// What an original-file request gives: either the file or a payload, never both.
struct EsitoOriginale
{
    std::optional<OriginaleFattura> file;
    std::optional<PayloadFattura> payload;
};
