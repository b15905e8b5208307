/*
 * Hands out the address of a consent page and handles that page's two buttons. The uid and e-mail
 * of the caller are stored with the page when it is registered and come back through ctx.dati when
 * it is shown or answered, so the page handlers take the account from there. Calling the function
 * links nothing yet: the link is recorded when the page is answered with the authorising button.
 */
#include "localbackend/functions/builtin_functions.h"
#include "localbackend/functions/fic_sandbox.h"
#include "localbackend/functions/function_registry.h"
#include "localbackend/sandbox_pages.h"

#include <QDebug>

namespace {

SandboxPagina ficAutorizzazioneMostra(SandboxContesto& ctx)
{
    SandboxPagina p;
    p.titolo = QStringLiteral("Collega Fatture in Cloud (sandbox locale)");
    // The body is raw HTML, so the e-mail passes through SandboxPages::html before it is placed in
    // the text.
    p.corpoHtml = QStringLiteral(
                      "<p>Questa pagina è la prova locale dell'autorizzazione: nessun account vero di Fatture in "
                      "Cloud è coinvolto.</p><p>Brivana chiede di leggere le fatture emesse e ricevute, i clienti e i "
                      "prodotti dell'account di prova per <strong>%1</strong>.</p>")
                      .arg(SandboxPages::html(ctx.dati.value(u"email").toString()));
    p.pulsanti = {{QStringLiteral("autorizza"), QStringLiteral("Autorizza")},
                  {QStringLiteral("annulla"), QStringLiteral("Annulla")}};
    return p;
}

SandboxPagina ficAutorizzazioneConferma(SandboxContesto& ctx)
{
    // Any action other than `autorizza` counts as a refusal, so an unexpected value leaves the
    // link as it was.
    if (ctx.azione != QLatin1String("autorizza"))
        return {QStringLiteral("Collegamento annullato"),
                QStringLiteral("<p>Nessun collegamento fatto. Puoi chiudere questa pagina.</p>"),
                {}};
    const QString uid = ctx.dati.value(u"uid").toString();
    FicSandbox::collega(ctx.documents, ctx.clock, uid);
    qInfo().noquote() << "[functions] ficAuthUrl: sandbox account linked for" << uid;
    return {QStringLiteral("Fatture in Cloud collegato"),
            QStringLiteral("<p>Fatto: l'account di prova è collegato. Torna in Brivana e premi "
                           "&quot;Sincronizza ora&quot;.</p>"),
            {}};
}

} // namespace

// ficAuthUrl: the address of the sandbox authorisation page, one page per call,
// reached only through its own token; confirming it records the link.
void registerFicAuthUrl(FunctionRegistry& registry)
{
    // This name must stay equal to the one passed to registra below, since it is what ties a
    // registered page to these two handlers.
    SandboxPages::aggiungiTipo(QStringLiteral("fic_auth"),
                               SandboxTipoPagina{ficAutorizzazioneMostra, ficAutorizzazioneConferma});
    registry.add(QStringLiteral("ficAuthUrl"), [](FunctionContext& ctx, const Value&) -> Value {
        if (!ctx.sandbox)
            throw FunctionError(QStringLiteral("UNAVAILABLE"),
                                QStringLiteral("Pagina di autorizzazione di prova non disponibile."));
        const QString url = ctx.sandbox->registra(QStringLiteral("fic_auth"),
                                                  ValueMap{{"uid", ctx.uid}, {"email", ctx.email}});
        return ValueMap{{"url", url}, {"sandbox", true}};
    });
}
