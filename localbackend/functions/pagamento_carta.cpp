#include "localbackend/document_store.h"
#include "localbackend/functions/builtin_functions.h"
#include "localbackend/functions/function_registry.h"
#include "localbackend/functions/typed_value_conversions.h"
#include "localbackend/sandbox_pages.h"

#include <QDebug>

namespace {

const QString cartaTipoPagina = QStringLiteral("pagamento_carta");
constexpr double kImportoMassimo = 1e9;

// What the payer sees: the invoice and its amount, and that nothing is charged here.
SandboxPagina cartaMostra(SandboxContesto& ctx)
{
    const ValueMap& d = ctx.dati;
    SandboxPagina p;
    p.titolo = QStringLiteral("Pagamento con carta");
    const QString numero = d.value(u"numero").toString();
    p.corpoHtml = QStringLiteral("<dl><dt>Fattura</dt><dd>%1</dd><dt>Cliente</dt><dd>%2</dd>"
                                 "<dt>Importo</dt><dd>%3</dd></dl>\n"
                                 "<p>Qui il cliente pagherebbe con la carta. È una pagina di prova: nessuna carta "
                                 "viene addebitata e la fattura non cambia.</p>")
                      .arg(SandboxPages::html(numero.isEmpty() ? QStringLiteral("senza numero")
                                                               : QStringLiteral("n. ") + numero),
                           SandboxPages::html(d.value(u"clienteNome").toString()),
                           SandboxPages::html(SandboxPages::euro(d.value(u"importo").toDouble())));
    return p;
}

Value avviaPagamentoFatturaMypos(FunctionContext& ctx, const Value& data)
{
    const QString id = data.toMap().value(u"fatturaId").toString().trimmed();
    if (id.isEmpty() || id.contains(u'/') || id == u"." || id == u"..")
        throw FunctionError(QStringLiteral("INVALID_ARGUMENT"),
                            QStringLiteral("Manca l'identificativo della fattura."));
    // Only the caller's own issued invoices: another user's id is not among them.
    const std::optional<StoredDocument> doc = ctx.documents.get(
        QStringLiteral("users/%1/fatture_emesse/%2").arg(ctx.uid, id));
    if (!doc)
        throw FunctionError(QStringLiteral("NOT_FOUND"),
                            QStringLiteral("Non trovo questa fattura tra le tue fatture emesse."));
    const ValueMap f = TypedValue::mappaSemplice(doc->fields);
    const double importo = f.contains(u"totale") ? f.value(u"totale").toDouble()
                                                 : f.value(u"imponibile").toDouble() + f.value(u"imposta").toDouble();
    if (!(importo > 0.004))
        throw FunctionError(QStringLiteral("FAILED_PRECONDITION"),
                            QStringLiteral("La fattura non ha un importo da pagare."));
    // No card takes a billion euro: such a total is a fault of the document, not a payment.
    if (!(importo <= kImportoMassimo))
        throw FunctionError(QStringLiteral("INVALID_ARGUMENT"),
                            QStringLiteral("L'importo della fattura supera il massimo pagabile con carta (%1).")
                                .arg(SandboxPages::euro(kImportoMassimo)));
    if (!ctx.sandbox)
        throw FunctionError(QStringLiteral("UNAVAILABLE"),
                            QStringLiteral("Le pagine di pagamento di prova non sono attive."));
    const QString link = ctx.sandbox->registra(cartaTipoPagina,
                                               ValueMap{{"numero", f.value(u"numero").toString().trimmed()},
                                                        {"clienteNome", f.value(u"clienteNome").toString()},
                                                        {"importo", importo}});
    qInfo().noquote() << "[carta] payment page for an invoice of" << ctx.uid;
    return ValueMap{{"checkoutUrl", link}};
}

} // namespace

// avviaPagamentoFatturaMypos: the card-payment page of one of the caller's
// invoices, as a sandbox page that shows the invoice and charges nothing.
void registerAvviaPagamentoFatturaMypos(FunctionRegistry& registry)
{
    SandboxPages::aggiungiTipo(cartaTipoPagina, SandboxTipoPagina{cartaMostra, {}});
    registry.add(QStringLiteral("avviaPagamentoFatturaMypos"), avviaPagamentoFatturaMypos);
}
