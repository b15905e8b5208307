#include "core/readers/envelope_readers.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <zip.h>

#include <memory>

namespace EnvelopeReaders {

std::optional<QByteArray> cmsContent(const QByteArray& der)
{
    // DER always opens with a SEQUENCE; skip OpenSSL for anything else.
    if (der.size() < 16 || uchar(der.at(0)) != 0x30)
        return std::nullopt;
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(der.constData(), int(der.size())), &BIO_free);
    if (!bio)
        return std::nullopt;
    std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)> cms(d2i_CMS_bio(bio.get(), nullptr),
                                                                          &CMS_ContentInfo_free);
    if (!cms)
        return std::nullopt;
    ASN1_OCTET_STRING** content = CMS_get0_content(cms.get());
    if (!content || !*content)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(ASN1_STRING_get0_data(*content)), ASN1_STRING_length(*content));
}

namespace {

struct ZipArchive
{
    zip_t* archive = nullptr;
    ~ZipArchive()
    {
        if (archive)
            zip_discard(archive);
    }
};

bool isArchive(const QByteArray& content)
{
    return content.startsWith("PK\x03\x04") || content.startsWith("PK\x05\x06") || content.startsWith("PK\x07\x08");
}

} // namespace

std::optional<QList<QByteArray>> zipFiles(const QByteArray& bytes, const ZipLimits& limits)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return std::nullopt;
    }
    ZipArchive zip;
    zip.archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!zip.archive) {
        zip_source_free(source);
        return std::nullopt;
    }
    const zip_int64_t count = zip_get_num_entries(zip.archive, 0);
    if (count < 0 || count > limits.maxEntries)
        return std::nullopt;

    QList<QByteArray> files;
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(zip.archive, zip_uint64_t(i), 0);
        if (!name)
            return std::nullopt;
        if (QByteArray(name).endsWith('/'))
            continue;
        std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(zip.archive, zip_uint64_t(i), 0),
                                                               &zip_fclose);
        if (!file)
            return std::nullopt;
        // The sizes a header claims are not trusted: count what inflates.
        QByteArray content;
        char chunk[64 * 1024];
        for (;;) {
            const zip_int64_t n = zip_fread(file.get(), chunk, sizeof chunk);
            if (n < 0)
                return std::nullopt;
            if (n == 0)
                break;
            total += n;
            if (content.size() + n > limits.maxEntryBytes || total > limits.maxTotalBytes)
                return std::nullopt;
            content.append(chunk, qsizetype(n));
        }
        if (isArchive(content))
            return std::nullopt;
        files.append(std::move(content));
    }
    return files;
}

namespace {

// windows-1252 at 0x80..0x9F; the five unassigned bytes keep their code point.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

enum class Declared { Utf8, Latin1, Cp1252 };

Declared declaredEncoding(const QByteArray& bytes)
{
    // The declaration comes first in a file, but a signed envelope read by
    // the cut has it after the envelope's own bytes.
    const qsizetype at = bytes.indexOf("<?xml");
    if (at < 0)
        return Declared::Utf8;
    const qsizetype close = bytes.indexOf("?>", at);
    if (close < 0 || close - at > 256)
        return Declared::Utf8;
    const QByteArray decl = bytes.mid(at, close - at).toLower();
    const qsizetype key = decl.indexOf("encoding");
    if (key < 0)
        return Declared::Utf8;
    qsizetype q = key + 8;
    while (q < decl.size() && (decl.at(q) == ' ' || decl.at(q) == '=' || decl.at(q) == '\t'))
        ++q;
    if (q >= decl.size() || (decl.at(q) != '"' && decl.at(q) != '\''))
        return Declared::Utf8;
    const qsizetype endQuote = decl.indexOf(decl.at(q), q + 1);
    if (endQuote < 0)
        return Declared::Utf8;
    const QByteArray name = decl.mid(q + 1, endQuote - q - 1).trimmed();
    if (name == "iso-8859-1" || name == "iso8859-1" || name == "latin1" || name == "latin-1" || name == "l1")
        return Declared::Latin1;
    if (name == "windows-1252" || name == "cp1252")
        return Declared::Cp1252;
    return Declared::Utf8;
}

} // namespace

QString decodeXmlText(const QByteArray& bytes, qsizetype from, qsizetype size)
{
    const QByteArrayView part = QByteArrayView(bytes).sliced(from, size);
    switch (declaredEncoding(bytes)) {
    case Declared::Latin1:
        return QString::fromLatin1(part);
    case Declared::Cp1252: {
        QString out(part.size(), Qt::Uninitialized);
        QChar* d = out.data();
        for (qsizetype i = 0; i < part.size(); ++i) {
            const uchar b = uchar(part[i]);
            d[i] = (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
        }
        return out;
    }
    case Declared::Utf8:
        break;
    }
    return QString::fromUtf8(part);
}

std::optional<QByteArray> base64Compact(const QString& text)
{
    QByteArray compact;
    compact.reserve(text.size());
    for (QChar c : text) {
        if (c.isSpace())
            continue;
        if (c.unicode() > 0x7F)
            return std::nullopt;
        compact.append(char(c.unicode()));
    }
    if (compact.isEmpty())
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

} // namespace EnvelopeReaders
