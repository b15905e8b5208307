#include "services/scadenze/f24_import_service.h"

#include "services/bilancio/bilancio_import_service.h"
#include "services/comuni/documento_letto.h"

F24ImportService& F24ImportService::instance()
{
    static F24ImportService service;
    return service;
}

QCoro::Task<std::optional<PickedDoc>> F24ImportService::pick()
{
    const QStringList filters{QStringLiteral("F24 (*.pdf *.jpg *.jpeg *.png *.webp)")};
    const auto path = DocumentoLetto::scegliFile(QStringLiteral("Scegli l'F24"), filters);
    if (!path)
        co_return std::nullopt;
    PickedDoc doc;
    doc.bytes = DocumentoLetto::leggiFile(*path);
    doc.extension = PickedDoc::estensioneDi(PickedDoc::nomeDaPercorso(*path));
    // The same files as a balance sheet: a PDF or a photo.
    doc.mimeType = BilancioImportService::mimeTypePer(doc.extension);
    co_return doc;
}

QCoro::Task<F24Result> F24ImportService::analyze(PickedDoc doc)
{
    const ValueMap answer = co_await DocumentoLetto::analizza(QStringLiteral("parseF24"), std::move(doc));
    co_return F24Result::fromMap(answer);
}
