/*
 * Builds the fixed table behind the shell's sidebar: for each entry an icon, a label, a section
 * heading and a function that makes its screen. The table is filled on the first call to
 * destinazioni() and shared by reference from then on. No screen exists at that point, because the
 * builders are stored and not run; one comes into being when the caller invokes an entry's
 * builder.
 */
#include "screens/home/shell_destinazioni.h"

#include "screens/anagrafica/anagrafica_clienti_screen.h"
#include "screens/centri_costo/centri_costo_screen.h"
#include "screens/documenti/documenti_list_screen.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/fatture/fatture_hub_screen.h"
#include "screens/fatture/lista_documenti_view.h"
#include "screens/fatture/liste_fatture.h"
#include "screens/incassi/incassi_screen.h"
#include "screens/incassi/riconciliazione_screen.h"
#include "screens/listino/listino_screen.h"
#include "screens/notifiche/notifiche_screen.h"
#include "screens/anagrafica/numerazione_screen.h"
#include "screens/primanota/prima_nota_screen.h"
#include "screens/profilo/profilo_fatturazione_screen.h"
#include "screens/profilo/profilo_screen.h"
#include "screens/scadenzario/scadenzario_fatture_screen.h"
#include "screens/scadenze/scadenze_screen.h"
#include "screens/situazione/situazione_screen.h"

namespace {

// The order of the rows is the order of the sidebar, and entries of one section stand together:
// index 0 has no heading, 1 to 10 are FATTURE, 11 to 17 GESTIONE, 18 and 19 ALTRO. A new row
// shifts the indexes after it. Screens made here with new get no parent, so whoever runs a builder
// must put the widget in a layout or parent, or delete it.
QList<Destinazione> elenco()
{
    // Named once so that the rows of a section carry exactly the same heading text; a row without
    // a heading passes {} instead.
    const QString fatture = QStringLiteral("FATTURE");
    const QString gestione = QStringLiteral("GESTIONE");
    const QString altro = QStringLiteral("ALTRO");
    // One builder per line: each is replaced by the real screen when its part of the application lands.
    return {
        {"savings", QStringLiteral("Salvadanaio"), {}, [](QWidget*) -> QWidget* { return new DashboardScreen; }},
        {"request_quote", QStringLiteral("Panoramica"), fatture,
         [](QWidget*) -> QWidget* { return new FattureHubScreen; }},
        {"description", QStringLiteral("Fatture emesse"), fatture,
         [](QWidget* c) -> QWidget* { return ListeFatture::emesse(c); }},
        {"move_to_inbox", QStringLiteral("Fatture ricevute"), fatture,
         [](QWidget* c) -> QWidget* { return ListeFatture::ricevute(c); }},
        {"assignment_return", QStringLiteral("Nota di credito"), fatture,
         [](QWidget* c) -> QWidget* { return ListeFatture::noteCredito(c); }},
        {"mark_email_read", QStringLiteral("Fatture non inviate allo SdI"), fatture,
         [](QWidget*) -> QWidget* { return new DocumentiListScreen({QStringLiteral("fattura_non_trasmessa")}); }},
        {"request_page", QStringLiteral("Proforma / preventivi"), fatture,
         [](QWidget*) -> QWidget* {
             // The same screen class as the row above, given two document kinds in its list
             // instead of one.
             return new DocumentiListScreen({QStringLiteral("proforma"), QStringLiteral("preventivo")});
         }},
        {"people", QStringLiteral("Anagrafica clienti"), fatture,
         [](QWidget*) -> QWidget* { return new AnagraficaClientiScreen(false); }},
        {"inventory", QStringLiteral("Listino prodotti"), fatture,
         [](QWidget*) -> QWidget* { return new ListinoScreen; }},
        {"pin", QStringLiteral("Numerazione"), fatture, [](QWidget*) -> QWidget* { return new NumerazioneScreen; }},
        {"receipt", QStringLiteral("Profilo fatturazione"), fatture,
         [](QWidget*) -> QWidget* { return new ProfiloFatturazioneScreen; }},
        {"insights", QStringLiteral("Situazione"), gestione, [](QWidget*) -> QWidget* { return new SituazioneScreen; }},
        {"receipt_long", QStringLiteral("Incassi"), gestione, [](QWidget*) -> QWidget* { return new IncassiScreen; }},
        {"menu_book", QStringLiteral("Prima nota"), gestione, [](QWidget*) -> QWidget* { return new PrimaNotaScreen; }},
        {"donut_small", QStringLiteral("Centri di costo"), gestione,
         [](QWidget*) -> QWidget* { return new CentriCostoScreen; }},
        {"event_note", QStringLiteral("Scadenzario"), gestione,
         [](QWidget*) -> QWidget* { return new ScadenzarioFattureScreen(0); }},
        {"account_balance", QStringLiteral("Riconciliazione"), gestione,
         [](QWidget*) -> QWidget* { return new RiconciliazioneScreen; }},
        {"event", QStringLiteral("Scadenze fiscali"), gestione,
         [](QWidget*) -> QWidget* { return new ScadenzeScreen; }},
        {"notifications", QStringLiteral("Notifiche"), altro, [](QWidget*) -> QWidget* { return new NotificheScreen; }},
        {"person_outline", QStringLiteral("Profilo"), altro, [](QWidget*) -> QWidget* { return new ProfiloScreen; }},
    };
}

} // namespace

// The reference stays valid until the program ends, and being const it keeps callers from changing
// the order or the builders for one another.
const QList<Destinazione>& destinazioni()
{
    // A function-local static: the language runs elenco() once, even if two threads make the first
    // call together.
    static const QList<Destinazione> list = elenco();
    return list;
}
