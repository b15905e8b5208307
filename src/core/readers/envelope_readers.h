#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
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
    qint64 maxEntryBytes = 20 * 1024 * 1024; // an entry inflating past this is skipped
    qint64 maxTotalBytes = 64 * 1024 * 1024; // the reading stops once this much has been inflated
};

enum class ZipEsito { Illeggibile, Finito, Fermato };

struct ZipLettura
{
    ZipEsito esito = ZipEsito::Illeggibile;
    int scartate = 0; // entries skipped: too large, an archive themselves, or unreadable
};

// Hands the file entries of a ZIP archive to `voce` in archive order (folders
// skipped) until it answers true. A refused entry is skipped, not the archive:
// the caps apply to each entry and to what is inflated, not to the listing.
ZipLettura zipFiles(const QByteArray& bytes, const std::function<bool(const QByteArray&)>& voce,
                    const ZipLimits& limits = {});

// The bytes under the armour of a PEM text ("-----BEGIN ...-----"), base64-decoded.
std::optional<QByteArray> pemContent(QByteArrayView text);

// Text of the bytes [from, from + size) of an XML file: as the file's
// declaration says for ISO-8859-1 and windows-1252, otherwise UTF-8 with
// malformed sequences as U+FFFD.
QString decodeXmlText(QByteArrayView bytes, qsizetype from, qsizetype size);

// Strict base64 of a text once every whitespace character is dropped.
std::optional<QByteArray> base64Compact(const QString& text);
// The same for the text of UTF-8 bytes, decoded only when they are not ASCII.
std::optional<QByteArray> base64Compact(QByteArrayView utf8);

} // namespace EnvelopeReaders
