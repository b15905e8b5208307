/*
 * Lets the user choose an F24 document, then has it read through `parseF24` and turns the answer
 * into an `F24Result`. The document given by `pick` is what `analyze` expects.
 */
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
    // The same files as a balance sheet: a PDF or a photo.
    co_return DocumentoLetto::scegliDocumento(QStringLiteral("Scegli l'F24"),
                                              QStringLiteral("F24 (*.pdf *.jpg *.jpeg *.png *.webp)"),
                                              &BilancioImportService::mimeTypePer);
}

QCoro::Task<F24Result> F24ImportService::analyze(PickedDoc doc)
{
    // `doc` is moved into the call, so its content must not be used after this line.
    const ValueMap answer = co_await DocumentoLetto::analizza(QStringLiteral("parseF24"), std::move(doc));
    co_return F24Result::fromMap(answer);
}
