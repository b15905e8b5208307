/*
 * Takes invoice bytes out of CMS, ZIP, PEM and base64 wrappers, and decodes XML text by its
 * declared encoding. For CMS there are two routes: a walk over the DER elements that returns a
 * view into the input, and a full OpenSSL parse that returns a copy. ZIP entries are inflated one
 * at a time into a shared buffer and handed to a callback, under limits on size. PEM text goes on
 * to the base64 reader, which tries a one-pass decoder and then falls back to Qt's. No state
 * survives a call.
 */
#include "core/readers/envelope_readers.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <zip.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>

namespace EnvelopeReaders {

std::optional<QByteArray> cmsContent(const QByteArray& der)
{
    // DER always opens with a SEQUENCE; skip OpenSSL for anything else.
    if (der.size() < 16 || uchar(der.at(0)) != 0x30 || der.size() > std::numeric_limits<long>::max())
        return std::nullopt;
    // Straight from memory: a BIO would first copy the envelope, in growing chunks.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    // d2i_CMS_ContentInfo advances the pointer it is given, hence the separate `p`. The size check
    // above keeps the cast to long exact where long has 32 bits, and the unique_ptr frees the
    // structure on each return below.
    std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)> cms(d2i_CMS_ContentInfo(nullptr, &p,
                                                                                              long(der.size())),
                                                                          &CMS_ContentInfo_free);
    if (!cms)
        return std::nullopt;
    // Both levels may be null: a detached signature has a place for the content but nothing in it.
    ASN1_OCTET_STRING** content = CMS_get0_content(cms.get());
    if (!content || !*content)
        return std::nullopt;
    // The string still belongs to `cms`, so its bytes are copied out before the unique_ptr frees
    // them.
    return QByteArray(reinterpret_cast<const char*>(ASN1_STRING_get0_data(*content)), ASN1_STRING_length(*content));
}

namespace {

// One DER element: its tag and where its content lies.
struct Tlv
{
    uchar tag = 0;
    // Both offsets count from the start of the whole buffer, and `end` is one past the last byte,
    // so one element's `end` is where its next sibling starts.
    qsizetype begin = 0;
    qsizetype end = 0;
};

// The element at `at`, within `limit`; nothing for an indefinite, overlong or
// multi-byte-tag length: those forms are left to OpenSSL.
std::optional<Tlv> tlvAt(QByteArrayView der, qsizetype at, qsizetype limit)
{
    // A tag and a first length byte are the least an element can have.
    if (limit - at < 2)
        return std::nullopt;
    Tlv t;
    t.tag = uchar(der[at]);
    // Five low bits all set mean that the tag number continues in the following bytes.
    if ((t.tag & 0x1F) == 0x1F)
        return std::nullopt;
    const uchar first = uchar(der[at + 1]);
    qsizetype p = at + 2;
    qsizetype length = first;
    // With the high bit set, the low seven bits count the length bytes that follow: 82 01 00 means
    // two bytes, giving 1 * 256 + 0 = 256. Without it the byte is the length itself.
    if (first & 0x80) {
        const int bytes = first & 0x7F;
        // A count of zero is the indefinite form, which has no length to read. The last test keeps
        // the loop below from reading past `limit`.
        if (bytes == 0 || bytes > 4 || limit - p < bytes)
            return std::nullopt;
        length = 0;
        for (int i = 0; i < bytes; ++i)
            length = (length << 8) | uchar(der[p++]);
    }
    // Compared by subtraction, so that a huge claimed length is never added to `p` before it is
    // known to fit.
    if (length > limit - p)
        return std::nullopt;
    t.begin = p;
    t.end = p + length;
    return t;
}

constexpr char kSignedDataOid[] = "\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x07\x02";

} // namespace

// Walks down one level at a time: a child is read from its parent's `begin` and bounded by its
// parent's `end`, a sibling from the previous element's `end`. The first unexpected tag or
// boundary ends the walk with nothing. The returned view points into `der`, whose bytes must
// outlive it.
std::optional<QByteArrayView> signedContent(QByteArrayView der)
{
    // ContentInfo { signedData, [0] SignedData }, filling the bytes exactly.
    const auto info = tlvAt(der, 0, der.size());
    if (!info || info->tag != 0x30 || info->end != der.size())
        return std::nullopt;
    // sizeof counts the literal's closing NUL, which is not part of the identifier, hence the - 1.
    const QByteArrayView oid(kSignedDataOid, sizeof kSignedDataOid - 1);
    // The length is tested first because `sliced` requires its range to lie inside the view.
    if (info->end - info->begin < oid.size() || der.sliced(info->begin, oid.size()) != oid)
        return std::nullopt;
    const auto explicitTag = tlvAt(der, info->begin + oid.size(), info->end);
    if (!explicitTag || explicitTag->tag != 0xA0 || explicitTag->end != info->end)
        return std::nullopt;
    // SignedData { version, digestAlgorithms, encapContentInfo, [0] certificates, [1] crls, signerInfos }
    const auto signedData = tlvAt(der, explicitTag->begin, explicitTag->end);
    if (!signedData || signedData->tag != 0x30 || signedData->end != explicitTag->end)
        return std::nullopt;
    const auto version = tlvAt(der, signedData->begin, signedData->end);
    if (!version || version->tag != 0x02)
        return std::nullopt;
    const auto digests = tlvAt(der, version->end, signedData->end);
    if (!digests || digests->tag != 0x31)
        return std::nullopt;
    const auto encap = tlvAt(der, digests->end, signedData->end);
    if (!encap || encap->tag != 0x30)
        return std::nullopt;
    const auto type = tlvAt(der, encap->begin, encap->end);
    if (!type || type->tag != 0x06)
        return std::nullopt;
    const auto wrapper = tlvAt(der, type->end, encap->end);
    // The wrapper must end with its parent, so nothing can follow the content inside
    // encapContentInfo.
    if (!wrapper || wrapper->tag != 0xA0 || wrapper->end != encap->end)
        return std::nullopt;
    const auto content = tlvAt(der, wrapper->begin, wrapper->end);
    // Tag 0x04 is an octet string in one piece; a chunked one carries 0x24 and is refused here,
    // which leaves it to cmsContent.
    if (!content || content->tag != 0x04 || content->end != wrapper->end)
        return std::nullopt;
    // What follows must at least be shaped right: optional [0] and [1], then the signer set, to the end.
    qsizetype at = encap->end;
    std::optional<Tlv> next = tlvAt(der, at, signedData->end);
    // Each optional field is accepted at most once and in this order. When one is present, `next`
    // moves to the element after it; if that cannot be read, `next` is empty and the check below
    // refuses the envelope.
    for (const uchar optional : {uchar(0xA0), uchar(0xA1)}) {
        if (next && next->tag == optional)
            next = tlvAt(der, at = next->end, signedData->end);
    }
    if (!next || next->tag != 0x31 || next->end != signedData->end)
        return std::nullopt;
    return der.sliced(content->begin, content->end - content->begin);
}

namespace {

// Owns the open archive, so that zipFiles can return from several places without closing it by
// hand.
struct ZipArchive
{
    zip_t* archive = nullptr;
    ~ZipArchive()
    {
        // Discarding closes the archive without writing anything back, and releases the source it
        // took over.
        if (archive)
            zip_discard(archive);
    }
};

// Looks at the opening bytes and not at the entry's name, so document formats built on ZIP count
// as archives too.
bool isArchive(const QByteArray& content)
{
    return content.startsWith("PK\x03\x04") || content.startsWith("PK\x05\x06") || content.startsWith("PK\x07\x08");
}

} // namespace

// The result stays Illeggibile until the archive has been opened and its entries counted; a
// failure after that point costs an entry, not the whole reading.
ZipLettura zipFiles(const QByteArray& bytes, const std::function<bool(const QByteArray&)>& voce,
                    const ZipLimits& limits)
{
    ZipLettura out;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It reads straight from `bytes`, which must stay
    // unchanged until the archive is closed, the callback's run included.
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return out;
    }
    ZipArchive zip;
    zip.archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!zip.archive) {
        // A failed open leaves the source with the caller, while a successful one hands it to the
        // archive; freeing it in both cases would free it twice.
        zip_source_free(source);
        return out;
    }
    const zip_int64_t count = zip_get_num_entries(zip.archive, 0);
    if (count < 0)
        return out;
    out.esito = ZipEsito::Finito;
    qint64 total = 0;
    // Reused for each entry: a callback that wants to keep the bytes must copy the QByteArray, not
    // hold a pointer into it.
    QByteArray content;
    // Once the total is reached the loop ends with the result still Finito, and the entries not
    // visited are not counted in `scartate`.
    for (zip_int64_t i = 0; i < count && total < limits.maxTotalBytes; ++i) {
        const char* name = zip_get_name(zip.archive, zip_uint64_t(i), 0);
        if (name && QByteArrayView(name).endsWith('/'))
            continue;
        // An entry without a name gets a null handle, so it is counted as discarded just like one
        // that cannot be opened.
        std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(name ? zip_fopen_index(zip.archive, zip_uint64_t(i), 0)
                                                                     : nullptr,
                                                                &zip_fclose);
        if (!file) {
            ++out.scartate;
            continue;
        }
        // The sizes a header claims are not trusted: count what inflates.
        content.clear();
        bool refused = false;
        char chunk[64 * 1024];
        for (;;) {
            const zip_int64_t n = zip_fread(file.get(), chunk, sizeof chunk);
            if (n <= 0) {
                // Zero is the normal end of the entry; a negative count is a read error, and what
                // was inflated so far is dropped with it.
                refused = n < 0;
                break;
            }
            // Bytes of entries that end up refused count as well, so many oversized entries use up
            // the total just as good ones do.
            total += n;
            // Tested before the append, so `content` never grows past maxEntryBytes, and the total
            // can overshoot by one chunk at most.
            if (content.size() + n > limits.maxEntryBytes || total > limits.maxTotalBytes) {
                refused = true;
                break;
            }
            content.append(chunk, qsizetype(n));
        }
        if (refused || isArchive(content)) {
            ++out.scartate;
            continue;
        }
        if (voce(content)) {
            out.esito = ZipEsito::Fermato;
            return out;
        }
    }
    return out;
}

// Reads the first block alone and does not compare its label with the closing one. An empty body
// gives nothing, because the base64 reader refuses text without symbols.
std::optional<QByteArray> pemContent(QByteArrayView text)
{
    const qsizetype begin = text.indexOf("-----BEGIN ");
    if (begin < 0)
        return std::nullopt;
    const qsizetype lineEnd = text.indexOf('\n', begin);
    if (lineEnd < 0)
        return std::nullopt;
    const qsizetype end = text.indexOf("-----END ", lineEnd);
    if (end < 0)
        return std::nullopt;
    // The slice starts after the line break of the BEGIN line and stops before the dashes of the
    // END line.
    return base64Compact(text.sliced(lineEnd + 1, end - lineEnd - 1));
}

namespace {

// windows-1252 at 0x80..0x9F; the five unassigned bytes keep their code point.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

enum class Declared { Utf8, Latin1, Cp1252 };

Declared declaredEncoding(QByteArrayView bytes)
{
    // The declaration comes first in a file, but a signed envelope read by
    // the cut has it after the envelope's own bytes.
    const qsizetype at = bytes.indexOf("<?xml");
    if (at < 0)
        return Declared::Utf8;
    const qsizetype close = bytes.indexOf("?>", at);
    // A real declaration is short; a "?>" further than 256 bytes away is taken to belong to
    // something else.
    if (close < 0 || close - at > 256)
        return Declared::Utf8;
    const QByteArray decl = bytes.sliced(at, close - at).toByteArray().toLower();
    const qsizetype key = decl.indexOf("encoding");
    if (key < 0)
        return Declared::Utf8;
    // 8 is the length of "encoding"; the loop then steps over the equals sign and the blanks
    // around it.
    qsizetype q = key + 8;
    while (q < decl.size() && (decl.at(q) == ' ' || decl.at(q) == '=' || decl.at(q) == '\t'))
        ++q;
    if (q >= decl.size() || (decl.at(q) != '"' && decl.at(q) != '\''))
        return Declared::Utf8;
    // The value must close with the quote it opened with, single or double.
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

std::optional<QByteArray> decodeCompact(QByteArray&& compact)
{
    // Qt decodes an empty input successfully to no bytes, so emptiness has to be refused here.
    if (compact.isEmpty())
        return std::nullopt;
    // Decoded in place: the text's buffer becomes the bytes' buffer.
    auto decoded = QByteArray::fromBase64Encoding(std::move(compact), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

} // namespace

// The declaration is looked up in the whole of `bytes`, since the part asked for need not contain
// it. The caller must keep `from` and `size` within the view.
QString decodeXmlText(QByteArrayView bytes, qsizetype from, qsizetype size)
{
    const QByteArrayView part = bytes.sliced(from, size);
    switch (declaredEncoding(bytes)) {
    case Declared::Latin1:
        return QString::fromLatin1(part);
    case Declared::Cp1252: {
        QString out(part.size(), Qt::Uninitialized);
        QChar* d = out.data();
        for (qsizetype i = 0; i < part.size(); ++i) {
            const uchar b = uchar(part[i]);
            // One byte gives one UTF-16 unit: 0x80 takes the table's first value, 0x20AC, while
            // 0xE8 is already its own code point.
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
        // Without this check the cast to char would fold wider characters into the alphabet:
        // U+0141 would turn into 0x41, an "A".
        if (c.unicode() > 0x7F)
            return std::nullopt;
        compact.append(char(c.unicode()));
    }
    return decodeCompact(std::move(compact));
}

namespace {

// Built at compile time with a slot for each byte value, so lookups need no range check: "b" gives
// 27, "7" gives 59.
constexpr auto kBase64Values = [] {
    std::array<signed char, 256> v{};
    v.fill(-1);
    for (size_t i = 0; i < 26; ++i) {
        v['A' + i] = static_cast<signed char>(i);
        v['a' + i] = static_cast<signed char>(26 + i);
    }
    for (size_t i = 0; i < 10; ++i)
        v['0' + i] = static_cast<signed char>(52 + i);
    v[size_t('+')] = 62;
    v[size_t('/')] = 63;
    return v;
}();

bool isAsciiBlank(uchar c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Standard base64 between ASCII blanks, padded to whole groups of four, is
// decoded as it is read, in one pass. Nothing for any other form (no padding,
// stray "=", other characters), which the library's decoder then judges.
// The table's -1 marks a byte outside the alphabet: its sign is the point.
// NOLINTBEGIN(bugprone-signed-char-misuse)
std::optional<QByteArray> quickBase64(QByteArrayView text)
{
    // Three bytes for each four characters, plus three for a remainder, is always enough; the
    // excess is cut at the end.
    QByteArray out(text.size() / 4 * 3 + 3, Qt::Uninitialized);
    uchar* o = reinterpret_cast<uchar*>(out.data());
    std::uint32_t group = 0;
    int inGroup = 0;
    qsizetype symbols = 0;
    int padding = 0;
    const uchar* p = reinterpret_cast<const uchar*>(text.data());
    const uchar* const end = p + text.size();
    while (p < end) {
        // Whole groups between blanks, four symbols at a time (lines hold whole groups).
        if (inGroup == 0 && padding == 0) {
            while (end - p >= 4) {
                const int a = kBase64Values[p[0]];
                const int b = kBase64Values[p[1]];
                const int c = kBase64Values[p[2]];
                const int d = kBase64Values[p[3]];
                // One -1 among the four makes the combined value negative. The group is left
                // unread for the slower path, which takes it byte by byte.
                if ((a | b | c | d) < 0)
                    break;
                // "TWFu" has the values 19, 22, 5 and 46, which join into 0x4D616E, the three
                // bytes of "Man".
                const std::uint32_t g = std::uint32_t(a) << 18 | std::uint32_t(b) << 12 | std::uint32_t(c) << 6 |
                                        std::uint32_t(d);
                *o++ = uchar(g >> 16);
                *o++ = uchar(g >> 8);
                *o++ = uchar(g);
                symbols += 4;
                p += 4;
            }
            if (p == end)
                break;
        }
        const uchar c = *p++;
        const int value = kBase64Values[c];
        // A symbol after "=" fails this test and the next two, so it ends in a refusal, as does a
        // third "=".
        if (value >= 0 && padding == 0) {
            group = (group << 6) | std::uint32_t(value);
            ++symbols;
            if (++inGroup == 4) {
                *o++ = uchar(group >> 16);
                *o++ = uchar(group >> 8);
                *o++ = uchar(group);
                group = 0;
                inGroup = 0;
            }
        } else if (c == '=' && padding < 2) {
            ++padding;
        } else if (!isAsciiBlank(c)) {
            return std::nullopt;
        }
    }
    // With at most two "=", this also rules out a last group of one symbol. For "TQ==" two symbols
    // are left, 19 and 16: the group is 1232, and 1232 >> 4 is 77, an "M".
    if (symbols == 0 || (symbols + padding) % 4 != 0)
        return std::nullopt;
    // The bits of a padded last group: two symbols give one byte, three give two.
    if (inGroup == 2) {
        *o++ = uchar(group >> 4);
    } else if (inGroup == 3) {
        *o++ = uchar(group >> 10);
        *o++ = uchar(group >> 2);
    }
    out.truncate(reinterpret_cast<char*>(o) - out.constData());
    return out;
}
// NOLINTEND(bugprone-signed-char-misuse)

} // namespace

std::optional<QByteArray> base64Compact(QByteArrayView utf8)
{
    if (auto quick = quickBase64(utf8))
        return quick;
    // Other ASCII is compacted as bytes for the library's decoder; other text may
    // hold wider blanks, which only its decoded characters tell.
    QByteArray compact(utf8.size(), Qt::Uninitialized);
    char* out = compact.data();
    for (const char b : utf8) {
        const uchar c = uchar(b);
        // One non-ASCII byte sends the whole text to the other overload. A no-break space, for
        // instance, is C2 A0 here but a single blank character once decoded.
        if (c >= 0x80)
            return base64Compact(QString::fromUtf8(utf8));
        if (isAsciiBlank(c))
            continue;
        *out++ = char(c);
    }
    compact.truncate(out - compact.constData());
    return decodeCompact(std::move(compact));
}

} // namespace EnvelopeReaders
