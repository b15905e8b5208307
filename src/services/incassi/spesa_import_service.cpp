/*
 * Gets a receipt photo from disk to the backend and its figures back. Picking opens a file dialog,
 * shrinks a wide image and labels the bytes with extension and MIME type; analysis sends that
 * document to the backend function and converts the answer into typed fields. The two steps are
 * separate calls, joined by the PickedDoc the caller carries over.
 */
#include "services/incassi/spesa_import_service.h"

#include "services/comuni/documento_letto.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

SpesaResult SpesaResult::fromMap(const ValueMap& m)
{
    SpesaResult r;
    r.importo = DocumentoLetto::leggiNumero(m, u"importo");
    r.iva = DocumentoLetto::leggiNumero(m, u"iva");
    DocumentoLetto::leggiNumero(m, u"imponibile"); // not kept, but it must be a number
    r.data = DocumentoLetto::leggiData(m, u"data");
    r.esercente = DocumentoLetto::leggiTesto(m, u"esercente");
    return r;
}

std::optional<ImagePicker::Immagine> ImagePicker::pickImage(SorgenteImmagine sorgente, int maxWidth, int quality) const
{
    const QString title = sorgente == SorgenteImmagine::fotocamera
                              ? QStringLiteral("Scegli la foto dello scontrino")
                              : QStringLiteral("Scegli un'immagine dello scontrino");
    const QStringList filters{QStringLiteral("Immagini (*.jpg *.jpeg *.png *.webp)")};
    const auto path = DocumentoLetto::scegliFile(title, filters);
    if (!path)
        return std::nullopt;
    Immagine image{*path, DocumentoLetto::leggiFile(*path)};
    QBuffer in(&image.bytes);
    QImageReader reader(&in);
    const QByteArray format = reader.format();
    // The size comes from the image header. An unreadable image reports a width of -1, so it also
    // leaves here with its bytes untouched.
    if (reader.size().width() <= maxWidth)
        return image;
    // A wider photo is scaled down and written again in its own format.
    const QImage scaled = reader.read().scaledToWidth(maxWidth, Qt::SmoothTransformation);
    // Decoding can still fail after a readable header; the original bytes are then returned.
    if (scaled.isNull())
        return image;
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // Encoded into a separate buffer, so a failed save leaves the original bytes in place. A
    // 4000x3000 photo with a limit of 2000 is saved at 2000x1500.
    if (scaled.save(&buffer, format.constData(), quality))
        image.bytes = out;
    return image;
}

SpesaImportService::SpesaImportService() : m_picker(std::make_unique<ImagePicker>()) {}

SpesaImportService& SpesaImportService::instance()
{
    static SpesaImportService service;
    return service;
}

PickedDoc SpesaImportService::docDaImmagine(const QString& path, QByteArray bytes)
{
    // Lowercased so that "FOTO.PNG" is recognised; names ending in neither .png nor .webp, .jpeg
    // included, are labelled jpg.
    const QString name = PickedDoc::nomeDaPercorso(path).toLower();
    PickedDoc doc;
    doc.bytes = std::move(bytes);
    if (name.endsWith(u".png"))
        doc.extension = QStringLiteral("png");
    else if (name.endsWith(u".webp"))
        doc.extension = QStringLiteral("webp");
    else
        doc.extension = QStringLiteral("jpg");
    doc.mimeType = PickedDoc::mimeDi(doc.extension);
    return doc;
}

QCoro::Task<std::optional<PickedDoc>> SpesaImportService::pick(SorgenteImmagine sorgente)
{
    const auto image = m_picker->pickImage(sorgente, 2000, 85);
    if (!image)
        co_return std::nullopt;
    co_return docDaImmagine(image->path, image->bytes);
}

QCoro::Task<SpesaResult> SpesaImportService::analyze(PickedDoc doc)
{
    const ValueMap answer = co_await DocumentoLetto::analizza(QStringLiteral("parseSpesa"), std::move(doc));
    co_return SpesaResult::fromMap(answer);
}
