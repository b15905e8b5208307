/*
 * Lays out the invoicing start page as one scrolling column: a card for a new e-invoice, the due
 * dates, the received invoices, two groups of entries, and the rebuild and desktop cards. The
 * constructor puts the empty column in place, riempi fills it, and only then does the client count
 * stream start, because its callback writes to an entry that riempi creates. Entries carry their
 * action as a lambda that pushes a page or opens the editor with a document type. They are also
 * collected in m_voci, which is what the lookup by title searches.
 */
#include "screens/fatture/fatture_hub_screen.h"

#include "core/errors.h"
#include "screens/anagrafica/anagrafica_clienti_screen.h"
#include "screens/documenti/documenti_list_screen.h"
#include "screens/fatture/azione_card.h"
#include "screens/fatture/desktop_card.h"
#include "screens/fatture/fattura_nuova_screen.h"
#include "screens/fatture/lista_documenti_view.h"
#include "screens/fatture/liste_fatture.h"
#include "screens/fatture/ricevute_section.h"
#include "screens/fatture/ricostruisci_card.h"
#include "screens/fatture/scadenzario_card.h"
#include "screens/listino/listino_screen.h"
#include "screens/profilo/profilo_fatturazione_screen.h"
#include "services/anagrafica/clienti_service.h"
#include "theme/bv_colors.h"
#include "widgets/bv_colonna_scorrevole.h"
#include "widgets/bv_label.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_occhiello.h"
#include "widgets/bv_sezione.h"
#include "widgets/bv_voce.h"
#include "widgets/schermo_pieno.h"

#include <QDebug>
#include <QVBoxLayout>

namespace {
constexpr qreal kLarghezza = 900;
// Serves both as the subtitle before the first count arrives and as the one for a count of zero,
// so an empty registry causes no visible change.
const QString kClientiVuoto = QStringLiteral("Aggiungi o importa i clienti da Fatture in Cloud");
} // namespace

FattureHubScreen::FattureHubScreen(QWidget* parent) : GlassBackground(nullptr, parent)
{
    setObjectName(QStringLiteral("fattureHub"));
    // The page's frame first, then its parts into it: under the style sheet a finished subtree
    // moved into its parent is restyled whole at every level it climbs.
    auto* colonna = new QWidget;
    auto* scorri = new BvColonnaScorrevole(colonna, kLarghezza);
    scorri->setMargini(QMargins(24, 24, 24, 32));
    setChild(new SchermoPieno(scorri));
    riempi(colonna);

    // Only the count: the registry is not made into clients for a subtitle.
    m_streamClienti = ClientiService::instance().watchConto();
    // m_clienti is null until riempi has run, so this subscription must stay after it.
    m_streamClienti->onValue(this, [this](int clienti) { m_clienti->setSubtitle(sottotitoloClienti(clienti)); });
    // A failed count is only logged: the subtitle keeps the last text it had and the entry still
    // opens the registry.
    m_streamClienti->onError(this, [](std::exception_ptr e) {
        qInfo().noquote() << "[fatture] clienti non letti per il sottotitolo:" << errorText(e);
    });
}

// Anything below 1 gives the invitation to add or import clients; 12 gives "12 clienti salvati".
QString FattureHubScreen::sottotitoloClienti(int clienti)
{
    return clienti < 1 ? kClientiVuoto : QString::number(clienti) + QStringLiteral(" clienti salvati");
}

// Meant to run once, from the constructor: it installs the layout on the column and appends to
// m_voci, so a second run would list the entries twice.
void FattureHubScreen::riempi(QWidget* w)
{
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(18);

    auto* testa = new QVBoxLayout;
    testa->setSpacing(4);
    testa->addWidget(new BvOcchiello(QStringLiteral("Fatturazione")));
    testa->addWidget(new BvLabel(QStringLiteral("Fatture elettroniche"), {30, 800}));
    auto* riga = new BvLabel(QStringLiteral("Emetti allo SdI, tieni d'occhio incassi e pagamenti."),
                             {14, 400, BvColors::textDim(), 1.35});
    riga->setWordWrap(true);
    testa->addWidget(riga);
    col->addLayout(testa);

    m_nuova = new AzioneCard("bolt", QStringLiteral("Nuova fattura elettronica"),
                             QStringLiteral("Scegli il cliente, aggiungi le righe e invia allo SdI."),
                             [this] { FatturaNuovaScreen::apri(this, QStringLiteral("fattura")); });
    col->addWidget(m_nuova);
    m_scadenzario = new ScadenzarioCard;
    col->addWidget(m_scadenzario);
    m_ricevute = new RicevuteSection;
    col->addWidget(m_ricevute);

    // Inside this method the lambda hides the member function of the same name. It records each
    // entry in m_voci as it builds it, so an entry made without it could not be found by title.
    auto voce = [this](BvIcon icona, const QString& titolo, const QString& sottotitolo, BvAction azione) {
        auto* v = new BvVoce(std::move(icona), titolo, sottotitolo, std::move(azione));
        m_voci << v;
        return v;
    };
    // The entries in the braces are built from left to right, so m_voci keeps the order in which
    // they are listed here.
    col->addWidget(new BvGruppo(
        QStringLiteral("Documenti"),
        {voce("assignment_return", QStringLiteral("Nota di credito"),
              QStringLiteral("Storna una fattura (TD04), inviata allo SdI."),
              [this] { FatturaNuovaScreen::apri(this, QStringLiteral("nota_credito")); }),
         voce("history", QStringLiteral("Note di credito emesse"),
              QStringLiteral("Gli storni che hai inviato, con esito e importi."),
              [this] { BvNavigator::push(this, ListeFatture::noteCredito(this)); }),
         voce("mark_email_read", QStringLiteral("Fatture non inviate allo SdI"),
              QStringLiteral("Consegnate solo al cliente. Da qui puoi trasformarle in elettroniche."),
              [this] { apriDocumenti({QStringLiteral("fattura_non_trasmessa")}); }),
         voce("request_page", QStringLiteral("Proforma e preventivi"),
              QStringLiteral("Proposte al cliente prima della fattura. Quando accetta, le converti in un tocco."),
              [this] {
                  // Two types go into one list page, while the entry above passes a single one.
                  apriDocumenti({QStringLiteral("proforma"), QStringLiteral("preventivo")});
              })}));

    // Kept in a member, unlike its neighbours, because the count stream rewrites its subtitle
    // later.
    m_clienti = voce("people", QStringLiteral("Anagrafica clienti"), kClientiVuoto,
                     [this] { BvNavigator::push(this, new AnagraficaClientiScreen(false)); });
    col->addWidget(new BvGruppo(QStringLiteral("I tuoi dati"),
                                {m_clienti,
                                 voce("inventory", QStringLiteral("Listino prodotti/servizi"),
                                      QStringLiteral("Prodotti salvati con codice, pronti da inserire in fattura."),
                                      [this] { BvNavigator::push(this, new ListinoScreen(false)); }),
                                 voce("receipt", QStringLiteral("Profilo fatturazione"),
                                      QStringLiteral("Metodo di pagamento, IBAN e termini predefiniti."),
                                      [this] { BvNavigator::push(this, new ProfiloFatturazioneScreen); })}));

    m_ricostruisci = new RicostruisciCard;
    col->addWidget(m_ricostruisci);
    m_desktop = new DesktopCard;
    col->addWidget(m_desktop);
}

// Compares the whole title, case included, and returns the first match. The cards outside the two
// groups are not in m_voci and have their own getters.
BvVoce* FattureHubScreen::voce(const QString& titolo) const
{
    for (BvVoce* v : m_voci)
        if (v->title() == titolo)
            return v;
    return nullptr;
}

void FattureHubScreen::apriDocumenti(const QStringList& tipi)
{
    BvNavigator::push(this, new DocumentiListScreen(tipi));
}
