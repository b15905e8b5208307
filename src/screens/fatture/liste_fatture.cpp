#include "screens/fatture/liste_fatture.h"

#include "screens/fatture/codice_sdi_card.h"
#include "screens/fatture/fattura_nuova_screen.h"
#include "screens/fatture/lista_documenti_view.h"
#include "screens/home/sincronizzazione_passive.h"
#include "services/scadenzario/scadenzario_service.h"
#include "widgets/liquid_glass_button.h"

#include <QPointer>

namespace ListeFatture {

ListaDocumentiView* emesse(QWidget* contesto)
{
    QPointer<QWidget> ctx(contesto);
    return new ListaDocumentiView(
        QStringLiteral("Fatture emesse"), QStringLiteral("Le fatture che hai emesso (Brivana e importate)."),
        [] { return ScadenzarioService::instance().watchEmesse(); },
        [ctx] {
            if (ctx)
                FatturaNuovaScreen::apri(ctx, QStringLiteral("fattura"));
        },
        QStringLiteral("Nuova fattura"), "add", QStringLiteral("Nessuna fattura emessa."));
}

ListaDocumentiView* ricevute(QWidget* contesto)
{
    QPointer<QWidget> ctx(contesto);
    SincronizzazionePassive& sync = SincronizzazionePassive::instance();
    auto* lista = new ListaDocumentiView(
        QStringLiteral("Fatture ricevute"), QStringLiteral("Le fatture dei tuoi fornitori (ciclo passivo)."),
        [] { return ScadenzarioService::instance().watchPassive(); },
        [ctx] {
            if (ctx)
                SincronizzazionePassive::instance().avvia(ctx);
        },
        QStringLiteral("Sincronizza"), "sync", QStringLiteral("Nessuna fattura ricevuta."),
        []() -> QWidget* { return new CodiceSdiCard; });
    QWidget* b = lista->azione();
    b->setEnabled(!sync.inCorso());
    QObject::connect(&sync, &SincronizzazionePassive::inCorsoCambiato, b,
                     [b](bool inCorso) { b->setEnabled(!inCorso); });
    return lista;
}

ListaDocumentiView* noteCredito(QWidget* contesto)
{
    QPointer<QWidget> ctx(contesto);
    return new ListaDocumentiView(
        QStringLiteral("Note di credito"), QStringLiteral("Gli storni che hai emesso (TD04)."),
        [] { return ScadenzarioService::instance().watchNoteCredito(); },
        [ctx] {
            if (ctx)
                FatturaNuovaScreen::apri(ctx, QStringLiteral("nota_credito"));
        },
        QStringLiteral("Crea nota di credito"), "add", QStringLiteral("Nessuna nota di credito emessa."));
}

} // namespace ListeFatture
