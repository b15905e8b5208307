#include "core/fatture/genere_documento.h"

GenereDocumento GenereDocumento::di(const QString& tipo)
{
    const auto g = [&](const char* doc, const char* pdf, const char* serie, const char* sdi, bool fiscale) {
        return GenereDocumento{
            tipo,   QString::fromUtf8(doc), QString::fromUtf8(pdf), QString::fromUtf8(serie), QString::fromUtf8(sdi),
            fiscale};
    };
    if (tipo == u"fattura")
        return g("Nuova fattura", "FATTURA", "fatture", "TD01", true);
    if (tipo == u"fattura_non_trasmessa")
        return g("Fattura", "FATTURA", "fatture", "TD01", false);
    if (tipo == u"nota_credito")
        return g("Nota di credito", "NOTA DI CREDITO", "note_credito", "TD04", true);
    if (tipo == u"proforma")
        return g("Proforma", "PROFORMA", "proforma", "TD01", false);
    if (tipo == u"preventivo")
        return g("Preventivo", "PREVENTIVO", "preventivi", "TD01", false);
    return g("Nuova fattura", "FATTURA", "fatture", "TD01", false);
}
