/*
 * Runs the editable estimate of the ordinary and company dashboards. A typed key or new figures
 * from the home page lead to ricostruisci, which parses both fields, asks the subclass's stima for
 * texts, rows and fund inputs, and passes them to the cards. The gathered figures are kept apart
 * from the field contents: they decide whether an update brings anything new and whether the
 * prefilled band shows, while the estimate follows the fields. A subclass must call avvia at the
 * end of its constructor, or the cards stay empty until the first change.
 */
#include "screens/dashboard/dashboard_impresa.h"

#include "core/bv_importo.h"
#include "core/dashboard/figure_forfettario.h"
#include "core/euro_format.h"
#include "core/fiscale/scadenze_builder.h"
#include "core/models/voce_cassa.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "screens/dashboard/campo_importo.h"
#include "screens/assistente/assistente_entry_card.h"
#include "screens/dashboard/carte_dashboard.h"
#include "screens/dashboard/dashboard_ui.h"
#include "screens/dashboard/posto_carta.h"
#include "screens/dashboard/scadenze_da_completare_card.h"
#include "screens/notifiche/notifiche_bell.h"
#include "screens/partner/conti_incassi_card.h"
#include "screens/partner/dove_mettere_card.h"
#include "screens/scadenze/fondo_tasse_card.h"
#include "screens/scadenzario/crediti_scaduti_card.h"
#include "widgets/bv_fascia.h"
#include "widgets/bv_hero.h"
#include "widgets/bv_label.h"
#include "widgets/bv_occhiello.h"
#include "widgets/bv_sezione.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

using DashboardUi::r2;

namespace {

QWidget* campo(const QString& etichetta, QLineEdit* edit)
{
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    v->addWidget(new BvOcchiello(etichetta));
    v->addWidget(edit);
    return w;
}

// Null rows are skipped, so a caller may leave a gap in the list. The layout makes the section's
// body the parent of the others.
QWidget* sezione(const QString& titolo, const QList<QWidget*>& righe)
{
    auto* corpo = new QWidget;
    auto* v = new QVBoxLayout(corpo);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    for (QWidget* r : righe)
        if (r)
            v->addWidget(r);
    return new BvSezione(titolo, nullptr, corpo);
}

} // namespace

// The figures go to two places: the field objects, which keep track of what was typed, and the
// parameters, which remember what the home page last gave. Only the frame is built here; the hero
// and the note start with empty texts that the first rebuild fills.
DashboardImpresa::DashboardImpresa(const Testi& testi, CarteDashboard& carte, double ricavi, double costi,
                                   std::optional<QString> fonte, QWidget* parent)
    : QWidget(parent)
    , m_ricavi(ricavi)
    , m_costi(costi)
    , m_parametroRicavi(ricavi)
    , m_parametroCosti(costi)
    , m_fonte(std::move(fonte))
{
    m_campoRicavi = campoImporto(testi.suggerimentoRicavi);
    m_campoRicavi->setObjectName(QStringLiteral("campoRicavi"));
    m_campoRicavi->setText(m_ricavi.testo());
    m_campoCosti = campoImporto(testi.suggerimentoCosti);
    m_campoCosti->setObjectName(QStringLiteral("campoCosti"));
    m_campoCosti->setText(m_costi.testo());
    // textEdited is emitted for the user's edits and not for setText. With textChanged, the
    // prefilling done by the code would be recorded as typed, and later figures from the home page
    // could no longer replace it.
    connect(m_campoRicavi, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_ricavi.scrivi(t);
        ricostruisci();
    });
    connect(m_campoCosti, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_costi.scrivi(t);
        ricostruisci();
    });
    m_fascia = new BvFascia(BvIcon("cloud_done"), QString(), BvColors::indigo);
    m_fascia->setObjectName(QStringLiteral("fasciaPrecompilato"));
    aggiornaFascia();

    auto* numeri = new QWidget;
    auto* vn = new QVBoxLayout(numeri);
    vn->setContentsMargins(0, 0, 0, 0);
    vn->setSpacing(12);
    vn->addWidget(campo(testi.etichettaRicavi, m_campoRicavi));
    vn->addWidget(campo(testi.etichettaCosti, m_campoCosti));
    vn->addWidget(m_fascia);

    m_hero = new BvHero(QStringLiteral("Da accantonare per le imposte"), QString(), QString());
    m_hero->setObjectName(QStringLiteral("heroImposte"));
    // The assistant and fund cards are borrowed, and placing them in the column below makes this
    // page their parent. They must go back to their keeper before the page is deleted.
    m_assistente = carte.assistente();
    m_comeCiArrivo = new PostoCarta(QStringLiteral("comeCiArrivo"));
    m_fondo = carte.fondo();
    m_nota = new BvFascia(BvIcon("info"), QString(), BvColors::amber);
    m_nota->setObjectName(QStringLiteral("notaStima"));

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(DashboardUi::colonnaLeggibile({carte.crediti(), carte.daCompletare(),
                                                DashboardUi::testata(carte.campanella(), testi.titolo, testi.riga),
                                                new BvSezione(QStringLiteral("I tuoi numeri"), nullptr, numeri), m_hero,
                                                m_assistente, m_comeCiArrivo, m_fondo, carte.doveMettere(),
                                                carte.contiIncassi(), m_nota},
                                               this));
}

// This cannot be part of the base constructor: there a virtual call does not reach the subclass,
// and stima has no body in the base. The subclass's copies of profile and rates, which stima
// reads, do not exist yet at that point either.
void DashboardImpresa::avvia()
{
    ricostruisci();
}

void DashboardImpresa::aggiorna(double ricavi, double costi, const std::optional<QString>& fonte)
{
    // The comparison must come before the assignments below, which would make it true every time.
    // A change of source alone counts as a difference too.
    const bool uguali = ricavi == m_parametroRicavi && costi == m_parametroCosti && fonte == m_fonte;
    m_parametroRicavi = ricavi;
    m_parametroCosti = costi;
    m_fonte = fonte;
    // A field's text is replaced when its object says the new value applies. setText does not emit
    // textEdited, so neither line starts a rebuild: with both figures changed there is one
    // rebuild, at the end, that sees both new texts.
    if (m_ricavi.nuovoValore(ricavi))
        m_campoRicavi->setText(m_ricavi.testo());
    if (m_costi.nuovoValore(costi))
        m_campoCosti->setText(m_costi.testo());
    aggiornaFascia();
    // The same figures again leave every card as it is.
    if (!uguali)
        ricostruisci();
}

void DashboardImpresa::aggiornaFascia()
{
    m_fascia->setText(testoPrecompilato(m_fonte.value_or(QString())));
    // The test is on the gathered figures and not on the fields, so typing over a prefilled amount
    // leaves the band in place. Revenue 0 with costs 500 shows it; 0 and 0 hide it.
    m_fascia->setVisible(m_parametroRicavi > 0 || m_parametroCosti > 0);
}

// Reads the amounts back from the fields' text, so typed and prefilled values take the same path
// and the estimate matches what is on screen. Both fields are parsed at each change because the
// estimate needs the pair.
void DashboardImpresa::ricostruisci()
{
    ++m_ricostruzioni;
    const Stima st = stima(bvImporto(m_campoRicavi->text()), bvImporto(m_campoCosti->text()));
    m_hero->setValue(st.totale);
    m_hero->setCaption(st.didascalia);
    m_assistente->setContesto(st.contesto);
    mostraRighe(st.righe);
    m_fondo->imposta(st.fondo);
    m_nota->setText(st.nota);
}

void DashboardImpresa::mostraRighe(const QList<RigaStima>& righe)
{
    // The same rows with other amounts (the figures that replace the empty ones of a page made
    // ahead, a typed key): only the amounts change, not the section.
    const auto stessaRiga = [](const RigaStima& a, const RigaStima& b) {
        return a.etichetta == b.etichetta && a.forte == b.forte && a.linea == b.linea;
    };
    // Both ends of both lists are given, so a different number of rows counts as a mismatch
    // instead of being read past the end. A match also means that m_valori has one entry for each
    // row, which makes the indexing below valid.
    if (m_comeCiArrivo->carta() && std::equal(righe.begin(), righe.end(), m_righe.begin(), m_righe.end(), stessaRiga)) {
        for (qsizetype i = 0; i < righe.size(); ++i)
            if (m_valori[i])
                m_valori[i]->setText(righe[i].valore);
        m_righe = righe;
        return;
    }
    QList<QWidget*> widget;
    // The old labels belong to the section about to be replaced, so their pointers are dropped
    // before the new ones are collected.
    m_valori.clear();
    for (const RigaStima& r : righe) {
        QWidget* w = r.linea ? new BvLinea : r2(r.etichetta, r.valore, r.forte);
        widget << w;
        // Keeps m_valori in step with the rows: the rule has no amount and takes a null entry. In
        // the company's eight rows the entry at index 5 is null and the other seven are labels.
        // The lookup depends on the object name that r2 gives to the amount; under another name
        // the entry would be null and the amount would stop following the fields.
        m_valori << (r.linea ? nullptr : w->findChild<BvLabel*>(QStringLiteral("importoRiga")));
    }
    m_comeCiArrivo->metti(sezione(QStringLiteral("Come ci arrivo"), widget));
    m_righe = righe;
}

// Profile and rates are copied, because stima runs again at each edit, long after the caller's
// references may have gone. A changed profile or new rates therefore need a new dashboard.
OrdinarioDashboard::OrdinarioDashboard(CarteDashboard& carte, const ProfiloCalcolo& calcolo, const RatesConfig& rates,
                                       double ricavi, double costi, std::optional<QString> fonte, QWidget* parent)
    : DashboardImpresa({QStringLiteral("Regime ordinario"),
                        QStringLiteral("Stima IRPEF + addizionali + contributi (IVA a parte)"),
                        QStringLiteral("Ricavi/compensi annui (€)"), QStringLiteral("es. 60000"),
                        QStringLiteral("Costi deducibili annui (€)"), QStringLiteral("es. 15000")},
                       carte, ricavi, costi, std::move(fonte), parent)
    , m_calcolo(calcolo)
    , m_rates(rates)
{
    setObjectName(QStringLiteral("dashboardOrdinario"));
    avvia();
}

// Besides returning the texts, stores the result in m_figure, so figure() matches the estimate
// last shown.
DashboardImpresa::Stima OrdinarioDashboard::stima(double ricavi, double costi)
{
    m_figure = FigureOrdinario::calcola(m_calcolo, m_rates, ricavi, costi);
    const EsitoOrdinario& e = m_figure.esito;
    const double altri = m_calcolo.altriRedditi();
    const CassaInps cassa = m_calcolo.cassa();
    const QDate oggi = Platform::clock().now().date();

    Stima st;
    st.totale = euro(e.totale);
    st.didascalia = m_figure.didascalia();
    st.contesto = m_figure.contesto();
    st.righe = {{QStringLiteral("Reddito (ricavi − costi)"), euro(e.reddito)},
                {QStringLiteral("− ") + etichettaContributi(m_rates, cassa, m_calcolo.cassaProfessionaleId(), 24),
                 euro(e.inps)},
                {QStringLiteral("= Imponibile IRPEF"), euro(e.imponibile)}};
    // Other income adds a row and changes the name of the IRPEF row: with 10000 there are nine
    // rows, with 0 there are eight. It comes from the profile copied at construction, so the set
    // of rows stays the same while the user types and the amounts can change in place.
    if (altri > 0)
        st.righe << RigaStima{QStringLiteral("Altri redditi già tassati"), euro(altri)};
    st.righe << RigaStima{altri > 0 ? QStringLiteral("IRPEF sulla partita IVA") : QStringLiteral("IRPEF (scaglioni)"),
                          euro(e.irpef)}
             << RigaStima{QStringLiteral("Addizionali (stima)"), euro(e.addizionali)} << RigaStima{{}, {}, false, true}
             << RigaStima{QStringLiteral("Totale da versare"), euro(e.totale), true}
             << RigaStima{QStringLiteral("Ti resta"), euro(e.netto), true};

    st.fondo.dovuto = e.totale;
    // The fund card divides the amount due in two: IRPEF and the additional taxes count as taxes,
    // while contributions stand on their own.
    st.fondo.dovutoImposte = e.irpef + e.addizionali;
    st.fondo.dovutoContributi = e.inps;
    st.fondo.etichettaQuotaContributi = etichettaContributi(m_rates, cassa, m_calcolo.cassaProfessionaleId(), 20);
    // When no deadline is found, title, date and amount keep the defaults of IngressiFondoTasse.
    if (const std::optional<Scadenza> p = prossimaOrdinario(e, cassa, m_rates, m_calcolo, oggi)) {
        st.fondo.prossimaTitolo = p->titolo;
        st.fondo.prossimaData = p->data;
        st.fondo.prossimoImporto = p->importo;
    }
    st.fondo.scadenze = ScadenzeBuilder::buildOrdinario(oggi.year(), m_calcolo, cassa, e, m_rates);
    // The note explains the share of tax when there is other income, matching the row added above.
    // Its percentages are fixed text and are not read from m_rates, so a change of rates has to be
    // carried over here by hand.
    st.nota = altri > 0
                  ? QStringLiteral("Gli importi sono la sola quota della tua partita IVA: gli altri redditi servono a "
                                   "individuare lo scaglione, e le imposte su quelli le versa già chi te li paga. "
                                   "Stima con scaglioni 23/35/43%, addizionali ~2,5% e contributi sulla tua cassa: "
                                   "restano fuori detrazioni e deduzioni personali e l’IVA. Verifica col "
                                   "commercialista.")
                  : QStringLiteral("Stima: IRPEF a scaglioni 23/35/43%, addizionali ~2,5%, contributi sulla tua "
                                   "cassa. Restano fuori detrazioni e deduzioni personali e l’IVA. Verifica col "
                                   "commercialista.");
    return st;
}

// forma is read for the subtitle and then moved into m_forma. This order holds because the base
// class is initialised before the members, so the subtitle still sees the full value.
SocietaDashboard::SocietaDashboard(CarteDashboard& carte, std::optional<QString> ragioneSociale,
                                   std::optional<QString> forma, const RatesConfig& rates, double ricavi, double costi,
                                   std::optional<QString> fonte, QWidget* parent)
    : DashboardImpresa({FigureSocieta::titolo(ragioneSociale), FigureSocieta::sottotitolo(forma),
                        QStringLiteral("Ricavi annui (€)"), QStringLiteral("es. 120000"),
                        QStringLiteral("Costi annui (€)"), QStringLiteral("es. 80000")},
                       carte, ricavi, costi, std::move(fonte), parent)
    , m_forma(std::move(forma))
    , m_rates(rates)
{
    setObjectName(QStringLiteral("dashboardSocieta"));
    avvia();
}

// The taxes are computed from the two amounts alone; the rates serve for the deadlines. The legal
// form enters just the assistant's context.
DashboardImpresa::Stima SocietaDashboard::stima(double ricavi, double costi)
{
    m_figure = FigureSocieta::calcola(ricavi, costi);
    const EsitoSocieta& e = m_figure.esito;
    Stima st;
    st.totale = euro(e.totale);
    st.didascalia = m_figure.didascalia();
    st.contesto = m_figure.contesto(m_forma);
    // These eight rows do not depend on the amounts, so once the section exists an edit changes
    // its labels and does not build it again.
    st.righe = {{QStringLiteral("Ricavi"), euro(e.ricavi)},
                {QStringLiteral("− Costi"), euro(e.costi)},
                {QStringLiteral("= Utile (ante imposte)"), euro(e.utileAnteImposte)},
                {QStringLiteral("IRES (24%)"), euro(e.ires)},
                {QStringLiteral("IRAP (~3,9%)"), euro(e.irap)},
                {{}, {}, false, true},
                {QStringLiteral("Totale imposte"), euro(e.totale), true},
                {QStringLiteral("Utile netto società"), euro(e.utileNetto), true}};
    // Just the total and the deadlines are filled in. The split between taxes and contributions
    // and the next deadline keep their defaults, unlike in the ordinary regime.
    st.fondo.dovuto = e.totale;
    st.fondo.scadenze = ScadenzeBuilder::buildSocieta(Platform::clock().now().date().year(), e, m_rates);
    st.nota = QStringLiteral("Stima indicativa. L’IRAP ha una base imponibile propria e l’utile va rettificato con "
                             "le variazioni fiscali; restano fuori IVA, IRPEF sui dividendi ai soci e contributi "
                             "amministratori. Verifica col commercialista.");
    return st;
}
