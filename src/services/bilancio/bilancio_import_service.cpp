/*
 * Works in two steps that the caller joins: pick returns the file the user chose, and analyze
 * sends it to the parseBilancio backend function and maps the answer to a BilancioResult. File
 * choice and call are both left to DocumentoLetto.
 */
#include "services/bilancio/bilancio_import_service.h"

#include "services/comuni/documento_letto.h"

BilancioResult BilancioResult::fromMap(const ValueMap& m)
{
    BilancioResult r;
    // The year is read as text, the figures as numbers. Each field is optional by itself, so a
    // result may be filled in part.
    r.anno = DocumentoLetto::leggiTesto(m, u"anno");
    r.ricavi = DocumentoLetto::leggiNumero(m, u"ricavi");
    r.costi = DocumentoLetto::leggiNumero(m, u"costi");
    r.utileAnteImposte = DocumentoLetto::leggiNumero(m, u"utileAnteImposte");
    r.imposte = DocumentoLetto::leggiNumero(m, u"imposte");
    r.utileNetto = DocumentoLetto::leggiNumero(m, u"utileNetto");
    r.patrimonioNetto = DocumentoLetto::leggiNumero(m, u"patrimonioNetto");
    r.totaleAttivo = DocumentoLetto::leggiNumero(m, u"totaleAttivo");
    return r;
}

BilancioImportService& BilancioImportService::instance()
{
    static BilancioImportService service;
    return service;
}

// Also passed to scegliDocumento as a function pointer, so its signature cannot change without
// regard to that call.
QString BilancioImportService::mimeTypePer(const QString& extension)
{
    return PickedDoc::mimeDi(extension);
}

QCoro::Task<std::optional<PickedDoc>> BilancioImportService::pick()
{
    // The dialog's texts are built outside the braces g++ 12 mishandles in coroutines.
    co_return DocumentoLetto::scegliDocumento(QStringLiteral("Scegli il bilancio"),
                                              QStringLiteral("Bilancio (*.pdf *.jpg *.jpeg *.png *.webp)"),
                                              &BilancioImportService::mimeTypePer);
}

QCoro::Task<BilancioResult> BilancioImportService::analyze(PickedDoc doc)
{
    const ValueMap answer = co_await DocumentoLetto::analizza(QStringLiteral("parseBilancio"), std::move(doc));
    co_return BilancioResult::fromMap(answer);
}
