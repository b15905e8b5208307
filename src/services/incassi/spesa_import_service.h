#pragma once

#include "services/comuni/picked_doc.h"

#include "core/value.h"

#include <QDateTime>
#include <QString>
#include <QCoroTask>

#include <memory>
#include <optional>

// The figures the backend read from a receipt photo.
struct SpesaResult
{
    std::optional<double> importo;
    std::optional<double> iva;
    std::optional<QDateTime> data;
    std::optional<QString> esercente;

    // A number key holding anything but a number throws RecordTypeError.
    static SpesaResult fromMap(const ValueMap& m);
};

// Where the photo comes from. A desktop has no camera to drive, so both open the
// image dialog; the title tells the user which was asked for.
enum class SorgenteImmagine { fotocamera, galleria };

// Picks one image: at most 2000 pixels wide, JPEG and WebP written again at quality 85.
class ImagePicker
{
public:
    struct Immagine
    {
        QString path;
        QByteArray bytes;
    };
    std::optional<Immagine> pickImage(SorgenteImmagine sorgente, int maxWidth, int quality) const;
};

// Has the backend read a receipt photo.
class SpesaImportService
{
public:
    static SpesaImportService& instance();

    QCoro::Task<std::optional<PickedDoc>> pick(SorgenteImmagine sorgente);
    QCoro::Task<SpesaResult> analyze(PickedDoc doc);

    // extension and mimeType from the image's name.
    static PickedDoc docDaImmagine(const QString& path, QByteArray bytes);

private:
    SpesaImportService();
    std::unique_ptr<ImagePicker> m_picker;
};
