/*
 * Shows and edits the tax profile: it loads the stored one, lets the user change it and saves it
 * back. Choices live in members and typed text lives in the fields; a callback changes a member
 * and calls aggiorna(), which pushes the state to the widgets and decides which blocks are
 * visible. carica() moves the screen between waiting, error and form, and riempi() spreads a
 * loaded profile over members and fields. profiloCorrente() does the reverse for saving and for
 * detecting unsaved changes against m_base. The widgets must exist before aggiorna() runs, and the
 * coroutines hold a QPointer because the screen can be destroyed while they wait.
 */
#include "screens/profilo_screen.h"

#include "core/errors.h"
#include "core/italian_format.h"
#include "core/models/voce_cassa.h"
#include "core/rules/identificativi_fiscali.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "screens/parts/account_header.h"
#include "screens/profilo_ui.h"
#include "services/ai_consent_service.h"
#include "services/biometric_service.h"
#include "services/messaggio_errore.h"
#include "services/profilo_service.h"
#include "services/rates_config.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_label.h"
#include "widgets/bv_scelta.h"
#include "widgets/bv_sezione.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_spinner.h"
#include "widgets/bv_tappable.h"
#include "widgets/glass_card.h"
#include "widgets/riga_interruttore.h"
#include "widgets/tessere_scelta.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace std::chrono_literals;

namespace {

// A plain refusal, written the way the snack bar shows it.
class ErroreSemplice : public BrivanaError
{
public:
    using BrivanaError::BrivanaError;
    // _save() shows message() without this prefix. The separate type lets its first catch tell
    // these refusals, already worded for the user, from other failures that need translating.
    QString toString() const override { return QStringLiteral("Exception: ") + message(); }
};

// The log line in attendiCaricamento() spells out the same ten seconds, so change both together.
constexpr auto kAttesaProfilo = 10s;

// Shared by two warning boxes: the one under the rate chooser and the one under the other-cover
// switch.
const QString kAvvisoRidotta = QStringLiteral(
    "Vale solo se hai già chiesto la contribuzione ridotta alla cassa: si domanda prima del Modello D, non è retroattiva "
    "e senza richiesta si versa l'aliquota intera. Fa eccezione chi è pensionato del Fondo di previdenza generale, a "
    "cui viene applicata da sé.");

QString testoAltriRedditi(double v)
{
    // Zero means no other income, so the field stays empty and its placeholder shows.
    if (v <= 0)
        return QString();
    // Going through an integer avoids the exponent form that QString::number() gives large
    // doubles: 1234567 would become 1.23457e+06.
    if (v == std::floor(v))
        return QString::number(qint64(v));
    // Two decimals keep the text readable by _altriRedditiVal(): 1234.5 becomes "1234.50", whose
    // point is not followed by three digits and so is not taken for a thousands separator.
    return QString::number(v, 'f', 2);
}

// A tappable field-like box: an icon and a text.
class CampoTocca : public BvTappable
{
public:
    // Hands the label back through testo, because the caller changes its text and colour later
    // while the layout keeps it in the widget tree.
    CampoTocca(BvIcon icon, BvLabel** testo, BvAction onTap)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 14, 12);
        row->setSpacing(10);
        row->addWidget(new BvIconView(std::move(icon), 20, BvColors::pink));
        *testo = new BvLabel(QString(), {14, 500});
        row->addWidget(*testo, 1);
        setOnTap(std::move(onTap));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(BvColors::glassBorder(), 1));
        p.setBrush(bvAlpha(BvColors::white, 0.06));
        // The half pixel inset keeps the one pixel border inside the widget and sharp; without it
        // the outer half of the stroke would be clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        paintInk(p);
    }
};

} // namespace

// The order matters: costruisci() creates the widgets, aggiorna() then fills them from the default
// members, and mostraStato() picks the page before any read begins. The three coroutines start
// last and run independently, so a failed biometric or consent read does not hold back the
// profile.
ProfiloScreen::ProfiloScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("profiloScreen"));
    m_stack = new QStackedLayout(this);
    m_attesa = new QWidget;
    auto* acol = new QVBoxLayout(m_attesa);
    acol->addStretch(1);
    acol->addWidget(new BvSpinner(40), 0, Qt::AlignHCenter);
    acol->addSpacing(14);
    auto* at = new BvLabel(QStringLiteral("Caricamento del profilo…"), {14, 500, BvColors::textDim()});
    at->setAlignment(Qt::AlignHCenter);
    acol->addWidget(at);
    acol->addStretch(1);
    m_stack->addWidget(m_attesa);

    m_paginaErrore = ProfiloUi::erroreLettura(QStringLiteral("Non riesco a leggere il tuo profilo"), &m_testoErrore,
                                              &m_riprova);
    connect(m_riprova, &QPushButton::clicked, this, [this] { carica(); });
    m_stack->addWidget(m_paginaErrore);

    m_modulo = ProfiloUi::scorrevole(costruisci(), 900);
    m_stack->addWidget(m_modulo);
    aggiorna();
    mostraStato();

    apriBiometria();
    apriConsenso();
    carica();
}

// Any state other than ready or error shows the waiting page. The error text is replaced when
// there is a new one, and carica() clears the stored message at the start of each attempt.
void ProfiloScreen::mostraStato()
{
    m_stack->setCurrentWidget(m_stato == Stato::Pronto ? m_modulo
                              : m_stato == Stato::Errore ? m_paginaErrore
                                                         : m_attesa);
    if (m_erroreLettura)
        m_testoErrore->setText(*m_erroreLettura);
}

QCoro::Task<> ProfiloScreen::carica()
{
    QPointer<ProfiloScreen> self(this);
    // Numbers the attempts so that leftovers of an old one can be recognised. If attempt 1 times
    // out and the user retries, attempt 2 is current, and a failure or timer from attempt 1 no
    // longer changes the page.
    const int generazione = ++m_generazione;
    m_stato = Stato::Caricamento;
    m_erroreLettura.reset();
    mostraStato();
    // Not awaited: the timer runs beside the read, and whichever finishes first changes the state.
    attendiCaricamento(generazione);
    try {
        const std::optional<ProfiloFiscale> p = co_await ProfiloService::instance().loadOrThrow();
        // Once the form is shown a late answer would overwrite what the user typed.
        if (!self || m_stato == Stato::Pronto)
            co_return;
        // No stored profile is not an error: the form opens with its defaults.
        if (p)
            riempi(*p);
        m_stato = Stato::Pronto;
        aggiorna();
        // Taken from the filled form rather than from the loaded profile, so both sides of a later
        // comparison went through the same conversions. The coefficient is 0 on both sides, which
        // keeps it out of the comparison.
        m_base = profiloCorrente(0);
    } catch (const std::exception& e) {
        if (!self || m_stato == Stato::Pronto || generazione != m_generazione)
            co_return;
        qInfo().noquote() << "[profilo] profile not read:" << errorText(e);
        // Defaults would be saved over the stored profile: no form until the read succeeds.
        m_stato = Stato::Errore;
        m_erroreLettura = QStringLiteral("Il tuo profilo è al sicuro: non lo modifico finché non riesco a leggerlo. "
                                         "Controlla la connessione e riprova.");
    }
    mostraStato();
}

QCoro::Task<> ProfiloScreen::attendiCaricamento(int generazione)
{
    QPointer<ProfiloScreen> self(this);
    co_await Platform::clock().sleep(kAttesaProfilo);
    // Gives up if a newer attempt has started or this one has already ended. The read itself is
    // not cancelled, so its answer can still arrive later.
    if (!self || generazione != m_generazione || m_stato != Stato::Caricamento)
        co_return;
    qInfo().noquote() << "[profilo] profile read still unanswered after 10 s";
    m_stato = Stato::Errore;
    m_erroreLettura = QStringLiteral("Il profilo non arriva: la connessione sembra lenta. Il tuo profilo è al sicuro; "
                                     "riprova tra poco.");
    mostraStato();
}

QCoro::Task<> ProfiloScreen::apriBiometria()
{
    QPointer<ProfiloScreen> self(this);
    try {
        const bool disponibile = co_await BiometricService::instance().disponibile();
        if (!self)
            co_return;
        const bool lock = co_await BiometricService::instance().lockAttivo();
        if (!self)
            co_return;
        const QString etichetta = co_await BiometricService::instance().etichetta();
        if (!self)
            co_return;
        // The three answers are stored together after the last wait, so aggiorna() cannot show the
        // switch with a half-read state. If one read throws, the members keep their earlier
        // values.
        m_biometria = disponibile;
        m_lock = lock;
        m_etichettaBio = etichetta;
        aggiorna();
    } catch (const std::exception& e) {
        qInfo().noquote() << "[profilo] biometrics not read:" << errorText(e);
    }
}

// On failure m_consenso keeps its value and the form works as before; the error is just logged.
QCoro::Task<> ProfiloScreen::apriConsenso()
{
    QPointer<ProfiloScreen> self(this);
    try {
        const bool c = co_await AiConsentService::instance().giaConcesso();
        if (!self)
            co_return;
        m_consenso = c;
        aggiorna();
    } catch (const std::exception& e) {
        qInfo().noquote() << "[profilo] AI consent not read:" << errorText(e);
    }
}

// Copies a stored profile into members and fields but does not refresh the whole form: the caller
// must run aggiorna() afterwards, as carica() does.
void ProfiloScreen::riempi(const ProfiloFiscale& p)
{
    m_tipo = p.tipo;
    // The chooser needs a value even for someone who is not a company. profiloCorrente() leaves
    // this default out unless the type is company.
    m_formaSocietaria = p.formaSocietaria.value_or(QStringLiteral("SRL"));
    impostaNome(p.ragioneSociale.value_or(QString()));
    m_coeffKey = p.coeffKey;
    m_startupFlag = p.startup;
    m_cassa = p.cassa;
    m_fondoId = p.cassaProfessionaleId;
    m_dataNascita = p.dataNascita;
    m_aliquotaId = p.aliquotaCassaId;
    m_altraTutela = p.altraTutela;
    m_riduzione35 = p.riduzione35;
    m_periodicita = p.periodicitaIva.value_or(PeriodicitaIva::trimestrale);
    m_perOpzione = p.ivaTrimestralePerOpzione;
    // Without the blockers each setText() would run the issuer check on a half-filled form. They
    // last until the end of the method, so new fields filled here need one too.
    const QSignalBlocker b1(m_piva), b2(m_altriRedditi), b3(m_cf), b4(m_indirizzo), b5(m_cap), b6(m_comune),
        b7(m_provincia);
    m_piva->setText(p.pIva.value_or(QString()));
    m_altriRedditi->setText(testoAltriRedditi(p.altriRedditi));
    m_codiceAteco = p.codiceAteco;
    m_cf->setText(p.codiceFiscale.value_or(QString()));
    m_indirizzo->setText(p.indirizzo.value_or(QString()));
    m_cap->setText(p.cap.value_or(QString()));
    m_comune->setText(p.comune.value_or(QString()));
    m_provincia->setText(p.provincia.value_or(QString()));
    // Carried along so that profiloCorrente() can write them back; dropping them here would erase
    // them at the next save.
    m_codiceDestinatario = p.codiceDestinatario;
    m_pec = p.pec;
    // The set loses the stored order, which profiloCorrente() rebuilds from the catalogue.
    m_segnate = QSet<QString>(p.oggettoSociale.cbegin(), p.oggettoSociale.cend());
}

// Builds every card once, whatever the type of taxpayer. aggiorna() uses many of these widgets
// without a null check, so it must not run before this method has returned.
QWidget* ProfiloScreen::costruisci()
{
    auto* column = new QWidget;
    m_colonna = new QVBoxLayout(column);
    m_colonna->setContentsMargins(20, 20, 20, 28);
    m_colonna->setSpacing(16);
    m_colonna->addWidget(new GlassCard(new AccountHeader));
    auto* testa = new QVBoxLayout;
    testa->setSpacing(4);
    testa->addWidget(ProfiloUi::didascalia(QStringLiteral("Il tuo profilo")));
    testa->addWidget(new BvLabel(QStringLiteral("Profilo fiscale"), {28, 900}));
    m_colonna->addLayout(testa);
    m_strumenti = strumenti();
    m_colonna->addWidget(m_strumenti);
    m_colonna->addWidget(cardProfilo());
    m_colonna->addWidget(_cardEmittente());
    m_colonna->addWidget(_cardAttivita());
    m_colonna->addWidget(interruttori());
    m_salvaBtn = BvButtons::raised(QStringLiteral("SALVA PROFILO"));
    m_salvaBtn->setMinimumHeight(52);
    connect(m_salvaBtn, &QPushButton::clicked, this, [this] { _save(); });
    m_colonna->addWidget(m_salvaBtn);
    m_colonna->addWidget(azioniAccount());
    m_colonna->addStretch(1);
    return column;
}

QWidget* ProfiloScreen::_tipoSelector()
{
    // The usual pattern of this form: the callback changes the member first, then aggiorna()
    // derives the selection and the visible blocks from it.
    m_tipi = ProfiloUi::tessereRegime([this](TipoSoggetto t) {
        m_tipo = t;
        aggiorna();
    });
    return m_tipi;
}

QWidget* ProfiloScreen::_periodicitaSelector()
{
    m_periodi = ProfiloUi::tesserePeriodo([this](PeriodicitaIva p) {
        m_periodicita = p;
        aggiorna();
    });
    return m_periodi;
}

// The blocks for flat rate, company, pension and VAT are all created here and later shown or
// hidden by aggiorna(). Switching type and back therefore keeps what was typed in a hidden block.
QWidget* ProfiloScreen::cardProfilo()
{
    const RatesConfig& rates = RatesService::instance().config();
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(ProfiloUi::didascalia(QStringLiteral("Tipo soggetto")));
    col->addWidget(_tipoSelector());

    // Flat rate.
    m_bloccoForf = new QWidget;
    auto* fcol = new QVBoxLayout(m_bloccoForf);
    fcol->setContentsMargins(0, 4, 0, 0);
    fcol->setSpacing(10);
    m_cerca = ProfiloUi::campo(fcol, QStringLiteral("Cerca la tua professione"),
                               QStringLiteral("es. estetista, idraulico, programmatore…"));
    m_cerca->addAction(BvIcon("search").toQIcon(18, BvColors::textMut()), QLineEdit::LeadingPosition);
    connect(m_cerca, &QLineEdit::textChanged, this, [this](const QString& t) { _onSearch(t); });
    m_risultati = new GlassCard(nullptr, QMargins(10, 4, 10, 4), bvAlpha(BvColors::white, 0.05));
    m_risultati->hide();
    fcol->addWidget(m_risultati);
    m_rigaImpostato = ProfiloUi::rigaImpostato(&m_impostato);
    fcol->addWidget(m_rigaImpostato);
    fcol->addWidget(ProfiloUi::didascalia(QStringLiteral("Attività / coefficiente")));
    m_attivita = new BvScelta(m_coeffKey, ProfiloUi::vociAttivita(), [this](const QVariant& v) {
        m_coeffKey = v.toString();
        aggiorna();
    });
    fcol->addWidget(m_attivita);
    m_startup = new RigaInterruttore(QStringLiteral("Nuova attività (imposta 5%)"),
                                     QStringLiteral("Primi 5 anni, se hai i requisiti"), false, [this] {
                                         // The member is the source of truth: it is flipped here,
                                         // and aggiorna() then sets the switch to match.
                                         m_startupFlag = !m_startupFlag;
                                         aggiorna();
                                     });
    fcol->addWidget(m_startup);
    col->addWidget(m_bloccoForf);

    // Company.
    m_bloccoSocieta = new QWidget;
    auto* scol = new QVBoxLayout(m_bloccoSocieta);
    scol->setContentsMargins(0, 4, 0, 0);
    scol->setSpacing(10);
    scol->addWidget(ProfiloUi::didascalia(QStringLiteral("Forma societaria")));
    m_forma = new BvScelta(m_formaSocietaria, ProfiloUi::vociForma(),
                           [this](const QVariant& v) {
                               m_formaSocietaria = v.toString();
                               aggiorna();
                           });
    scol->addWidget(m_forma);
    m_nomeSocieta = ProfiloUi::campo(scol, QStringLiteral("Ragione sociale"), QStringLiteral("Es. Rossi Consulting S.r.l."));
    // The company name here and the name on the issuer card are one value in two fields, kept
    // equal by impostaNome().
    connect(m_nomeSocieta, &QLineEdit::textEdited, this, [this](const QString& t) { impostaNome(t); });
    scol->addWidget(ProfiloUi::nota(QStringLiteral("Le società di capitali non vanno in forfettario: Brivana stima IRES 24% "
                                                   "+ IRAP ~3,9% sull’utile. Inserisci ricavi e costi nel Salvadanaio.")));
    col->addWidget(m_bloccoSocieta);

    // Pension.
    m_bloccoCassa = new QWidget;
    auto* ccol = new QVBoxLayout(m_bloccoCassa);
    ccol->setContentsMargins(0, 4, 0, 0);
    ccol->setSpacing(10);
    ccol->addWidget(new BvLinea);
    ccol->addWidget(ProfiloUi::didascalia(QStringLiteral("Cassa previdenziale")));
    QList<BvSceltaVoce> voci;
    for (const VoceCassa& v : vociCassa(rates))
        voci << BvSceltaVoce{v.chiave, v.etichetta};
    m_cassaScelta = new BvScelta(QString(), voci, [this](const QVariant& v) {
        // The chooser holds a single key, while the form stores a pair: the kind of scheme and,
        // for a professional fund, its id. This turns the key back into the pair; aggiorna() makes
        // the opposite trip.
        const VoceCassa scelta = ProfiloUi::voceCassaPer(RatesService::instance().config(), v.toString());
        m_cassa = scelta.cassa;
        m_fondoId = scelta.cassaProfessionaleId;
        // A rate id belongs to one fund, so it cannot survive a change of fund.
        m_aliquotaId.reset();
        aggiorna();
    });
    ccol->addWidget(m_cassaScelta);
    m_notaFondo = ProfiloUi::nota(QString());
    ccol->addWidget(m_notaFondo);
    m_bloccoNascita = new QWidget;
    auto* ncol = new QVBoxLayout(m_bloccoNascita);
    ncol->setContentsMargins(0, 0, 0, 0);
    ncol->setSpacing(10);
    ncol->addWidget(ProfiloUi::didascalia(QStringLiteral("Data di nascita")));
    m_nascita = new CampoTocca(BvIcon("cake"), &m_testoNascita, [this] { scegliNascita(); });
    ncol->addWidget(m_nascita);
    m_notaFranchigia = ProfiloUi::nota(QString());
    ncol->addWidget(m_notaFranchigia);
    ccol->addWidget(m_bloccoNascita);
    m_bloccoAliquota = new QWidget;
    // Kept as a member because aggiornaAliquote() inserts the rate chooser at index 1, right below
    // the caption added first. Adding a widget above that caption would shift the position.
    m_postoAliquota = new QVBoxLayout(m_bloccoAliquota);
    m_postoAliquota->setContentsMargins(0, 0, 0, 0);
    m_postoAliquota->setSpacing(10);
    m_postoAliquota->addWidget(ProfiloUi::didascalia(QStringLiteral("Aliquota")));
    m_chiSpetta = ProfiloUi::nota(QString());
    m_postoAliquota->addWidget(m_chiSpetta);
    m_avvisoAliquota = ProfiloUi::riquadro(QStringLiteral("warning_amber"), kAvvisoRidotta, BvColors::amber);
    m_postoAliquota->addWidget(m_avvisoAliquota);
    ccol->addWidget(m_bloccoAliquota);
    // Created without a title because the wording depends on the chosen fund; aggiorna() sets it.
    m_tutela = new RigaInterruttore(QString(), QString(), false, [this] {
        m_altraTutela = !m_altraTutela;
        aggiorna();
    });
    ccol->addWidget(m_tutela);
    m_avvisoTutela = ProfiloUi::riquadro(QStringLiteral("warning_amber"), kAvvisoRidotta, BvColors::amber);
    ccol->addWidget(m_avvisoTutela);
    m_riduzione = new RigaInterruttore(QStringLiteral("Riduzione contributiva 35%"), QString(), false, [this] {
        m_riduzione35 = !m_riduzione35;
        aggiorna();
    });
    ccol->addWidget(m_riduzione);
    m_bloccoOrdinario = new QWidget;
    auto* ocol = new QVBoxLayout(m_bloccoOrdinario);
    ocol->setContentsMargins(0, 0, 0, 0);
    ocol->setSpacing(10);
    ocol->addWidget(ProfiloUi::nota(QStringLiteral("Regime ordinario: stimo IRPEF a scaglioni + addizionali + contributi "
                                                   "sull’utile. L’IVA è a parte. Inserisci ricavi e costi nel Salvadanaio.")));
    // Read by _altriRedditiVal() and counted for the ordinary regime alone, although the text
    // stays here when the block is hidden.
    m_altriRedditi = ProfiloUi::campo(ocol, QStringLiteral("Altri redditi già tassati (annui)"), QStringLiteral("Es. 52000"));
    m_altriRedditi->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_altriRedditi->addAction(BvIcon("euro").toQIcon(16, BvColors::textMut()), QLineEdit::LeadingPosition);
    ocol->addWidget(ProfiloUi::nota(QStringLiteral(
        "Stipendio da dipendente, pensione o affitti: l’IRPEF è a scaglioni, quindi serve a capire in quale scaglione "
        "cade il reddito della tua partita IVA. Non entra negli importi: quelli restano la sola quota di libera "
        "professione. Lascialo vuoto se la partita IVA è il tuo unico reddito.")));
    ccol->addWidget(m_bloccoOrdinario);
    col->addWidget(m_bloccoCassa);

    // VAT period.
    m_bloccoIva = new QWidget;
    auto* icol = new QVBoxLayout(m_bloccoIva);
    icol->setContentsMargins(0, 4, 0, 0);
    icol->setSpacing(10);
    icol->addWidget(new BvLinea);
    icol->addWidget(ProfiloUi::didascalia(QStringLiteral("Liquidazione IVA")));
    icol->addWidget(_periodicitaSelector());
    icol->addWidget(ProfiloUi::nota(
        QStringLiteral("Mensile: versi entro il 16 del mese dopo. Trimestrale: 16/05, 20/08, 16/11 e saldo annuale.")));
    m_opzione = new RigaInterruttore(QStringLiteral("Trimestrale per opzione"),
                                     QStringLiteral("Se hai scelto la liquidazione trimestrale (e non ci sei per volume "
                                                    "d’affari) sul versamento si applica la maggiorazione dell’1 per cento."),
                                     false, [this] {
                                         m_perOpzione = !m_perOpzione;
                                         aggiorna();
                                     });
    icol->addWidget(m_opzione);
    col->addWidget(m_bloccoIva);

    col->addSpacing(4);
    // Placed outside the conditional blocks because each type of taxpayer has one. The issuer card
    // reads this same field for its checks and its lookup.
    m_piva = ProfiloUi::campo(col, QStringLiteral("Partita IVA"), QStringLiteral("12345678901"));
    m_piva->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(m_piva, &QLineEdit::textChanged, this, [this] { aggiornaEmittente(); });
    return new GlassCard(w);
}

void ProfiloScreen::impostaNome(const QString& testo)
{
    for (QLineEdit* e : {m_nomeSocieta, m_nome}) {
        // The field being typed in already holds the text and is skipped, since setText() would
        // throw its cursor to the end. The null test covers calls made before both cards exist.
        if (e && e->text() != testo) {
            const QSignalBlocker b(e);
            e->setText(testo);
        }
    }
    // Needed because the blocked signals announce nothing, and the summary depends on the name.
    aggiornaEmittente();
}

void ProfiloScreen::aggiornaAliquote(const std::optional<CassaProfessionale>& fondo)
{
    const QList<AliquotaCassa> aliquote = vociAliquota(fondo);
    // An empty key stands for "no chooser": either no fund is selected or the fund has no rates to
    // choose from.
    const QString chiave = fondo && !aliquote.isEmpty() ? m_fondoId.value_or(QString()) : QString();
    // Rebuilds when the fund changes, not at each refresh. Moving from fund A to fund B replaces
    // the chooser; toggling an unrelated switch leaves it in place.
    if (chiave != m_fondoAliquote || (!m_aliquota && !chiave.isEmpty())) {
        m_fondoAliquote = chiave;
        if (m_aliquota) {
            // deleteLater() waits for the event loop, so the old chooser is hidden at once;
            // otherwise both would be visible until then.
            m_aliquota->hide();
            m_aliquota->deleteLater();
            m_aliquota = nullptr;
        }
        if (!chiave.isEmpty()) {
            QList<BvSceltaVoce> voci;
            for (const AliquotaCassa& a : aliquote)
                voci << BvSceltaVoce{a.id, a.nome};
            m_aliquota = new BvScelta(QString(), voci, [this](const QVariant& v) {
                // Looks the fund up again at the time of the choice. Capturing the outer parameter
                // by reference would leave it dangling once this method has returned.
                const auto fondo = RatesService::instance().config().cassaProfessionale(m_fondoId);
                m_aliquotaId = v.toString();
                const auto a = fondo ? fondo->aliquotaPerId(m_aliquotaId) : std::nullopt;
                // The flag follows the chosen rate: picking one that has to be requested turns it
                // on, picking another turns it off. This keeps the two stored values in agreement.
                m_altraTutela = a && a->daRichiedere;
                aggiorna();
            });
            m_postoAliquota->insertWidget(1, m_aliquota);
        }
    }
    m_bloccoAliquota->setVisible(!aliquote.isEmpty());
    // The lines below use both the chooser and the fund, so they need at least one rate.
    if (aliquote.isEmpty())
        return;
    // Works out which rate to show from the stored id and the flag. The result is displayed but
    // not written to m_aliquotaId, so opening the form does not count as a change.
    const std::optional<QString> corrente = aliquotaCorrente(fondo, m_aliquotaId, m_altraTutela);
    m_aliquota->setValue(corrente.value_or(QString()));
    const auto scelta = fondo->aliquotaPerId(corrente);
    m_chiSpetta->setVisible(scelta && !scelta->chiSpetta.isEmpty());
    m_chiSpetta->setText(scelta ? scelta->chiSpetta : QString());
    m_avvisoAliquota->setVisible(scelta && scelta->daRichiedere);
}

// Redraws the form from the members and must be called after changing one of them. It leaves the
// typed fields alone, so it can run at any moment without losing input.
void ProfiloScreen::aggiorna()
{
    const RatesConfig& rates = RatesService::instance().config();
    const bool forf = m_tipo == TipoSoggetto::forfettario;
    const bool soc = m_tipo == TipoSoggetto::societa;
    m_tipi->setSelected(ProfiloUi::indiceRegime(m_tipo));
    // Flat rate shows its own block and the pension; a company shows its own block and VAT; the
    // ordinary regime shows pension and VAT, plus its extra block further down.
    m_bloccoForf->setVisible(forf);
    m_bloccoSocieta->setVisible(soc);
    m_bloccoCassa->setVisible(!soc);
    m_bloccoIva->setVisible(!forf);
    m_attivita->setValue(m_coeffKey);
    m_startup->setOn(m_startupFlag);
    // Set when a profession is picked from the search, so a profile that was just loaded does not
    // show this line.
    m_rigaImpostato->setVisible(m_didascaliaProfessione.has_value());
    if (m_didascaliaProfessione)
        m_impostato->setText(QStringLiteral("Impostato per \"") + *m_didascaliaProfessione + u'"');
    m_forma->setValue(m_formaSocietaria);

    m_cassaScelta->setValue(voceCassaCorrente(rates, m_cassa, m_fondoId).chiave);
    // The fund id counts only together with the professional scheme; a leftover id under another
    // scheme is ignored.
    const auto fondo = m_cassa == CassaInps::cassaProfessionale ? rates.cassaProfessionale(m_fondoId) : std::nullopt;
    m_notaFondo->setVisible(fondo.has_value());
    m_notaFondo->setText(fondo ? notaCassaProfessionale(*fondo) : QString());
    // The date of birth matters here just for funds with an exemption amount above zero, so the
    // others do not ask for it.
    const bool franchigia = fondo && (fondo->franchigiaGiovani > 0 || fondo->franchigiaAdulti > 0);
    m_bloccoNascita->setVisible(franchigia);
    if (franchigia) {
        m_testoNascita->setText(m_dataNascita ? m_dataNascita->toString(QStringLiteral("dd/MM/yyyy"))
                                              : QStringLiteral("Tocca per indicarla"));
        m_testoNascita->setColor(m_dataNascita ? BvColors::white : BvColors::textMut());
        m_notaFranchigia->setText(notaFranchigiaCassa(*fondo, m_dataNascita, Platform::clock().now().date()));
    }
    aggiornaAliquote(fondo);
    const bool conAliquote = !vociAliquota(fondo).isEmpty();
    const bool tutela = m_cassa == CassaInps::gestioneSeparata || m_cassa == CassaInps::cassaProfessionale;
    // At most one of three controls applies: the rate chooser when the fund has rates, this switch
    // for the separate scheme or a fund without rates, and the 35% reduction for artisans and
    // traders.
    m_tutela->setVisible(!conAliquote && tutela);
    m_tutela->setTitle(fondo ? QStringLiteral("Pensionato o altra copertura (aliquota ridotta)")
                             : QStringLiteral("Pensionato o altra copertura (24%)"));
    m_tutela->setOn(m_altraTutela);
    // The warning speaks of a request made to the fund, so the separate scheme does not show it
    // even with the switch on.
    m_avvisoTutela->setVisible(!conAliquote && tutela && fondo && m_altraTutela);
    m_riduzione->setVisible(!conAliquote && !tutela);
    m_riduzione->setOn(m_riduzione35);
    m_bloccoOrdinario->setVisible(m_tipo == TipoSoggetto::ordinario);

    // The index follows the order of the tiles: 0 is monthly, 1 is quarterly.
    m_periodi->setSelected(m_periodicita == PeriodicitaIva::mensile ? 0 : 1);
    m_opzione->setVisible(m_periodicita == PeriodicitaIva::trimestrale);
    m_opzione->setOn(m_perOpzione);

    if (m_cardBlocco) {
        m_cardBlocco->setVisible(m_biometria);
        m_blocco->setTitle(QStringLiteral("Blocco con ") + m_etichettaBio);
        m_blocco->setSubtitle(QStringLiteral("Richiede ") + m_etichettaBio + QStringLiteral(" o codice ogni volta che apri l’app"));
        m_blocco->setOn(m_lock);
    }
    if (m_ai)
        m_ai->setOn(m_consenso);
    // Last come the parts with their own refresh: the save button follows m_salvando, then the
    // issuer summary and the activities are brought up to date.
    ProfiloUi::attesa(m_salvaBtn, m_salvando);
    aggiornaEmittente();
    aggiornaAttivita();
}

void ProfiloScreen::_onSearch(const QString& testo)
{
    m_voci = cercaAteco(testo);
    mostraRisultati();
}

void ProfiloScreen::mostraRisultati()
{
    ProfiloUi::mostraVoci(
        m_risultati, m_voci,
        [this](const AtecoVoce& v) -> QString {
            // The lookup gives a pointer that is null when the key has no coefficient; the row
            // then shows 0% instead of failing.
            const double* coeff = RatesService::instance().config().coefficienti.find(v.coeffKey);
            return QStringLiteral("ATECO ") + v.codice + QStringLiteral(" · coeff. ") +
                   QString::number(coeff ? ProfiloUi::percento(*coeff) : 0) + QStringLiteral("% · ") +
                   _cassaLabel(v.cassa, v.cassaProfessionaleId);
        },
        [this](const AtecoVoce& v) { _pickVoce(v); });
}

// Applies a search result as if the user had set activity, scheme and fund by hand, and also
// stores the ATECO code.
void ProfiloScreen::_pickVoce(const AtecoVoce& voce)
{
    if (QWidget* f = focusWidget())
        f->clearFocus();
    m_coeffKey = voce.coeffKey;
    m_cassa = voce.cassa;
    m_fondoId = voce.cassaProfessionaleId;
    m_aliquotaId.reset();
    m_codiceAteco = voce.codice;
    m_didascaliaProfessione = voce.etichetta + QStringLiteral(" · ATECO ") + voce.codice;
    // Everything needed from voce is copied before this point, because it may refer to an entry of
    // the very list being cleared.
    m_voci.clear();
    {
        // Clearing the field would otherwise start a new search through _onSearch(); the list is
        // emptied and redrawn directly instead.
        const QSignalBlocker b(m_cerca);
        m_cerca->clear();
    }
    mostraRisultati();
    aggiorna();
}

// The coefficient comes from the caller: _save() passes the real one, while comparisons pass 0.
ProfiloFiscale ProfiloScreen::profiloCorrente(double coefficiente) const
{
    const bool forf = m_tipo == TipoSoggetto::forfettario;
    const bool prof = m_cassa == CassaInps::cassaProfessionale;
    QStringList oggetto;
    // Walks the catalogue instead of the set, whose order is not fixed. The same ticks therefore
    // give the same list, and two profiles can be compared; an id that is not in the catalogue is
    // left out.
    for (const AttivitaFatturabile& a : OggettoSocialeService::catalogoCompleto()) {
        if (m_segnate.contains(a.id))
            oggetto << a.id;
    }
    // Values that do not apply to the chosen type are neutralised here, not in the form: a flat
    // rate profile gets no VAT period and no other income, even if the hidden controls still hold
    // them. Designated initialisers must keep the order in which the struct declares its fields.
    return ProfiloFiscale{
        .tipo = m_tipo,
        .coeffKey = m_coeffKey,
        .coefficiente = coefficiente,
        .startup = m_startupFlag,
        .cassa = m_cassa,
        .cassaProfessionaleId = prof ? m_fondoId : std::nullopt,
        .dataNascita = m_dataNascita,
        .aliquotaCassaId = prof ? m_aliquotaId : std::nullopt,
        .altriRedditi = m_tipo == TipoSoggetto::ordinario ? _altriRedditiVal() : 0,
        .altraTutela = m_altraTutela,
        .riduzione35 = m_riduzione35,
        .formaSocietaria = m_tipo == TipoSoggetto::societa ? std::optional<QString>(m_formaSocietaria) : std::nullopt,
        .ragioneSociale = ProfiloUi::vuotoNull(m_nome->text()),
        .periodicitaIva = forf ? std::nullopt : std::optional<PeriodicitaIva>(m_periodicita),
        .ivaTrimestralePerOpzione = !forf && m_periodicita == PeriodicitaIva::trimestrale && m_perOpzione,
        .pIva = ProfiloUi::vuotoNull(m_piva->text()),
        .codiceAteco = m_codiceAteco,
        .codiceFiscale = ProfiloUi::vuotoNull(m_cf->text()),
        .indirizzo = ProfiloUi::vuotoNull(m_indirizzo->text()),
        .cap = ProfiloUi::vuotoNull(m_cap->text()),
        .comune = ProfiloUi::vuotoNull(m_comune->text()),
        .provincia = ProfiloUi::vuotoNull(m_provincia->text()),
        .codiceDestinatario = m_codiceDestinatario,
        .pec = m_pec,
        .oggettoSociale = oggetto,
    };
}

bool ProfiloScreen::modificheNonSalvate() const
{
    // False until a profile has been read, because there is nothing to compare with. A value
    // hidden by the current type, such as other income for a company, does not count as a change.
    return m_stato == Stato::Pronto && m_base && profiloCorrente(0) != *m_base;
}

QString ProfiloScreen::_cassaLabel(CassaInps cassa, const std::optional<QString>& fondoId) const
{
    // The professional scheme leaves the switch to look up its fund by id; an unknown or missing
    // id falls back to a generic name.
    switch (cassa) {
    case CassaInps::gestioneSeparata:
        return QStringLiteral("Gestione Separata");
    case CassaInps::artigiani:
        return QStringLiteral("Artigiani");
    case CassaInps::commercianti:
        return QStringLiteral("Commercianti");
    case CassaInps::cassaProfessionale:
        break;
    }
    const auto fondo = RatesService::instance().config().cassaProfessionale(fondoId);
    return fondo ? fondo->nome : QStringLiteral("Cassa professionale");
}

double ProfiloScreen::_altriRedditiVal() const
{
    // Works on a copy, so the field keeps what the user wrote. For example "€ 52.000" becomes
    // "52.000" and is read as 52000.
    QString t = m_altriRedditi->text().trimmed();
    t.remove(u'€');
    t.remove(u' ');
    // "52.000" is fifty-two thousand: a point before exactly three digits groups thousands.
    const std::optional<double> v = ItalianFormat::leggiImporto(t);
    // Unreadable text, zero and negative amounts all count as no other income.
    return v && *v > 0 ? *v : 0;
}

QCoro::Task<> ProfiloScreen::scegliNascita()
{
    QPointer<ProfiloScreen> self(this);
    const QDate oggi = Platform::clock().now().date();
    // Starts forty years back when no date is set. The day is capped at 28 so the date exists in
    // any month and year: 31 March 2025 gives 28 March 1985.
    const QDate iniziale = m_dataNascita.value_or(QDate(oggi.year() - 40, oggi.month(), std::min(oggi.day(), 28)));
    const std::optional<QDate> d =
        co_await ProfiloUi::scegliData(this, QStringLiteral("La tua data di nascita"), QStringLiteral("Data di nascita"),
                                       QDate(oggi.year() - 100, 1, 1), QDate(oggi.year() - 16, 12, 31), iniziale);
    // Closing the picker without a choice leaves the stored date as it was.
    if (!self || !d)
        co_return;
    m_dataNascita = *d;
    aggiorna();
}

QCoro::Task<> ProfiloScreen::_save()
{
    // Stops a second press while a save is running, and a save before the profile has been read,
    // which would write defaults over it.
    if (m_salvando || m_stato != Stato::Pronto)
        co_return;
    QPointer<ProfiloScreen> self(this);
    m_salvando = true;
    aggiorna();
    try {
        const RatesConfig& rates = RatesService::instance().config();
        const std::optional<double> coeff = rates.coefficientePer(m_coeffKey);
        // Refusals are thrown rather than shown on the spot, so they pass through the common
        // ending that turns the busy state off.
        if (!coeff)
            throw ErroreSemplice(QStringLiteral("Non riesco a determinare il coefficiente per l'attività scelta. "
                                              "Riseleziona il tipo di attività e riprova."));
        // An invoice carrying a malformed identifier would be refused by the SdI.
        if (const QString errore = erroreIdentificativi(); !errore.isEmpty())
            throw ErroreSemplice(errore);
        // A snapshot of the form at this moment, and the very value that is sent.
        const ProfiloFiscale p = profiloCorrente(*coeff);
        co_await ProfiloService::instance().save(p);
        if (!self)
            co_return;
        // The new reference is the snapshot, not the current form: something typed while the save
        // was running still counts as unsaved. On failure this line is not reached and the old
        // reference stays.
        m_base = p;
        // Matches the 0 that modificheNonSalvate() uses; with the real coefficient left in, the
        // form would look changed right after a save.
        m_base->coefficiente = 0;
        BvSnack::show(this, QStringLiteral("Profilo salvato"));
    } catch (const ErroreSemplice& e) {
        // This handler must come before the general one, which would also catch this type and
        // replace its text.
        if (!self)
            co_return;
        BvSnack::show(this, e.message());
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        BvSnack::show(this, MessaggioErrore::perUtente(e, QStringLiteral("Impossibile salvare il profilo"), "profilo"));
    }
    // Reached after success, refusal and failure alike, so the button becomes usable again for
    // another try.
    m_salvando = false;
    aggiorna();
}
