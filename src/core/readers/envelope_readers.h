#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// The wrappers an invoice file travels in. Every input is untrusted: each
// reader gives nothing rather than a partial result.
namespace EnvelopeReaders {

// The signed content of a CMS / PKCS#7 envelope in DER, chunked content read
// whole. The signature is not checked: the content is only shown.
std::optional<QByteArray> cmsContent(const QByteArray& der);

// The same content, for the common form alone (a signed-data envelope in DER
// with definite lengths and the content in one piece), found by walking the
// envelope's outer structure: no copy, and no decoding of its certificates,
// which costs OpenSSL far more than the rest. Nothing for any other form.
std::optional<QByteArrayView> signedContent(QByteArrayView der);

struct ZipLimits
{
    int maxEntries = 100;
    qint64 maxEntryBytes = 20 * 1024 * 1024;
    qint64 maxTotalBytes = 20 * 1024 * 1024;
};

// The file entries of a ZIP archive in archive order (folders skipped). An
// archive that is unreadable, holds an archive, or passes a limit gives nothing.
std::optional<QList<QByteArray>> zipFiles(const QByteArray& bytes, const ZipLimits& limits = {});

// Text of the bytes [from, from + size) of an XML file: as the file's
// declaration says for ISO-8859-1 and windows-1252, otherwise UTF-8 with
// malformed sequences as U+FFFD.
QString decodeXmlText(QByteArrayView bytes, qsizetype from, qsizetype size);

// Strict base64 of a text once every whitespace character is dropped.
std::optional<QByteArray> base64Compact(const QString& text);
// The same for the text of UTF-8 bytes, decoded only when they are not ASCII.
std::optional<QByteArray> base64Compact(QByteArrayView utf8);

} // namespace EnvelopeReaders
