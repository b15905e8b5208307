/*
 * Runs the fiscal profile page: it builds the form and its cards once, fills them from the profile
 * the session holds or from a fresh read, and saves what they jointly contain. m_pronto marks a
 * filled form and gates saving, while m_base is the snapshot that unsaved changes are measured
 * against. m_generazione numbers the load attempts so that an old failure or timer cannot disturb
 * a newer one. The document reading and the report each set a flag, swap the tools group for one
 * with a spinner, and check that the page still exists after waiting.
 */
#include "screens/profilo/profilo_screen.h"

#include "core/errors.h"
#include "core/rules/cifre.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "screens/bilancio/bilancio_screen.h"
#include "screens/commercialista/commercialista_screen.h"
#include "screens/profilo/account_header.h"
#include "screens/profilo/attivita_card.h"
#include "screens/profilo/emittente_card.h"
#include "screens/profilo/form_profilo_fiscale.h"
#include "screens/profilo/interruttori_profilo.h"
#include "screens/profilo/logo_aziendale_card.h"
#include "screens/profilo/profilo_ui.h"
#include "screens/profilo/sezione_account.h"
#include "services/anagrafica/visura_service.h"
#include "services/comuni/messaggio_errore.h"
#include "services/profilo/profilo_service.h"
#include "services/profilo/rates_service.h"
#include "services/profilo/report_pdf_service.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_colonna_scorrevole.h"
#include "widgets/bv_label.h"
#include "widgets/bv_page.h"
#include "widgets/bv_sezione.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_spinner.h"
#include "widgets/bv_stato_pagina.h"
#include "widgets/bv_voce.h"
#include "widgets/glass_card.h"

#include <QDebug>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// The read is not cancelled when this time runs out: an answer that comes later still replaces the
// error with the form.
constexpr auto kAttesaProfilo = 10s;

// A refusal of ours, shown as it is.
class ErroreSemplice : public BrivanaError
{
public:
    using BrivanaError::BrivanaError;
    // salva() shows message() instead, so the user reads the sentence without this prefix.
    QString toString() const override { return QStringLiteral("Exception: ") + message(); }
};

} // namespace

// The order matters: costruisci() creates the widgets that aggiorna() and carica() use. carica()
// runs at once up to its first wait, so a held profile is already in the form when the constructor
// returns.
ProfiloScreen::ProfiloScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("profiloScreen"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    // The frame first, then the form into it: under the style sheet a finished subtree
    // moved into its parent is restyled whole at each level it climbs.
    auto* column = new QWidget;
    m_pagina = new BvStatoPagina(new BvColonnaScorrevole(column, 900), this);
    m_pagina->setTestoAttesa(QStringLiteral("Caricamento del profilo…"));
    m_pagina->setTitoloErrore(QStringLiteral("Non riesco a leggere il tuo profilo"));
    connect(m_pagina, &BvStatoPagina::riprovaPremuto, this, [this] { carica(); });
    col->addWidget(m_pagina);
    costruisci(column);
    aggiorna();
    carica();
}

void ProfiloScreen::costruisci(QWidget* column)
{
    m_colonna = new QVBoxLayout(column);
    m_colonna->setContentsMargins(20, 20, 20, 28);
    m_colonna->setSpacing(16);
    m_colonna->addWidget(new GlassCard(new AccountHeader));
    auto* testa = new QVBoxLayout;
    testa->setSpacing(4);
    testa->addWidget(ProfiloUi::didascalia(QStringLiteral("Il tuo profilo")));
    testa->addWidget(new BvLabel(QStringLiteral("Profilo fiscale"), {28, 900}));
    m_colonna->addLayout(testa);
    // Kept in a member because aggiornaStrumenti() later replaces the whole group at the same
    // place in the column.
    m_strumenti = strumenti();
    m_colonna->addWidget(m_strumenti);

    m_form = new FormProfiloFiscale(ProfiloInModifica::Modulo::profilo);
    m_colonna->addWidget(new GlassCard(m_form));
    m_emittente = new EmittenteCard;
    m_colonna->addWidget(m_emittente);
    m_attivita = new AttivitaCard;
    m_colonna->addWidget(m_attivita);
    // One name in two places: the company block and the issuer card.
    connect(m_form, &FormProfiloFiscale::nomeScritto, m_emittente, &EmittenteCard::impostaNome);
    connect(m_emittente, &EmittenteCard::nomeScritto, m_form, &FormProfiloFiscale::impostaNome);
    // The number is typed in the form, but both cards work with it too, so each change is passed
    // on to them.
    connect(m_form, &FormProfiloFiscale::partitaIvaCambiata, this, [this](const QString& piva) {
        m_emittente->setPartitaIva(piva);
        m_attivita->setPartitaIva(piva);
    });
    connect(m_attivita, &AttivitaCard::visuraRichiesta, this, [this] { caricaVisura(); });

    m_colonna->addWidget(new InterruttoriProfilo);
    m_salva = BvButtons::raised(QStringLiteral("SALVA PROFILO"));
    m_salva->setObjectName(QStringLiteral("salvaProfilo"));
    m_salva->setMinimumHeight(52);
    connect(m_salva, &QPushButton::clicked, this, [this] { salva(); });
    m_colonna->addWidget(m_salva);
    m_colonna->addWidget(new SezioneAccount);
    m_colonna->addStretch(1);
}

// Loads in one of two ways. With a held profile the form is shown first and the read only
// refreshes it; without one the page waits, and attendiCaricamento() runs alongside to end a wait
// that lasts too long.
QCoro::Task<> ProfiloScreen::carica()
{
    QPointer<ProfiloScreen> self(this);
    const int generazione = ++m_generazione;
    // The profile the session holds fills the form at once, laid out and painted once; the
    // read behind it changes only a form still as it was filled.
    const std::optional<std::optional<ProfiloFiscale>> tenuto = ProfiloService::instance().tenuto();
    if (tenuto) {
        mostraProfilo(*tenuto);
    } else {
        // Clearing this blocks salva() until a profile has been read.
        m_pronto = false;
        m_pagina->mostraAttesa();
        // Not awaited: the timer has to run beside the read, not before it.
        attendiCaricamento(generazione);
    }
    try {
        QCoro::Task<std::optional<ProfiloFiscale>> lettura = ProfiloService::instance().loadOrThrow();
        const std::optional<ProfiloFiscale> p = co_await std::move(lettura);
        // The page may have been deleted during the read, so no member may be touched before this
        // check.
        if (!self)
            co_return;
        if (m_pronto) {
            // Once the form is shown a late answer would overwrite what the user typed.
            if (tenuto && generazione == m_generazione && p && p != *tenuto && !modificheNonSalvate())
                mostraProfilo(p);
            co_return;
        }
        // The generation is not compared here: a good answer from an earlier attempt is as useful
        // as one from the latest. The first to arrive sets m_pronto, and a later one then ends in
        // the branch above.
        mostraProfilo(p);
    } catch (const std::exception& e) {
        // A failure does need the comparison, or an attempt already replaced by a retry would put
        // its error over the wait of the new one.
        if (!self || generazione != m_generazione)
            co_return;
        if (m_pronto) {
            // The held profile stays on screen: it is this session's own, read before.
            qInfo().noquote() << "[profilo] profile not read again:" << errorText(e);
            co_return;
        }
        qInfo().noquote() << "[profilo] profile not read:" << errorText(e);
        // Defaults would be saved over the stored profile: no form until the read succeeds.
        m_pagina->mostraErrore(QStringLiteral("Il tuo profilo è al sicuro: non lo modifico finché non riesco a "
                                              "leggerlo. Controlla la connessione e riprova."));
    }
}

// With no stored profile the form keeps what it has and still becomes ready, so that a first
// profile can be written.
void ProfiloScreen::mostraProfilo(const std::optional<ProfiloFiscale>& p)
{
    if (p)
        riempi(*p);
    m_pronto = true;
    // The snapshot is read back from the form rather than copied from `p`. If the form writes a
    // value differently from how it was stored, that does not count as a change made by the user.
    m_base = profiloCorrente(0);
    m_pagina->mostraContenuto();
}

QCoro::Task<> ProfiloScreen::attendiCaricamento(int generazione)
{
    QPointer<ProfiloScreen> self(this);
    co_await Platform::clock().sleep(kAttesaProfilo);
    // Acts only if this attempt is still the latest and still waiting. For example, if the first
    // read fails after 4 s and the user retries at 6 s, the first timer ends at 10 s with
    // generation 1 against 2 and does nothing; the second one ends at 16 s.
    if (!self || generazione != m_generazione || m_pronto || m_pagina->stato() != BvStatoPagina::Stato::Attesa)
        co_return;
    qInfo().noquote() << "[profilo] profile read still unanswered after 10 s";
    m_pagina->mostraErrore(QStringLiteral("Il profilo non arriva: la connessione sembra lenta. Il tuo profilo è al "
                                          "sicuro; riprova tra poco."));
}

// Form and issuer card share one editable state made from `p`. The activity card takes its ticked
// entries from `p` itself, and profiloCorrente() later reads them back from that card.
void ProfiloScreen::riempi(const ProfiloFiscale& p)
{
    const ProfiloInModifica stato = ProfiloInModifica::da(p);
    m_form->carica(stato);
    m_emittente->riempi(stato);
    m_attivita->setPartitaIva(stato.pIva);
    m_attivita->setSegnate(p.oggettoSociale);
}

void ProfiloScreen::impostaNome(const QString& nome)
{
    m_form->impostaNome(nome);
    m_emittente->impostaNome(nome);
}

// Works on a copy of the form's state, so calling it changes nothing on screen. The issuer card is
// applied after the form, so where both hold a field the card's value is the one kept.
ProfiloFiscale ProfiloScreen::profiloCorrente(double coefficiente) const
{
    ProfiloInModifica stato = m_form->stato();
    m_emittente->applica(stato);
    stato.oggettoSociale = m_attivita->oggettoSociale();
    return stato.costruisci(coefficiente);
}

ProfiloScreen::Stato ProfiloScreen::stato() const
{
    switch (m_pagina->stato()) {
    case BvStatoPagina::Stato::Contenuto:
        return Stato::Pronto;
    case BvStatoPagina::Stato::Errore:
        return Stato::Errore;
    case BvStatoPagina::Stato::Attesa:
        // The waiting state leaves the switch and meets the final return, which gives the function
        // a value on every path.
        break;
    }
    return Stato::Caricamento;
}

QLineEdit* ProfiloScreen::campoIndirizzo() const
{
    // Found by object name, so a rename inside the card would make this return null.
    return m_emittente->findChild<QLineEdit*>(QStringLiteral("indirizzo"));
}

bool ProfiloScreen::modificheNonSalvate() const
{
    // False until a form has been shown, so leaving a page that is loading or in error asks
    // nothing. Both sides carry coefficient 0, because the coefficient is worked out at save time
    // and is not something the user typed.
    return m_pronto && m_base && profiloCorrente(0) != *m_base;
}

void ProfiloScreen::aggiorna()
{
    ProfiloUi::attesa(m_salva, m_salvando);
    aggiornaStrumenti();
}

// Builds the whole group from the two flags instead of changing single rows. A busy row gets an
// empty action and a spinner, so it cannot start the same job twice.
QWidget* ProfiloScreen::strumenti()
{
    auto occupato = [] { return new BvSpinner(18, 2.5); };
    auto* report = m_report ? new BvVoce(BvIcon("picture_as_pdf"), QStringLiteral("Report per il commercialista"),
                                         QStringLiteral("Sto preparando il PDF…"), {}, occupato())
                            : new BvVoce(BvIcon("picture_as_pdf"), QStringLiteral("Report per il commercialista"),
                                         QStringLiteral("Un PDF con incassi, fatture e versamenti dell'anno."),
                                         [this] { generaReport(); });
    auto* visura = m_leggeVisura
                       ? new BvVoce(BvIcon("document_scanner"), QStringLiteral("Carica visura o certificato P.IVA"),
                                    QStringLiteral("Sto leggendo il documento…"), {}, occupato())
                       : new BvVoce(BvIcon("document_scanner"), QStringLiteral("Carica visura o certificato P.IVA"),
                                    QStringLiteral("Foto o PDF: compilo io i campi che trovo."),
                                    [this] { caricaVisura(); });
    auto* gruppo = new BvGruppo(
        QStringLiteral("Strumenti"),
        {new BvVoce(BvIcon("bar_chart"), QStringLiteral("Bilancio"),
                    QStringLiteral("Ricavi e costi dell'anno, letti dai tuoi documenti."),
                    [this] { openBvPage(this, QStringLiteral("Bilancio"), new BilancioScreen); }),
         new BvVoce(BvIcon("support_agent"), QStringLiteral("Commercialista"),
                    QStringLiteral("Invita il tuo commercialista e scrivigli da qui."),
                    [this] { openBvPage(this, QStringLiteral("Commercialista"), new CommercialistaScreen); }),
         report,
         new BvVoce(BvIcon("image"), QStringLiteral("Logo sui documenti"),
                    QStringLiteral("Il tuo logo in testata su fatture e preventivi."),
                    [this] { openBvPage(this, QStringLiteral("Logo sui documenti"), new LogoAziendalePagina); }),
         visura});
    gruppo->setObjectName(QStringLiteral("strumenti"));
    // The group remembers the flags it was built with, and aggiornaStrumenti() compares them with
    // the current ones.
    gruppo->setProperty("report", m_report);
    gruppo->setProperty("visura", m_leggeVisura);
    return gruppo;
}

void ProfiloScreen::aggiornaStrumenti()
{
    // aggiorna() also runs at the start and end of a save, when neither flag need have changed;
    // the group is then left alone.
    if (m_strumenti->property("report").toBool() == m_report &&
        m_strumenti->property("visura").toBool() == m_leggeVisura)
        return;
    // The index is taken while the old group is still in the column. If it is 2, the new group
    // goes in at 2 and the old one moves to 3 until it is deleted.
    const int indice = m_colonna->indexOf(m_strumenti);
    QWidget* vecchio = m_strumenti;
    m_strumenti = strumenti();
    m_colonna->insertWidget(indice, m_strumenti);
    // Deletion comes later, so without this both groups could be seen for a moment.
    vecchio->hide();
    // Deleted from the event loop because the click that led here may come from a row of this very
    // group, whose handler is still running.
    vecchio->deleteLater();
}

// Copies what the document says into the form and then offers the activities deduced from it.
// Nothing is stored: the user still has to save.
QCoro::Task<> ProfiloScreen::caricaVisura()
{
    if (m_leggeVisura)
        co_return;
    QPointer<ProfiloScreen> self(this);
    // Uses `this` directly, so after a wait it may be called only once `self` has been checked.
    auto segna = [this](bool leggendo) {
        m_leggeVisura = leggendo;
        m_attivita->setLeggendoVisura(leggendo);
        aggiornaStrumenti();
    };
    segna(true);
    try {
        const std::optional<VisuraResult> v = co_await VisuraService::instance().caricaEAnalizza();
        if (!self)
            co_return;
        // No result is not treated as an error: the flag is cleared and the form stays as it was.
        if (!v) {
            segna(false);
            co_return;
        }
        // A reference, not a copy: the assignments below change the form's own state, and
        // m_form->aggiorna() then brings the widgets in line.
        ProfiloInModifica& stato = m_form->stato();
        if (v->tipoSoggetto == QStringLiteral("societa")) {
            stato.tipo = TipoSoggetto::societa;
            static const QStringList forme = {QStringLiteral("SRL"), QStringLiteral("SRLS"), QStringLiteral("SNC"),
                                              QStringLiteral("SAS")};
            // A legal form outside this list, such as "SPA", leaves the one already chosen in the
            // form.
            if (v->formaSocietaria && forme.contains(*v->formaSocietaria))
                stato.formaSocietaria = *v->formaSocietaria;
        } else {
            // Every value other than "societa" ends here. An activity code that matches no entry
            // leaves the chosen entry unchanged.
            stato.tipo = TipoSoggetto::forfettario;
            if (const auto voce = voceByAteco(v->codiceAteco))
                stato.scegliVoce(*voce);
        }
        // Set after scegliVoce(), so the code read in the document is the one that remains.
        if (v->codiceAteco)
            stato.codiceAteco = v->codiceAteco;
        m_form->aggiorna();
        if (v->ragioneSociale)
            impostaNome(*v->ragioneSociale);
        if (v->pIva)
            m_form->impostaPartitaIva(soloCifre(*v->pIva));
        // Cleared before the activities are proposed: the reading is over, and the tools should
        // not look busy while the user decides.
        segna(false);
        BvSnack::show(this, QStringLiteral("Visura letta: controlla i campi e salva"));
        QStringList codici;
        if (v->codiceAteco)
            codici << *v->codiceAteco;
        QStringList descrizioni;
        if (v->descrizioneAttivita)
            descrizioni << *v->descrizioneAttivita;
        const DeduzioneOggettoSociale d = OggettoSocialeService::deduci({QStringLiteral("codiceAteco"),
                                                                         QStringLiteral("descrizioneAttivita")},
                                                                        codici, descrizioni);
        // Nothing after this wait touches the page on success, so only the catch needs to check
        // `self`.
        co_await m_attivita->proponiAttivita(d, QStringLiteral("visura"), true, v->descrizioneAttivita);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        segna(false);
        BvSnack::show(this, QStringLiteral("Lettura non riuscita: ") + errorText(e));
    }
}

QCoro::Task<> ProfiloScreen::generaReport()
{
    if (m_report)
        co_return;
    m_report = true;
    aggiornaStrumenti();
    QPointer<ProfiloScreen> self(this);
    // Kept outside the catch so that success and failure share the same check on `self` and the
    // same reset of the flag.
    std::optional<QString> errore;
    try {
        co_await ReportPdfService::instance().generaEcondividi();
    } catch (...) {
        errore = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    if (errore)
        BvSnack::show(this, QStringLiteral("Impossibile generare il report. Riprova. (") + *errore + u')');
    m_report = false;
    aggiornaStrumenti();
}

// Determines the coefficient, checks the identifiers, writes the profile and moves the snapshot.
// Each refusal is thrown, so every outcome on a living page meets the same reset at the end.
QCoro::Task<> ProfiloScreen::salva()
{
    // Without the second condition a page that never read the profile could write the form's
    // defaults over it.
    if (m_salvando || !m_pronto)
        co_return;
    QPointer<ProfiloScreen> self(this);
    m_salvando = true;
    aggiorna();
    try {
        // Empty when the chosen activity gives no coefficient in the current rates. It stops the
        // save, since the profile needs a real value here and not the 0 used for comparisons.
        const std::optional<double> coeff = m_form->stato().coefficiente(RatesService::instance().config());
        if (!coeff)
            throw ErroreSemplice(QStringLiteral("Non riesco a determinare il coefficiente per l'attività scelta. "
                                                "Riseleziona il tipo di attività e riprova."));
        // An invoice carrying a malformed identifier would be refused by the SdI.
        if (const QString errore = m_emittente->erroreIdentificativi(); !errore.isEmpty())
            throw ErroreSemplice(errore);
        const ProfiloFiscale p = profiloCorrente(*coeff);
        co_await ProfiloService::instance().salva(p);
        if (!self)
            co_return;
        // Takes the profile that was sent, not the form as it is now: text typed while the save
        // was running still counts as unsaved.
        m_base = p;
        // modificheNonSalvate() compares against a profile built with 0. With a saved coefficient
        // of 0.78 left here, the page would report changes straight after saving.
        m_base->coefficiente = 0;
        BvSnack::show(this, QStringLiteral("Profilo salvato"));
    } catch (const ErroreSemplice& e) {
        if (!self)
            co_return;
        // The sentence is already meant for the user, so it skips the wording that perUtente()
        // adds for other errors.
        BvSnack::show(this, e.message());
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        BvSnack::show(this, MessaggioErrore::perUtente(e, QStringLiteral("Impossibile salvare il profilo"), "profilo"));
    }
    m_salvando = false;
    aggiorna();
}
