#include "services/incassi/fattura_import_service.h"

#include "services/comuni/documento_letto.h"

FatturaResult FatturaResult::fromMap(const ValueMap& m)
{
    FatturaResult r;
    r.importo = DocumentoLetto::leggiNumero(m, u"importo");
    r.imponibile = DocumentoLetto::leggiNumero(m, u"imponibile");
    r.iva = DocumentoLetto::leggiNumero(m, u"iva");
    DocumentoLetto::leggiNumero(m, u"aliquotaIva"); // not kept, but it must be a number
    r.data = DocumentoLetto::leggiData(m, u"data");
    r.numero = DocumentoLetto::leggiTesto(m, u"numero");
    if (const auto piva = DocumentoLetto::leggiTesto(m, u"cedentePiva"))
        r.cedentePiva = DocumentoLetto::soloCifre(*piva);
    r.cedenteNome = DocumentoLetto::leggiTesto(m, u"cedenteNome");
    if (const auto piva = DocumentoLetto::leggiTesto(m, u"cessionarioPiva"))
        r.cessionarioPiva = DocumentoLetto::soloCifre(*piva);
    r.cessionarioNome = DocumentoLetto::leggiTesto(m, u"cessionarioNome");
    return r;
}

bool FatturaResult::emessaDa(const std::optional<QString>& pivaUtente) const
{
    if (!pivaUtente || !cedentePiva)
        return true;
    const QString mia = DocumentoLetto::soloCifre(*pivaUtente);
    if (mia.isEmpty())
        return false;
    return mia == *cedentePiva;
}

FatturaImportService& FatturaImportService::instance()
{
    static FatturaImportService service;
    return service;
}

QString FatturaImportService::mimeTypePer(const QString& extension)
{
    // A signed .p7m travels as XML: the backend opens the envelope.
    return PickedDoc::mimeDi(extension, QStringLiteral("text/xml"));
}

QCoro::Task<std::optional<PickedDoc>> FatturaImportService::pick()
{
    // The dialog's texts are built outside the braces g++ 12 mishandles in coroutines.
    co_return DocumentoLetto::scegliDocumento(QStringLiteral("Scegli la fattura"),
                                              QStringLiteral("Fattura (*.xml *.pdf *.jpg *.jpeg *.png *.webp *.p7m)"),
                                              &FatturaImportService::mimeTypePer);
}

QCoro::Task<FatturaResult> FatturaImportService::analyze(PickedDoc doc)
{
    const ValueMap answer = co_await DocumentoLetto::analizza(QStringLiteral("parseFattura"), std::move(doc));
    co_return FatturaResult::fromMap(answer);
}
